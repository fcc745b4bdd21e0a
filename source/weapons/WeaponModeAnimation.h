// WeaponModeAnimation.h: what the aim and reload modes ask of their weapon's first-person
// animations and of the weapon movement's offset blend.
//
// With nothing installed the weapon answers for itself (`WeaponOwnAnimation.cpp`): its clips play
// on the mixer `wsWeapon::GetAnimationMixer` chooses, and a weapon without a mixer or without the
// clip behaves as one without clips (the aim mode never enters, as it needs an "aim" clip, and a
// reload completes on its first active frame). The offset blend is the inventory's weapon
// movement's (`wsWeapon::InterpolatingOffset`): none runs for an owner without one. Tests install
// their own answers; `Install(nullptr)` goes back to the weapon's. Main thread.
#pragma once

#include "base/Types.h"

class wsWeapon;

namespace tvk {

class WeaponModeAnimation {
public:
    virtual ~WeaponModeAnimation() = default;

    // Whether the weapon's animation set has a clip of that name.
    virtual bool HasAnimation(wsWeapon& /*weapon*/, const char* /*name*/) { return false; }
    // Plays the clip on the layer; a negative blend (speed) takes the clip's own. True when it
    // started.
    virtual bool PlayAnimation(wsWeapon& /*weapon*/, int32_t /*layer*/, const char* /*name*/, float /*blend*/,
                               float /*speed*/)
    {
        return false;
    }
    virtual bool IsPlayingShot(wsWeapon& /*weapon*/) { return false; }
    virtual bool IsIdlePlaying(wsWeapon& /*weapon*/) { return false; }
    // Whether a hands animation runs (with `withShots`, a two-handed weapon's recent shot counts).
    virtual bool IsSlavePlaying(wsWeapon& /*weapon*/, bool /*withShots*/) { return false; }
    // Seconds left of the clip the weapon plays, at its speed; 0 when none plays.
    virtual float GetRemainingAnimTime(wsWeapon& /*weapon*/) { return 0.0f; }

    // The clip the weapon's mixer plays now: its time, length and speed; false when none plays.
    struct Playing {
        float time = 0.0f;
        float length = 0.0f;
        float speed = 1.0f;
        float blend_time = 0.0f;  // the blend time of the clip's description
    };
    virtual bool GetPlaying(wsWeapon& /*weapon*/, Playing& /*out*/) { return false; }
    // Sets the time of the clip playing on a layer.
    virtual void SetPlayingTime(wsWeapon& /*weapon*/, int32_t /*layer*/, float /*time*/) {}
    // Multiplies the playing clip's speed and has the mixer end it at `endTime` (world seconds).
    virtual void ScalePlayingSpeed(wsWeapon& /*weapon*/, float /*factor*/, float /*endTime*/) {}
    // The clips' own sounds on or off, and the last one started stopped.
    virtual void EnableSounds(wsWeapon& /*weapon*/, bool /*on*/) {}
    virtual void StopLastSound(wsWeapon& /*weapon*/) {}
    // Shows or hides a round or shell object of the weapon's model.
    virtual void SetBulletObjectVisible(wsWeapon& /*weapon*/, const char* /*object*/, bool /*visible*/) {}

    // Whether the weapon movement still blends towards the offsets the weapon last asked for.
    virtual bool InterpolatingOffset(wsWeapon& /*weapon*/) { return false; }

    static void Install(WeaponModeAnimation* answers) { s_installed = answers; }
    static WeaponModeAnimation& Get() { return s_installed ? *s_installed : WeaponsOwn(); }

    // The answers of the weapon's own animation functions.
    static WeaponModeAnimation& WeaponsOwn();

private:
    inline static WeaponModeAnimation* s_installed = nullptr;
};

}  // namespace tvk
