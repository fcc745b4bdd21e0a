// The manager's proximity questions about its bots.
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"

namespace {

// Nothing stands this far away (squared, x-z) from a bot.
constexpr float kProximityFarSq = 1000000.0f;

VECTOR3 ProximityPredicted(const AIBot* bot)
{
    VECTOR3 predicted;
    bot->Prediction_GetPosition(&predicted);
    return predicted;
}

// The bot would run into what lies at `offset` (x-z, squared length d2 > 0) from it: the point, or
// for a wide enough one one of its two near edges, lies inside the cone of its facing.
bool ProximityInCone(const VECTOR3& facing, const VECTOR3& offset, float d2, float radius, float cosLimit)
{
    // Needs d2 above zero, since both the direction and k divide by d.
    const float d = std::sqrt(d2);
    const VECTOR3 u(offset.x / d, 0.0f, offset.z / d);
    if (mtDot2D(facing, u) > cosLimit) return true;
    // Within two radii only the centre direction counts; the edges are tried farther out.
    if (!(d > 2.0f * radius)) return false;
    const VECTOR3 side(-u.z, 0.0f, u.x);
    // Shifts the unit direction sideways by the radius as seen from distance d: radius 1 at
    // distance 4 gives 0.25, about 14 degrees to each side.
    const float k = radius / d;
    return mtDot2D(facing, u + side * k) > cosLimit || mtDot2D(facing, u - side * k) > cosLimit;
}

}  // namespace

AIBot* AI::GetBotInCollision(AIBot* bot, float radius) const
{
    if (!bot) return nullptr;
    return GetBotCloseToPoint(bot->GetPosition(), bot, radius);
}

// Returns the first match in the order of m_bots, not the nearest. Height counts, and a bot
// exactly at the radius does not match. A null `except` leaves no bot out.
AIBot* AI::GetBotCloseToPoint(const VECTOR3& point, AIBot* except, float radius) const
{
    const float limit = radius * radius;
    for (AIBot* other : m_bots) {
        if (other == except || other->IsDeadOrHidden()) continue;
        if (mtDistanceSq(other->GetPosition(), point) < limit) return other;
    }
    return nullptr;
}

// Only the other bots are predicted; the caller's point is compared as given.
AIBot* AI::GetPredictedBotCloseToPoint(const VECTOR3& point, AIBot* except, float radius) const
{
    const float limit = radius * radius;
    for (AIBot* other : m_bots) {
        if (other == except || other->IsDeadOrHidden()) continue;
        if (mtDistanceSq(ProximityPredicted(other), point) < limit) return other;
    }
    return nullptr;
}

// Another bot qualifies in two ways: its predicted position comes within radius of this bot's, or
// it now stands within range and inside the facing cone. Among those the one nearest now wins,
// measured in x-z, so height is ignored throughout.
AIBot* AI::GetPredictedBotInCollision(AIBot* bot, float radius, float range, float cosLimit) const
{
    if (!bot) return nullptr;
    const VECTOR3 at = bot->GetPosition();
    const VECTOR3 facing = bot->GetDirection();
    const VECTOR3 predicted = ProximityPredicted(bot);
    float best = kProximityFarSq;
    AIBot* answer = nullptr;
    for (AIBot* other : m_bots) {
        if (other == bot || other->IsDeadOrHidden()) continue;
        const VECTOR3 offset = other->GetPosition() - at;
        const float d2 = mtDistanceSq2D(other->GetPosition(), at);
        // This test ignores range, so a distant bot can still qualify when the predicted positions
        // meet.
        bool candidate = mtDistanceSq2D(ProximityPredicted(other), predicted) < radius * radius;
        if (!candidate) {
            // A bot at the very same x-z spot has no direction to test and would make
            // ProximityInCone divide by zero.
            if (d2 > range * range || !(d2 > 0.0f)) continue;
            candidate = ProximityInCone(facing, offset, d2, radius, cosLimit);
        }
        // The strict comparison keeps the earlier bot of two equally near ones.
        if (candidate && d2 < best) {
            best = d2;
            answer = other;
        }
    }
    return answer;
}

bool AI::IsFriendlyNear(const AIBot* bot, float radius) const
{
    const BaseActor* self = bot ? bot->GetActor() : nullptr;
    if (!self) return false;
    const VECTOR3 at = bot->GetPosition();
    for (const AIBot* other : m_bots) {
        // The actor is checked here because its team is read next.
        if (other == bot || other->IsDeadOrHidden() || !other->GetActor()) continue;
        // Any team not hostile to the bot's own counts as friendly.
        if (AreTeamsHostile(self->GetTeamID(), other->GetActor()->GetTeamID())) continue;
        if (mtDistanceSq(other->GetPosition(), at) < radius * radius) return true;
    }
    return false;
}
