// AnimEventSeam.h: what the events of animation clips need of the subsystems above the animation
// (`tvk::AnimEventSeam`): particles, effects, the camera, actors and animals, their controllers and
// bots, and weapons.
//
// A playing clip instance fires its events (asAnimationInstance.h); an event whose action belongs
// to a higher subsystem reaches it through one call here, and each subsystem installs its part
// when it lands. With nothing installed every call does nothing: no particle starts, no camera
// shakes, no bullet flies, a clip's bullet template is null and a damage zone's index -1. Sound and
// script events need nothing of this seam (the sound controller and the owner's `OnEvent`).
//
// The owner handed over is the instance's owner; the instance has already checked what the event
// itself can tell (the owner's object type where the action names one, a bind node that exists).
// What only the higher subsystem knows (a controller, a bot, its target, a current camera) it
// checks itself. `Install (nullptr)` resets the seam.
//
// The clip-load calls may come from the resource loader's I/O task; every other call comes from
// the main thread during the owners' advance.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class GeometricObject;
class Sound;
class wsBulletTemplate;
struct AnimationEventData;

namespace tvk {

// The damage a bullet template gives its bullets: the range of the bullet's damage and of its
// explosion's.
struct BulletTemplateDamage {
    float min = 0.0f;
    float max = 0.0f;
    float explosion_min = 0.0f;
    float explosion_max = 0.0f;
};

class AnimEventSeam {
public:
    virtual ~AnimEventSeam() = default;

    // ---- While a clip's event file is read
    // The bullet template of that name (made when needed) and its damage; null without one.
    virtual wsBulletTemplate* CreateBulletTemplate(const char*, BulletTemplateDamage&) { return nullptr; }
    // The index of the name in the actors' damage-zone name table; -1 when it is not there.
    virtual int32_t GetDamageZoneIndex(const char*) { return -1; }

    // ---- Event actions
    // Starts the particle definition's emitter owned by the owner and binds it to its node.
    virtual void StartParticle(GeometricObject&, const char* /*particles*/, uint32_t /*bind_pin*/) {}
    // Shakes the renderer's current camera, when there is one.
    virtual void ShakeCamera(float /*frequency*/, float /*amplitude*/, float /*attack*/, float /*sustain*/,
                             float /*decay*/) {}
    // A step of an actor with a controller.
    virtual void Step(GeometricObject&, const AnimationEventData&) {}
    // A damage sphere of an animal or a bird.
    virtual void AddDamageSphere(GeometricObject&, const AnimationEventData&) {}
    // An animal's look-at at the local player, and its end.
    virtual void LookAtStart(GeometricObject&) {}
    virtual void LookAtEnd(GeometricObject&) {}
    // An animal's leg IK off and on.
    virtual void IkTurnOff(GeometricObject&) {}
    virtual void IkTurnOn(GeometricObject&) {}
    // An animal fires the event's bullet from the muzzle at its bot's target; the start matrix
    // comes from `ComputeAnimalBulletMatrix` (asAnimationInstance.h).
    virtual void FireBullet(GeometricObject&, const AnimationEventData&, const VECTOR3& /*muzzle*/) {}
    // An animal's inner damage zones shown or hidden.
    virtual void ShowInnerDamageZone(GeometricObject&, int32_t /*zone*/) {}
    virtual void HideInnerDamageZone(GeometricObject&, int32_t /*zone*/) {}
    // The event of an animal's bot's base action point.
    virtual void ActionPointEvent(GeometricObject&, const char* /*event_name*/) {}
    // The effects' time scale and motion blur.
    virtual void SetTimeScale(float /*speed*/, float /*change_duration*/) {}
    virtual void AddMotionBlur(float /*start*/, float /*end*/, float /*start_intensity*/, float /*end_intensity*/) {}
    // An animal's AI controller's camera sync.
    virtual void SwitchCameraSync(GeometricObject&, bool /*on*/, float /*speed*/) {}
    // An actor plays the sound of a descriptor entry; the sound's id, kNone32 when none played.
    virtual uint32_t PlayActorSound(GeometricObject&, Sound*) { return kNone32; }

    static void Install(AnimEventSeam* seam) { s_installed = seam; }
    static AnimEventSeam* Installed() { return s_installed; }
    // The installed seam, or one that does nothing.
    static AnimEventSeam& Get()
    {
        static AnimEventSeam none;
        return s_installed ? *s_installed : none;
    }

private:
    inline static AnimEventSeam* s_installed = nullptr;
};

}  // namespace tvk
