// Players standing in a bot's way are pushed aside rather than the bot being stopped: a bot at a
// point or in a close fight cannot step round them.
#include <cmath>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "controllers/ControllerActorPlayer.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace {

// Within this height of the bot a player counts as on its level.
constexpr float kPushSameLevel = 0.5f;
constexpr float kPushReachSq = 0.25f;
constexpr float kPushTime = 0.3f;

}  // namespace

void AI::SolvePlayerCollision(AIBot* bot)
{
    const World* world = World::GetWorld();
    if (!bot || !bot->GetUsePlayerCollisions() || !world) return;
    for (ControllableObject* player : world->GetPlayerList()) {
        if (!player) continue;
        const VECTOR3 at = player->GetPosition();
        VECTOR3 from = bot->GetPosition();
        if (std::fabs(at.y - from.y) < kPushSameLevel) from.y = at.y;
        const VECTOR3 v = at - from;
        if (v.x * v.x + v.y * v.y + v.z * v.z > kPushReachSq) continue;
        auto* controller = dynamic_cast<csControllerActorPlayer*>(player->GetController());
        if (!controller) continue;
        VECTOR3 push(-v.z, v.y, v.x);
        const float length = std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z);
        // A player exactly on the bot has no side to go to: any side will do.
        push = length > 1e-6f ? push * (1.0f / length) : VECTOR3(1.0f, 0.0f, 0.0f);
        controller->StartPushMove(push, kPushTime);
    }
}
