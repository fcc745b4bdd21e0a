// The bot's list of possible targets: the merge of the manager's candidates, the scores, the
// choice of the current target, the visibility ray casts and the aging of what the bot knows.
#include <algorithm>
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPlayerTracking.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace {

// Scores (distances in units).
constexpr float kDistanceScale = 4.0f;
// With the scale of 4 the distance score falls to 0 at 32 units and stays there: 12 units give 8 -
// 3 = 5.
constexpr float kDistanceScoreMax = 8.0f;
constexpr float kPointBlankDistance = 3.0f;
constexpr float kPointBlankBonus = 30.0f;
constexpr float kCurrentSeenBonus = 5.0f;
constexpr float kCurrentUnseenPenalty = 5.0f;
constexpr float kPlayerUnseenPenalty = 10.0f;
constexpr float kBotUnseenScore = -30.0f;
constexpr float kPlayerAttackedBonus = 6.0f;
constexpr float kPlayerUnattackedBonus = 8.0f;
// A squared distance, so the bonus applies within 10 units.
constexpr float kPlayerNearDistanceSq = 100.0f;
constexpr float kPlayerNearBonus = 5.0f;
constexpr float kRecentRevenge = 2.0f;
constexpr float kRecentRevengeTime = 2.0f;
constexpr float kOldRevenge = 1.0f;
constexpr float kOldRevengeTime = 8.0f;
constexpr float kMovingBotBonus = 1.0f;
constexpr float kBotSharePenalty = 3.0f;
constexpr float kPlayerSharePenalty = 2.0f;
// Stands in for the current score when there is no current target, low enough that ordinary scores
// differ from it.
constexpr float kNoCurrentScore = -1000.0f;
// A bot keeps another bot as its target at least this long while a behaviour is bound.
constexpr float kBotTargetHold = 3.0f;
// The key's factor per axis: ((dz * 1024) + dy) * 1024 + dx.
constexpr int64_t kKeyAxis = 1024;

// Relies on the order of the presence values: everything from kPresenceSeen upwards counts as
// seen.
bool IsSeen(uint8_t presence) { return presence >= SAIBotTargetEntry::kPresenceSeen; }

// A whole-unit offset for the key: clamped so that the conversion is defined, a non-number as 0.
int64_t KeyOffset(float offset)
{
    // Without this test fmin would skip the non-number and return the limit, so a broken position
    // would look like a very distant one.
    if (std::isnan(offset)) return 0;
    return int64_t(std::fmax(-AIBot::kMaxKeyOffset, std::fmin(offset, AIBot::kMaxKeyOffset)));
}

}  // namespace

int64_t AIBot::PositionKey(const VECTOR3& offset)
{
    // The conversion drops fractions towards zero, so small movements keep the key. An offset of x
    // 3.7, y -2.2, z 5.9 becomes 3, -2, 5 and gives (5 * 1024 - 2) * 1024 + 3 = 5240835.
    return (KeyOffset(offset.z) * kKeyAxis + KeyOffset(offset.y)) * kKeyAxis + KeyOffset(offset.x);
}

// Finds the bot through the index stored in the actor. The index alone is not enough: the bot in
// that slot must also point back to this actor, or the result is null.
AIBot* AIBot::BotOf(const BaseActor* actor) const
{
    if (!actor || !m_manager) return nullptr;
    const int32_t index = actor->GetAIBotIndex();
    AI::BotList& bots = *m_manager->GetBots();
    if (index < 0 || index >= bots.GetCount()) return nullptr;
    AIBot* bot = bots[index];
    return bot && bot->GetActor() == actor ? bot : nullptr;
}

AIPlayerTracking* AIBot::PlayerTracking() const
{
    return m_manager ? &m_manager->GetPlayerTracking() : AIPlayerTracking::GetInstance();
}

// Counts this bot as an attacker of the target, in the player tracking or in the targeted bot.
// Each take needs one ReleaseTargetCount, because ScoreTarget lowers scores by these counts.
void AIBot::TakeTargetCount(BaseActor* target) const
{
    if (!target) return;
    if (target->IsPlayer()) {
        if (AIPlayerTracking* tracking = PlayerTracking()) tracking->PlayerAttackers_Inc();
    } else if (AIBot* bot = BotOf(target)) {
        bot->TargetFor_Inc();
    }
}

void AIBot::ReleaseTargetCount(BaseActor* target) const
{
    if (!target) return;
    if (target->IsPlayer()) {
        if (AIPlayerTracking* tracking = PlayerTracking()) tracking->PlayerAttackers_Dec();
    } else if (AIBot* bot = BotOf(target)) {
        bot->TargetFor_Dec();
    }
}

void AIBot::TargetFor_Dec()
{
    // Stops at zero, so a surplus release cannot make the count negative and turn the sharing
    // penalty into a bonus.
    if (m_targeted_by > 0) --m_targeted_by;
}

// Gives back the count but leaves m_current_target as it is. The caller must set the index
// afterwards, or a second call would release the same target twice.
void AIBot::ReleaseCurrentTarget()
{
    if (m_current_target >= 0 && m_current_target < m_target_count) ReleaseTargetCount(m_targets[m_current_target].actor);
}

void AIBot::TakeCurrentTarget()
{
    if (m_current_target >= 0 && m_current_target < m_target_count) TakeTargetCount(m_targets[m_current_target].actor);
}

// Rebuilds the list in the order of the candidates and keeps what was known of actors already in
// it. Returns true when an entry is new or has changed its place. A null array empties the list.
bool AIBot::MergeTargetArray(const SAIBotTargetItem* items, int8_t count)
{
    const int n = items ? std::clamp(int(count), 0, kMaxTargets) : 0;
    // Built aside because old entries are still read by index while the new order is made; writing
    // in place could overwrite one that is needed later.
    SAIBotTargetEntry merged[kMaxTargets];
    int new_current = -1;
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        int old = -1;
        for (int j = 0; j < m_target_count && old == -1; ++j)
            if (m_targets[j].actor == items[i].actor) old = j;
        SAIBotTargetEntry& entry = merged[i];
        if (old != -1) {
            if (old == m_current_target) new_current = i;
            entry = m_targets[old];
            if (old != i) changed = true;
        } else {
            entry = SAIBotTargetEntry();
            entry.actor = items[i].actor;
            entry.presence = SAIBotTargetEntry::kPresenceBlocked;
            changed = true;
        }
        entry.distance = items[i].distance;
        entry.position_key = SAIBotTargetEntry::kNoKey;
    }
    // Must come before the copy below, as it reads the actor from the old list. A current target
    // that survives keeps its count and only gets its new index.
    if (new_current == -1) ReleaseCurrentTarget();
    for (int i = 0; i < n; ++i) m_targets[i] = merged[i];
    m_target_count = int8_t(n);
    m_current_target = int8_t(new_current);
    return changed;
}

float AIBot::ScoreTarget(int i) const
{
    const SAIBotTargetEntry& entry = m_targets[i];
    const BaseActor* target = entry.actor;
    // Everything that is not AI is scored as the player, a null actor included, hence the null
    // test on target further down.
    const bool player = !target || !target->IsAI();
    const bool current = i == m_current_target;
    const AIPlayerTracking* tracking = PlayerTracking();
    const int32_t player_attackers = tracking ? tracking->GetPlayerAttackersCount() : 0;

    // For a seen bot 12 units away that is not current, hit us 1 second ago and is targeted by one
    // bot: 8 - 3 = 5, plus 2 for revenge, minus 3 for sharing, gives 4.
    float s = kDistanceScoreMax - std::fmin(entry.distance / kDistanceScale, kDistanceScoreMax);
    if (entry.distance < kPointBlankDistance) s += kPointBlankBonus;
    if (!IsSeen(entry.presence)) {
        if (current) {
            s -= kCurrentUnseenPenalty;
        } else if (player) {
            s -= kPlayerUnseenPenalty;
        } else {
            // Replaces the score instead of lowering it, so even the point-blank bonus is lost;
            // revenge, movement and sharing still count afterwards.
            s = kBotUnseenScore;
        }
    } else if (current) {
        s += kCurrentSeenBonus;
    }
    if (player) {
        s += player_attackers > 0 ? kPlayerAttackedBonus : kPlayerUnattackedBonus;
        if (target && m_actor && mtDistanceSq(m_actor->GetPosition(), target->GetPosition()) < kPlayerNearDistanceSq)
            s += kPlayerNearBonus;
    }
    // Only the first record of this attacker counts: under 2 seconds adds 2, under 8 adds 1, older
    // adds nothing.
    for (int a = 0; a < m_attacker_count; ++a) {
        if (m_attackers[a].actor != target) continue;
        if (m_attackers[a].time < kRecentRevengeTime) {
            s += kRecentRevenge;
        } else if (m_attackers[a].time < kOldRevengeTime) {
            s += kOldRevenge;
        }
        break;
    }
    const AIBot* bot = player ? nullptr : BotOf(target);
    if (bot && bot->GetBehaviourType() == kBehaviourPath) s += kMovingBotBonus;
    // Together with the bonus above, a player with no attackers gets +8, with one 6 - 2 = 4 and
    // with three 6 - 6 = 0, so bots spread over their targets.
    if (player) {
        s -= kPlayerSharePenalty * float(player_attackers);
    } else if (bot) {
        s -= kBotSharePenalty * float(bot->GetTargetForCount());
    }
    return s;
}

// Has to run after a merge and before a choice, since the choosing methods read the stored scores.
void AIBot::EvalTargetArray()
{
    for (int i = 0; i < m_target_count; ++i) m_targets[i].score = ScoreTarget(i);
}

// Returns -1 for an empty list, 0 when the target stays and 1 when it changed. Among equal scores
// the later entry is best.
int AIBot::SetBestTargetAsCurrent()
{
    const bool has_current = m_current_target >= 0 && m_current_target < m_target_count;
    const float current_score = has_current ? m_targets[m_current_target].score : kNoCurrentScore;
    int best = -1;
    for (int i = 0; i < m_target_count; ++i)
        if (best == -1 || m_targets[i].score >= m_targets[best].score) best = i;
    if (best == -1) {
        ReleaseCurrentTarget();
        m_current_target = -1;
        return -1;
    }
    // On a tie with the current target only a nearer one wins: 12 points at 15 units replaces 12
    // points at 20, but not the reverse.
    if (m_targets[best].score == current_score &&
        !(has_current && m_targets[best].distance < m_targets[m_current_target].distance))
        return 0;
    if (best == m_current_target) return 0;
    // The hold protects bot targets only; a player as current target can be dropped at once.
    if (has_current && m_behaviour && BotOf(m_targets[m_current_target].actor) &&
        m_time_on_current_target < kBotTargetHold)
        return 0;
    ReleaseCurrentTarget();
    m_current_target = int8_t(best);
    m_time_on_current_target = 0.0f;
    TakeCurrentTarget();
    return 1;
}

// Releases before searching, so if the player was already current the counts balance out, but the
// time on target starts again.
bool AIBot::SetPlayerAsCurrentTarget()
{
    ReleaseCurrentTarget();
    for (int i = 0; i < m_target_count; ++i) {
        if (m_targets[i].actor && m_targets[i].actor->IsPlayer()) {
            m_current_target = int8_t(i);
            m_time_on_current_target = 0.0f;
            TakeCurrentTarget();
            return true;
        }
    }
    // The released target cannot stay current: its count is gone.
    m_current_target = -1;
    return false;
}

bool AIBot::IsCurrentTargetPlayer() const
{
    if (m_current_target < 0 || m_current_target >= m_target_count) return false;
    const BaseActor* actor = m_targets[m_current_target].actor;
    return actor && actor->IsPlayer();
}

// Picks by the same rule as SetBestTargetAsCurrent but ignores the hold and changes nothing.
BaseActor* AIBot::GetBestTarget() const
{
    int best = -1;
    for (int i = 0; i < m_target_count; ++i)
        if (best == -1 || m_targets[i].score >= m_targets[best].score) best = i;
    return best == -1 ? nullptr : m_targets[best].actor;
}

bool AIBot::SetTarget(AIBot* other)
{
    for (int i = 0; i < m_target_count; ++i) {
        if (other && m_targets[i].actor && BotOf(m_targets[i].actor) == other) {
            m_current_target = int8_t(i);
            return true;
        }
    }
    return false;
}

TransformObject* AIBot::GetTarget() const
{
    // A custom target overrides the list, whatever the scores say.
    if (m_custom_target) return m_custom_target;
    if (m_current_target < 0 || m_current_target >= m_target_count) return nullptr;
    return m_targets[m_current_target].actor;
}

void AIBot::ResetTarget()
{
    // The first entry, when there is one: an empty list has no entry to point at.
    m_current_target = m_target_count > 0 ? 0 : -1;
    m_custom_target = nullptr;
}

uint8_t AIBot::GetEnemyPresence() const
{
    if (m_current_target < 0 || m_current_target >= m_target_count) return 0;
    return m_targets[m_current_target].presence;
}

float AIBot::GetEnemyPresenceTime() const
{
    if (m_current_target < 0 || m_current_target >= m_target_count) return 0.0f;
    return m_targets[m_current_target].presence_time;
}

// Steps through the list in turn, so three targets are served 0, 1, 2, 0. The index is kept for
// SetRaycastTargetResult, which files the result under it.
BaseActor* AIBot::GetNextRaycastTarget()
{
    if (m_target_count <= 0) return nullptr;
    // The index wraps at the count, also when a merge shortened the list under it.
    int next = m_next_raycast_target + 1;
    if (next < 0 || next >= m_target_count) next = 0;
    m_next_raycast_target = int8_t(next);
    return m_targets[next].actor;
}

void AIBot::SetRaycastTargetResult(uint8_t presence)
{
    if (m_next_raycast_target < 0 || m_next_raycast_target >= m_target_count) return;
    SAIBotTargetEntry& entry = m_targets[m_next_raycast_target];
    entry.presence = presence;
    entry.presence_time = 0.0f;
    if (!entry.actor || !entry.actor->IsPlayer() || !IsSeen(presence)) return;
    const World* world = World::GetWorld();
    const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    // The local player's object is preferred for the position; the target actor serves when there
    // is none.
    m_player_last_seen_pos = player ? player->GetPosition() : entry.actor->GetPosition();
    m_player_last_seen_time = 0.0f;
}

void AIBot::UpdateTargetArray(float dt)
{
    const VECTOR3 here = GetPosition();
    for (int i = 0; i < m_target_count; ++i) {
        SAIBotTargetEntry& entry = m_targets[i];
        if (!entry.actor) continue;
        // The key is made from the offset between the two, so if both move alike it stays the same
        // and the presence time keeps growing.
        const int64_t key = PositionKey(here - entry.actor->GetPosition());
        if (key == entry.position_key) {
            entry.presence_time += dt;
        } else {
            entry.position_key = key;
            entry.presence_time = 0.0f;
        }
    }
}
