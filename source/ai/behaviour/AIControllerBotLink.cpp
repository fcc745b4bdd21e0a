/*
 * Forwards both controller queries straight to the bot passed in, keeping no state itself.
 */
#include "ai/behaviour/AIControllerBotLink.h"

#include "ai/behaviour/AIBot.h"

namespace tvk {

bool AIControllerBotLink::IsBotEnabled(AIBot& bot) { return bot.IsEnabled(); }

uint8_t AIControllerBotLink::GetHostilityToPlayer(AIBot& bot) { return bot.GetHostilityToPlayer(); }

}  // namespace tvk
