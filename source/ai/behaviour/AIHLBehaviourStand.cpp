#include "ai/behaviour/AIHLBehaviourStand.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"

void AIHLBehaviourStand::AdvanceTime(float)
{
    AIBot* bot = GetBot();
    if (!bot) return;
    if (bot->IsNewCommandSet()) {
        // The script mood carries the command out from the next step on.
        GetOwner()->SetBehaviour(bot, AIBT_NONE);
        bot->SetScripted(AIBot::kScriptAI);
    } else if (bot->GetBehaviourType() == AIBT_IDLE) {
        return;
    } else {
        GetOwner()->SetBehaviour(bot, AIBT_IDLE);
    }
    SetBotAction(AIBA_NONE);
}
