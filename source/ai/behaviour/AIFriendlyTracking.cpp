// The local player's friendly group: where the live bots of the player's team stand on average,
// and the way the group moves (smoothed, and turned towards where its open-space attackers face).
// Once a second is enough for the bots that follow the group.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"

namespace {

constexpr float kFriendlyInterval = 1.0f;
// The group counts as moved once its centre is farther than 1 m from the stored one.
constexpr float kFriendlyMoveSq = 1.0f;
constexpr float kFriendlyKeepShare = 0.5f;
constexpr float kFriendlyMoveShare = 0.25f;
constexpr float kFriendlyFacingShare = 0.25f;

}  // namespace

void AI::UpdateFriendlyTracking(float step)
{
    m_friendly_timer -= step;
    if (m_friendly_timer > 0.0f) return;
    m_friendly_timer = kFriendlyInterval;
    const BaseActor* player = GetWorldPlayer();
    if (!player) return;
    const uint32_t team = player->GetTeamID();
    VECTOR3 positions(0.0f, 0.0f, 0.0f);
    VECTOR3 facings(0.0f, 0.0f, 0.0f);
    float count = 0.0f;
    for (const AIBot* bot : m_bots) {
        if (bot->IsDeadOrHidden() || !bot->GetActor() || bot->GetActor()->GetTeamID() != team) continue;
        positions = positions + bot->GetPosition();
        count += 1.0f;
        if (bot->GetBehaviourType() == AIBT_OPEN_SPACE_ATTACK) facings = facings + bot->GetDirection();
    }
    if (!(count > 0.1f)) return;
    const VECTOR3 centre = positions / count;
    if (!(mtDistanceSq(centre, m_friendly_position) > kFriendlyMoveSq)) return;
    const VECTOR3 move = Normalize(centre - m_friendly_position);
    m_friendly_position = centre;
    m_friendly_direction = Normalize(m_friendly_direction * kFriendlyKeepShare + move * kFriendlyMoveShare +
                                     facings * kFriendlyFacingShare);
}
