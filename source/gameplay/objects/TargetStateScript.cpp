// The script class "TargetState". Vector properties read as views into the state (guarded by the
// state's own liveness handle); writing a whole vector also marks a position or rotation as given.
// A state's next and on-hit states must be states of the same target.
#include "gameplay/objects/TargetState.h"

#include "script/ScriptBinding.h"

namespace target_state_script {

// ---- Vectors

template <VECTOR3 TargetState::*Field>
void GetVector(TargetState& self, luaParams& params)
{
    // Pushes the address of the field inside the state, not a copy. A change made through that
    // view bypasses the setter below, so it does not raise the matching Given flag.
    params.Push(&(self.*Field), false, self.GetScriptHandle());
}

// Callers dereference the result at once, which relies on Error not returning; a null never
// reaches them.
const VECTOR3* VectorArg(luaParams& params, const char* error)
{
    const VECTOR3* value = params.IsUserData(1) ? params.TestObject<VECTOR3>(1) : nullptr;
    if (!value) params.Error(error);
    return value;
}

// Name serves three times: in the setter's name, as the field and in the error text, so StartPos
// yields SetStartPos writing self.StartPos. Given is a statement run after the copy. Because the
// argument is checked first, a bad one changes neither the vector nor its flag.
#define TARGET_STATE_VECTOR(Name, Given)                                                                     \
    void Set##Name(TargetState& self, luaParams& params)                                                     \
    {                                                                                                        \
        self.Name = *VectorArg(params, "TargetState." #Name ": Wrong parameter! Expected VECTOR3!");         \
        Given;                                                                                               \
    }
// Positions and rotations pass an assignment to their Given flag; Velocity and Gravity have no
// such flag and pass an empty statement.
TARGET_STATE_VECTOR(StartPos, self.StartPosGiven = true)
TARGET_STATE_VECTOR(EndPos, self.EndPosGiven = true)
TARGET_STATE_VECTOR(StartRot, self.StartRotGiven = true)
TARGET_STATE_VECTOR(EndRot, self.EndRotGiven = true)
TARGET_STATE_VECTOR(Velocity, (void)0)
TARGET_STATE_VECTOR(Gravity, (void)0)
#undef TARGET_STATE_VECTOR

// ---- Numbers and flags

void GetDuration(TargetState& self, luaParams& params) { params.PushFloat(self.Duration); }
void SetDuration(TargetState& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("TargetState.Duration: Wrong parameter! Expected Number!");
    // A value below kMinDuration, such as 0, makes a state that its duration never ends.
    self.Duration = params.GetFloat(1);
}
void GetSpringStrength(TargetState& self, luaParams& params) { params.PushFloat(self.SpringStrength); }
void SetSpringStrength(TargetState& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("TargetState.SpringStrength: Wrong parameter! Expected Number!");
    self.SpringStrength = params.GetFloat(1);
}
void GetAnimType(TargetState& self, luaParams& params) { params.PushInt(self.AnimType); }
void SetAnimType(TargetState& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("TargetState.AnimType: Wrong parameter! Expected Number!");
    // The cast drops a fraction, so 2.7 is stored as 2, the dynamic type. Scripts have the three
    // class constants for this value.
    self.AnimType = int32_t(params.GetNumber(1));
}
void GetTargetActive(TargetState& self, luaParams& params) { params.PushBool(self.TargetActive); }
void SetTargetActive(TargetState& self, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("TargetState.TargetActive: Wrong parameter! Expected UserData!");
    self.TargetActive = params.GetBool(1);
}

// Flags whose setters ignore anything but a boolean.
template <bool TargetState::*Field>
void GetFlag(TargetState& self, luaParams& params)
{
    params.PushBool(self.*Field);
}
// The field is a template argument, so each flag gets its own function with the plain setter
// signature. A wrong type keeps the old value without an error, whereas SetTargetActive raises
// one.
template <bool TargetState::*Field>
void SetFlag(TargetState& self, luaParams& params)
{
    if (params.IsBoolean(1)) self.*Field = params.GetBool(1);
}

void GetName(TargetState& self, luaParams& params) { params.PushString(self.Name.c_str()); }

// ---- Linked states

template <TargetState* TargetState::*Field>
void GetLinked(TargetState& self, luaParams& params)
{
    // The link is pushed as it stands, including null when no state is set.
    params.Push(self.*Field);
}

// nil clears the link; a state of another target (which may delete it) is refused.
template <TargetState* TargetState::*Field>
void SetLinked(TargetState& self, luaParams& params, const char* error)
{
    // Tested before the user data check: nil would otherwise become a null state there and raise
    // the error instead of clearing the link.
    if (params.GetType(1) == LUA_TNIL) {
        self.*Field = nullptr;
        return;
    }
    TargetState* state = params.IsUserData(1) ? params.TestObject<TargetState>(1) : nullptr;
    // The null test must come first, since Owner is read through the pointer. Owners are compared
    // by address, so a state may link to itself, but not to a state of the same name in another
    // target. On an error the old link stays.
    if (!state || state->Owner != self.Owner) params.Error(error);
    self.*Field = state;
}
// A property setter takes only the state and the parameters, so this wrapper exists to supply the
// error text that SetLinked needs as a third argument.
void SetNextState(TargetState& self, luaParams& params)
{
    SetLinked<&TargetState::NextState>(self, params, "TargetState.NextState: Wrong parameter! Expected UserData!");
}
void SetOnHitState(TargetState& self, luaParams& params)
{
    SetLinked<&TargetState::OnHitState>(self, params, "TargetState.OnHitState: Wrong parameter! Expected UserData!");
}

// DeclareConstant is given addresses, and an enumerator has none, so the three values are held in
// objects that live as long as the program.
const int32_t kLinear = TargetState::TARGET_HANDLER_ANIM_TYPE_LINEAR;
const int32_t kDynamic = TargetState::TARGET_HANDLER_ANIM_TYPE_DYNAMIC;
const int32_t kThrow = TargetState::TARGET_HANDLER_ANIM_TYPE_THROW;

}  // namespace target_state_script

void TargetState::DeclareScriptClass()
{
    namespace s = target_state_script;
    using S = TargetState;
    // Registered without a base class, so no parent is named for further lookups. Name has a null
    // setter because scripts may only read it. SpringTilt, Owner and the Given flags are not
    // registered here; among these script functions, the Given flags change only through the four
    // position and rotation setters.
    ScriptBinding<TargetState>::Register("TargetState")
        .DeclareConstant("TARGET_HANDLER_ANIM_TYPE_LINEAR", &s::kLinear)
        .DeclareConstant("TARGET_HANDLER_ANIM_TYPE_DYNAMIC", &s::kDynamic)
        .DeclareConstant("TARGET_HANDLER_ANIM_TYPE_THROW", &s::kThrow)
        .DeclareProperty("StartPos", &s::GetVector<&S::StartPos>, &s::SetStartPos)
        .DeclareProperty("EndPos", &s::GetVector<&S::EndPos>, &s::SetEndPos)
        .DeclareProperty("StartRot", &s::GetVector<&S::StartRot>, &s::SetStartRot)
        .DeclareProperty("EndRot", &s::GetVector<&S::EndRot>, &s::SetEndRot)
        .DeclareProperty("Velocity", &s::GetVector<&S::Velocity>, &s::SetVelocity)
        .DeclareProperty("Gravity", &s::GetVector<&S::Gravity>, &s::SetGravity)
        .DeclareProperty("Duration", &s::GetDuration, &s::SetDuration)
        .DeclareProperty("TimerVisible", &s::GetFlag<&S::TimerVisible>, &s::SetFlag<&S::TimerVisible>)
        .DeclareProperty("Name", &s::GetName, nullptr)
        .DeclareProperty("SpringStrength", &s::GetSpringStrength, &s::SetSpringStrength)
        .DeclareProperty("NextState", &s::GetLinked<&S::NextState>, &s::SetNextState)
        .DeclareProperty("OnHitState", &s::GetLinked<&S::OnHitState>, &s::SetOnHitState)
        .DeclareProperty("AnimType", &s::GetAnimType, &s::SetAnimType)
        .DeclareProperty("TargetActive", &s::GetTargetActive, &s::SetTargetActive)
        .DeclareProperty("Penalty", &s::GetFlag<&S::Penalty>, &s::SetFlag<&S::Penalty>)
        .DeclareProperty("Visible", &s::GetFlag<&S::Visible>, &s::SetFlag<&S::Visible>);
}
