/*
 * Runs the hyena through zig-zag, attack run, strike, run away and wait. Attack only picks and
 * stores the turning points; StepZigZag walks them on later steps and ends in the run at the
 * player. Attack and RunToArena both turn a computed spot into a real place through
 * NearestRangedHint, so the level's hint points decide where the hyena can go. RunToArena also
 * clears the hit count by which StepRunToArena later judges a turn.
 */
#include "ai/behaviour/AIHLBehaviourAnimalBossHyena.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalArena.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/AIParameterSections.h"
#include "foundation/RndGen.h"

void AIHLBehaviourAnimalBossHyena::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    if (!bot) return;
    m_params = FetchBlock(&AIMoodParams::animal_boss_hyena);
    StartArena(m_params);
}

bool AIHLBehaviourAnimalBossHyena::IsWeakNow() const
{
    return m_params && GetBot() &&
           tvk::animal_arena::HealthAtMostPercent(GetBot()->GetActor(), m_params->low_health_percent);
}

void AIHLBehaviourAnimalBossHyena::AdvanceTime(float dt)
{
    AIBot* bot = GetBot();
    if (!bot || !m_params) return;
    CountHits();
    const uint8_t action = bot->GetAction();
    // A special event does not break off the zig-zag; only the attack run and the strike start
    // over.
    if (GetOwner()->WasSpecialEvent() && (action == AIBA_RUN_TO_CLOSE_COMBAT || action == AIBA_IN_CLOSE_COMBAT))
        RestartAfterSpecialEvent(true);
    if (tvk::animal_arena::HandNewCommandToScript(bot)) return;
    const bool weak_now = IsWeakNow();
    if (weak_now) m_weak = true;
    switch (bot->GetAction()) {
    case AIBA_RUN_TO_CLOSE_COMBAT:
        StepRun();
        break;
    case tvk::animal_arena::kActionZigZag:
        StepZigZag();
        break;
    case tvk::animal_arena::kActionRunAway:
        StepRunToArena(dt, weak_now);
        break;
    case AIBA_IN_CLOSE_COMBAT:
        // Cleared before RunToArena, which picks its path word by this flag, so the run after an
        // attack is not slowed even when health is low.
        m_weak = false;
        if (tvk::animal_runs::AnimalAttackEnded(bot) && !RunToArena(true)) SetBotAction(AIBA_NONE);
        break;
    case tvk::animal_arena::kActionWait:
        StepWaiting(dt);
        break;
    case tvk::animal_arena::kActionSweep:
        StepSweep();
        break;
    default:
        Choose();
        break;
    }
}

AIHintPoint* AIHLBehaviourAnimalBossHyena::NearestRangedHint(const VECTOR3& spot) const
{
    const AIEntitiesFunctions& entities = GetOwner()->GetEntities();
    AIHintPoint* nearest = nullptr;
    // The start value doubles as the search limit: a squared distance of 1000000 means 1000 units,
    // and with no hint point in that range the result is null.
    float nearest_sq = kHintSearchRangeSq;
    for (int32_t i = 0; i < entities.HintPoints_GetCount(); ++i) {
        AIHintPoint* hint = entities.HintPoints_Get(i);
        if (!hint || hint->GetHintPointType() != AIHPT_RANGED) continue;
        const float distance_sq = mtDistanceSq2D(hint->GetPosition(), spot);
        if (distance_sq > nearest_sq) continue;
        nearest = hint;
        nearest_sq = distance_sq;
    }
    return nearest;
}

bool AIHLBehaviourAnimalBossHyena::RunToArena(bool fromAttack)
{
    const BaseActor* player = AI::GetWorldPlayer();
    if (!player) return false;
    VECTOR3 direction = m_arena_centre - player->GetPosition();
    mtNormalize2D(direction);
    const float distance = g_global_rnd.FloatRand(m_params->min_run_distance, m_params->max_run_distance);
    const AIHintPoint* hint = NearestRangedHint(player->GetPosition() + direction * distance);
    if (!hint ||
        !tvk::animal_runs::AnimalPathToPoint(GetBot(), hint->GetPosition(), tvk::animal_arena::BossPathWord(m_weak)))
        return false;
    SetBotAction(tvk::animal_arena::kActionRunAway);
    m_hits_taken = 0;
    // Only a run after an attack sets the timer; on a requested run, what is left of an earlier
    // wait goes on holding off the turn.
    if (fromAttack) m_wait_timer = kAfterAttackWait;
    return true;
}

void AIHLBehaviourAnimalBossHyena::Attack()
{
    const BaseActor* player = AI::GetWorldPlayer();
    if (!player) {
        RunAtPlayer();
        return;
    }
    const VECTOR3 from = GetBot()->GetPosition();
    VECTOR3 way = player->GetPosition() - from;
    way.y = 0.0f;
    // Half the way, turned a quarter to the left or the right.
    const VECTOR3 aside(way.z * 0.5f, 0.0f, -way.x * 0.5f);
    // With the hyena at the origin and the player at z 20, way is (0, 0, 20) and aside is (10, 0,
    // 0). The first spot is at x 10 or -10 and z 0, beside the hyena itself; the second is at x 10
    // or -10 and z 10. The side is drawn anew for each spot, so both can be the same.
    for (int i = 0; i < kZigZagPoints; ++i) {
        const float side = g_global_rnd.IntRand(0, 2) == 0 ? 1.0f : -1.0f;
        const AIHintPoint* hint = NearestRangedHint(from + way * (0.5f * float(i)) + aside * side);
        if (!hint) {
            // Without a hint point to turn at there is no zig-zag: straight at the player.
            RunAtPlayer();
            return;
        }
        m_zigzag[i] = hint->GetPosition();
    }
    m_zigzag_count = kZigZagPoints;
    m_zigzag_next = 0;
    SetBotAction(tvk::animal_arena::kActionZigZag);
}

void AIHLBehaviourAnimalBossHyena::StepZigZag()
{
    AIBot* bot = GetBot();
    if (bot->GetBehaviourType() == AIBT_PATH && !tvk::animal_runs::AnimalBehaviourEnded(bot)) return;
    // The index moves on even when no path is found, so a failed point is not tried again. With
    // two points, index 0 is taken first, then 1, and after that the run begins.
    if (m_zigzag_next < m_zigzag_count &&
        tvk::animal_runs::AnimalPathToPoint(bot, m_zigzag[m_zigzag_next++], tvk::animal_arena::BossPathWord(m_weak)))
        return;
    // Past the last point, or no way to the next one.
    RunAtPlayer();
}

void AIHLBehaviourAnimalBossHyena::StepRunToArena(float dt, bool weakNow)
{
    m_arena_run_requested = false;
    if (tvk::animal_runs::AnimalBehaviourEnded(GetBot())) {
        WaitDrawn();
        StepWaiting(dt);
        return;
    }
    if (m_wait_timer > 0.0f) m_wait_timer -= dt;
    // With kHitsToTurn at 2, it takes a third counted hit since the run began.
    if (m_wait_timer <= 0.0f && m_hits_taken > kHitsToTurn && !weakNow) {
        SetBotAction(AIBA_NONE);
        m_arena_run_requested = false;
    }
}

void AIHLBehaviourAnimalBossHyena::StepWaiting(float dt)
{
    AIBot* bot = GetBot();
    m_wait_timer -= dt;
    if (m_wait_timer < 0.0f) {
        SetBotAction(AIBA_NONE);
        return;
    }
    tvk::animal_arena::KeepIdle(bot, m_weak ? tvk::animal_arena::kWeakSpotIdleWord : tvk::animal_arena::kIdleWord);
    // An idle that ends by itself ends the wait before the timer does.
    if (tvk::animal_runs::AnimalBehaviourEnded(bot)) SetBotAction(AIBA_NONE);
}
