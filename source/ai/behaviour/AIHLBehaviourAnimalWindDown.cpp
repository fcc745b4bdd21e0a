/*
 * Holds the finish request and the timer that derived moods act on; SetParam raises the request
 * and Start clears it.
 */
#include "ai/behaviour/AIHLBehaviourAnimalWindDown.h"

#include "ai/behaviour/AIBot.h"
#include "foundation/scStream.h"

bool AIHLBehaviourAnimalWindDown::SaveState(scStream& stream)
{
    stream.WriteFlag(m_finish_requested);
    return stream.WriteFloat(m_timer);
}

bool AIHLBehaviourAnimalWindDown::LoadState(scStream& stream)
{
    // Read into locals first, so a failed read leaves both members unchanged.
    bool finish = false;
    float timer = 0.0f;
    if (!stream.ReadFlag(finish) || !stream.ReadFloat(timer)) return false;
    m_finish_requested = finish;
    m_timer = timer;
    return true;
}

void AIHLBehaviourAnimalWindDown::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    // Moods are pooled, so an earlier request must not reach the next bot.
    if (bot) m_finish_requested = false;
}

bool AIHLBehaviourAnimalWindDown::CanFinish()
{
    const AIBot* bot = GetBot();
    return !bot || !bot->GetBehaviour();
}

void AIHLBehaviourAnimalWindDown::SetParam(uint8_t code)
{
    if (code == AIHLP_PLEASE_FINISH) m_finish_requested = true;
}
