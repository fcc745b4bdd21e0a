#include "ai/behaviour/AIHLBehaviourAnimalAmbush.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"

void AIHLBehaviourAnimalAmbush::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    m_params = bot ? FetchBlock(&AIMoodParams::animal_ambush) : nullptr;
}

void AIHLBehaviourAnimalAmbush::AdvanceTime(float)
{
    AIBot* bot = GetBot();
    if (!bot) return;
    if (bot->IsNewCommandSet()) {
        // The script mood carries the command out from the next step on.
        GetOwner()->SetBehaviour(bot, AIBT_NONE);
        SetBotAction(AIBA_NONE);
        bot->SetScripted(AIBot::kScriptAI);
        return;
    }
    if (bot->GetBehaviourType() == AIBT_CLOSE_COMBAT_SPECIAL) return;
    GetOwner()->SetBehaviour(bot, AIBT_CLOSE_COMBAT_SPECIAL);
    SetBotAction(AIBA_NONE);
}
