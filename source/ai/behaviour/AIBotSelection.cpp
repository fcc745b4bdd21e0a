// Questions over the whole population: the bots doing a given thing, and how alert they are.
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"

// Writes at most max matches to out, in list order, and returns how many; slots beyond that stay
// untouched.
int32_t AI::SelectBots(AIBot** out, int32_t max, uint8_t hlType, AIBehaviourType type, uint8_t action) const
{
    if (!out) return 0;
    int32_t count = 0;
    for (AIBot* bot : m_bots) {
        if (count >= max) break;
        if (bot->IsDeadOrHidden() || bot->IsFreezed()) continue;
        if (bot->GetHLBehaviourType() == hlType && bot->GetBehaviourType() == type && bot->GetAction() == action)
            out[count++] = bot;
    }
    return count;
}

// Averages over enabled, free bots that are neither dead nor hidden, as a fraction of kAlertFull.
// With no such bot the result is 0, which avoids dividing by zero.
float AI::GetAverageAlert() const
{
    float sum = 0.0f;
    int32_t count = 0;
    for (const AIBot* bot : m_bots) {
        if (bot->IsDeadOrHidden() || !bot->IsEnabled() || bot->GetScripted() != AIBot::kFreeAI) continue;
        sum += bot->GetAlert();
        ++count;
    }
    return count > 0 ? sum / float(count) / AIBot::kAlertFull : 0.0f;
}
