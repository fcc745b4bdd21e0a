// ActorAnimEvents.h: the actors' answer to the events of animation clips (`tvk::ActorAnimEvents`,
// an anim/AnimEventSeam.h).
//
// Steps of an actor or animal with a controller go to the controller, which delivers them to the
// actor's footsteps (BaseActor::StepEvent) when it next advances; the damage spheres of an animal
// or of another sphere owner (DamageSpheres.h) open on it; an animal's inner-zone events
// show or hide the inner zones of that kind; a clip's "zone_type" names an inner-zone kind
// (DamageZoneType.h). Every other event goes on to the seam that was installed before this one
// (the effects' events), and does nothing without one.
//
// The zone-name look-up may run on the resource loader's I/O task (it reads a constant table);
// every other call comes from the main thread.
#pragma once

#include "anim/AnimEventSeam.h"

namespace tvk {

class ActorAnimEvents final : public AnimEventSeam {
public:
    // The seam that answers the events that are not the actors'; null for none.
    void SetNext(AnimEventSeam* next) { m_next = next == this ? nullptr : next; }
    AnimEventSeam* GetNext() const { return m_next; }

    // ---- The actors' events
    int32_t GetDamageZoneIndex(const char* name) override;
    void Step(GeometricObject& owner, const AnimationEventData& event) override;
    void ShowInnerDamageZone(GeometricObject& owner, int32_t zone) override;
    void HideInnerDamageZone(GeometricObject& owner, int32_t zone) override;

    // ---- Passed on
    wsBulletTemplate* CreateBulletTemplate(const char* name, BulletTemplateDamage& damage) override;
    void StartParticle(GeometricObject& owner, const char* particles, uint32_t bind_pin) override;
    void ShakeCamera(float frequency, float amplitude, float attack, float sustain, float decay) override;
    void AddDamageSphere(GeometricObject& owner, const AnimationEventData& event) override;
    void LookAtStart(GeometricObject& owner) override;
    void LookAtEnd(GeometricObject& owner) override;
    void IkTurnOff(GeometricObject& owner) override;
    void IkTurnOn(GeometricObject& owner) override;
    void FireBullet(GeometricObject& owner, const AnimationEventData& event, const VECTOR3& muzzle) override;
    void ActionPointEvent(GeometricObject& owner, const char* event_name) override;
    void SetTimeScale(float speed, float change_duration) override;
    void AddMotionBlur(float start, float end, float start_intensity, float end_intensity) override;
    void SwitchCameraSync(GeometricObject& owner, bool on, float speed) override;
    uint32_t PlayActorSound(GeometricObject& owner, Sound* sound) override;

private:
    AnimEventSeam& Next();

    AnimEventSeam* m_next = nullptr;
};

}  // namespace tvk
