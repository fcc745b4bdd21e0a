// The refresh of a bot's target list from the manager's enemies near it.
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"

namespace {

// The manager's candidates for the bot, at most as many as its list holds; 0 without a manager.
int8_t TargetsFetch(AIBot* bot, SAIBotTargetItem* items)
{
    AI* ai = bot ? bot->GetManager() : nullptr;
    return ai ? int8_t(ai->EnemyGetNearArray(bot, items, AIBot::kMaxTargets)) : 0;
}

}  // namespace

int AIBotFunctions::BotSetTargetIfNeeded(AIBot* bot)
{
    if (!bot) return -1;
    SAIBotTargetItem items[AIBot::kMaxTargets];
    bot->MergeTargetArray(items, TargetsFetch(bot, items));
    bot->EvalTargetArray();
    return bot->SetBestTargetAsCurrent();
}

bool AIBotFunctions::BotUpdateTargetArray(AIBot* bot)
{
    if (!bot) return false;
    SAIBotTargetItem items[AIBot::kMaxTargets];
    return bot->MergeTargetArray(items, TargetsFetch(bot, items));
}
