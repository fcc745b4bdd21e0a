/*
 * Cycles between a run, a strike and a timed wait. Without a fetched block, or once a new command
 * has gone to the script mood, a step does nothing more. StepRun decides whether a run ends in the
 * strike or in Wait, which restarts the timer; the idle itself is bound on the following step.
 */
#include "ai/behaviour/AIHLBehaviourAnimalBossSimple.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalArena.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "ai/behaviour/AIParameterSections.h"

namespace {

constexpr uint32_t kSimpleBossRunWord = 0x1A841;

}  // namespace

void AIHLBehaviourAnimalBossSimple::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    if (bot) m_params = FetchBlock(&AIMoodParams::animal_boss_simple);
}

void AIHLBehaviourAnimalBossSimple::AdvanceTime(float dt)
{
    AIBot* bot = GetBot();
    if (!bot || !m_params || tvk::animal_arena::HandNewCommandToScript(bot)) return;
    switch (bot->GetAction()) {
    case AIBA_RUN_TO_CLOSE_COMBAT:
        StepRun();
        break;
    case AIBA_IN_CLOSE_COMBAT:
        if (tvk::animal_runs::AnimalAttackEnded(bot)) SetBotAction(AIBA_NONE);
        break;
    case tvk::animal_arena::kActionWait:
        tvk::animal_arena::KeepIdle(bot, tvk::animal_arena::kIdleWord);
        m_timer -= dt;
        // The timer goes on falling while attacks are not allowed, so after 5 seconds the wait
        // ends on the first step that allows one.
        if (tvk::animal_runs::AnimalAttackAllowed(bot) && m_timer < 0.0f) SetBotAction(AIBA_NONE);
        break;
    default:
        if (tvk::animal_runs::AnimalAttackAllowed(bot)) {
            tvk::animal_runs::AnimalAttackRun(bot, kSimpleBossRunWord, m_params->attack_range, false);
        } else {
            Wait();
        }
        break;
    }
}

void AIHLBehaviourAnimalBossSimple::StepRun()
{
    AIBot* bot = GetBot();
    // Arrival alone is not enough: if attacks are not allowed by then, the ended run leads to a
    // wait.
    if (tvk::animal_arena::BehaviourDone(bot) && tvk::animal_runs::AnimalAttackAllowed(bot)) {
        tvk::animal_runs::AnimalSpecialAttack(bot);
    } else if (tvk::animal_runs::AnimalBehaviourEnded(bot)) {
        Wait();
    }
}

void AIHLBehaviourAnimalBossSimple::Wait()
{
    m_timer = kWaitTime;
    SetBotAction(tvk::animal_arena::kActionWait);
}
