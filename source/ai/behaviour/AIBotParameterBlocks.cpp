/*
 * Supplies the two keys FetchBotBlock looks up, read afresh on each call, so mood changes show at
 * once.
 */
#include "ai/behaviour/AIBotParameterBlocks.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"

int32_t AIBotParameterSet(const AIBot& bot)
{
    const BaseActor* actor = bot.GetActor();
    return actor ? actor->GetAIXMLTemplate() : 0;
}

uint32_t AIBotParameterMood(const AIBot& bot) { return bot.GetHLState(); }
