// AIPointBase: its save record, after the transform object's.
//
// The user's character id (-1 without user), the enabled flag, the lock count (one byte) and the
// keys, the leave request; only with a user: the command channel, the use and move-in state and the
// transition point (an object reference of the stream) and the point's index. The record is read
// whole before anything is taken, so a record that fails leaves the point as it was.
#include <initializer_list>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AIStreamValues.h"
#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace {

constexpr int32_t kNoUser = -1;

using tvk::ai_stream::ReadInt32;
using tvk::ai_stream::WriteInt32;

bool ReadByteWidened(scStream& stream, int32_t& value)
{
    uint8_t raw = 0;
    if (!tvk::ai_stream::ReadUInt8(stream, raw)) return false;
    value = raw;
    return true;
}

bool WriteFloats(scStream& stream, std::initializer_list<float> values)
{
    for (float value : values)
        if (!stream.WriteFloat(value)) return false;
    return true;
}

bool ReadFloats(scStream& stream, std::initializer_list<float*> values)
{
    for (float* value : values)
        if (!stream.ReadFloat(*value)) return false;
    return true;
}

// The character of a saved user: an actor or an animal that the AI drives, and that has a bot.
BaseActor* FindUser(int32_t id)
{
    if (id == kNoUser) return nullptr;
    BaseObject* object = BaseObject::GetObjectFromID(uint32_t(id));
    if (!object || (object->GetType() != OT_ACTOR && object->GetType() != OT_ANIMAL)) return nullptr;
    // The type is the object's own word: only a real character is taken.
    auto* actor = dynamic_cast<BaseActor*>(object);
    return actor && actor->GetInputType() == INPUT_AI && actor->GetBot() ? actor : nullptr;
}

}  // namespace

// Everything the record carries, read before any of it is taken.
struct AIPointBaseRecord {
    int32_t user_id = kNoUser;
    bool enabled = true;
    int32_t lock_count = 0;
    int32_t lock_keys[AIPointBase::kMaxLocks] = {};
    bool leave_request = false;
    int32_t pending_commands = 0;
    int32_t running_command = 0;
    float command_timer = 0.0f;
    int32_t use_stage = 0;
    int32_t action_state = 0;
    bool move_initialised = false;
    bool animated_move_in = false;
    bool turn_prepared = false;
    float elapsed = 0.0f;
    float last_distance = 0.0f;
    float stall_time = 0.0f;
    VECTOR3 start_position{0.0f, 0.0f, 0.0f};
    float move_duration = 0.0f;
    float saved_speed_factor = 0.0f;
    float move_start = 0.0f;
    float move_end = 0.0f;
    float turn_start = 0.0f;
    float turn_end = 0.0f;
    float turn_delta = 0.0f;
    int32_t move_direction = 0;
    AIPointBase* transition_point = nullptr;
    int32_t index = -1;

    bool ReadUse(scStream& stream);
    void TakeUse(AIPointBase& point) const;
};

bool AIPointBaseRecord::ReadUse(scStream& stream)
{
    if (!ReadInt32(stream, pending_commands) || !ReadInt32(stream, running_command) ||
        !stream.ReadFloat(command_timer) || !ReadByteWidened(stream, use_stage) ||
        !ReadByteWidened(stream, action_state))
        return false;
    if (!stream.ReadFlag(move_initialised) || !stream.ReadFlag(animated_move_in) || !stream.ReadFlag(turn_prepared))
        return false;
    if (!ReadFloats(stream, {&elapsed, &last_distance, &stall_time, &start_position.x, &start_position.y,
                             &start_position.z, &move_duration, &saved_speed_factor, &move_start, &move_end,
                             &turn_start, &turn_end, &turn_delta}))
        return false;
    if (!ReadByteWidened(stream, move_direction)) return false;
    const scClass* from = nullptr;
    if (!stream.ReadObject(&from)) return false;
    // Only a point can be the one the bot came from: any other object is no transition point.
    transition_point = dynamic_cast<AIPointBase*>(const_cast<scClass*>(from));
    if (!ReadInt32(stream, index)) return false;
    // An index of an entity list: those lists hold saved level objects, which the stream numbers
    // in 16 bits, so no list reaches scStream::MAX_INDEX entries.
    return index >= -1 && index < int32_t(scStream::MAX_INDEX);
}

void AIPointBaseRecord::TakeUse(AIPointBase& point) const
{
    point.m_pending_commands = pending_commands;
    point.m_running_command = running_command;
    point.m_command_timer = command_timer;
    point.m_use_stage = use_stage;
    point.m_action_state = action_state;
    point.m_move_initialised = move_initialised;
    point.m_animated_move_in = animated_move_in;
    point.m_turn_prepared = turn_prepared;
    point.m_elapsed = elapsed;
    point.m_last_distance = last_distance;
    point.m_stall_time = stall_time;
    point.m_start_position = start_position;
    point.m_move_duration = move_duration;
    point.m_saved_speed_factor = saved_speed_factor;
    point.m_move_start = move_start;
    point.m_move_end = move_end;
    point.m_turn_start = turn_start;
    point.m_turn_end = turn_end;
    point.m_turn_delta = turn_delta;
    point.m_move_direction = move_direction;
    point.m_transition_point = transition_point;
    point.m_index = index;
}

bool AIPointBase::SaveState(scStream& stream)
{
    if (!TransformObject::SaveState(stream)) return false;
    const BaseActor* actor = m_user_bot ? m_user_bot->GetActor() : nullptr;
    const int32_t user_id = actor ? int32_t(actor->GetID()) : kNoUser;
    if (!WriteInt32(stream, user_id)) return false;
    stream.WriteFlag(m_enabled);
    if (!stream.WriteByte(uint8_t(m_lock_count))) return false;
    for (int8_t i = 0; i < m_lock_count; ++i)
        if (!WriteInt32(stream, m_lock_keys[i])) return false;
    stream.WriteFlag(m_leave_request);
    if (user_id == kNoUser) return true;

    if (!WriteInt32(stream, m_pending_commands) || !WriteInt32(stream, m_running_command) ||
        !stream.WriteFloat(m_command_timer) || !stream.WriteByte(uint8_t(m_use_stage)) ||
        !stream.WriteByte(uint8_t(m_action_state)))
        return false;
    stream.WriteFlag(m_move_initialised);
    stream.WriteFlag(m_animated_move_in);
    stream.WriteFlag(m_turn_prepared);
    if (!WriteFloats(stream, {m_elapsed, m_last_distance, m_stall_time, m_start_position.x, m_start_position.y,
                              m_start_position.z, m_move_duration, m_saved_speed_factor, m_move_start, m_move_end,
                              m_turn_start, m_turn_end, m_turn_delta}))
        return false;
    if (!stream.WriteByte(uint8_t(m_move_direction))) return false;
    // References reach back only to objects saved before this one: a transition point the stream
    // does not hold yet is written as none, and the way in is then walked after a load.
    if (!stream.WriteObject(m_transition_point) && !stream.WriteObject(nullptr)) return false;
    return WriteInt32(stream, m_index);
}

bool AIPointBase::LoadState(scStream& stream)
{
    if (!TransformObject::LoadState(stream)) return false;
    AIPointBaseRecord record;
    if (!ReadInt32(stream, record.user_id) || !stream.ReadFlag(record.enabled)) return false;
    // The count comes first: one above the table would have the keys overrun it.
    if (!ReadByteWidened(stream, record.lock_count) || record.lock_count > kMaxLocks) return false;
    for (int32_t i = 0; i < record.lock_count; ++i)
        if (!ReadInt32(stream, record.lock_keys[i])) return false;
    if (!stream.ReadFlag(record.leave_request)) return false;
    if (record.user_id != kNoUser && !record.ReadUse(stream)) return false;

    m_enabled = record.enabled;
    m_loaded_with_user = record.user_id != kNoUser;
    m_lock_count = int8_t(record.lock_count);
    for (int32_t i = 0; i < kMaxLocks; ++i) m_lock_keys[i] = record.lock_keys[i];
    m_leave_request = record.leave_request;
    if (record.user_id != kNoUser) record.TakeUse(*this);

    BaseActor* actor = FindUser(record.user_id);
    if (!actor) {
        ResetUse();
        return true;
    }
    m_user_bot = actor->GetBot();
    m_controller = dynamic_cast<csControllerActor*>(actor->GetControllerActor());
    if (World* world = World::GetWorld()) world->RegisterObjectToAdvanceTime(this);
    return true;
}
