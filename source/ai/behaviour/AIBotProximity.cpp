// The manager's proximity questions about its bots.
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"

AIBot* AI::GetBotInCollision(AIBot* bot, float radius) const
{
    if (!bot) return nullptr;
    const VECTOR3 at = bot->GetPosition();
    const float limit = radius * radius;
    for (AIBot* other : m_bots) {
        if (other == bot || other->IsDeadOrHidden()) continue;
        if (mtDistanceSq(other->GetPosition(), at) < limit) return other;
    }
    return nullptr;
}
