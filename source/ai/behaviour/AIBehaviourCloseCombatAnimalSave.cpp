// AIBehaviourCloseCombatAnimal: the record, after the base record, field by field in the order
// of the members.
#include "ai/behaviour/AIBehaviourCloseCombatAnimal.h"
#include "ai/behaviour/AIStreamValues.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/scStream.h"

using namespace tvk::ai_stream;

// The record has no tags or lengths, so the order of the writes is the format. LoadState reads the
// same values in the same order and widths; a member added, dropped or moved here has to change
// there in the same way, or every later value is read from the wrong place.
bool AIBehaviourCloseCombatAnimal::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    if (!WriteInt32(stream, m_state) || !WriteInt32(stream, m_feedback) || !stream.WriteDWord(m_movement_command) ||
        !stream.WriteByte(m_saved_transition_angles) || !stream.WriteFloat(m_wait))
        return false;
    stream.WriteFlag(m_reserved_flag);
    stream.WriteFlag(m_turning);
    // These eight floats come back in LoadState as the array turn, index by index: m_turn_start is
    // turn[0], m_turn_target_yaw turn[3], m_closest turn[7]. Reordering them here without the
    // index assignments there would swap angles and times with no error, since floats are not
    // range checked.
    if (!stream.WriteFloat(m_turn_start) || !stream.WriteFloat(m_turn_end) || !stream.WriteFloat(m_turn_time_left) ||
        !stream.WriteFloat(m_turn_target_yaw) || !stream.WriteFloat(m_turn_current_yaw) ||
        !stream.WriteFloat(m_tracked_yaw) || !stream.WriteFloat(m_turn_factor) || !stream.WriteFloat(m_closest))
        return false;
    stream.WriteFlag(m_look_at_unknown);
    stream.WriteFlag(m_squawk_allowed);
    stream.WriteFlag(m_turn_first);
    if (!stream.WriteByte(m_stage_index) || !WriteVector(stream, m_attack_start) ||
        !WriteVector(stream, m_charge_origin))
        return false;
    stream.WriteFlag(m_committed);
    stream.WriteFlag(m_squawked);
    stream.WriteFlag(m_running);
    // The stand, run and ranged actions follow the attack choice in this order and are read back
    // as actions[0], actions[1] and actions[2].
    if (!WriteVector(stream, m_commit_position) || !stream.WriteFloat(m_commit_timer) ||
        !WriteVector(stream, m_stall_position) || !stream.WriteFloat(m_stall_timer) ||
        !WriteVector(stream, m_stall_target) || !WriteInt32(stream, m_attack_choice) ||
        !WriteInt32(stream, m_stand_action) || !WriteInt32(stream, m_run_action) ||
        !WriteInt32(stream, m_ranged_action) || !WriteInt32(stream, m_defense_counter))
        return false;
    // LoadState reads exactly three of these, so the length of m_reserved is part of the format
    // too.
    for (int32_t value : m_reserved)
        if (!WriteInt32(stream, value)) return false;
    return true;
}

// The state, the attack choice, the stage index and the three close-fight actions steer what the
// behaviour asks of the controller: a value outside its range fails the load.
bool AIBehaviourCloseCombatAnimal::LoadState(scStream& stream)
{
    // The base record was written first and has to be consumed first, or the reads below would
    // start inside it.
    if (!AIBehaviour::LoadState(stream)) return false;
    // Everything is read into locals and reaches the members only after the range checks. A record
    // that is too short or out of range therefore leaves this class's own members as they were.
    int32_t state = 0, feedback = 0, choice = 0;
    int32_t actions[3] = {0, 0, 0};
    uint32_t movement = 0;
    uint8_t angles = 0, stage = 0;
    float wait = 0.0f;
    bool reserved_flag = false, turning = false, look = false, squawk = false, turn_first = false;
    bool committed = false, squawked = false, running = false;
    float turn[8] = {};
    VECTOR3 attack_start, charge_origin, commit_position, stall_position, stall_target;
    float commit_timer = 0.0f, stall_timer = 0.0f;
    int32_t defense = 0;
    int32_t reserved[3] = {0, 0, 0};
    if (!ReadInt32(stream, state) || !ReadInt32(stream, feedback) || !stream.ReadDWord(movement) ||
        !stream.ReadByte(angles) || !stream.ReadFloat(wait) || !stream.ReadFlag(reserved_flag) ||
        !stream.ReadFlag(turning))
        return false;
    for (float& value : turn)
        if (!stream.ReadFloat(value)) return false;
    if (!stream.ReadFlag(look) || !stream.ReadFlag(squawk) || !stream.ReadFlag(turn_first) ||
        !stream.ReadByte(stage) || !ReadVector(stream, attack_start) || !ReadVector(stream, charge_origin) ||
        !stream.ReadFlag(committed) || !stream.ReadFlag(squawked) || !stream.ReadFlag(running) ||
        !ReadVector(stream, commit_position) || !stream.ReadFloat(commit_timer) ||
        !ReadVector(stream, stall_position) || !stream.ReadFloat(stall_timer) || !ReadVector(stream, stall_target) ||
        !ReadInt32(stream, choice))
        return false;
    for (int32_t& action : actions)
        if (!ReadInt32(stream, action)) return false;
    if (!ReadInt32(stream, defense)) return false;
    for (int32_t& value : reserved)
        if (!ReadInt32(stream, value)) return false;
    // One bad action is enough to refuse the record: with actions 0, 1 and CFA_COUNT the last one
    // fails, because CFA_COUNT itself is already outside the range.
    bool actions_fit = true;
    for (int32_t action : actions) actions_fit = actions_fit && action >= 0 && action < csControllerActorAI::CFA_COUNT;
    // The state's upper bound is exclusive, while the attack choice and the stage index may equal
    // their upper limits. The stage is an unsigned byte and needs no lower check. Feedback,
    // movement command, angles and the floats are taken as read.
    if (state < 0 || state >= STATE_COUNT || choice < ATTACK_FROM_RUN || choice > ATTACK_RANGED ||
        stage > kMaxStageIndex || !actions_fit)
        return false;
    // Nothing from here on can fail, so the members change all together or not at all.
    m_state = state;
    m_feedback = feedback;
    m_movement_command = movement;
    m_saved_transition_angles = angles;
    m_wait = wait;
    m_reserved_flag = reserved_flag;
    m_turning = turning;
    m_turn_start = turn[0];
    m_turn_end = turn[1];
    m_turn_time_left = turn[2];
    m_turn_target_yaw = turn[3];
    m_turn_current_yaw = turn[4];
    m_tracked_yaw = turn[5];
    m_turn_factor = turn[6];
    m_closest = turn[7];
    m_look_at_unknown = look;
    m_squawk_allowed = squawk;
    m_turn_first = turn_first;
    m_stage_index = stage;
    m_attack_start = attack_start;
    m_charge_origin = charge_origin;
    m_committed = committed;
    m_squawked = squawked;
    m_running = running;
    m_commit_position = commit_position;
    m_commit_timer = commit_timer;
    m_stall_position = stall_position;
    m_stall_timer = stall_timer;
    m_stall_target = stall_target;
    m_attack_choice = choice;
    m_stand_action = actions[0];
    m_run_action = actions[1];
    m_ranged_action = actions[2];
    m_defense_counter = defense;
    for (int i = 0; i < 3; ++i) m_reserved[i] = reserved[i];
    return true;
}
