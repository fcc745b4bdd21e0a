// Actor: the script class "Actor" (parent "BaseActor").
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
//
// A string argument must be a Lua string (a number is refused), a number a Lua number, a boolean a
// Lua boolean. A number that stands for a 32-bit value (ids, colours, modes, mask bits) must lie
// within 32 bits, signed or unsigned; a larger one is a wrong parameter rather than a value cut
// to its low bits.
#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/ActorWeaponLink.h"
#include "scene/TrackObject.h"
#include "script/ScriptBinding.h"

namespace {
namespace human_actor_script {

// Compares the type itself, because Lua's usual string test also accepts numbers.
bool IsText(const luaParams& params, int32_t n) { return params.GetType(n) == LUA_TSTRING; }

// The argument as a 32-bit value: a number within [-2^31, 2^32), its fraction dropped (the upper
// half of the unsigned range wraps to the negative values). False for anything else.
bool Get32(const luaParams& params, int32_t n, int32_t& out)
{
    if (!params.IsNumber(n)) return false;
    const double value = params.GetNumber(n);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // range must be checked before the casts below, since converting an out-of-range double to an
    // integer is undefined.
    if (!(value >= -2147483648.0 && value < 4294967296.0)) return false;
    // Goes through int64_t because a negative double can't be cast straight to an unsigned type.
    // 4294967295 becomes 0xFFFFFFFF and then -1, the same result as passing -1; 2.9 becomes 2.
    out = int32_t(uint32_t(int64_t(value)));
    return true;
}

// Error does not come back, so the 0 that value starts with is never returned for a bad argument.
// Callers that need unsigned bits cast the result back to uint32_t, which restores the value the
// script passed.
int32_t Require32(luaParams& params, int32_t n, const char* message)
{
    int32_t value = 0;
    if (!Get32(params, n, value)) params.Error(message);
    return value;
}

const char* RequireText(luaParams& params, int32_t n, const char* message)
{
    // The type is settled before GetString is called, so a number never reaches it as text.
    if (!IsText(params, n)) params.Error(message);
    return params.GetString(n);
}

// ---- Properties

void GetGenerateFriendlyFire(Actor& self, luaParams& params) { params.PushBool(self.GetGenerateFriendlyFire()); }
void SetGenerateFriendlyFire(Actor& self, luaParams& params)
{
    // Error leaves the function, so the setter below runs only with a real boolean; 0, 1 and nil
    // are refused rather than read as truth values.
    if (!params.IsBoolean(1)) params.Error("GenerateFriendlyFire: Wrong parameter, expected bool!");
    self.SetGenerateFriendlyFire(params.GetBool(1));
}
void GetHealthRegeneration(Actor& self, luaParams& params)
{
    // An actor without properties reads as false instead of raising an error.
    ActorProperties* properties = self.GetActorProperties();
    params.PushBool(properties && properties->GetHealthRegeneration());
}
void SetHealthRegeneration(Actor& self, luaParams& params)
{
    // The argument is checked before the properties are looked up: a wrong type raises even on an
    // actor without properties, while a good value is then dropped silently.
    if (!params.IsBoolean(1)) params.Error("HealthRegeneration: Wrong parameter, expected bool!");
    if (ActorProperties* properties = self.GetActorProperties()) properties->SetHealthRegeneration(params.GetBool(1));
}
// The inventory's script object; nil without one.
void GetInventory(Actor& self, luaParams& params) { tvk::ActorWeaponLink::Get().PushInventory(&self, params); }

// ---- Talk

void Talk(Actor& self, luaParams& params)
{
    // The count must match exactly, and it is tested before the arguments so that a missing one is
    // reported as a wrong count and not as a wrong type.
    if (params.GetArgCount() != 2) params.Error("Talk: Wrong number of parameters, expected 2 parameters (string, int)!");
    const char* name = RequireText(params, 1, "Talk: Wrong 1. parameter, expected string!");
    const int32_t id = Require32(params, 2, "Talk: Wrong 2. parameter, expected integer!");
    // The cast undoes the signed wrap of Require32: a script's -1 and 4294967295 both arrive as
    // 0xFFFFFFFF.
    self.Talk(name, uint32_t(id));
}
void TalkMP(Actor& self, luaParams& params)
{
    // Only the lower bound is checked; arguments after the third are ignored.
    if (params.GetArgCount() < 2)
        params.Error("TalkMP: Wrong number of parameters, expected 2 or 3 parameters (string, int, (int))!");
    const char* name = RequireText(params, 1, "TalkMP: Wrong 1. parameter, expected string!");
    const int32_t id = Require32(params, 2, "TalkMP: Wrong 2. parameter, expected int!");
    // -1 stands for no colour and makes Actor::TalkMP hand the text id straight to the game log. A
    // script that passes -1 itself gets the same result as one that leaves the argument out.
    int32_t colour = -1;
    // Missing and nil count alike, so a script can forward an optional value without testing it
    // first.
    if (params.GetType(3) != LUA_TNONE && params.GetType(3) != LUA_TNIL)
        colour = Require32(params, 3, "TalkMP: Wrong 3. parameter, expected int!");
    self.TalkMP(name, uint32_t(id), colour);
}
void TalkCutscene(Actor& self, luaParams& params)
{
    if (params.GetArgCount() != 2)
        params.Error("TalkCutscene: Wrong number of parameters, expected 2 parameters (string, int)!");
    // The name is checked before the id, so when both are wrong the script sees the error about
    // the first.
    const char* name = RequireText(params, 1, "TalkCutscene: Wrong 1. parameter, expected string!");
    const int32_t id = Require32(params, 2, "TalkCutscene: Wrong 2. parameter, expected int!");
    self.TalkCutscene(name, uint32_t(id));
}

// The arguments of "TalkPDA" and "AddPDA" (their texts differ only by the method's name).
struct PDALine {
    // Borrowed from the script's argument and not copied, so a line is used up inside the bound
    // call that read it.
    const char* name;
    int32_t id;
    // False when the script passes only two arguments.
    bool flag;
};
// One message for each check in ReadPDALine, in the order the checks run. It holds plain pointers
// to literals, so unwinding past it with longjmp skips no destructor.
struct PDATexts {
    const char* count;
    const char* first;
    const char* second;
    const char* third;
};
// Shared by TalkPDA and AddPDA, so both accept the same arguments. PDALine is a plain struct,
// which lets Error unwind through this function and its caller without leaving anything
// undestroyed.
PDALine ReadPDALine(luaParams& params, const PDATexts& texts)
{
    if (params.GetArgCount() < 2) params.Error(texts.count);
    // A braced list is evaluated from left to right, so a wrong name is reported before a wrong
    // id. In an ordinary function call that order would not be guaranteed.
    PDALine line{RequireText(params, 1, texts.first), Require32(params, 2, texts.second), false};
    // The count decides whether the flag is present, so here a nil in third place is a wrong type,
    // unlike the colour of TalkMP.
    if (params.GetArgCount() >= 3) {
        if (!params.IsBoolean(3)) params.Error(texts.third);
        line.flag = params.GetBool(3);
    }
    return line;
}
constexpr PDATexts kTalkPDATexts{"TalkPDA: Wrong number of parameters, expected 2 parameters (string, int)!",
                                 "TalkPDA: Wrong 1. parameter, expected string!",
                                 "TalkPDA: Wrong 2. parameter, expected int!", "TalkPDA: Wrong 3. parameter, expected bool!"};
constexpr PDATexts kAddPDATexts{"AddPDA: Wrong number of parameters, expected 2 parameters (string, int)!",
                                "AddPDA: Wrong 1. parameter, expected string!", "AddPDA: Wrong 2. parameter, expected int!",
                                "AddPDA: Wrong 3. parameter, expected bool!"};
// Replaces the current dialogue with this one line and starts it at once; see Actor::TalkPDA.
void TalkPDA(Actor& self, luaParams& params)
{
    const PDALine line = ReadPDALine(params, kTalkPDATexts);
    self.TalkPDA(line.name, uint32_t(line.id), line.flag);
}
// Adds a line without starting anything. A script builds a longer conversation with several AddPDA
// calls and then calls StartPDA.
void AddPDA(Actor& self, luaParams& params)
{
    const PDALine line = ReadPDALine(params, kAddPDATexts);
    self.AddPDA(line.name, uint32_t(line.id), line.flag);
}
// Takes no arguments and checks none; anything a script passes is ignored. A dialogue that is
// already active is left as it is.
void StartPDA(Actor& self, luaParams&) { self.StartPDA(); }
void StopTalking(Actor& self, luaParams&) { self.StopTalking(); }
void IsTalking(Actor& self, luaParams& params) { params.PushBool(self.IsTalking()); }

// ---- Body, expressions, sounds

void RayCastPoint(Actor&, luaParams& params)
{
    if (!params.IsUserData(1) || !params.TestObject<VECTOR3>(1)) params.Error("Actor.RayCastPoint: Wrong parameter! Expected VECTOR3!");
    params.PushBool(false);
}
void Step(Actor& self, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("Actor.Step: Wrong parameter! Expected bool!");
    self.Step(params.GetBool(1));
}
void PlayExpressionName(Actor& self, luaParams& params)
{
    // Kept in a variable because it is tested twice: for the range of 1 to 2, and to learn whether
    // the second argument is there.
    const int32_t count = params.GetArgCount();
    if (count < 1 || count > 2)
        params.Error("PlayExpressionName: Wrong number of parameters, expected 1 or 2 parameters (string, (bool))!");
    const char* name = RequireText(params, 1, "PlayExpressionName: Wrong 1. parameter, expected string!");
    // With one argument the expression is played without a restart.
    bool restart = false;
    if (count == 2) {
        if (!params.IsBoolean(2)) params.Error("PlayExpressionName: Wrong 2. parameter, expected bool!");
        restart = params.GetBool(2);
    }
    self.PlayExpressionName(name, restart);
}
void LoadFacialExpressions(Actor& self, luaParams& params)
{
    // The argument is evaluated before the call, so on a wrong type the error unwinds before the
    // actor's method is entered. The other one-string bindings below rely on the same order.
    self.LoadFacialExpressions(RequireText(params, 1, "LoadFacialExpressions: Wrong parameter, expected string!"));
}
void LoadMPSkins(Actor& self, luaParams&) { self.LoadMPSkins(); }
void LeaveAreaMessage(Actor& self, luaParams& params)
{
    // The id stays signed here because Actor::LeaveAreaMessage hides the page for a negative one.
    // A script can pass -1 for that; values from 2147483648 up wrap to negatives and hide it as
    // well.
    self.LeaveAreaMessage(Require32(params, 1, "LeaveAreaMessage: Wrong parameter, expected integer!"));
}
void LoadSoundHit(Actor& self, luaParams& params)
{
    self.LoadSoundHit(RequireText(params, 1, "LoadSoundHit: Wrong parameter, expected string!"));
}
void LoadSoundDead(Actor& self, luaParams& params)
{
    self.LoadSoundDead(RequireText(params, 1, "LoadSoundDead: Wrong parameter, expected string!"));
}

// ---- Camera and weapons

void PlaySpecialCamera(Actor& self, luaParams& params)
{
    if (params.GetArgCount() != 2)
        params.Error("PlaySpecialCamera: Wrong number of parameters, expected 2 parameters (string, TransformObject)!");
    const char* animation = RequireText(params, 1, "PlaySpecialCamera: Wrong 1. parameter, expected string!");
    // Anything that isn't userdata, or is userdata of another class, ends as a null pointer and
    // raises below. So a script must name a target, although Actor::PlaySpecialCamera itself
    // accepts a null one.
    TransformObject* target = params.IsUserData(2) ? params.TestObject<TransformObject>(2) : nullptr;
    if (!target) params.Error("PlaySpecialCamera: Wrong 2. parameter, expected TransformObject!");
    // Gives the script the animation's length, so that it can wait for the end. It is 0 when
    // nothing was played: not the local player, no controller, an unknown name or a refused start.
    params.PushFloat(self.PlaySpecialCamera(animation, target));
}
void StartWeaponMode(Actor& self, luaParams& params)
{
    // The script gets false on any actor but the local player, since Actor::StartWeaponMode tests
    // that before it asks the weapon link.
    params.PushBool(self.StartWeaponMode(Require32(params, 1, "StartWeaponMode: Wrong parameter, expected int!")));
}
void StopWeaponMode(Actor& self, luaParams&) { self.StopWeaponMode(); }
void ShootWeapon(Actor& self, luaParams& params)
{
    bool flag = false;
    // Missing and nil both leave the flag false; any other value must be a boolean.
    if (params.GetType(1) != LUA_TNONE && params.GetType(1) != LUA_TNIL) {
        if (!params.IsBoolean(1)) params.Error("ShootWeapon: Wrong parameter, expected (bool)!");
        flag = params.GetBool(1);
    }
    self.ShootWeapon(flag);
}
void LoadCutsceneWeapon(Actor& self, luaParams& params)
{
    // Actor::LoadCutsceneWeapon acts only for the local player, so on another actor a valid call
    // passes without effect or error.
    self.LoadCutsceneWeapon(RequireText(params, 1, "LoadCutsceneWeapon: Wrong parameter, expected string!"));
}
void ChangeCutsceneWeapon(Actor& self, luaParams& params)
{
    self.ChangeCutsceneWeapon(RequireText(params, 1, "ChangeCutsceneWeapon: Wrong parameter, expected string!"));
}
// Bound under two script names, "ResumeGameWeapon" and "ShowWeapon", so a change here shows in
// both.
void ResumeGameWeapon(Actor& self, luaParams&) { self.ResumeGameWeapon(); }
void HideWeapon(Actor& self, luaParams&) { self.HideWeapon(); }
// Nothing at all (not even nil) without an inventory, an active weapon or its name.
void GetActiveWeaponTextName(Actor& self, luaParams& params)
{
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    // The link may return null here, so the name below is asked for only when there is a weapon.
    BaseObject* weapon = weapons.GetActiveWeapon(&self);
    if (const char* name = weapon ? weapons.GetTextName(weapon) : nullptr) params.PushString(name);
}

// The two limits of an axis, in degrees.
struct AxisLimits {
    float a;
    float b;
};
// Used by both camera axes; the callers pass their own messages because the texts name the method.
// The values are returned as the script gave them, in degrees, and their order is not checked.
AxisLimits ReadLimits(luaParams& params, const char* count_text, const char* value_text)
{
    if (params.GetArgCount() != 2) params.Error(count_text);
    // Both arguments are tested together and share one message.
    if (!params.IsNumber(1) || !params.IsNumber(2)) params.Error(value_text);
    return {params.GetFloat(1), params.GetFloat(2)};
}
void SetCameraLimitAxisX(Actor& self, luaParams& params)
{
    const AxisLimits limits =
        ReadLimits(params, "SetCameraLimitAxisX: Wrong number of parameters, expected 2 parameters (float, float)!",
                   "SetCameraLimitAxisX: Wrong 1. parameter, expected float!");
    // Still degrees at this point; Actor::SetCameraLimitAxisX converts them to radians. Converting
    // here as well would shrink the limits by a factor of about 57.
    self.SetCameraLimitAxisX(limits.a, limits.b);
}
void SetCameraLimitAxisY(Actor& self, luaParams& params)
{
    const AxisLimits limits =
        ReadLimits(params, "SetCameraLimitAxisY: Wrong number of parameters, expected 2 parameters (float, float)!",
                   "SetCameraLimitAxisY: Wrong 1. parameter, expected float!");
    // Degrees again. For this axis the actor also passes on its controller's yaw at the time of
    // the call, so the moment a script makes it matters.
    self.SetCameraLimitAxisY(limits.a, limits.b);
}
void ResetCameraLimits(Actor& self, luaParams&) { self.ResetCameraLimits(); }
void SetMaskInput(Actor& self, luaParams& params)
{
    // Require32 lets a script name the top bit either as 2147483648 or as -2147483648; the cast
    // turns both into 0x80000000.
    const uint32_t bits = uint32_t(Require32(params, 1, "SetMaskInput: Wrong parameter, expected int!"));
    self.SetMaskInput(bits);
    // The mask is kept in two places, on the actor and in TrackObject's static state.
    // ClearMaskInput takes bits out of the same pair, so the two functions must stay matched.
    TrackObject::SetMaskInput(bits);
}
void ClearMaskInput(Actor& self, luaParams& params)
{
    const uint32_t bits = uint32_t(Require32(params, 1, "ClearMaskInput: Wrong parameter, expected int!"));
    // Clears with the bits the script names, so a script passes here what it gave to SetMaskInput.
    self.ClearMaskInput(bits);
    TrackObject::ClearMaskInput(bits);
}

// ---- Health and the player

void ShowHealthProgress(Actor& self, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("ShowHealthProgress: Wrong parameter, expected bool!");
    // Without properties a valid call does nothing.
    if (ActorProperties* properties = self.GetActorProperties()) properties->ShowHealthProgress(params.GetBool(1));
}
void GetPlayerID(Actor& self, luaParams& params) { params.PushInt(int32_t(self.GetPlayerID())); }
void SetBaseHealth(Actor& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("Actor::SetBaseHealth: Wrong parameter, expected number!");
    // Base health is set on the properties, so it is dropped without them; SetHealth below goes
    // through the actor itself instead.
    if (ActorProperties* properties = self.GetActorProperties()) properties->SetBaseHealth(params.GetFloat(1));
}
void GetBaseHealth(Actor& self, luaParams& params) { params.PushFloat(self.GetBaseHealth()); }
void SetHealth(Actor& self, luaParams& params)
{
    // Only the type is checked here. Range and sign are passed on as they come.
    if (!params.IsNumber(1)) params.Error("Actor::SetHealth: Wrong parameter, expected number!");
    self.SetHealth(params.GetFloat(1));
}
void GetHealth(Actor& self, luaParams& params) { params.PushFloat(self.GetHealth()); }
void TPCLoadAnimations(Actor& self, luaParams& params)
{
    self.TPCLoadAnimations(RequireText(params, 1, "TPCLoadAnimations: Wrong parameter, expected string!"));
}
void TPCUnloadAnimations(Actor& self, luaParams& params)
{
    self.TPCUnloadAnimations(RequireText(params, 1, "TPCUnloadAnimations: Wrong parameter, expected string!"));
}

}  // namespace human_actor_script
}  // namespace

// Ties the script names to the functions above. Scripts refer to these strings, so renaming one
// breaks the scripts that use it, while the C++ functions can be renamed freely.
void Actor::DeclareScriptClass()
{
    namespace s = human_actor_script;
    // BaseActor is registered as the parent, matching the C++ base class. A null setter, as on
    // "Inventory", goes with a property that has only a getter, and "ShowWeapon" shares its
    // function with "ResumeGameWeapon".
    ScriptBinding<Actor>::Register<BaseActor>("Actor")
        .DeclareProperty("GenerateFriendlyFire", &s::GetGenerateFriendlyFire, &s::SetGenerateFriendlyFire)
        .DeclareProperty("HealthRegeneration", &s::GetHealthRegeneration, &s::SetHealthRegeneration)
        .DeclareProperty("Inventory", &s::GetInventory, nullptr)
        .DeclareMethod("Talk", &s::Talk)
        .DeclareMethod("TalkMP", &s::TalkMP)
        .DeclareMethod("TalkCutscene", &s::TalkCutscene)
        .DeclareMethod("TalkPDA", &s::TalkPDA)
        .DeclareMethod("AddPDA", &s::AddPDA)
        .DeclareMethod("StartPDA", &s::StartPDA)
        .DeclareMethod("StopTalking", &s::StopTalking)
        .DeclareMethod("IsTalking", &s::IsTalking)
        .DeclareMethod("RayCastPoint", &s::RayCastPoint)
        .DeclareMethod("Step", &s::Step)
        .DeclareMethod("PlayExpressionName", &s::PlayExpressionName)
        .DeclareMethod("LoadFacialExpressions", &s::LoadFacialExpressions)
        .DeclareMethod("LoadMPSkins", &s::LoadMPSkins)
        .DeclareMethod("LeaveAreaMessage", &s::LeaveAreaMessage)
        .DeclareMethod("PlaySpecialCamera", &s::PlaySpecialCamera)
        .DeclareMethod("StartWeaponMode", &s::StartWeaponMode)
        .DeclareMethod("StopWeaponMode", &s::StopWeaponMode)
        .DeclareMethod("ShootWeapon", &s::ShootWeapon)
        .DeclareMethod("LoadCutsceneWeapon", &s::LoadCutsceneWeapon)
        .DeclareMethod("ChangeCutsceneWeapon", &s::ChangeCutsceneWeapon)
        .DeclareMethod("ResumeGameWeapon", &s::ResumeGameWeapon)
        .DeclareMethod("HideWeapon", &s::HideWeapon)
        .DeclareMethod("ShowWeapon", &s::ResumeGameWeapon)
        .DeclareMethod("GetActiveWeaponTextName", &s::GetActiveWeaponTextName)
        .DeclareMethod("SetCameraLimitAxisX", &s::SetCameraLimitAxisX)
        .DeclareMethod("SetCameraLimitAxisY", &s::SetCameraLimitAxisY)
        .DeclareMethod("ResetCameraLimits", &s::ResetCameraLimits)
        .DeclareMethod("SetMaskInput", &s::SetMaskInput)
        .DeclareMethod("ClearMaskInput", &s::ClearMaskInput)
        .DeclareMethod("LoadSoundHit", &s::LoadSoundHit)
        .DeclareMethod("LoadSoundDead", &s::LoadSoundDead)
        .DeclareMethod("ShowHealthProgress", &s::ShowHealthProgress)
        .DeclareMethod("GetPlayerID", &s::GetPlayerID)
        .DeclareMethod("SetBaseHealth", &s::SetBaseHealth)
        .DeclareMethod("GetBaseHealth", &s::GetBaseHealth)
        .DeclareMethod("SetHealth", &s::SetHealth)
        .DeclareMethod("GetHealth", &s::GetHealth)
        .DeclareMethod("TPCLoadAnimations", &s::TPCLoadAnimations)
        .DeclareMethod("TPCUnloadAnimations", &s::TPCUnloadAnimations);
}
