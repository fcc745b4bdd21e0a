// The local player's avoid zone (zone 0) goes where the player goes, once per AI step.
#include "ai/behaviour/AI.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

void AI::AvoidZones_Update(float)
{
    const World* world = World::GetWorld();
    const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (player) m_avoid_zones.FollowPlayer(player->GetPosition(), player->GetDirection());
}
