/*
 * Starts the animals' attack and flight moves and tells the moods when they are over. A move sets
 * the transition where it needs one, binds the low-level behaviour through the bot's manager and
 * then sends that behaviour its parameters. Some moves also set the bot's action; after the others
 * the calling mood must do so, or its state machine stays in the old state.
 */
#include "ai/behaviour/AIHLAnimalRuns.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHLAnimalMood.h"
#include "foundation/RndGen.h"

namespace tvk::animal_runs {
namespace {

constexpr uint32_t kCloseCombatWord = 0x40;
constexpr const char* kSweepCategory = "sweep_attack";

void RunsSetAction(AIBot* bot, uint8_t action)
{
    bot->SetAction(action);
    bot->ResetActionTime();
}

void RunsSetTransition(AIBot* bot) { ai_animal_mood::SetTransition(*bot); }

}  // namespace

void AnimalAttackRun(AIBot* bot, uint32_t word, float range, bool transitionIfNotSet)
{
    if (transitionIfNotSet) {
        AIBotFunctions::BotSetTransitionFromPoint(bot);
    } else {
        RunsSetTransition(bot);
    }
    bot->GetManager()->SetBehaviour(bot, AIBT_PATH_DYNAMIC, word);
    // The parameters are meant for the dynamic path just bound, so they have to follow
    // SetBehaviour.
    bot->SendBehaviourParamFloat(AIBC_ARRIVAL_RANGE, range);
    bot->SendBehaviourParam(AIBC_FINISH_IN_SIGHT_ONLY);
    bot->EnableTPCCurrentAttack();
    RunsSetAction(bot, AIBA_RUN_TO_CLOSE_COMBAT);
}

void AnimalCloseCombat(AIBot* bot)
{
    RunsSetTransition(bot);
    bot->GetManager()->SetBehaviour(bot, AIBT_CLOSE_COMBAT_ANIMAL, kCloseCombatWord,
                                    bot->Settings_GetAttackMovementType());
}

void AnimalSpecialAttack(AIBot* bot)
{
    RunsSetTransition(bot);
    bot->GetManager()->SetBehaviour(bot, AIBT_CLOSE_COMBAT_SPECIAL, AIBC_KEEP_MOVING);
    RunsSetAction(bot, AIBA_IN_CLOSE_COMBAT);
}

void AnimalSweep(AIBot* bot)
{
    bot->GetManager()->SetBehaviour(bot, AIBT_SPECIAL_ANIMATION, AIBC_FACE_TARGET);
    bot->SendBehaviourParamString(AIBC_ANIMATION_CATEGORY, kSweepCategory);
}

bool AnimalPathToPoint(AIBot* bot, const VECTOR3& point, uint32_t word)
{
    AIPathResult* path = AIBotFunctions::BotFindPath(bot, point, false, false);
    if (!path) return false;
    // The path behaviour bound next takes the path up; the one it replaces need not hear of it.
    bot->SetPath(path, false);
    RunsSetTransition(bot);
    bot->GetManager()->SetBehaviour(bot, AIBT_PATH, word);
    return true;
}

bool AnimalFleeWhenHit(AIBot* bot, uint8_t mood_type, uint8_t flee_action, const AnimalFleeTuning& tuning)
{
    AI* manager = bot ? bot->GetManager() : nullptr;
    if (!manager) return false;
    // The count sees only bots whose action is already the flee action. With a limit of 2 and one
    // bot fleeing, this one may still go, and the caller must then set that action or the limit
    // will not hold.
    if (manager->GetHLBehaviourUsageAction(mood_type, flee_action) >= tuning.max_flee_count) return false;
    // The strict comparison means a chance of 0 never starts a flight; a chance of 25 does so for
    // about one draw in four.
    if (!(g_global_rnd.FloatRand(0.0f, 100.0f) < tuning.chance_percent)) return false;
    VECTOR3 escape;
    if (!AIBotFunctions::CalculateEscapePoint_Player(bot, &escape, tuning.min_distance, tuning.max_distance))
        return false;
    return AnimalPathToPoint(bot, escape, StageFlagFromIndex1(uint32_t(tuning.anim_stage)) | ai_flags::kRun);
}

bool AnimalAttackAllowed(const AIBot* bot)
{
    AI* manager = bot->GetManager();
    return manager && manager->GetPlayerTracking().IsAttackMoveAllowed();
}

bool AnimalBehaviourEnded(const AIBot* bot)
{
    const AIBehaviour* behaviour = bot->GetBehaviour();
    // A missing behaviour counts as ended, so a mood waiting for the end moves on instead of
    // waiting forever. Failure counts too, so callers that need a successful arrival must test for
    // the done status itself.
    if (!behaviour) return true;
    const AIBehaviourStatus status = behaviour->GetStatus();
    return status == AIBS_DONE || status == AIBS_FAILED;
}

bool AnimalAttackEnded(const AIBot* bot)
{
    // The feedback can end an attack while its behaviour is still running.
    const int32_t feedback = bot->GetMostImportantFeedback();
    return AnimalBehaviourEnded(bot) || feedback == AIFM_BREAK_OFF || feedback == AIFM_BLOCKED;
}

}  // namespace tvk::animal_runs
