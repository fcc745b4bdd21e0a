// AIBotParameterBlocks.h: a bot's tuning block of one kind, as the low-level and mood behaviours
// bound to it look it up: from its character's AI parameter set, for the bot's current mood, or
// the default set's block for that mood when the character's set has none.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/behaviour/AIXMLParameters.h"

class AIBot;

// The parameter set of the bot's character (0, the default set, without one).
int32_t AIBotParameterSet(const AIBot& bot);
// The mood whose blocks the bot reads: its high-level state.
uint32_t AIBotParameterMood(const AIBot& bot);

// Null only without a bot. The block stays valid until the parameter sets are deleted.
template <class Record>
const Record* FetchBotBlock(const AIBot* bot, std::unique_ptr<Record> AIMoodParams::*slot)
{
    if (!bot) return nullptr;
    return AIXMLParameters::Global().GetSection(AIBotParameterSet(*bot), AIBotParameterMood(*bot), slot);
}
