#include "ai/behaviour/AIHLBehaviour.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"

int32_t AIHLBehaviour::BotTemplate() const
{
    const BaseActor* actor = m_bot ? m_bot->GetActor() : nullptr;
    return actor ? actor->GetAIXMLTemplate() : 0;
}

uint32_t AIHLBehaviour::BotMood() const { return m_bot ? m_bot->GetHLState() : 0; }
