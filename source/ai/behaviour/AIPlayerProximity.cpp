// The manager's proximity questions about the world's players.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "objects/ControllableObject.h"
#include "objects/TransformObject.h"
#include "world/World.h"

namespace {

// A player this near to a bot stands in its way.
constexpr float kPlayerCollisionSq = 0.25f;

}  // namespace

// Compares squared distances, so 0.25 means closer than half a unit, height included. The first
// such player in list order is returned. Null entries and objects that are no BaseActor fail the
// cast and are skipped.
BaseActor* AI::GetPlayerCollision(AIBot* bot) const
{
    const World* world = World::GetWorld();
    if (!bot || !world) return nullptr;
    const VECTOR3 at = bot->GetPosition();
    for (ControllableObject* object : world->GetPlayerList()) {
        auto* player = dynamic_cast<BaseActor*>(object);
        if (player && mtDistanceSq(player->GetPosition(), at) < kPlayerCollisionSq) return player;
    }
    return nullptr;
}

// The first player in list order that has the team and lies inside the radius ends the search. The
// bound is strict: radius 5 needs a squared distance below 25, and radius 0 matches nobody.
BaseActor* AI::GetNearestActorToPos(TransformObject* object, float radius, unsigned long team) const
{
    const World* world = World::GetWorld();
    if (!object || !world) return nullptr;
    const VECTOR3 at = object->GetPosition();
    for (ControllableObject* entry : world->GetPlayerList()) {
        auto* player = dynamic_cast<BaseActor*>(entry);
        if (player && player->GetTeamID() == team && mtDistanceSq(player->GetPosition(), at) < radius * radius)
            return player;
    }
    return nullptr;
}
