/*
 * Drives the boss by its bot's action: AdvanceTime updates the hits, timers and weak flag, then
 * calls the step method that fits the action. Attacks repeat until their number or the time since
 * the last wait reaches its limit; then RunToArena is tried, and the end of that run leads into
 * StepWaiting. The run and the wait share m_wait_timer, so a value set in one state can still be
 * counting in another.
 */
#include "ai/behaviour/AIHLBehaviourAnimalBoss.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHLAnimalArena.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "ai/behaviour/AIParameterSections.h"
#include "controllers/ControllerActor.h"

void AIHLBehaviourAnimalBoss::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    if (!bot) return;
    m_params = FetchBlock(&AIMoodParams::animal_boss);
    StartArena(m_params);
    m_weak_spot_timer = 0.0f;
    m_attacking_time = 0.0f;
    m_attacks_in_row = 0;
}

// With limits of 30 and 10 percent, a boss at 30 or 11 percent is weak now, and one at 31 or 10
// percent is not.
bool AIHLBehaviourAnimalBoss::IsWeakNow() const
{
    BaseActor* actor = GetBot() ? GetBot()->GetActor() : nullptr;
    return m_params && tvk::animal_arena::HealthAtMostPercent(actor, m_params->low_health_percent) &&
           !tvk::animal_arena::HealthAtMostPercent(actor, m_params->very_low_health_percent);
}

bool AIHLBehaviourAnimalBoss::OnHitAnimation()
{
    if (IsWeakNow()) m_weak = true;
    return false;
}

void AIHLBehaviourAnimalBoss::OnActorHit()
{
    AIBot* bot = GetBot();
    if (!bot) return;
    if (IsWeakNow()) m_weak = true;
    // A hit while waiting shows the weak spot.
    if (bot->GetBehaviourType() == AIBT_IDLE) bot->SendBehaviourParam(tvk::animal_arena::kWeakSpotIdleWord);
    AIHLBehaviourAnimalArenaBoss::OnActorHit();
}

void AIHLBehaviourAnimalBoss::AdvanceTime(float dt)
{
    AIBot* bot = GetBot();
    if (!bot || !m_params) return;
    // Counted before the special-event check, whose restart sets the count back to zero, and
    // before the dispatch, so the run step sees this hit.
    CountHits();
    const uint8_t action = bot->GetAction();
    if (GetOwner()->WasSpecialEvent() &&
        (action == AIBA_NONE || action == AIBA_RUN_TO_CLOSE_COMBAT || action == AIBA_IN_CLOSE_COMBAT))
        RestartAfterSpecialEvent(!m_params->attack_after_tpc);
    if (tvk::animal_arena::HandNewCommandToScript(bot)) return;
    const bool weak_now = IsWeakNow();
    if (weak_now) m_weak = true;
    m_weak_spot_timer -= dt;
    m_attacking_time += dt;
    // Read again because a restart above may have reset the action; Choose then runs in this same
    // step.
    switch (bot->GetAction()) {
    case AIBA_RUN_TO_CLOSE_COMBAT:
        StepRun();
        break;
    case tvk::animal_arena::kActionRunAway:
        StepRunToArena(dt, weak_now);
        break;
    case AIBA_IN_CLOSE_COMBAT:
        StepAttacking();
        break;
    case tvk::animal_arena::kActionWait:
        StepWaiting(dt, weak_now);
        break;
    case tvk::animal_arena::kActionSweep:
        StepSweep();
        break;
    default:
        Choose();
        break;
    }
}

bool AIHLBehaviourAnimalBoss::RunToArena(bool)
{
    AIBot* bot = GetBot();
    const BaseActor* player = AI::GetWorldPlayer();
    if (!player) return false;
    // The line starts at the player, not at the boss: with the player 20 units west of the centre,
    // the point is looked for eastwards from him.
    VECTOR3 direction = m_arena_centre - player->GetPosition();
    mtNormalize2D(direction);
    VECTOR3 point;
    if (!AIBotFunctions::CalculatePointInDirection(player->GetPosition(), direction, &point, m_params->min_run_distance,
                                                   m_params->max_run_distance, kArenaRunMargin) ||
        !tvk::animal_runs::AnimalPathToPoint(bot, point, tvk::animal_arena::BossPathWord(m_weak)))
        return false;
    SetBotAction(tvk::animal_arena::kActionRunAway);
    m_hits_taken = 0;
    return true;
}

void AIHLBehaviourAnimalBoss::StepRunToArena(float dt, bool weakNow)
{
    m_arena_run_requested = false;
    if (tvk::animal_runs::AnimalBehaviourEnded(GetBot())) {
        WaitDrawn();
        StepWaiting(dt, weakNow);
        return;
    }
    if (m_wait_timer > 0.0f) m_wait_timer -= dt;
    if (m_wait_timer > 0.0f) return;
    // Enough hits on the way make a boss that is not weak turn and fight.
    if (m_hits_taken >= m_params->hits_for_attack && !weakNow) {
        SetBotAction(AIBA_NONE);
        m_arena_run_requested = false;
    }
    // Tested after the turn, so a sweep replaces the reset action; it then goes through
    // StepAttacking and counts as one of the attacks in a row.
    if (PlayerWithin(m_params->sweep_attack_range)) {
        tvk::animal_runs::AnimalSweep(GetBot());
        SetBotAction(AIBA_IN_CLOSE_COMBAT);
        m_wait_timer = kSweepWait;
    }
}

void AIHLBehaviourAnimalBoss::StepAttacking()
{
    // AdvanceTime may have latched the flag again just before; clearing it here makes the run away
    // below use the path word of a boss that is not weak.
    m_weak = false;
    if (!tvk::animal_runs::AnimalAttackEnded(GetBot())) return;
    ++m_attacks_in_row;
    // With max_attacks_in_row at 3, the first and second attacks lead to another choice and the
    // third to the run away, which comes sooner when the time is up.
    if (m_attacks_in_row < m_params->max_attacks_in_row && m_attacking_time < m_params->max_attacking_time) {
        SetBotAction(AIBA_NONE);
        m_arena_run_requested = false;
        m_wait_timer = kRepeatWait;
        m_hits_taken = 0;
    } else if (!RunToArena(true)) {
        SetBotAction(AIBA_NONE);
    }
}

void AIHLBehaviourAnimalBoss::StepWaiting(float dt, bool weakNow)
{
    AIBot* bot = GetBot();
    const BaseActor* player = AI::GetWorldPlayer();
    if (player && !PlayerWithin(m_params->skip_idle_dist)) {
        SetBotAction(AIBA_NONE);
        return;
    }
    if (bot->GetBehaviourType() != AIBT_IDLE) {
        m_weak_spot_idle = weakNow && m_weak_spot_timer <= 0.0f && m_params->use_weak_spot_anim;
        tvk::animal_arena::KeepIdle(
            bot, m_weak_spot_idle ? tvk::animal_arena::kWeakSpotIdleWord : tvk::animal_arena::kIdleWord);
        // AdvanceTime counts this down in every state. It restarts here whichever idle was chosen,
        // and until it runs out a newly bound idle is the plain one.
        if (m_weak_spot_timer <= 0.0f) m_weak_spot_timer = m_params->weak_spot_timer;
    } else if (m_weak_spot_idle && PlayerWithin(kWeakSpotEndRange)) {
        // The player came close: the boss stops showing its weak spot and faces him.
        if (csControllerActor* controller = bot->GetController()) controller->Stop();
        m_weak_spot_idle = false;
        GetOwner()->SetBehaviour(bot, AIBT_IDLE, tvk::animal_arena::kIdleWord, AIBC_FACE_TARGET);
    }
    m_wait_timer -= dt;
    if (m_wait_timer < 0.0f && tvk::animal_runs::AnimalBehaviourEnded(bot)) SetBotAction(AIBA_NONE);
    // Comes last so that a sweep replaces a choice made just above; without a sweep, the row of
    // attacks and its time start over.
    if (PlayerWithin(m_params->sweep_attack_range)) {
        tvk::animal_runs::AnimalSweep(bot);
        SetBotAction(tvk::animal_arena::kActionSweep);
    } else {
        m_attacking_time = 0.0f;
        m_attacks_in_row = 0;
    }
}
