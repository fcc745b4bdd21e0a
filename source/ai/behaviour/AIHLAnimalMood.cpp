/*
 * Small shared steps of the animal moods, which act on the bot and manager passed in and keep no
 * state of their own.
 */
#include "ai/behaviour/AIHLAnimalMood.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"

namespace ai_animal_mood {

bool HandOverNewCommand(AI& ai, AIBot& bot)
{
    if (!bot.IsNewCommandSet()) return false;
    ai.SetBehaviour(&bot, AIBT_NONE);
    bot.SetAction(AIBA_NONE);
    bot.ResetActionTime();
    bot.SetScripted(AIBot::kScriptAI);
    return true;
}

void SetTransition(AIBot& bot)
{
    bot.SetTransition(AIBotFunctions::BotGetTransitionAngles(&bot), AIBotFunctions::BotGetTransitionMethod(&bot));
}

void SetTransitionIfNotSet(AIBot& bot)
{
    AIBotFunctions::BotSetTransitionIfNotSet(&bot, AIBotFunctions::BotGetTransitionAngles(&bot),
                                             AIBotFunctions::BotGetTransitionMethod(&bot));
}

uint32_t AttackMoveWord(const AIBot& bot, uint32_t base)
{
    // A base of 0x140 becomes 0x1140 for a walking attacker and 0x141 for any other attack
    // movement.
    return base | (bot.Settings_GetAttackMovementType() == AIBot::kAttackWalk ? ai_flags::kSlow : ai_flags::kRun);
}

void Roam(AI& ai, AIBot& bot)
{
    // Running, in stage 2, with phases.
    constexpr uint32_t kRoamBase = 0x140;
    // Both must match: a random path bound under another action is bound again as roaming. Without
    // this exit, calling Roam every step would keep restarting the path and the action time.
    if (bot.GetBehaviourType() == AIBT_RANDOM_PATH && bot.GetAction() == AIBA_WANDER) return;
    bot.SetAction(AIBA_WANDER);
    bot.ResetActionTime();
    ai.SetBehaviour(&bot, AIBT_RANDOM_PATH, AttackMoveWord(bot, kRoamBase));
}

}  // namespace ai_animal_mood
