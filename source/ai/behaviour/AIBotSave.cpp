// The bot's save record: a fixed sequence of raw little-endian values and stream flags, object
// references as the manager writes them, without tags or counts of its own.
//
// The head (frozen, ready to respawn, use player collisions, the freeze record) is always written;
// a flag then says whether the full record follows: not for a dead character, nor for a hidden one
// whose bot is not frozen, which loads hidden. Every count, index and type read back is checked
// against what the bot and the rest of the record can hold before it is taken.
#include <algorithm>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/Zone.h"
#include "foundation/scStream.h"
#include "objects/TransformObject.h"

using namespace tvk::ai_stream;

namespace {

// A loaded bot sends "OnAfterLoad" to its character this many updates later.
constexpr int32_t kAfterLoadUpdates = 3;
constexpr uint32_t kIdBytes = 4;

bool SaveIds(scStream& stream, const SimpleListDynamic<int, 4, 0>& ids)
{
    if (!WriteInt32(stream, ids.GetCount())) return false;
    for (int id : ids)
        if (!WriteInt32(stream, id)) return false;
    return true;
}

// A count the rest of the record cannot hold is refused before anything is added for it.
bool LoadIds(scStream& stream, SimpleListDynamic<int, 4, 0>& ids)
{
    int32_t count = 0;
    if (!ReadInt32(stream, count) || count < 0 || uint32_t(count) > BytesLeft(stream) / kIdBytes) return false;
    ids.Free();
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        if (!ReadInt32(stream, id)) return false;
        ids.Add(id);
    }
    return true;
}

template <class T>
bool LoadObjectAs(scStream& stream, T*& out)
{
    BaseObject* object = nullptr;
    if (!AI::LoadStateObject(stream, &object)) return false;
    out = dynamic_cast<T*>(object);
    return true;
}

}  // namespace

bool AIBot::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    if (!stream.WriteByte(m_frozen)) return false;
    stream.WriteFlag(m_ready_to_respawn);
    stream.WriteFlag(m_use_player_collisions);
    if (!WriteInt32(stream, m_freeze.animation) || !stream.WriteFloat(m_freeze.time) ||
        !WriteVector(stream, m_freeze.position))
        return false;
    const bool full = !(IsDead() || (IsHidden() && !IsFreezed()));
    stream.WriteFlag(full);
    return !full || SaveFullRecord(stream);
}

bool AIBot::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    bool ready = false, collisions = false, full = false;
    if (!ReadUInt8(stream, m_frozen) || !stream.ReadFlag(ready) || !stream.ReadFlag(collisions)) return false;
    m_ready_to_respawn = ready;
    m_use_player_collisions = collisions;
    if (!ReadInt32(stream, m_freeze.animation) || !stream.ReadFloat(m_freeze.time) ||
        !ReadVector(stream, m_freeze.position) || !stream.ReadFlag(full))
        return false;
    if (!full) {
        if (m_actor) m_actor->Hide();
        return true;
    }
    if (!LoadFullRecord(stream)) return false;
    if (!IsHidden()) m_frames_to_after_load = kAfterLoadUpdates;
    return true;
}

bool AIBot::SaveFullRecord(scStream& stream)
{
    // A point this build cannot name as a level object is not silently saved as none.
    TransformObject* animation_point = PointTransform(m_animation_point);
    TransformObject* base_point = PointTransform(m_base_action_point);
    if ((m_animation_point && !animation_point) || (m_base_action_point && !base_point)) return false;

    if (!WriteInt8(stream, m_current_target) || !AI::SaveStateObject(stream, m_primary_target) ||
        !AI::SaveStateObject(stream, m_zone) || !AI::SaveStateObject(stream, animation_point) ||
        !AI::SaveStatePath(stream, m_path.get()) || !stream.WriteByte(m_scripted) ||
        !AI::SaveStateObject(stream, base_point) || !SaveIds(stream, m_near_points) ||
        !WriteInt32(stream, m_feedback) || !stream.WriteByte(m_flags) || !stream.WriteByte(m_frames_without_behaviour) ||
        !stream.WriteDWord(m_command.type))
        return false;
    if (m_command.type != SAIBotCommand::TYPE_NONE &&
        (!stream.WriteByte(m_command.param) || !AI::SaveStateObject(stream, m_command.target)))
        return false;
    if (!WriteInt32(stream, m_shoot_count) || !stream.WriteFloat(m_shoot_wait_time) || !stream.WriteByte(m_action) ||
        !stream.WriteFloat(m_action_time) || !stream.WriteFloat(m_alert) || !WriteInt8(stream, m_transition_angles))
        return false;
    if (!SaveTargets(stream) || !SaveIds(stream, m_bad_covers) || !WriteInt32(stream, m_last_used_cover) ||
        !stream.WriteByte(m_frozen) || !WriteVector(stream, m_player_last_seen_pos) ||
        !stream.WriteFloat(m_player_last_seen_time))
        return false;
    stream.WriteFlag(m_player_close_sound_played);
    if (!WriteInt32(stream, m_most_important_feedback) || !stream.WriteByte(m_wait_frames)) return false;
    stream.WriteFlag(m_tracking_enabled);
    if (m_tracking_enabled) {
        for (const VECTOR3& position : m_tracking)
            if (!WriteVector(stream, position)) return false;
        if (!WriteInt32(stream, m_tracking_index) || !stream.WriteFloat(m_tracking_timer)) return false;
    }
    return SaveBehaviours(stream);
}

bool AIBot::LoadFullRecord(scStream& stream)
{
    // The current target is checked against the target count, which comes later.
    int8_t current = -1;
    BaseObject* animation_point = nullptr;
    BaseObject* base_point = nullptr;
    AIPathResult* path = nullptr;
    if (!ReadInt8(stream, current) || !AI::LoadStateObject(stream, &m_primary_target) ||
        !LoadObjectAs(stream, m_zone) || !AI::LoadStateObject(stream, &animation_point) ||
        !AI::LoadStatePath(stream, &path))
        return false;
    m_path.reset(path);
    m_animation_point = ObjectAsAnimationPoint(animation_point);
    if (!ReadUInt8(stream, m_scripted) || !AI::LoadStateObject(stream, &base_point)) return false;
    m_base_action_point = ObjectAsPoint(base_point);
    if (!LoadIds(stream, m_near_points) || !ReadInt32(stream, m_feedback) || !ReadUInt8(stream, m_flags) ||
        !ReadUInt8(stream, m_frames_without_behaviour) || !stream.ReadDWord(m_command.type))
        return false;
    m_command.param = 0;
    m_command.target = nullptr;
    if (m_command.type != SAIBotCommand::TYPE_NONE &&
        (!ReadUInt8(stream, m_command.param) || !LoadObjectAs(stream, m_command.target)))
        return false;
    if (!ReadInt32(stream, m_shoot_count) || !stream.ReadFloat(m_shoot_wait_time) || !ReadUInt8(stream, m_action) ||
        !stream.ReadFloat(m_action_time) || !stream.ReadFloat(m_alert) || !ReadInt8(stream, m_transition_angles))
        return false;
    if (!LoadTargets(stream)) return false;
    if (current < -1 || current >= m_target_count) return false;
    m_current_target = current;
    bool close_sound = false, tracking = false;
    if (!LoadIds(stream, m_bad_covers) || !ReadInt32(stream, m_last_used_cover) || !ReadUInt8(stream, m_frozen) ||
        !ReadVector(stream, m_player_last_seen_pos) || !stream.ReadFloat(m_player_last_seen_time) ||
        !stream.ReadFlag(close_sound))
        return false;
    m_player_close_sound_played = close_sound;
    if (!ReadInt32(stream, m_most_important_feedback) || !ReadUInt8(stream, m_wait_frames) ||
        !stream.ReadFlag(tracking))
        return false;
    m_tracking_enabled = tracking;
    if (tracking) {
        for (VECTOR3& position : m_tracking)
            if (!ReadVector(stream, position)) return false;
        int32_t index = 0;
        // The index names the trail slot written next.
        if (!ReadInt32(stream, index) || index < 0 || index >= kTrackingPositions ||
            !stream.ReadFloat(m_tracking_timer))
            return false;
        m_tracking_index = index;
    }
    return LoadBehaviours(stream);
}

bool AIBot::SaveTargets(scStream& stream)
{
    if (!WriteInt8(stream, m_target_count)) return false;
    for (int i = 0; i < m_target_count; ++i) {
        const SAIBotTargetEntry& entry = m_targets[i];
        // The key's field is 32 bits: near offsets, the only ones a key keeps equal across a load,
        // fit it whole.
        if (!stream.WriteByte(entry.presence) || !stream.WriteFloat(entry.distance) ||
            !stream.WriteFloat(entry.presence_time) || !WriteInt32(stream, int32_t(entry.position_key)) ||
            !stream.WriteFloat(entry.score) || !AI::SaveStateObject(stream, entry.actor))
            return false;
    }
    if (!WriteInt8(stream, m_next_raycast_target) || !WriteInt8(stream, m_targeted_by) ||
        !stream.WriteFloat(m_time_on_current_target) || !WriteInt8(stream, m_attacker_count))
        return false;
    for (int i = 0; i < m_attacker_count; ++i)
        if (!stream.WriteFloat(m_attackers[i].time) || !AI::SaveStateObject(stream, m_attackers[i].actor)) return false;
    return true;
}

bool AIBot::LoadTargets(scStream& stream)
{
    int8_t count = 0;
    if (!ReadInt8(stream, count) || count < 0 || count > kMaxTargets) return false;
    m_target_count = 0;
    for (int i = 0; i < count; ++i) {
        SAIBotTargetEntry& entry = m_targets[i];
        int32_t key = 0;
        if (!ReadUInt8(stream, entry.presence) || !stream.ReadFloat(entry.distance) ||
            !stream.ReadFloat(entry.presence_time) || !ReadInt32(stream, key) || !stream.ReadFloat(entry.score) ||
            !LoadObjectAs(stream, entry.actor))
            return false;
        entry.position_key = key;
        m_target_count = int8_t(i + 1);
    }
    int8_t attackers = 0;
    if (!ReadInt8(stream, m_next_raycast_target) || !ReadInt8(stream, m_targeted_by) ||
        !stream.ReadFloat(m_time_on_current_target) || !ReadInt8(stream, attackers) || attackers < 0 ||
        attackers > kMaxAttackers)
        return false;
    m_attacker_count = 0;
    for (int i = 0; i < attackers; ++i) {
        if (!stream.ReadFloat(m_attackers[i].time) || !LoadObjectAs(stream, m_attackers[i].actor)) return false;
        m_attacker_count = int8_t(i + 1);
    }
    return true;
}

bool AIBot::SaveBehaviours(scStream& stream)
{
    const int32_t type = GetBehaviourType();
    if (!WriteInt32(stream, type) || (type != 0 && !SaveBehaviourRecord(stream))) return false;
    const uint8_t hl_type = GetHLBehaviourType();
    if (!stream.WriteByte(m_hl_state) || !stream.WriteByte(hl_type)) return false;
    return hl_type == 0 || SaveHLBehaviourRecord(stream);
}

// A type no class serves leaves the behaviour's record unread: the load fails rather than read
// that record as the fields that follow.
bool AIBot::LoadBehaviours(scStream& stream)
{
    int32_t type = 0;
    if (!ReadInt32(stream, type)) return false;
    UnbindBehaviour();
    if (type != 0) {
        m_behaviour = BindSavedBehaviour(type);
        if (!m_behaviour || !LoadBehaviourRecord(stream)) return false;
    }
    // The high-level state is also the mood whose tuning blocks the bound mood reads: a state past
    // the last mood would leave it without any.
    uint8_t hl_state = 0, hl_type = 0;
    if (!ReadUInt8(stream, hl_state) || !ReadUInt8(stream, hl_type) || hl_state > kHLAlerted) return false;
    m_hl_state = hl_state;
    UnbindHLBehaviour();
    if (hl_type == 0) return true;
    // Binding starts the mood, and a mood's start chooses anew; the loaded bot resumes the action
    // it was saved in.
    const uint8_t action = m_action;
    const float action_time = m_action_time;
    m_hl_behaviour = BindSavedHLBehaviour(hl_type);
    m_action = action;
    m_action_time = action_time;
    return m_hl_behaviour && LoadHLBehaviourRecord(stream);
}
