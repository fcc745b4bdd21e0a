// Covers: their save records. The base's items (influence, its stamp, the penalty time and, with a
// user, the aim target as an object reference) follow the point base's record; the placed cover
// adds, with a user, whether a sub-animation plays and the idle timer. The user's items are there
// exactly when the point base's record names a user.
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIStreamValues.h"
#include "foundation/scStream.h"

bool AICoverBase::SaveState(scStream& stream)
{
    if (!AIPointBase::SaveState(stream)) return false;
    if (!tvk::ai_stream::WriteInt8(stream, m_influence) || !stream.WriteWord(m_influence_stamp) ||
        !stream.WriteFloat(m_penalty_time))
        return false;
    return !Character() || AI::SaveStateObject(stream, m_aim_target);
}

bool AICoverBase::LoadState(scStream& stream)
{
    if (!AIPointBase::LoadState(stream)) return false;
    int8_t influence = 0;
    uint16_t stamp = 0;
    float penalty = 0.0f;
    if (!tvk::ai_stream::ReadInt8(stream, influence) || !stream.ReadWord(stamp) || !stream.ReadFloat(penalty))
        return false;
    BaseObject* target = nullptr;
    if (m_loaded_with_user && !AI::LoadStateObject(stream, &target)) return false;
    m_influence = influence;
    m_influence_stamp = stamp;
    m_penalty_time = penalty;
    // Only a placed object can be aimed at; anything else the id names is no target.
    m_aim_target = dynamic_cast<TransformObject*>(target);
    return true;
}

bool AICoverStatic::SaveState(scStream& stream)
{
    if (!AICoverBase::SaveState(stream)) return false;
    if (!Character()) return true;
    stream.WriteFlag(m_sub_animation);
    return stream.WriteFloat(m_idle_timer);
}

bool AICoverStatic::LoadState(scStream& stream)
{
    if (!AICoverBase::LoadState(stream)) return false;
    if (!m_loaded_with_user) return true;
    bool sub_animation = false;
    float idle_timer = 0.0f;
    if (!stream.ReadFlag(sub_animation) || !stream.ReadFloat(idle_timer)) return false;
    m_sub_animation = sub_animation;
    m_idle_timer = idle_timer;
    return true;
}
