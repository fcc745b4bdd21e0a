#include "ai/behaviour/AIBot.h"

#include "ai/navigation/PathFinder.h"
#include "objects/ControllableObject.h"
#include "objects/DamageInfo.h"
#include "world/World.h"

AIBot::AIBot(AI* manager, int32_t index) : m_manager(manager), m_index(index)
{
    const World* world = World::GetWorld();
    if (const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr)
        m_player_last_seen_pos = player->GetPosition();
}

AIBot::~AIBot() = default;
