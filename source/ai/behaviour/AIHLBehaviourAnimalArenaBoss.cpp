/*
 * Turns the boss's current action into the next one: the step methods ask whether the behaviour in
 * progress has ended and set the action that a later AdvanceTime of the subclass dispatches on.
 * StartArena has to store the common block first, because the drawn waits and the attack run read
 * their tuning from it. Hits and run requests arrive as flags between steps and are used up by
 * CountHits and Choose.
 */
#include "ai/behaviour/AIHLBehaviourAnimalArenaBoss.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalArena.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "ai/behaviour/AIParameterSections.h"

void AIHLBehaviourAnimalArenaBoss::SetParam(uint8_t code)
{
    if (code != AIHLP_RESET || !GetBot()) return;
    SetBotAction(AIBA_NONE);
    m_arena_run_requested = true;
}

void AIHLBehaviourAnimalArenaBoss::StartArena(const AIAnimalBossCommonParams* params)
{
    m_common = params;
    m_arena_centre = tvk::animal_arena::FindArenaCentre(GetBot()->GetPosition());
    m_weak = false;
    m_arena_run_requested = false;
}

// Hits only raise a flag, so three hits between two steps add one to m_hits_taken.
void AIHLBehaviourAnimalArenaBoss::CountHits()
{
    if (!m_hit_this_frame) return;
    ++m_hits_taken;
    m_hit_this_frame = false;
}

void AIHLBehaviourAnimalArenaBoss::RestartAfterSpecialEvent(bool requestArenaRun)
{
    SetBotAction(AIBA_NONE);
    m_arena_run_requested = requestArenaRun;
    m_wait_timer = kSpecialEventWait;
    m_hits_taken = 0;
}

void AIHLBehaviourAnimalArenaBoss::Choose()
{
    if (m_arena_run_requested) {
        // Cleared before the try, so a request whose run finds no way is dropped and the choice
        // goes on to attack or wait.
        m_arena_run_requested = false;
        if (RunToArena(false)) return;
    }
    if (tvk::animal_runs::AnimalAttackAllowed(GetBot())) {
        Attack();
    } else {
        WaitDrawn();
    }
}

void AIHLBehaviourAnimalArenaBoss::StepRun()
{
    AIBot* bot = GetBot();
    // A run that arrives while attacks are not allowed falls through to the second test, which
    // turns an ended run into a wait.
    if (tvk::animal_arena::BehaviourDone(bot) && tvk::animal_runs::AnimalAttackAllowed(bot)) {
        tvk::animal_runs::AnimalSpecialAttack(bot);
    } else if (tvk::animal_runs::AnimalBehaviourEnded(bot)) {
        WaitDrawn();
    }
}

void AIHLBehaviourAnimalArenaBoss::StepSweep()
{
    if (tvk::animal_runs::AnimalAttackEnded(GetBot())) SetBotAction(tvk::animal_arena::kActionWait);
}

void AIHLBehaviourAnimalArenaBoss::WaitDrawn()
{
    m_wait_timer = tvk::animal_arena::DrawWaitTime(*m_common);
    SetBotAction(tvk::animal_arena::kActionWait);
}

void AIHLBehaviourAnimalArenaBoss::RunAtPlayer()
{
    tvk::animal_runs::AnimalAttackRun(GetBot(), tvk::animal_arena::BossAttackRunWord(m_weak), m_common->attack_range,
                                      false);
}

bool AIHLBehaviourAnimalArenaBoss::PlayerWithin(float range) const
{
    const BaseActor* player = AI::GetWorldPlayer();
    return player && mtDistanceSq(GetBot()->GetPosition(), player->GetPosition()) <= range * range;
}
