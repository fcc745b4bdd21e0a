// The manager's pool of mood behaviours: created on the first request of a type for which none is
// free, kept for the manager's life, bound to one bot at a time.
//
// A type no class serves (0, the common human moods, unknown values) binds nothing: the bot is
// left without a mood and the high-level pass asks again next step.
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLBehaviour.h"

void AI::SetHLBehaviour(AIBot* bot, uint8_t type)
{
    if (!bot) return;
    AIHLBehaviour* behaviour = type == AIHL_NONE ? nullptr : FindFreeHLBehaviour(type);
    if (!behaviour && type != AIHL_NONE) {
        behaviour = CreateHLBehaviour(this, type);
        if (behaviour) {
            m_hl_behaviours.Add(behaviour);
            m_hl_behaviour_cursor = m_hl_behaviours.GetCount() - 1;
        }
    }
    bot->SetHLBehaviour(behaviour);
}

AIHLBehaviour* AI::FindFreeHLBehaviour(uint8_t type)
{
    const int count = m_hl_behaviours.GetCount();
    for (int looked = 0; looked < count; ++looked) {
        if (m_hl_behaviour_cursor >= count) m_hl_behaviour_cursor = 0;
        AIHLBehaviour* behaviour = m_hl_behaviours[m_hl_behaviour_cursor];
        if (behaviour->GetType() == type && !behaviour->GetBot()) return behaviour;
        ++m_hl_behaviour_cursor;
    }
    return nullptr;
}

void AI::ClearAllHLBehaviours()
{
    for (AIHLBehaviour* behaviour : m_hl_behaviours) delete behaviour;
    m_hl_behaviours.Free();
    m_hl_behaviour_cursor = 0;
}

int32_t AI::GetHLBehaviourUsage(uint8_t type) const
{
    if (type == AIHL_NONE) return 0;
    int32_t count = 0;
    for (const AIHLBehaviour* behaviour : m_hl_behaviours)
        if (behaviour->GetType() == type && behaviour->GetBot()) ++count;
    return count;
}

int32_t AI::GetHLBehaviourUsageAction(uint8_t type, uint8_t action) const
{
    int32_t count = 0;
    for (const AIHLBehaviour* behaviour : m_hl_behaviours) {
        const AIBot* bot = behaviour->GetBot();
        if (behaviour->GetType() == type && bot && bot->GetAction() == action) ++count;
    }
    return count;
}

int32_t AI::GetHLActionUsage(uint8_t action) const
{
    int32_t count = 0;
    for (const AIBot* bot : m_bots)
        if (!bot->IsDeadOrHidden() && bot->GetAction() == action) ++count;
    return count;
}
