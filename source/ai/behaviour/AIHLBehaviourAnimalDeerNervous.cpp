/*
 * Steps the nervous deer's mood: whatever runs is cleared first, and a later step starts the alert
 * idle, unless the wind-down was requested, in which case the bot is left without a behaviour.
 */
#include "ai/behaviour/AIHLBehaviourAnimalDeerNervous.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalMood.h"
#include "foundation/RndGen.h"

void AIHLBehaviourAnimalDeerNervous::AdvanceTime(float)
{
    AIBot* bot = GetBot();
    if (!bot || ai_animal_mood::HandOverNewCommand(*GetOwner(), *bot)) return;
    const int32_t running = bot->GetBehaviourType();
    if (running == AIBT_IDLE && !IsFinishRequested()) return;
    // Clearing takes a step of its own, so a requested finish also ends a running idle here.
    if (running != AIBT_NONE) {
        GetOwner()->SetBehaviour(bot, AIBT_NONE);
        SetBotAction(AIBA_NONE);
        return;
    }
    if (IsFinishRequested()) return;
    GetOwner()->SetBehaviour(bot, AIBT_IDLE, kIdleWord);
    SetBotAction(AIBA_IDLE);
    SetTimer(kTimerMin + g_global_rnd.FloatRand(0.0f, kTimerSpread));
}
