// The aim and reload modes' questions answered by the weapon's own animation functions.
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/wsWeapon.h"

namespace tvk {
namespace {

asAnimationInstance* PlayingClip(wsWeapon& weapon, asAnimationMixer** mixer_out = nullptr)
{
    asAnimationMixer* mixer = weapon.GetAnimationMixer();
    if (mixer_out) *mixer_out = mixer;
    return mixer ? mixer->GetPlayingAnimation() : nullptr;
}

class WeaponOwnAnimation final : public WeaponModeAnimation {
public:
    bool HasAnimation(wsWeapon& weapon, const char* name) override
    {
        // Looked up in the mixer that plays (the weapon's own index lookup answers 0 without an
        // inventory's mixer, which would name a clip that is not there).
        asAnimationMixer* mixer = name ? weapon.GetAnimationMixer() : nullptr;
        return mixer && mixer->GetAnimationIndex(1, weapon.ChooseAnimationName(name).c_str()) >= 0;
    }
    bool PlayAnimation(wsWeapon& weapon, int32_t layer, const char* name, float blend, float speed) override
    {
        return name && weapon.PlayAnimation(layer, name, blend, speed);
    }
    bool IsPlayingShot(wsWeapon& weapon) override { return weapon.IsPlayingShot(); }
    bool IsIdlePlaying(wsWeapon& weapon) override { return weapon.IsIdlePlaying(); }
    bool IsSlavePlaying(wsWeapon& weapon, bool withShots) override { return weapon.IsSlavePlaying(withShots); }
    float GetRemainingAnimTime(wsWeapon& weapon) override { return weapon.GetRemainingAnimTime(); }

    bool GetPlaying(wsWeapon& weapon, Playing& out) override
    {
        asAnimationMixer* mixer = nullptr;
        asAnimationInstance* clip = PlayingClip(weapon, &mixer);
        if (!clip) return false;
        out.time = clip->GetTimePos();
        out.length = clip->GetLength();
        out.speed = clip->GetSpeed();
        out.blend_time = asAnimationMixer::kDefaultBlendTime;
        const SPtrReference<asAnimationDescriptor>& descriptor = mixer->GetAnimationDescriptor();
        const int32_t index = mixer->GetPlayingAnimationIndex();
        if (!descriptor.isNull() && index >= 0)
            if (const asAnimationDescription* description = descriptor->GetAnimationDescription(index))
                out.blend_time = description->blend_time;
        return true;
    }
    // One clip plays on the weapon's mixer: the layer names which mixer a mode means, not a track.
    void SetPlayingTime(wsWeapon& weapon, int32_t /*layer*/, float time) override
    {
        if (asAnimationInstance* clip = PlayingClip(weapon)) clip->SetTimePos(time);
    }
    // The clip ends by itself at its scaled length, which is the end the mode asks for.
    void ScalePlayingSpeed(wsWeapon& weapon, float factor, float /*endTime*/) override
    {
        asAnimationInstance* clip = PlayingClip(weapon);
        if (clip && factor > 0.0f) clip->SetSpeed(clip->GetSpeed() * factor);
    }
    void EnableSounds(wsWeapon& weapon, bool on) override
    {
        if (asAnimationMixer* mixer = weapon.GetAnimationMixer()) mixer->EnableSounds(on);
    }
    void StopLastSound(wsWeapon& weapon) override
    {
        if (asAnimationMixer* mixer = weapon.GetAnimationMixer()) mixer->StopLastSound();
    }
    void SetBulletObjectVisible(wsWeapon& weapon, const char* object, bool visible) override
    {
        if (object) weapon.SetBulletObjectVisible(object, visible);
    }
    bool InterpolatingOffset(wsWeapon& weapon) override { return weapon.InterpolatingOffset(); }
};

}  // namespace

WeaponModeAnimation& WeaponModeAnimation::WeaponsOwn()
{
    static WeaponOwnAnimation own;
    return own;
}

}  // namespace tvk
