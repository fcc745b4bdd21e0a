// The ground under a point, a free point along a direction, and a point to flee to from the player.
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "objects/ControllableObject.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "world/World.h"

namespace {

// What a ground ray hits: the level's static geometry and terrain, not characters.
constexpr uint32_t kGroundFilter = 0xA60004u;
constexpr float kFirstReach = 1.0f;
constexpr float kLastReach = 16.0f;
constexpr float kEscapeReach = 100.0f;
// The escape point keeps this far from whatever blocks the way.
constexpr float kEscapeMargin = 1.5f;
constexpr float kHalfPi = 1.57079633f;

// A vertical ray from `reach` above to `reach` below the position; the hit's height.
bool VerticalRay(const VECTOR3& position, float reach, float* y)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return false;
    PhyRaycastInput input(VECTOR3(position.x, position.y + reach, position.z),
                          VECTOR3(position.x, position.y - reach, position.z), kGroundFilter, false, nullptr);
    if (const World* world = World::GetWorld())
        for (ControllableObject* player : world->GetPlayerList())
            if (player) input.AddExcludedObject(player);
    PhyRaycastOutput output;
    physics->WorldRayCast(input, output);
    if (!output.hit) return false;
    *y = output.GetHitPosition(input).y;
    return true;
}

AIPathGraph* ManagerGraph()
{
    AI* ai = AI::GetInstance();
    return ai ? ai->GetPathGraph() : nullptr;
}

bool OnGraph(AIPathGraph& graph, const VECTOR3& position)
{
    int index = -1;
    return graph.FindPoint(position, index);
}

}  // namespace

VECTOR3 AIBotFunctions::DirectionAwayFrom(const AIBot* bot, const VECTOR3& threat)
{
    VECTOR3 away = bot->GetPosition() - threat;
    away.y = 0.0f;
    // A threat standing on the bot gives no direction: the bot goes the way it faces.
    if (!(mtLengthSq(away) > 0.0f)) {
        away = bot->GetDirection();
        away.y = 0.0f;
        if (!(mtLengthSq(away) > 0.0f)) return VECTOR3(0.0f, 0.0f, 1.0f);
    }
    return away * (1.0f / mtLength(away));
}

bool AIBotFunctions::RaycastYTest(const VECTOR3& position, float* y)
{
    for (float reach = kFirstReach; reach <= kLastReach; reach *= 2.0f)
        if (VerticalRay(position, reach, y)) return true;
    return false;
}

bool AIBotFunctions::CalculatePointInDirection(const VECTOR3& from, const VECTOR3& dir, VECTOR3* out, float minDist,
                                               float maxDist, float margin)
{
    AIPathGraph* graph = ManagerGraph();
    if (!graph) return false;
    float distance = 0.0f;
    if (graph->FullRayCast2D(from, dir, &distance) && distance < minDist) return false;
    distance -= margin;
    if (distance > maxDist) distance = maxDist;
    *out = from + dir * distance;
    float ground = 0.0f;
    if (RaycastYTest(*out, &ground)) out->y = ground;
    return OnGraph(*graph, *out) && distance >= minDist;
}

bool AIBotFunctions::CalculateEscapePoint_Player(AIBot* bot, VECTOR3* out, float minDist, float maxDist)
{
    AIPathGraph* graph = ManagerGraph();
    const World* world = World::GetWorld();
    auto* player = world ? dynamic_cast<BaseActor*>(world->GetLocalPlayer()) : nullptr;
    if (!graph || !player || !bot->GetActor() || !AreTeamsHostile(bot->GetActor()->GetTeamID(), player->GetTeamID()))
        return false;
    const VECTOR3 from = bot->GetPosition();
    const float yaw = mtGetYawFromDirVector(DirectionAwayFrom(bot, player->GetPosition()));
    const VECTOR3 dir = mtGetDirVectorFromYaw(g_global_rnd.FloatRand(yaw - kHalfPi, yaw + kHalfPi));
    float distance = 0.0f;
    if (graph->FullRayCast2D(from, dir, &distance) && distance < minDist + kEscapeMargin) return false;
    distance -= kEscapeMargin;
    if (distance > maxDist) distance = maxDist;
    *out = from + dir * distance;
    float ground = 0.0f;
    if (!VerticalRay(*out, kEscapeReach, &ground)) return false;
    out->y = ground;
    return OnGraph(*graph, *out);
}
