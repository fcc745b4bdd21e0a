/*
 * Binds a behaviour to a bot with its clock at zero, and saves and loads status and elapsed time
 * in the same order.
 */
#include "ai/behaviour/AIBehaviour.h"

#include "ai/behaviour/AIBot.h"
#include "foundation/scStream.h"

void AIBehaviour::Start(AIBot* bot)
{
    m_bot = bot;
    m_elapsed = 0.0f;
}

bool AIBehaviour::SaveState(scStream& stream)
{
    return stream.WriteByte(uint8_t(m_status)) && stream.WriteFloat(m_elapsed);
}

bool AIBehaviour::LoadState(scStream& stream)
{
    uint8_t status = 0;
    if (!stream.ReadByte(status)) return false;
    // Checked before the cast, so a rejected byte leaves m_status unchanged.
    if (status > AIBS_INACTIVE) return false;
    m_status = AIBehaviourStatus(status);
    return stream.ReadFloat(m_elapsed);
}
