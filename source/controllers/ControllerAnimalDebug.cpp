/*
 * Steps an animal from keyboard actions ahead of its normal frame. AdvanceTime turns or respawns
 * the actor, hands each row of the binding table to TryChangeState, and then, if the shared stats
 * flag is still clear, lists the current state and the changes open to it as debug texts. Both
 * halves read the same table, so a new row is tried and listed alike. The listing only asks the
 * Can... queries, and takes its transition mark from s_last_change_state_retval, which must be
 * read straight after the query it belongs to.
 */
#include "controllers/ControllerAnimalDebug.h"

#include <string>

#include "actors/BaseActor.h"
#include "foundation/DebugTexts.h"
#include "input/KeyBindings.h"
#include "platform/InputInterface.h"

// The position is the value offset, so "1" stands for 0 and "0" for 9: with a first value of 10,
// "1" selects 10 and "0" selects 19.
const char* const csControllerAnimalDebug::s_numkeys[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
// The position is passed on as the turn of CanMove and Move, so the order must stay in 45 degree
// steps to the right: Right90 is 2, Backward 4 and Left45 7.
const char* const csControllerAnimalDebug::s_directkeys[8] = {"Forward", "Right45",  "Right90", "Right135",
                                                             "Backward", "Left135", "Left90",  "Left45"};

// The stage rows cover 0 to 9, 10 to 19 and 20 to 25, and MoveMod covers the movement types 4 to
// 12. Rows are tried from top to bottom, so with several modifiers active a later row works on the
// state an earlier one left.
const csControllerAnimalDebug::ActionBinding
    csControllerAnimalDebug::s_action_bindings[csControllerAnimalDebug::s_action_bindings_count] = {
        {BK_STAGE, 0, 10, -1, -1, "StageMod", s_numkeys, nullptr},
        {BK_STAGE, 10, 10, -1, -1, "ActionMod1", s_numkeys, nullptr},
        {BK_STAGE, 20, 6, -1, -1, "ActionMod2", s_numkeys, nullptr},
        {BK_MOVEMENT, MT_STAND, 1, -1, -1, "Stand", nullptr, nullptr},
        {BK_MOVEMENT, MT_WALK, 1, 0, 8, "Walk", nullptr, s_directkeys},
        {BK_MOVEMENT, MT_RUN, 1, 0, 8, "Run", nullptr, s_directkeys},
        {BK_MOVEMENT, 4, 9, 0, 8, "MoveMod", s_numkeys, s_directkeys},
};

namespace {

constexpr int32_t kHyphens = 64;

// Null when no entry has this index; PossibleStateLine then shows the action as unbound.
const char* KeyName(int32_t key)
{
    for (const InputInterface::KeyName& entry : InputInterface::GetKeyNames())
        if (entry.index == key) return entry.name;
    return nullptr;
}

}  // namespace

void csControllerAnimalDebug::Initialize(ControllableObject* object)
{
    csControllerAnimal::Initialize(object);
    csKeyBindings::Create(kBindingFile, kBindingSection);
    LoadBindings(kBindingFile, kBindingSection);
}

// The binding decides which kind of key event counts; Held asks for KeyPress whatever the binding
// says.
bool csControllerAnimalDebug::Active(const char* action) { return GetActionState(action, KeyTypeFromBinding) != 0.0f; }
bool csControllerAnimalDebug::Held(const char* action) { return GetActionState(action, KeyPress) != 0.0f; }

// The lowest index wins when several keys are active. A row without a key table passes null and
// gets -1.
int32_t csControllerAnimalDebug::FirstActive(const char* const* keys, int32_t count)
{
    for (int32_t i = 0; keys && i < count; ++i)
        if (Active(keys[i])) return i;
    return -1;
}

void csControllerAnimalDebug::AdvanceTime(float dt)
{
    // Without an actor the keys do nothing, but the base frame below still runs.
    if (m_actor) {
        if (Active("IncYaw")) Turn(m_yaw + dt);
        if (Active("DecYaw")) Turn(m_yaw - dt);
        if (Active("Respawn")) m_actor->Respawn(nullptr, nullptr);
        for (const ActionBinding& binding : s_action_bindings) TryChangeState(binding);
        // Comes after the bindings were tried, so the list describes the state this frame's keys
        // led to.
        if (!s_stats_written) {
            s_stats_written = true;
            WriteStats();
        }
    }
    csControllerAnimal::AdvanceTime(dt);
}

// Direction 0 moves without a test. For another direction CanMove has to run first, because the
// value compared with CSRV_TRANSITION is the one that query leaves behind.
void csControllerAnimalDebug::StartMoving(int32_t type, int32_t direction)
{
    // A start with a turn needs a transition clip; without one the request would snap round.
    if (direction != 0 && !(CanMove(type, MDT_FORWARD, direction) && s_last_change_state_retval == CSRV_TRANSITION))
        return;
    Move(type, MDT_FORWARD, direction);
}

void csControllerAnimalDebug::TryChangeState(const ActionBinding& binding)
{
    const bool walkOrRun =
        binding.kind == BK_MOVEMENT && (binding.first_value == MT_WALK || binding.first_value == MT_RUN);
    // From standing, walk and run take their modifier as KeyPress; once moving, and for the other
    // rows, the binding's own key type applies.
    const bool modifier = walkOrRun && !IsMoving() ? Held(binding.modifier) : Active(binding.modifier);
    if (!modifier) return;
    const int32_t key = FirstActive(binding.value_keys, binding.value_count);
    const int32_t direction = FirstActive(binding.direction_keys, binding.direction_count);
    if (binding.kind == BK_STAGE) {
        // ActionMod1 with "3" gives 10 + 2, stage 12. Without a digit the modifier alone changes
        // nothing.
        if (key >= 0) ChangeStage(binding.first_value + key);
        return;
    }
    if (binding.first_value == MT_STAND) {
        Stop();
        return;
    }
    // Walk and Run have no value keys and use their first value as the type; MoveMod needs a
    // digit, so "1" gives type 4 and "9" type 12.
    const bool needsKey = binding.value_keys != nullptr;
    if (needsKey && key < 0) return;
    const int32_t type = binding.first_value + (needsKey ? key : 0);
    // A moving animal changes type with no turn and ignores the direction keys; a standing one
    // needs a direction key to start.
    if (IsMoving()) Move(type, MDT_FORWARD, 0);
    else if (direction >= 0) StartMoving(type, direction);
}

// ---- The state texts -----------------------------------------------------------------------------

std::string csControllerAnimalDebug::PossibleStateLine(const char* state, const char* extra, const char* modifier,
                                                       const char* key, const char* directionKey,
                                                       bool transition) const
{
    std::string line = std::string("-> ") + (state ? state : "");
    if (extra) line += std::string(" ") + extra;
    line += " : ";
    std::string keys;
    bool unbound = false;
    for (const char* action : {modifier, key, directionKey}) {
        // A null action means that the row has no such key, which is not the same as an unbound
        // one.
        if (!action) continue;
        const char* name = KeyName(GetKeyIndex(action));
        if (!name) unbound = true;
        else keys += std::string(keys.empty() ? "'" : " + '") + name + "'";
    }
    line += unbound ? "???" : keys;
    if (transition) line += " - transition";
    return line;
}

void csControllerAnimalDebug::WritePossibleState(const char* state, const char* extra, const char* modifier,
                                                 const char* key, const char* directionKey, bool transition)
{
    DebugTexts::Add("%s", PossibleStateLine(state, extra, modifier, key, directionKey, transition).c_str());
}

void csControllerAnimalDebug::WriteStats()
{
    const char* stage = csActorAnimStates::GetStageName(GetStage());
    const char* movement = csActorAnimStates::GetMovementName(GetMovementType());
    DebugTexts::Add("Actual state - %s,%s", stage ? stage : "", movement ? movement : "");
    DebugTexts::Add("Delete/PgDn - Turning, End - Respawn");
    DebugTexts::Add("%s", std::string(kHyphens, '-').c_str());
    DebugTexts::Add("Can switch to:");
    for (const ActionBinding& binding : s_action_bindings) TryWritePossibleState(binding);
}

void csControllerAnimalDebug::TryWritePossibleState(const ActionBinding& binding)
{
    // Call it only after a Can... query has succeeded, since it reads the result of the latest
    // one.
    const auto transition = [] { return s_last_change_state_retval == CSRV_TRANSITION; };
    if (binding.kind == BK_STAGE) {
        for (int32_t i = 0; i < binding.value_count; ++i) {
            const int32_t stage = binding.first_value + i;
            if (stage == GetStage() || !CanChangeStage(stage)) continue;
            WritePossibleState(csActorAnimStates::GetStageName(stage), nullptr, binding.modifier, s_numkeys[i], nullptr,
                               transition());
        }
        return;
    }
    if (binding.first_value == MT_STAND) {
        if (IsMoving() && CanStop())
            WritePossibleState(csActorAnimStates::GetMovementName(MT_STAND), nullptr, binding.modifier, nullptr,
                               nullptr, transition());
        return;
    }
    // A row without value keys stands for the single type in its first value.
    const int32_t values = binding.value_keys ? binding.value_count : 1;
    for (int32_t i = 0; i < values; ++i) {
        const int32_t type = binding.first_value + i;
        const char* key = binding.value_keys ? binding.value_keys[i] : nullptr;
        if (type == GetMovementType()) continue;
        // Follows TryChangeState: a moving animal is offered new types without a turn, a standing
        // one each type with each direction it can start in.
        if (IsMoving()) {
            if (CanMove(type, MDT_FORWARD, 0))
                WritePossibleState(csActorAnimStates::GetMovementName(type), nullptr, binding.modifier, key, nullptr,
                                   transition());
            continue;
        }
        for (int32_t d = 0; d < binding.direction_count; ++d) {
            if (!CanMove(type, MDT_FORWARD, d)) continue;
            WritePossibleState(csActorAnimStates::GetMovementName(type), s_directkeys[d], binding.modifier, key,
                               binding.direction_keys[d], transition());
        }
    }
}
