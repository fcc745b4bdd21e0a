/*
 * Counts a chain's shots down and sets the wait after its last one, reading the bot's shoot count
 * afresh for each chain, so a changed count takes effect with the next chain.
 */
#include "ai/behaviour/AIShotChain.h"

#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"

bool AIShotChain::TargetSeen(const AIBot& bot)
{
    return bot.GetEnemyPresence() >= kSeenPresence && bot.GetEnemyPresenceTime() <= kSeenFor;
}

int32_t AIShotChain::ChainLength(const AIBot& bot)
{
    const int32_t count = bot.GetShootChainCount();
    return count < 1 ? 1 : count;
}

void AIShotChain::Reset(const AIBot& bot)
{
    m_shots_left = ChainLength(bot);
    m_wait = 0.0f;
}

void AIShotChain::Shot(const AIBot& bot)
{
    // With a count of 3, two shots leave 2 and 1 and return here; the third reaches 0.
    if (--m_shots_left > 0) return;
    m_shots_left = ChainLength(bot);
    m_wait = bot.GetShootWaitTime();
}

bool AIShotChain::SaveState(scStream& stream) const
{
    return tvk::ai_stream::WriteInt32(stream, m_shots_left) && stream.WriteFloat(m_wait);
}

bool AIShotChain::LoadState(scStream& stream)
{
    int32_t shots = 0;
    if (!tvk::ai_stream::ReadInt32(stream, shots) || shots < 0) return false;
    m_shots_left = shots;
    return stream.ReadFloat(m_wait);
}
