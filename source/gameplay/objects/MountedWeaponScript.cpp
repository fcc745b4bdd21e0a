// The script class "MountedWeapon": resources, targets, spline runs, scripted and queued fire, AI
// users. Members the class does not define are looked up in "ControllableObject".
#include "actors/Actor.h"
#include "gameplay/objects/MountedWeapon.h"
#include "script/ScriptBinding.h"

namespace mounted_weapon_script {

// DeclareConstant is given addresses, so the three direction values need objects with static
// lifetime; the enumerators themselves have no address.
const int32_t kForward = MountedWeapon::SAM_FORWARD_DIR;
const int32_t kBackward = MountedWeapon::SAM_BACKWARD_DIR;
const int32_t kBoth = MountedWeapon::SAM_BOTH_DIR;

using Gun = MountedWeapon;

// The three argument helpers follow one pattern: test the type, report the caller's text if it is
// wrong, then read. The text names the script method, since the helper cannot know which one
// called it, and n counts from 1.
const char* StringArg(luaParams& p, int32_t n, const char* error)
{
    if (!p.IsString(n)) p.Error(error);
    return p.GetString(n);
}

int32_t IntArg(luaParams& p, int32_t n, const char* error)
{
    if (!p.IsNumber(n)) p.Error(error);
    return p.GetInt(n);
}

bool BoolArg(luaParams& p, int32_t n, const char* error)
{
    if (!p.IsBoolean(n)) p.Error(error);
    return p.GetBool(n);
}

// Wrapper for a property that can only be written: DeclareScriptClass registers "Mesh" with a null
// getter.
void SetMesh(Gun& g, luaParams& p) { g.SetMesh(StringArg(p, 1, "setMesh: Wrong parameter, expected string!")); }
void GetDestroyable(Gun& g, luaParams& p) { p.PushBool(g.getDestroyable()); }
void SetDestroyable(Gun& g, luaParams& p)
{
    // Goes through SetDestroyable, not the setDestroyable that the editor property uses. The two
    // are separate methods, so a change in one does not by itself reach the other.
    g.SetDestroyable(BoolArg(p, 1, "setDestroyable: Wrong parameter, expected bool!"));
}
void GetInteractive(Gun& g, luaParams& p) { p.PushBool(g.GetInteractive()); }
void SetInteractive(Gun& g, luaParams& p)
{
    g.SetInteractive(BoolArg(p, 1, "setInteractive: Wrong parameter, expected bool!"));
}
void LoadAnimations(Gun& g, luaParams& p)
{
    g.LoadAnimations(StringArg(p, 1, "LoadAnimations: Wrong parameter, expected string!"));
}
void CreateShootEmitter(Gun& g, luaParams& p)
{
    // The count is tested before the types, so an extra argument is reported as well as a missing
    // one.
    if (p.GetArgCount() != 2)
        p.Error("CreateShootEmitter: Wrong number of parameters, expected 2 parameters (string, string)!");
    const char* particle = StringArg(p, 1, "CreateShootEmitter: Wrong 1. parameter, expected string!");
    const char* pin = StringArg(p, 2, "CreateShootEmitter: Wrong 2. parameter, expected string!");
    g.CreateShootEmitter(particle, pin);
}
void Load3DSound(Gun& g, luaParams& p) { g.Load3DSound(StringArg(p, 1, "Load3DSound: Wrong parameter, expected string!")); }
void LoadBulletScript(Gun& g, luaParams& p)
{
    g.LoadBulletScript(StringArg(p, 1, "LoadBulletScript: Wrong parameter, expected string!"));
}
void SetAttackTarget(Gun& g, luaParams& p)
{
    if (!p.IsUserData(1)) p.Error("scSetAttackTarget: Wrong parameter, expected userdata!");
    // Userdata of another type gives null here and is passed over quietly, leaving the target as
    // it was. Only a value that is not userdata at all, such as nil, is reported as an error.
    if (auto* target = p.TestObject<TransformObject>(1)) g.scSetAttackTarget(target);
}
void GetAttackTarget(Gun& g, luaParams& p)
{
    // Pushed as its "TransformObject" object (nil for none).
    p.Push(g.GetAttackTarget());
}
// The wrapper checks only that the argument is a number. The range test is in
// scSetSplineAttackMode, which ignores a mode outside 0..3 without telling the script.
void SetSplineAttackMode(Gun& g, luaParams& p)
{
    g.scSetSplineAttackMode(IntArg(p, 1, "scSetSplineAttackMode: Wrong parameter, expected int!"));
}
void SetSplineMovementSpeed(Gun& g, luaParams& p)
{
    if (!p.IsNumber(1)) p.Error("scSetSplineMovementSpeed: Wrong parameter, expected float!");
    // A negative speed passes this wrapper and is then ignored by scSetSplineMovementSpeed, so the
    // old speed stays.
    g.scSetSplineMovementSpeed(p.GetFloat(1));
}
// Scripts must choose the attack mode first: setting the mode clears the repeats, and the count
// given here is doubled if the mode is the one for both directions. A count of -1 is passed on
// unchanged and keeps its special meaning.
void SetSplineNumOfRepeat(Gun& g, luaParams& p)
{
    g.scSetSplineNumOfRepeat(IntArg(p, 1, "scSetSplineNumOfRepeat: Wrong parameter, expected int!"));
}
void EnableShooting(Gun& g, luaParams&) { g.scEnableShooting(); }
void DisableShooting(Gun& g, luaParams&) { g.scDisableShooting(); }
// Fires at once at the current attack target and does nothing without one, so a script has to set
// the target beforehand.
void Shoot(Gun& g, luaParams&) { g.scShoot(); }
void SetScriptedShooting(Gun& g, luaParams& p)
{
    g.scSetScriptedShooting(BoolArg(p, 1, "scSetScriptedShooting: Wrong parameter, expected bool!"));
}
void UseAIWeapon(Gun& g, luaParams& p)
{
    // Both a value that is not userdata and userdata of another class end as null, so one test
    // reports either mistake. This is stricter than SetAttackTarget, which lets a wrong class
    // pass.
    auto* actor = p.IsUserData(1) ? p.TestObject<Actor>(1) : nullptr;
    if (!actor) p.Error("scUseAIWeapon: Wrong parameter, expected Actor!");
    g.scUseAIWeapon(actor);
}
void ReleaseAIWeapon(Gun& g, luaParams&) { g.scReleaseAIWeapon(); }
// Nothing is pushed: the position reaches the script only through the VECTOR3 it passes in. The
// yaw worked out by the same call is dropped; GetAITargetRotation is the way to get it.
void GetAITargetPosition(Gun& g, luaParams& p)
{
    auto* out = p.IsUserData(1) ? p.TestObject<VECTOR3>(1) : nullptr;
    // The call below dereferences the pointer, so it depends on Error not coming back here.
    if (!out) p.Error("scGetAITargetPosition: Wrong parameter, expected VECTOR3!");
    float yaw = 0.0f;
    g.GetAITargetPosition(*out, yaw);
}
// Runs the same calculation as GetAITargetPosition and keeps only the yaw. The two results belong
// together as long as nothing that enters the calculation changes between the calls.
void GetAITargetRotation(Gun& g, luaParams& p)
{
    VECTOR3 position(0.0f, 0.0f, 0.0f);
    float yaw = 0.0f;
    g.GetAITargetPosition(position, yaw);
    p.PushFloat(yaw);
}
void IsEmpty(Gun& g, luaParams& p) { p.PushBool(g.scIsEmpty()); }
void ShootOnlyIfCanSeeTarget(Gun& g, luaParams&) { g.scShootOnlyIfCanSeeTarget(); }
void ShootAlways(Gun& g, luaParams&) { g.scShootAlways(); }
// All three names are read and checked before the single call, so the gun gets them as one set.
void LoadSpecialAnims(Gun& g, luaParams& p)
{
    if (p.GetArgCount() != 3)
        p.Error("LoadSpecialAnims: Wrong number of parameters, expected 3 parameters (string, string, string)!");
    const char* a = StringArg(p, 1, "LoadSpecialAnims: Wrong 1. parameter, expected string!");
    const char* b = StringArg(p, 2, "LoadSpecialAnims: Wrong 2. parameter, expected string!");
    const char* c = StringArg(p, 3, "LoadSpecialAnims: Wrong 3. parameter, expected string!");
    g.LoadSpecialAnims(a, b, c);
}
void LoadSpecialAnim(Gun& g, luaParams& p)
{
    // Hands the gun's integer result back to the script, unlike LoadSpecialAnims, which pushes
    // nothing.
    p.PushInt(g.scLoadSpecialAnim(StringArg(p, 1, "scLoadSpecialAnim: Wrong parameter, expected string!")));
}
void PlaySpecialAnim(Gun& g, luaParams& p)
{
    if (p.GetArgCount() != 2) p.Error("scPlaySpecialAnim: Wrong number of parameters, expected 2 parameters (int, int)!");
    const int32_t a = IntArg(p, 1, "scPlaySpecialAnim: Wrong 1. parameter, expected int!");
    const int32_t b = IntArg(p, 2, "scPlaySpecialAnim: Wrong 2. parameter, expected int!");
    g.scPlaySpecialAnim(a, b);
}

}  // namespace mounted_weapon_script

// The quoted names are what scripts use, so renaming one breaks the scripts that call it, while
// the C++ functions behind them can be renamed freely. Each wrapper must keep the form of a gun
// and its parameters returning nothing; results go back through the pushes on luaParams. A name
// must be paired with its own wrapper by hand, as wrappers of the same form can be swapped without
// a compile error.
void MountedWeapon::DeclareScriptClass()
{
    namespace s = mounted_weapon_script;
    ScriptBinding<MountedWeapon>::Register<ControllableObject>("MountedWeapon")
        .DeclareConstant("SAM_FORWARD_DIR", &s::kForward)
        .DeclareConstant("SAM_BACKWARD_DIR", &s::kBackward)
        .DeclareConstant("SAM_BOTH_DIR", &s::kBoth)
        .DeclareProperty("Mesh", nullptr, &s::SetMesh)
        .DeclareProperty("Destroyable", &s::GetDestroyable, &s::SetDestroyable)
        .DeclareProperty("Interactive", &s::GetInteractive, &s::SetInteractive)
        .DeclareMethod("LoadAnimations", &s::LoadAnimations)
        .DeclareMethod("CreateShootEmitter", &s::CreateShootEmitter)
        .DeclareMethod("Load3DSound", &s::Load3DSound)
        .DeclareMethod("LoadBulletScript", &s::LoadBulletScript)
        .DeclareMethod("scSetAttackTarget", &s::SetAttackTarget)
        .DeclareMethod("scGetAttackTarget", &s::GetAttackTarget)
        .DeclareMethod("scSetSplineAttackMode", &s::SetSplineAttackMode)
        .DeclareMethod("scSetSplineMovementSpeed", &s::SetSplineMovementSpeed)
        .DeclareMethod("scSetSplineNumOfRepeat", &s::SetSplineNumOfRepeat)
        .DeclareMethod("scEnableShooting", &s::EnableShooting)
        .DeclareMethod("scDisableShooting", &s::DisableShooting)
        .DeclareMethod("scShoot", &s::Shoot)
        .DeclareMethod("scSetScriptedShooting", &s::SetScriptedShooting)
        .DeclareMethod("scUseAIWeapon", &s::UseAIWeapon)
        .DeclareMethod("scReleaseAIWeapon", &s::ReleaseAIWeapon)
        .DeclareMethod("scGetAITargetPosition", &s::GetAITargetPosition)
        .DeclareMethod("scGetAITargetRotation", &s::GetAITargetRotation)
        .DeclareMethod("scIsEmpty", &s::IsEmpty)
        .DeclareMethod("scShootOnlyIfCanSeeTarget", &s::ShootOnlyIfCanSeeTarget)
        .DeclareMethod("scShootAlways", &s::ShootAlways)
        .DeclareMethod("LoadSpecialAnims", &s::LoadSpecialAnims)
        .DeclareMethod("scLoadSpecialAnim", &s::LoadSpecialAnim)
        .DeclareMethod("scPlaySpecialAnim", &s::PlaySpecialAnim);
}
