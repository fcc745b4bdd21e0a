/*
 * Drives a charging animal through a cycle: charge at the player, fight at close range, run off,
 * stand for a moment, choose again. The state is the bot's action number, which AdvanceTime
 * dispatches on; only the countdown of the wait and the tuning block are held here. Any action
 * without a case of its own leads to Choose, so setting action 0 is how the other steps ask for a
 * new decision.
 */
#include "ai/behaviour/AIHLBehaviourAnimalATA.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHLAnimalArena.h"
#include "ai/behaviour/AIHLAnimalRuns.h"
#include "ai/behaviour/AIParameterSections.h"
#include "foundation/RndGen.h"

namespace {

// The variable-speed words add 0x8000 to the plain ones, and the retreat words are the charge
// words without 0x800.
constexpr uint32_t kAtaChargeWord = 0x10841;
constexpr uint32_t kAtaChargeVariableWord = 0x18841;
constexpr uint32_t kAtaRetreatWord = 0x10041;
constexpr uint32_t kAtaRetreatVariableWord = 0x18041;

}  // namespace

void AIHLBehaviourAnimalATA::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    // Unbinding leaves the old block pointer in place, which is why the users of m_params test the
    // bot as well.
    if (bot) m_params = FetchBlock(&AIMoodParams::animal_ata);
}

void AIHLBehaviourAnimalATA::AdvanceTime(float dt)
{
    AIBot* bot = GetBot();
    // Once a command is handed over the bot belongs to the script mood, so nothing more may be
    // bound in this step.
    if (!bot || !m_params || tvk::animal_arena::HandNewCommandToScript(bot)) return;
    switch (bot->GetAction()) {
    case AIBA_RUN_TO_CLOSE_COMBAT:
        StepCharge();
        break;
    case tvk::animal_arena::kActionRunAway:
        if (tvk::animal_runs::AnimalBehaviourEnded(bot)) {
            Wait(1.0f + g_global_rnd.FloatRand(0.0f, 1.0f));
            // The idle is bound in the same step, so the animal does not stand a frame without a
            // running behaviour; this step's dt already counts against the wait.
            StepWaiting(dt);
        }
        break;
    case AIBA_IN_CLOSE_COMBAT:
        if (tvk::animal_runs::AnimalAttackEnded(bot)) Retreat();
        break;
    case tvk::animal_arena::kActionWait:
        StepWaiting(dt);
        break;
    default:
        Choose();
        break;
    }
}

// Attacked: away at once, whatever the bot was doing.
void AIHLBehaviourAnimalATA::SetParam(uint8_t code)
{
    if (code == AIHLP_WAS_ATTACKED && GetBot() && m_params) Retreat();
}

void AIHLBehaviourAnimalATA::Choose()
{
    AIBot* bot = GetBot();
    if (tvk::animal_runs::AnimalAttackAllowed(bot)) {
        tvk::animal_runs::AnimalAttackRun(bot, m_params->use_variable_speed ? kAtaChargeVariableWord : kAtaChargeWord,
                                          kChargeRange, false);
    } else {
        Wait(1.0f + g_global_rnd.FloatRand(0.0f, 1.0f));
    }
}

void AIHLBehaviourAnimalATA::StepCharge()
{
    AIBot* bot = GetBot();
    // Arriving is not enough: if attacks were disallowed during the run, the branch below catches
    // the finished run and waits 1 to 2 s. A failed run ends there too.
    if (tvk::animal_arena::BehaviourDone(bot) && tvk::animal_runs::AnimalAttackAllowed(bot)) {
        tvk::animal_runs::AnimalCloseCombat(bot);
        bot->SendBehaviourParam(AIBC_NO_SQUAWK);
        // AnimalCloseCombat leaves the action alone; setting it here makes the next steps watch
        // for the attack's end and then retreat.
        SetBotAction(AIBA_IN_CLOSE_COMBAT);
    } else if (tvk::animal_runs::AnimalBehaviourEnded(bot)) {
        Wait(g_global_rnd.FloatRand(1.0f, 2.0f));
    }
}

void AIHLBehaviourAnimalATA::Retreat()
{
    AIBot* bot = GetBot();
    VECTOR3 point;
    // The first try is straight ahead, so the animal runs on past its target. If no point is found
    // there, one in a random direction from the player is tried.
    bool found = AIBotFunctions::CalculatePointInDirection(bot->GetPosition(), bot->GetDirection(), &point, kRetreatMin,
                                                           kRetreatMax, kRetreatMargin);
    if (!found) {
        if (BaseActor* player = AI::GetWorldPlayer()) {
            VECTOR3 direction;
            RandomDirection2D(direction);
            found = AIBotFunctions::CalculatePointInDirection(player->GetPosition(), direction, &point, kRetreatMin,
                                                              kRetreatMax, kRetreatMargin);
        }
    }
    const uint32_t word = m_params->use_variable_speed ? kAtaRetreatVariableWord : kAtaRetreatWord;
    // The point is read only when one was found. Without a point or a path the action becomes 0,
    // and the next step chooses anew.
    SetBotAction(found && tvk::animal_runs::AnimalPathToPoint(bot, point, word) ? tvk::animal_arena::kActionRunAway
                                                                                : uint8_t(AIBA_NONE));
}

void AIHLBehaviourAnimalATA::Wait(float seconds)
{
    m_timer = seconds;
    SetBotAction(tvk::animal_arena::kActionWait);
}

void AIHLBehaviourAnimalATA::StepWaiting(float dt)
{
    tvk::animal_arena::KeepIdle(GetBot(), tvk::animal_arena::kIdleWord);
    m_timer -= dt;
    // Action 0 brings the next step to Choose, which charges or draws another wait.
    if (m_timer < 0.0f) SetBotAction(AIBA_NONE);
}
