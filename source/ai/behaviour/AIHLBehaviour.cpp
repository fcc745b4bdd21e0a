/*
 * Changes a bot's action and restarts its action time together.
 */
#include "ai/behaviour/AIHLBehaviour.h"

#include "ai/behaviour/AIBot.h"

void AIHLBehaviour::SetBotAction(uint8_t action) const
{
    if (!m_bot) return;
    m_bot->SetAction(action);
    m_bot->ResetActionTime();
}
