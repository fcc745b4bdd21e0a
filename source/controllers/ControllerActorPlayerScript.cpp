// The script class "csControllerActorPlayer" (parent "csControllerActor"): level scripts turn the
// player's view, lock its camera, set its eye heights and switch its bullet camera and bonuses, and
// reach its gameplay modes.
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise. A number is a Lua number, a string a Lua
// string, a boolean a Lua boolean, an object a live bound object of the class named. Numbers that
// are not finite are not carried into the view or the eye heights: the method then does nothing.
//
// The player has no gameplay modes until the gameplay-mode folder hands them over: "GetGP" answers
// nil, "GetGPActive" false, the third-person combat setters and the rail methods take their paths
// for a missing mode.
#include <cmath>

#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerCameraLock.h"
#include "objects/PrefabPosition.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"

namespace {
namespace player_script {

using Self = csControllerActorPlayer;

bool IsNumber(const luaParams& params, int32_t n) { return params.GetType(n) == LUA_TNUMBER; }
bool IsText(const luaParams& params, int32_t n) { return params.GetType(n) == LUA_TSTRING; }

float RequireNumber(luaParams& params, int32_t n, const char* message)
{
    if (!IsNumber(params, n)) params.Error(message);
    return params.GetFloat(n);
}

bool RequireBool(luaParams& params, int32_t n, const char* message)
{
    if (!params.IsBoolean(n)) params.Error(message);
    return params.GetBool(n);
}

TransformObject* RequireTransform(luaParams& params, int32_t n, const char* message)
{
    TransformObject* object = params.IsUserData(n) ? params.TestObject<TransformObject>(n) : nullptr;
    if (!object) params.Error(message);
    return object;
}

// A prefab and a pin name, as the follow setters of third-person combat take them.
void RequirePrefabPin(luaParams& params, const char* message)
{
    const bool prefab = params.IsUserData(1) && params.TestObject<PrefabPosition>(1);
    if (!prefab || !IsText(params, 2)) params.Error(message);
}

void SetStandCameraHeight(Self& self, luaParams& params)
{
    const float height = RequireNumber(params, 1, "setStandCameraHeight: Wrong parameter, expected float!");
    if (std::isfinite(height)) self.SetStandCameraHeight(height);
}

void SetCrouchCameraHeight(Self& self, luaParams& params)
{
    const float height = RequireNumber(params, 1, "setCrouchCameraHeight: Wrong parameter, expected float!");
    if (std::isfinite(height)) self.SetCrouchCameraHeight(height);
}

// Checked and not used: the aim-assistance parameters are the game's, read at start-up.
void LoadAimAssistParams(Self&, luaParams& params)
{
    if (params.GetArgCount() != 2)
        params.Error("LoadAimAssistParams: Wrong number of parameters, expected 2 parameters (string, string)!");
    if (!IsText(params, 1)) params.Error("LoadAimAssistParams: Wrong 1. parameter, expected string!");
    if (!IsText(params, 2)) params.Error("LoadAimAssistParams: Wrong 2. parameter, expected string!");
}

void LookAt(Self& self, luaParams& params)
{
    self.LookAt(RequireTransform(params, 1, "csControllerActorPlayer:LookAt: Wrong Param! Expected UserData (TransformObject)!"));
}

void CameraLock(Self& self, luaParams& params)
{
    TransformObject* target =
        RequireTransform(params, 1, "csControllerActorPlayer:LockCamera: Wrong Param! Expected UserData (TransformObject)!");
    if (csPlayerCameraLock* lock = self.GetCameraLock()) lock->SetTarget(target, 0.0f);
}

void CameraUnlock(Self& self, luaParams&)
{
    if (csPlayerCameraLock* lock = self.GetCameraLock()) lock->SetTarget(nullptr, 0.0f);
}

void ForceFeedback(Self& self, luaParams& params)
{
    if (params.GetArgCount() != 3 || !IsNumber(params, 1) || !IsNumber(params, 2) || !IsNumber(params, 3))
        params.Error("ForceFeedback: Wrong parameter, int int float!");
    // Numbers beyond 32 bits (or not numbers at all) are not converted: they read as 0.
    const auto whole = [&](int32_t n) {
        const double value = params.GetNumber(n);
        return value >= -2147483648.0 && value < 2147483648.0 ? int32_t(value) : 0;
    };
    self.ForceFeedback(whole(1), whole(2), params.GetFloat(3));
}

// No mode of any type while the player has none; a non-number answers nothing.
void GetGP(Self&, luaParams& params)
{
    if (IsNumber(params, 1)) params.PushNil();
}

void GetGPActive(Self&, luaParams& params)
{
    if (IsNumber(params, 1)) params.PushBool(false);
}

void SetTPCActivationIsAtKey(Self&, luaParams& params)
{
    RequireBool(params, 1, "csControllerActorPlayer:SetTPCActivationIsAtKey: Wrong Param! Expected (boolean)!");
}

void SetTPCFollow(Self&, luaParams& params)
{
    RequirePrefabPin(params, "csControllerActorPlayer:SetTPCFollow: Wrong Param! Expected (prefab, pin_name)!");
}

void SetTPCFollowBlend(Self&, luaParams& params)
{
    RequirePrefabPin(params, "csControllerActorPlayer:SetTPCFollowBlend: Wrong Param! Expected (prefab, pin_name)!");
}

void SetTPCFollowEnabled(Self&, luaParams& params)
{
    RequireBool(params, 1, "csControllerActorPlayer:SetTPCFollowEnabled: Wrong Param! Expected (bool enabled)!");
}

// Raised when the player has no rail mode, whatever the arguments.
void StartRailMode(Self&, luaParams& params)
{
    params.Error("csControllerActorPlayer:StartRailMode: Wrong Param! Expected (gpRailCamera, blend_time)!");
}

void StartRailModeMP(Self&, luaParams& params)
{
    params.Error(
        "csControllerActorPlayer:StartRailModeMP: Cannot start rail mode more players! Doesn't exist in the available "
        "gp mods!");
}

// Without a rail mode these do nothing, with any arguments.
void SetNewRailModeTarget(Self&, luaParams&) {}
void StopRailMode(Self&, luaParams&) {}
void SetZephBuild(Self&, luaParams&) {}

void SetDeathCameraHeightMultiplier(Self& self, luaParams& params)
{
    const float multiplier = RequireNumber(
        params, 1, "csControllerActorPlayer:SetDeathCameraHeightMultiplier - Wrong parameter, number expected!");
    if (std::isfinite(multiplier)) self.SetDeathCameraHeightMultiplier(multiplier);
}

void SetPitch(Self& self, luaParams& params)
{
    const float pitch = RequireNumber(params, 1, "csControllerActorPlayer::SetPitch - Wrong parameter, (number) expected!");
    if (std::isfinite(pitch)) self.SetPitch(pitch, false);
}

void ResetCameraRoll(Self& self, luaParams&) { self.ResetCameraRoll(); }

void AnimCameraHeight(Self& self, luaParams& params)
{
    if (!IsNumber(params, 1) || !IsNumber(params, 2))
        params.Error("csControllerActorPlayer::AnimStandCameraHeight - Wrong parameter, (number,number) expected!");
    const float factor = params.GetFloat(1), time = params.GetFloat(2);
    if (std::isfinite(factor) && std::isfinite(time)) self.AnimCameraHeight(factor, time);
}

void SetBulletCameraEnabled(Self& self, luaParams& params)
{
    self.SetBulletCameraEnabled(
        RequireBool(params, 1, "csControllerActorPlayer:SetBulletCameraEnabled: Wrong Param! Expected (boolean)!"));
}

void SetBonusInstantReload(Self& self, luaParams& params)
{
    self.BonusInstantReload(RequireBool(params, 1, "SetBonusInstantReload: Wrong parameter, expected bool!"));
}

}  // namespace player_script
}  // namespace

void csControllerActorPlayer::DeclareScriptClass()
{
    namespace s = player_script;
    ScriptBinding<csControllerActorPlayer>::Register<csControllerActor>("csControllerActorPlayer")
        .DeclareProperty("StandCameraHeight", nullptr, &s::SetStandCameraHeight)
        .DeclareProperty("CrouchCameraHeight", nullptr, &s::SetCrouchCameraHeight)
        .DeclareMethod("LoadAimAssistParams", &s::LoadAimAssistParams)
        .DeclareMethod("LookAt", &s::LookAt)
        .DeclareMethod("CameraLock", &s::CameraLock)
        .DeclareMethod("CameraUnlock", &s::CameraUnlock)
        .DeclareMethod("ForceFeedback", &s::ForceFeedback)
        .DeclareMethod("GetGP", &s::GetGP)
        .DeclareMethod("GetGPActive", &s::GetGPActive)
        .DeclareMethod("SetTPCActivationIsAtKey", &s::SetTPCActivationIsAtKey)
        .DeclareMethod("SetTPCFollow", &s::SetTPCFollow)
        .DeclareMethod("SetTPCFollowBlend", &s::SetTPCFollowBlend)
        .DeclareMethod("SetTPCFollowEnabled", &s::SetTPCFollowEnabled)
        .DeclareMethod("StartRailMode", &s::StartRailMode)
        .DeclareMethod("StartRailModeMP", &s::StartRailModeMP)
        .DeclareMethod("SetNewRailModeTarget", &s::SetNewRailModeTarget)
        .DeclareMethod("StopRailMode", &s::StopRailMode)
        .DeclareMethod("SetDeathCameraHeightMultiplier", &s::SetDeathCameraHeightMultiplier)
        .DeclareMethod("SetZephBuild", &s::SetZephBuild)
        .DeclareMethod("SetPitch", &s::SetPitch)
        .DeclareMethod("ResetCameraRoll", &s::ResetCameraRoll)
        .DeclareMethod("AnimCameraHeight", &s::AnimCameraHeight)
        .DeclareMethod("SetBulletCameraEnabled", &s::SetBulletCameraEnabled)
        .DeclareMethod("SetBonusInstantReload", &s::SetBonusInstantReload);
}
