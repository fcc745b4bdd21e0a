// asAnimationMixer: the script class "asAnimationMixer" with the constants AM_MASTER, AM_SLAVE and
// AM_ULTIMATE. Scripts receive mixers from their owners as objects they do not own. A wrong argument
// raises the class's error text (the method then does not run). Mode and index arguments are read
// by the engine's one index rule: anything but a whole number of the signed 32-bit range is a mode
// outside the table (length 0). Bound functions raise errors with longjmp: they hold nothing with a
// destructor while they can raise.
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "script/ScriptBinding.h"

namespace {
namespace mixer_bound {

constexpr int32_t kMaster = asAnimationMixer::AM_MASTER;
constexpr int32_t kSlave = asAnimationMixer::AM_SLAVE;
constexpr int32_t kUltimate = asAnimationMixer::AM_ULTIMATE;
constexpr int32_t kNoIndex = -1;

// A mode or index argument; -1 (refused by every play) when it is not a whole 32-bit number.
int32_t IndexArgument(const luaParams& params, int32_t n)
{
    int32_t value = kNoIndex;
    return params.GetIndex(n, value) ? value : kNoIndex;
}

void PlayAnimation(asAnimationMixer& self, luaParams& params)
{
    if (params.GetArgCount() != 2 || !params.IsNumber(1) || !params.IsString(2))
        params.Error("asAnimationMixer:PlayAnimation: Wrong params! Expected number and string!");
    params.PushFloat(self.PlayAnimation(IndexArgument(params, 1), params.GetString(2)));
}

void PlaySpecialAnimation(asAnimationMixer& self, luaParams& params)
{
    if (params.GetArgCount() != 2 || !params.IsNumber(1) || !params.IsNumber(2))
        params.Error("asAnimationMixer:PlaySpecialAnimation: Wrong params! Expected number and number!");
    params.PushFloat(self.PlaySpecialAnimation(IndexArgument(params, 1), IndexArgument(params, 2)));
}

void LoadSpecialAnimation(asAnimationMixer& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("asAnimationMixer:LoadSpecialAnimation: Wrong param! Expected string!");
    params.PushInt(self.LoadSpecialAnimation(params.GetString(1)));
}

void GetPlayingAnimationSpeed(asAnimationMixer& self, luaParams& params)
{
    const asAnimationInstance* playing = self.GetPlayingAnimation();
    params.PushFloat(playing ? playing->GetSpeed() : 0.0f);
}

void SetPlayingAnimationSpeed(asAnimationMixer& self, luaParams& params)
{
    asAnimationInstance* playing = self.GetPlayingAnimation();
    if (playing && params.IsNumber(1)) playing->SetSpeed(params.GetFloat(1));
}

}  // namespace mixer_bound
}  // namespace

void asAnimationMixer::DeclareScriptClass()
{
    ScriptBinding<asAnimationMixer>::Register<scClass>("asAnimationMixer")
        .DeclareMethod("PlayAnimation", &mixer_bound::PlayAnimation)
        .DeclareMethod("PlaySpecialAnimation", &mixer_bound::PlaySpecialAnimation)
        .DeclareMethod("LoadSpecialAnimation", &mixer_bound::LoadSpecialAnimation)
        .DeclareMethod("GetPlayingAnimationSpeed", &mixer_bound::GetPlayingAnimationSpeed)
        .DeclareMethod("SetPlayingAnimationSpeed", &mixer_bound::SetPlayingAnimationSpeed)
        .DeclareConstant("AM_MASTER", &mixer_bound::kMaster)
        .DeclareConstant("AM_SLAVE", &mixer_bound::kSlave)
        .DeclareConstant("AM_ULTIMATE", &mixer_bound::kUltimate);
}
