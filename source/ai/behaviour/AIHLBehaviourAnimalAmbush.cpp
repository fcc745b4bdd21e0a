/*
 * Checks which behaviour the bot has and binds the special close-combat stance again, with the
 * action reset, only when it finds another one; a new command is handed over first and ends the
 * step.
 */
#include "ai/behaviour/AIHLBehaviourAnimalAmbush.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalMood.h"

void AIHLBehaviourAnimalAmbush::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    m_params = bot ? FetchBlock(&AIMoodParams::animal_ambush) : nullptr;
}

void AIHLBehaviourAnimalAmbush::AdvanceTime(float)
{
    AIBot* bot = GetBot();
    if (!bot || ai_animal_mood::HandOverNewCommand(*GetOwner(), *bot)) return;
    if (bot->GetBehaviourType() == AIBT_CLOSE_COMBAT_SPECIAL) return;
    GetOwner()->SetBehaviour(bot, AIBT_CLOSE_COMBAT_SPECIAL);
    SetBotAction(AIBA_NONE);
}
