// BaseActor: the script class "BaseActor" (parent "ControllableObject").
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
#include "actors/ActorAiHost.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "objects/ActorSeam.h"
#include "script/ScriptBinding.h"

namespace {

// DeclareConstant at the end of the file takes the address of each of these, so they are objects
// at namespace scope, which last as long as the program; a local would be gone after the
// registration.
const int32_t kPlayerForce = tvk::TEAM_PLAYER_FORCE;
const int32_t kEnemyForce = tvk::TEAM_ENEMY_FORCE;
const int32_t kNeutral = tvk::TEAM_NEUTRAL;
const int32_t kPlayerForceDuel = tvk::TEAM_PLAYER_FORCE_DUEL;
const int32_t kEnemyForceDuel = tvk::TEAM_ENEMY_FORCE_DUEL;
const int32_t kEnemyForce2 = tvk::TEAM_ENEMY_FORCE_2;

namespace actor_script {

// Error leaves by longjmp and does not come back, so GetFloat is reached only with a number in
// argument 1. The message comes from the caller, so that the script error names the property being
// set.
float Number(luaParams& params, const char* message)
{
    if (!params.IsNumber(1)) params.Error(message);
    return params.GetFloat(1);
}

void GetTeamID(BaseActor& self, luaParams& params) { params.PushInt(int32_t(self.GetTeamID())); }
// Reads an integer itself, since the float from Number would round some whole numbers above
// 16777216. The cast to unsigned wraps a negative ID: -1 is handed on as 4294967295, which the
// cast in GetTeamID turns back into -1.
void SetTeamID(BaseActor& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("BaseActor.TeamID: Wrong parameter! Expected number!");
    self.SetTeamID(uint32_t(params.GetInt(1)));
}
void GetFieldOfView(BaseActor& self, luaParams& params) { params.PushFloat(self.GetFieldOfView()); }
// Number runs while the argument is evaluated, so a wrong type raises its error before the actor's
// setter is entered and the old value stays. The other float setters work the same way.
void SetFieldOfView(BaseActor& self, luaParams& params)
{
    self.SetFieldOfView(Number(params, "BaseActor.FieldOfView: Wrong parameter! Expected float!"));
}
void GetActRange(BaseActor& self, luaParams& params) { params.PushFloat(self.GetActRange()); }
void SetActRange(BaseActor& self, luaParams& params)
{
    self.SetActRange(Number(params, "BaseActor.ActRange: Wrong parameter! Expected float!"));
}
void GetSpeedCoefficient(BaseActor& self, luaParams& params) { params.PushFloat(self.GetSpeedCoefficient()); }
void SetSpeedCoefficient(BaseActor& self, luaParams& params)
{
    self.SetSpeedCoefficient(Number(params, "BaseActor.SpeedCoefficient: Wrong parameter! Expected float!"));
}
void GetVisibilityRange(BaseActor& self, luaParams& params) { params.PushFloat(self.GetVisibilityRange()); }
void SetVisibilityRange(BaseActor& self, luaParams& params)
{
    self.SetVisibilityRange(Number(params, "BaseActor.VisibilityRange: Wrong parameter! Expected float!"));
}
void GetNoiseVolumeLevel(BaseActor& self, luaParams& params) { params.PushFloat(self.GetNoiseVolumeLevel()); }
void SetNoiseVolumeLevel(BaseActor& self, luaParams& params)
{
    self.SetNoiseVolumeLevel(Number(params, "BaseActor.NoiseVolumeLevel: Wrong parameter! Expected float!"));
}
void GetInvincible(BaseActor& self, luaParams& params) { params.PushBool(self.GetInvincible()); }
void SetInvincible(BaseActor& self, luaParams& params)
{
    // Lua counts the number 0 as true, so without this test a script assigning 0 could switch the
    // property on.
    if (!params.IsBoolean(1)) params.Error("BaseActor.Invincible: Wrong parameter! Expected boolean!");
    self.SetInvincible(params.GetBool(1));
}
void GetHidden(BaseActor& self, luaParams& params) { params.PushBool(self.GetHidden()); }
void GetActorClass(BaseActor& self, luaParams& params) { params.PushInt(int32_t(self.GetActorClass())); }
void GetAnimationMixer(BaseActor& self, luaParams& params)
{
    params.Push(static_cast<asAnimationMixer*>(self.GetAnimationMixer()));
}
void GetControllerActor(BaseActor& self, luaParams& params)
{
    tvk::ActorSeam* actors = tvk::ActorSeam::Installed();
    // The installed ActorSeam pushes the controller and is given this actor's script handle for
    // it. Without a seam or a controller the script reads nil.
    if (actors && self.GetController()) actors->PushController(params, self.GetController(), self.GetScriptHandle());
    else params.PushNil();
}
void GetBot(BaseActor& self, luaParams& params)
{
    AIBot* bot = self.GetBot();
    // The null test comes first, so the AI host is asked only about an existing bot. A false
    // return from PushBot adds a nil here, so PushBot must leave nothing pushed when it returns
    // false.
    if (!bot || !tvk::ActorAiHost::Get().PushBot(params, bot)) params.PushNil();
}
void GetActorProperties(BaseActor& self, luaParams& params) { params.Push(self.GetActorProperties()); }
void GetXMLTemplateName(BaseActor& self, luaParams& params) { params.PushString(self.GetTemplateName()); }
// The time is in seconds: AdvanceTime calls AddDeadBody once its timer is greater than the
// minimum, so with 5.0 a timer at exactly 5.0 still waits for a later frame.
void SetDeadBodyMinVisibleTime(BaseActor& self, luaParams& params)
{
    self.SetDeadBodyMinVisibleTime(Number(params, "BaseActor.DeadBodyMinVisibleTime: Wrong parameter! Expected number!"));
}
void SetDeadBodyHideDistance(BaseActor& self, luaParams& params)
{
    self.SetDeadBodyHideDistance(Number(params, "BaseActor.DeadBodyHideDistance: Wrong parameter! Expected number!"));
}
void SetAnimDesc(BaseActor& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("BaseActor.AnimDesc: Wrong parameter! Expected string!");
    self.SetAnimDesc(params.GetString(1));
}

void DisableCollision(BaseActor& self, luaParams&) { self.DisableCollision(); }
void EnableCollision(BaseActor& self, luaParams&) { self.EnableCollision(); }
// The flag records what the script asked for, not whether it worked: it is set even when
// LoadResources returns false. SaveState writes the actor's load flag and LoadState loads the
// resources again from it.
void LoadResources(BaseActor& self, luaParams& params)
{
    const bool loading = self.LoadResources();
    self.SetLoadResources(true);
    params.PushBool(loading);
}
// The result is false, with the resource module left untouched, when there is no resource manager
// or its dynamic resources are off. The load flag is cleared even then.
void UnloadResources(BaseActor& self, luaParams& params)
{
    const bool unloaded = self.UnloadResources();
    self.SetLoadResources(false);
    params.PushBool(unloaded);
}
void IsPlayer(BaseActor& self, luaParams& params) { params.PushBool(self.IsPlayer()); }
void IsLocalPlayer(BaseActor& self, luaParams& params) { params.PushBool(self.IsLocalPlayer()); }
void IsRemotePlayer(BaseActor& self, luaParams& params) { params.PushBool(self.IsRemotePlayer()); }
void IsAI(BaseActor& self, luaParams& params) { params.PushBool(self.IsAI()); }
void IsEnemyToActor(BaseActor& self, luaParams& params)
{
    if (!params.IsUserData(1)) params.Error("IsEnemyToActor: Wrong parameter, expected BaseActor!");
    const BaseActor* other = params.TestObject<BaseActor>(1);
    // A userdata of another class passes the test above, so a null from TestObject needs its own
    // error. Error does not return, which keeps the dereference below from meeting null.
    if (!other) params.Error("IsEnemyToActor: Actor not found!");
    params.PushBool(self.IsEnemyToActor(*other));
}
void LoadSpecial(BaseActor& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("LoadSpecial: Wrong parameter, expected string!");
    // False stands for two cases, no controller or a file not found; only the second also prints a
    // console line.
    params.PushBool(self.LoadSpecial(params.GetString(1)));
}
void PlaySpecial(BaseActor& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("PlaySpecial: Wrong parameter, expected string!");
    params.PushFloat(self.PlaySpecial(params.GetString(1)));
}
void PlaySpecialEx(BaseActor& self, luaParams& params)
{
    // The count must be exactly 5, as no parameter has a default. The types are then tested in
    // order, so the error names the first wrong one, and the call at the end runs only when all
    // five fit.
    if (params.GetArgCount() != 5)
        params.Error("PlaySpecialEx: Wrong number of parameters, expected 5 parameters (string, bool, bool, float, float)!");
    if (!params.IsString(1)) params.Error("PlaySpecialEx: Wrong 1. parameter, expected string!");
    if (!params.IsBoolean(2)) params.Error("PlaySpecialEx: Wrong 2. parameter, expected bool!");
    if (!params.IsBoolean(3)) params.Error("PlaySpecialEx: Wrong 3. parameter, expected bool!");
    if (!params.IsNumber(4)) params.Error("PlaySpecialEx: Wrong 4. parameter, expected float!");
    if (!params.IsNumber(5)) params.Error("PlaySpecialEx: Wrong 5. parameter, expected float!");
    // A result of 0 is not always a failure: an animation started with speed 0 gives 0 as well.
    params.PushFloat(self.PlaySpecialEx(params.GetString(1), params.GetBool(2), params.GetBool(3), params.GetFloat(4),
                                        params.GetFloat(5)));
}
void SetStepMaterialOverride(BaseActor& self, luaParams& params)
{
    // Extra arguments are an error here, whereas the AnimDesc setter looks at the first argument
    // only.
    if (params.GetArgCount() != 1 || !params.IsString(1))
        params.Error("BaseActor.SetStepMaterialOverride: Wrong parameter! Expected string!");
    self.SetStepMaterialOverride(params.GetString(1));
}
void CancelStepMaterialOverride(BaseActor& self, luaParams&) { self.CancelStepMaterialOverride(); }

}  // namespace actor_script
}  // namespace

// The quoted names are what scripts use, so changing one breaks scripts, while the C++ functions
// can be renamed freely. Hidden to XMLTemplateName are given no setter, and the two DeadBody
// properties and AnimDesc no getter; a new accessor has to go in the matching position, getter
// before setter.
void BaseActor::DeclareScriptClass()
{
    namespace s = actor_script;
    // The alias is needed because several bound functions share their name with a member: inside
    // this method a bare LoadResources would find BaseActor's own member, not the free function
    // taking luaParams.
    ScriptBinding<BaseActor>::Register<ControllableObject>("BaseActor")
        .DeclareProperty("TeamID", &s::GetTeamID, &s::SetTeamID)
        .DeclareProperty("FieldOfView", &s::GetFieldOfView, &s::SetFieldOfView)
        .DeclareProperty("ActRange", &s::GetActRange, &s::SetActRange)
        .DeclareProperty("SpeedCoefficient", &s::GetSpeedCoefficient, &s::SetSpeedCoefficient)
        .DeclareProperty("VisibilityRange", &s::GetVisibilityRange, &s::SetVisibilityRange)
        .DeclareProperty("NoiseVolumeLevel", &s::GetNoiseVolumeLevel, &s::SetNoiseVolumeLevel)
        .DeclareProperty("Invincible", &s::GetInvincible, &s::SetInvincible)
        .DeclareProperty("Hidden", &s::GetHidden, nullptr)
        .DeclareProperty("ActorClass", &s::GetActorClass, nullptr)
        .DeclareProperty("AnimationMixer", &s::GetAnimationMixer, nullptr)
        .DeclareProperty("ControllerActor", &s::GetControllerActor, nullptr)
        .DeclareProperty("Bot", &s::GetBot, nullptr)
        .DeclareProperty("ActorProperties", &s::GetActorProperties, nullptr)
        .DeclareProperty("XMLTemplateName", &s::GetXMLTemplateName, nullptr)
        .DeclareProperty("DeadBodyMinVisibleTime", nullptr, &s::SetDeadBodyMinVisibleTime)
        .DeclareProperty("DeadBodyHideDistance", nullptr, &s::SetDeadBodyHideDistance)
        .DeclareProperty("AnimDesc", nullptr, &s::SetAnimDesc)
        .DeclareMethod("DisableCollision", &s::DisableCollision)
        .DeclareMethod("EnableCollision", &s::EnableCollision)
        .DeclareMethod("LoadResources", &s::LoadResources)
        .DeclareMethod("UnloadResources", &s::UnloadResources)
        .DeclareMethod("IsPlayer", &s::IsPlayer)
        .DeclareMethod("IsLocalPlayer", &s::IsLocalPlayer)
        .DeclareMethod("IsRemotePlayer", &s::IsRemotePlayer)
        .DeclareMethod("IsAI", &s::IsAI)
        .DeclareMethod("IsEnemyToActor", &s::IsEnemyToActor)
        .DeclareMethod("LoadSpecial", &s::LoadSpecial)
        .DeclareMethod("PlaySpecial", &s::PlaySpecial)
        .DeclareMethod("PlaySpecialEx", &s::PlaySpecialEx)
        .DeclareMethod("SetStepMaterialOverride", &s::SetStepMaterialOverride)
        .DeclareMethod("CancelStepMaterialOverride", &s::CancelStepMaterialOverride)
        .DeclareConstant("PlayerForce", &kPlayerForce)
        .DeclareConstant("EnemyForce", &kEnemyForce)
        .DeclareConstant("Neutral", &kNeutral)
        .DeclareConstant("PlayerForceDuel", &kPlayerForceDuel)
        .DeclareConstant("EnemyForceDuel", &kEnemyForceDuel)
        .DeclareConstant("EnemyForce2", &kEnemyForce2);
}
