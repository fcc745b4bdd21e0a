// The manager's side of the siege slots: the slots name bots by index, the manager knows the bots.
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"

AIBot* AI::Siege_GetBotLevel0() const
{
    const int32_t level0 = m_siege.GetLevel0();
    return level0 == AISiegeSlots::kRemoved ? nullptr : GetBot(level0);
}

void AI::Siege_Update(float dt)
{
    m_siege.Update(dt, [this](int32_t index, int32_t level) {
        AIBot* bot = GetBot(index);
        if (!bot || bot->GetBehaviourType() != AIBT_SIEGE_ANIMAL) return false;
        bot->SendBehaviourParamFloat(AIBC_SIEGE_LEVEL, float(level));
        return true;
    });
}
