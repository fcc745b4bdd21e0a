// The script class "csControllerActor" (parent "csBaseController"): level scripts move, turn, aim,
// shoot and animate the actor of a controller.
//
// Most methods are guarded: an actor that belongs to an enabled bot is the AI's, and the method
// then does nothing and answers false. An actor without a bot is the script's to drive.
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise. A string argument must be a Lua string, a
// number a Lua number, a boolean a Lua boolean. Points, headings and speeds that are not finite
// are refused (false) rather than carried into the actor's transform and the physics.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerBotLink.h"
#include "script/ScriptBinding.h"
#include "world/World.h"

namespace {

// Lets Lua scripts drive a controller through two layers. The free functions in
// controller_actor_script check the types of the arguments, raise a script error for a wrong one
// and push the answer, if there is one. Most then call an sc method, which tests the values and
// whether a bot owns the actor where that matters, and passes the request to the controller's own
// methods; the others call the controller directly. DeclareScriptClass ties each free function to
// the name that scripts use.
bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The longest state name a request looks up; longer names are cut.
constexpr size_t kMaxStateName = 199;

}  // namespace

// The bot is asked again at each call, so enabling or disabling it takes effect with the script's
// next request. A disabled bot leaves the actor to the script, just as a missing one does.
bool csControllerActor::IsUnderAIControl() const
{
    if (!m_actor || !m_actor->IsAI()) return false;
    AIBot* bot = m_actor->GetBot();
    return bot && tvk::ControllerBotLink::Get().IsBotEnabled(*bot);
}

// Writes the value of each name in a list separated by semicolons into its slot of state, which
// must hold AAS_COUNT bytes. Slots that no name touches keep their value, and a later name for the
// same slot wins. In "a;;b" the parts have lengths 1, 0 and 1, and the empty one is skipped.
void csControllerActor::ApplyStateNames(const char* text, uint8_t* state)
{
    if (!text) return;
    char name[kMaxStateName + 1];
    for (const char* part = text;;) {
        const char* end = std::strchr(part, ';');
        const size_t length = end ? size_t(end - part) : std::strlen(part);
        const size_t kept = length < kMaxStateName ? length : kMaxStateName;
        // A part is not zero-terminated inside the list, so the lookup needs a copy. A part of 250
        // characters is cut to 199, and its zero goes to index 199, the last of the buffer.
        std::memcpy(name, part, kept);
        name[kept] = '\0';
        int32_t slot = 0;
        int32_t value = 0;
        // An unknown name is passed over without an error, and the slot test keeps the write
        // inside the array.
        if (kept > 0 && csActorAnimStates::GetStateIndices(name, slot, value) && slot >= 0 && slot < AAS_COUNT)
            state[slot] = uint8_t(value);
        // No semicolon was found, so this was the last part.
        if (!end) return;
        part = end + 1;
    }
}

bool csControllerActor::scSetPosition(const VECTOR3& position)
{
    if (IsUnderAIControl() || !IsFinite(position)) return false;
    SetPosition(position, true);
    // The reference height moves with the actor. Left alone, a move from height 50 to 10 would
    // leave it 40 above the new position.
    m_fall_reference = position.y;
    return true;
}

bool csControllerActor::scSetDirection(const VECTOR3& direction)
{
    if (IsUnderAIControl() || !IsFinite(direction)) return false;
    // The length serves to normalise: (3, 0, 4) has length 5 and goes on as (0.6, 0, 0.8). Finite
    // but huge components can still overflow to an infinite length, so the length gets a finite
    // test of its own.
    const float length = mtLength(direction);
    // A zero vector has no heading.
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    Turn(GetYawFromDirection(direction * (1.0f / length)));
    return true;
}

void csControllerActor::scResetPitch()
{
    if (!m_actor) return;
    MATRIX4 matrix = m_actor->GetCurrentMatrix();
    // The translation is taken out before the rotation is replaced and written back after it, so
    // the actor stays where it is.
    const VECTOR3 translation = matrix.GetTranslation();
    VECTOR3 angles;
    matrix.GetRotation(angles);
    // Only the x angle is cleared; the other two go back into the matrix as they were read.
    angles.x = 0.0f;
    matrix.SetRotation(angles);
    matrix.SetTranslation(translation);
    m_actor->SetCurrentMatrix(matrix);
    // The mixer receives the matrix read back from the actor, so the animation root follows the
    // corrected rotation.
    if (asActorAnimationMixer* mixer = Mixer()) mixer->SetRootMatrix(m_actor->GetCurrentMatrix());
}

bool csControllerActor::scTurn(float yaw)
{
    // A request refused here leaves no trace entry; one that reaches Turn is traced with its
    // answer, successful or not.
    if (IsUnderAIControl() || !std::isfinite(yaw)) return false;
    const bool turned = Turn(yaw);
    char argument[32];
    // A very large yaw needs more than 31 characters; snprintf then cuts the text and still
    // terminates it.
    std::snprintf(argument, sizeof(argument), "%.4f", yaw);
    TraceRequest("scTurn", argument, turned ? 1 : 0);
    return turned;
}

bool csControllerActor::scShoot()
{
    if (IsUnderAIControl()) return false;
    return Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr);
}

bool csControllerActor::scAimTo(const VECTOR3& point)
{
    if (IsUnderAIControl() || !IsFinite(point)) return false;
    return AimTo(&point, nullptr);
}

bool csControllerActor::scStopAim()
{
    if (IsUnderAIControl()) return false;
    // Stopping uses the same entry as aiming, with no target given.
    return AimTo(nullptr, nullptr);
}

bool csControllerActor::scLookAt(const VECTOR3& point)
{
    if (IsUnderAIControl() || !IsFinite(point)) return false;
    return LookAt(point);
}

bool csControllerActor::scStopLookAt()
{
    if (IsUnderAIControl()) return false;
    StopLookAt();
    // StopLookAt's outcome is not consulted, so true means only that the bot test was passed.
    return true;
}

bool csControllerActor::scChangeState(const char* text, bool)
{
    if (IsUnderAIControl()) return false;
    uint8_t state[AAS_COUNT];
    // The names are laid over a copy of the current state, so a request for a new stage alone
    // keeps the present movement, direction and aim. The controller's own state is not touched
    // here; ChangeState decides about that.
    std::memcpy(state, m_anim_state, sizeof(state));
    ApplyStateNames(text, state);
    sChangeStateStruct request;
    request.movementType = state[AAS_MOVEMENT_TYPE];
    request.moveDirection = state[AAS_MOVE_DIRECTION];
    request.stage = state[AAS_STAGE];
    request.aimType = state[AAS_AIM_TYPE];
    const int32_t answer = ChangeState(request, false, 0.0f);
    TraceRequest("scChangeState", text, answer);
    // Every answer other than CSRV_REFUSED counts as success for the script, while the trace above
    // keeps the exact value.
    return answer != CSRV_REFUSED;
}

bool csControllerActor::scPlaySlave(const char* category, bool)
{
    if (IsUnderAIControl()) return false;
    return PlaySubAnim(asAnimationMixer::AM_SLAVE, category);
}

void csControllerActor::scSpawnInCrouch(bool crouch)
{
    // The stage is stored before the reset below and stays stored when no reset follows.
    m_spawn_stage = crouch ? ST_CROUCH : ST_DEFAULT;
    World* world = BaseObject::GetWorld();
    // A visible actor is reset at once only while there is no world or the world is not yet
    // initialized. In a running world just the stored stage changes, so the actor does not
    // suddenly switch its pose.
    if (m_actor && !(world && world->GetInitialized()) && !m_actor->GetHidden()) ResetState(false);
}

void csControllerActor::scReload(bool flag) { Reload(flag); }

// ---- The script forms ------------------------------------------------------------------------

namespace {
namespace controller_actor_script {

using Self = csControllerActor;

// The Lua type itself is compared because Lua converts freely between numbers and strings: a
// script passing 5 for a text, or "5" for a number, gets an error.
bool IsText(const luaParams& params, int32_t n) { return params.GetType(n) == LUA_TSTRING; }
bool IsFloat(const luaParams& params, int32_t n) { return params.GetType(n) == LUA_TNUMBER; }

// A Lua number that is a 32-bit signed value (its fraction dropped); false for anything else.
bool GetInt(const luaParams& params, int32_t n, int32_t& out)
{
    if (!IsFloat(params, n)) return false;
    const double value = params.GetNumber(n);
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined in C++. The negated form also refuses NaN. 2147483647 passes, 2147483648 does not,
    // and -3.7 becomes -3.
    if (!(value >= -2147483648.0 && value < 2147483648.0)) return false;
    out = int32_t(value);
    return true;
}

const VECTOR3* RequireVector(luaParams& params, int32_t n, const char* message)
{
    // TestObject is asked only about userdata; any other Lua type gives null here and so ends in
    // the error.
    const VECTOR3* vector = params.IsUserData(n) ? params.TestObject<VECTOR3>(n) : nullptr;
    if (!vector) params.Error(message);
    // Error does not return, so a caller can dereference this pointer without testing it.
    return vector;
}

const char* RequireText(luaParams& params, int32_t n, const char* message)
{
    if (!IsText(params, n)) params.Error(message);
    return params.GetString(n);
}

float RequireFloat(luaParams& params, int32_t n, const char* message)
{
    if (!IsFloat(params, n)) params.Error(message);
    return params.GetFloat(n);
}

int32_t RequireInt(luaParams& params, int32_t n, const char* message)
{
    int32_t value = 0;
    // A number outside the 32-bit range raises the same error as a value of the wrong type.
    if (!GetInt(params, n, value)) params.Error(message);
    return value;
}

bool RequireBool(luaParams& params, int32_t n, const char* message)
{
    if (!params.IsBoolean(n)) params.Error(message);
    return params.GetBool(n);
}

void RequireCount(luaParams& params, int32_t count, const char* message)
{
    // The count must match exactly: a surplus argument is an error just as a missing one is.
    if (params.GetArgCount() != count) params.Error(message);
}

void SetPosition(Self& self, luaParams& params)
{
    // A script sees two kinds of failure: a wrong type raises an error, while a point that is not
    // finite or an actor owned by a bot answers false.
    params.PushBool(self.scSetPosition(*RequireVector(params, 1, "scSetPosition: Wrong parameter, expected VECTOR3!")));
}

void SetDirection(Self& self, luaParams& params)
{
    params.PushBool(self.scSetDirection(*RequireVector(params, 1, "scSetDirection: Wrong parameter, expected VECTOR3!")));
}

void ResetPitch(Self& self, luaParams&) { self.scResetPitch(); }

void SetInputSpeedModifier(Self& self, luaParams& params)
{
    const float value = RequireFloat(params, 1, "scSetInputSpeedModifier: Wrong parameter, expected float!");
    // This form calls the controller directly, so the finite test is made here; a refused number
    // leaves the modifier unchanged and answers false.
    if (std::isfinite(value)) self.SetInputSpeedModifier(value);
    params.PushBool(std::isfinite(value));
}

void Turn(Self& self, luaParams& params)
{
    params.PushBool(self.scTurn(RequireFloat(params, 1, "scTurn: Wrong parameter, expected float!")));
}

void Shoot(Self& self, luaParams& params) { params.PushBool(self.scShoot()); }

void AimTo(Self& self, luaParams& params)
{
    params.PushBool(self.scAimTo(*RequireVector(params, 1, "scAimTo: Wrong parameter, expected VECTOR3!")));
}

void StopAim(Self& self, luaParams& params) { params.PushBool(self.scStopAim()); }

void LookAt(Self& self, luaParams& params)
{
    params.PushBool(self.scLookAt(*RequireVector(params, 1, "scLookAt: Wrong parameter, expected VECTOR3!")));
}

void StopLookAt(Self& self, luaParams& params) { params.PushBool(self.scStopLookAt()); }

void ChangeState(Self& self, luaParams& params)
{
    // The count comes first, then the arguments from left to right, so the message names the first
    // one that is wrong. All checks end before the controller is called, which means an error
    // leaves its state untouched.
    RequireCount(params, 2, "scChangeState: Wrong number of parameters, expected 2 parameters (string, bool)!");
    const char* text = RequireText(params, 1, "scChangeState: Wrong 1. parameter, expected string!");
    const bool flag = RequireBool(params, 2, "scChangeState: Wrong 2. parameter, expected bool!");
    params.PushBool(self.scChangeState(text, flag));
}

void PlaySlave(Self& self, luaParams& params)
{
    RequireCount(params, 2, "scPlaySlave: Wrong number of parameters, expected 2 parameters (string, bool)!");
    const char* category = RequireText(params, 1, "scPlaySlave: Wrong 1. parameter, expected string!");
    const bool flag = RequireBool(params, 2, "scPlaySlave: Wrong 2. parameter, expected bool!");
    params.PushBool(self.scPlaySlave(category, flag));
}

void LoadSpecialAnim(Self& self, luaParams& params)
{
    params.PushInt(self.LoadSpecialAnim(RequireText(params, 1, "scLoadSpecialAnim: Wrong parameter, expected string!")));
}

void LoadTemporarySpecialAnim(Self& self, luaParams& params)
{
    params.PushBool(self.LoadTemporarySpecialAnim(
        RequireText(params, 1, "scLoadTemporarySpecialAnim: Wrong parameter, expected string!")));
}

void DestroyTemporarySpecialAnim(Self& self, luaParams& params)
{
    params.PushBool(self.DestroyTemporarySpecialAnim(
        RequireText(params, 1, "scDestroyTemporarySpecialAnim: Wrong parameter, expected string!")));
}

void PlaySpecialAnim(Self& self, luaParams& params)
{
    RequireCount(params, 4, "scPlaySpecialAnim: Wrong number of parameters, expected 4 parameters (int, int, bool, bool)!");
    const int32_t type = RequireInt(params, 1, "scPlaySpecialAnim: Wrong 1. parameter, expected int!");
    const int32_t index = RequireInt(params, 2, "scPlaySpecialAnim: Wrong 2. parameter, expected int!");
    const bool pinPos = RequireBool(params, 3, "scPlaySpecialAnim: Wrong 3. parameter, expected bool!");
    const bool unused = RequireBool(params, 4, "scPlaySpecialAnim: Wrong 4. parameter, expected bool!");
    // The arguments were read into plain locals in order; nesting the checks in this call would
    // leave their order, and so the reported error, to the compiler.
    params.PushBool(self.scPlaySpecialAnim(type, index, pinPos ? 1 : 0, unused ? 1 : 0));
}

void PlaySpecialAnimEx(Self& self, luaParams& params)
{
    RequireCount(params, 6,
                 "scPlaySpecialAnimEx: Wrong number of parameters, expected 6 parameters (int, int, bool, float, float, "
                 "bool)!");
    const int32_t type = RequireInt(params, 1, "scPlaySpecialAnimEx: Wrong 1. parameter, expected int!");
    const int32_t index = RequireInt(params, 2, "scPlaySpecialAnimEx: Wrong 2. parameter, expected int!");
    const bool pinPos = RequireBool(params, 3, "scPlaySpecialAnimEx: Wrong 3. parameter, expected bool!");
    const float a = RequireFloat(params, 4, "scPlaySpecialAnimEx: Wrong 4. parameter, expected float!");
    const float b = RequireFloat(params, 5, "scPlaySpecialAnimEx: Wrong 5. parameter, expected float!");
    RequireBool(params, 6, "scPlaySpecialAnimEx: Wrong 6. parameter, expected bool!");
    params.PushBool(self.PlaySpecialAnimEx(type, index, pinPos, a, b, 0.0f));
}

void GetSpecialAnimIndex(Self& self, luaParams& params)
{
    params.PushInt(
        self.GetSpecialAnimIndex(RequireText(params, 1, "scGetSpecialAnimIndex: Wrong parameter, expected string!")));
}

void SpawnInCrouch(Self& self, luaParams& params)
{
    // Nothing is pushed, so the script gets no answer from this method.
    self.scSpawnInCrouch(RequireBool(params, 1, "scSpawnInCrouch: Wrong parameter, expected bool!"));
}

void GetSpecialAnimLength(Self& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("bad argument #1 to 'scGetSpecialAnimLength' (number expected)");
    // A number beyond 32 bits names no special animation.
    const double value = params.GetNumber(1);
    // Unlike RequireInt, a number that does not fit is no error here and gives a length of 0.0.
    // NaN fails both comparisons and ends the same way. The cast runs only when the number fits,
    // so 2.9 asks for animation 2.
    const bool fits = value >= -2147483648.0 && value < 2147483648.0;
    params.PushFloat(fits ? self.scGetSpecialAnimLength(int32_t(value)) : 0.0f);
}

void SetPhysicalCharacterImpulseEnabled(Self& self, luaParams& params)
{
    self.SetPhysicalCharacterImpulseEnabled(
        RequireBool(params, 1, "scSetPhysicalCharacterImpulseEnabled: Wrong parameter, expected bool!"));
}

void IsCrouched(Self& self, luaParams& params) { params.PushBool(self.IsCrouched()); }

// The argument is optional: a missing one, or one that is not a boolean, counts as false and
// raises no error.
void Reload(Self& self, luaParams& params) { self.scReload(params.IsBoolean(1) && params.GetBool(1)); }

}  // namespace controller_actor_script
}  // namespace

void csControllerActor::DeclareScriptClass()
{
    namespace s = controller_actor_script;
    // These strings are what level scripts call, so changing one breaks the scripts that use it,
    // while the C++ functions behind them can be renamed freely. Registering with csBaseController
    // as the parent puts the class under it in the script hierarchy.
    ScriptBinding<csControllerActor>::Register<csBaseController>("csControllerActor")
        .DeclareMethod("scSetPosition", &s::SetPosition)
        .DeclareMethod("scSetDirection", &s::SetDirection)
        .DeclareMethod("scResetPitch", &s::ResetPitch)
        .DeclareMethod("scSetInputSpeedModifier", &s::SetInputSpeedModifier)
        .DeclareMethod("scTurn", &s::Turn)
        .DeclareMethod("scShoot", &s::Shoot)
        .DeclareMethod("scAimTo", &s::AimTo)
        .DeclareMethod("scStopAim", &s::StopAim)
        .DeclareMethod("scLookAt", &s::LookAt)
        .DeclareMethod("scStopLookAt", &s::StopLookAt)
        .DeclareMethod("scChangeState", &s::ChangeState)
        .DeclareMethod("scPlaySlave", &s::PlaySlave)
        .DeclareMethod("scLoadSpecialAnim", &s::LoadSpecialAnim)
        .DeclareMethod("scLoadTemporarySpecialAnim", &s::LoadTemporarySpecialAnim)
        .DeclareMethod("scDestroyTemporarySpecialAnim", &s::DestroyTemporarySpecialAnim)
        .DeclareMethod("scPlaySpecialAnim", &s::PlaySpecialAnim)
        .DeclareMethod("scPlaySpecialAnimEx", &s::PlaySpecialAnimEx)
        .DeclareMethod("scGetSpecialAnimIndex", &s::GetSpecialAnimIndex)
        .DeclareMethod("scSpawnInCrouch", &s::SpawnInCrouch)
        .DeclareMethod("scGetSpecialAnimLength", &s::GetSpecialAnimLength)
        .DeclareMethod("scSetPhysicalCharacterImpulseEnabled", &s::SetPhysicalCharacterImpulseEnabled)
        .DeclareMethod("scIsCrouched", &s::IsCrouched)
        .DeclareMethod("scReload", &s::Reload);
}
