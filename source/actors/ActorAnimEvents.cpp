/*
 * Sorts the events of animation clips between the actor they happen on and the next seam in the
 * chain. A cast of the owner picks the receiver: steps and inner-zone events end here even when
 * the owner is no BaseActor, while damage spheres and camera sync go on to the next seam if
 * nothing here takes them. The remaining events, apart from the zone-name look-up, pass straight
 * through Next().
 */
#include "actors/ActorAnimEvents.h"

#include "actors/ActorController.h"
#include "actors/Animal.h"
#include "actors/BaseActor.h"
#include "actors/DamageSpheres.h"
#include "actors/DamageZoneType.h"

namespace tvk {

AnimEventSeam& ActorAnimEvents::Next()
{
    // The shared neutral seam lets callers use the result without a null test. m_next is read on
    // every call, so a seam set later takes effect from the next event.
    static AnimEventSeam none;
    return m_next ? *m_next : none;
}

int32_t ActorAnimEvents::GetDamageZoneIndex(const char* name) { return GetInnerZoneTypeByName(name); }

void ActorAnimEvents::Step(GeometricObject& owner, const AnimationEventData& event)
{
    auto* actor = dynamic_cast<BaseActor*>(&owner);
    // An owner that is no BaseActor, or an actor without a controller, drops the step; it isn't
    // offered to the next seam.
    if (ActorController* controller = actor ? actor->GetControllerActor() : nullptr) controller->DoStepEvent(&event);
}

void ActorAnimEvents::ShowInnerDamageZone(GeometricObject& owner, int32_t zone)
{
    if (auto* actor = dynamic_cast<BaseActor*>(&owner)) actor->ShowInnerDamageZones(uint32_t(zone), false);
}

void ActorAnimEvents::HideInnerDamageZone(GeometricObject& owner, int32_t zone)
{
    if (auto* actor = dynamic_cast<BaseActor*>(&owner)) actor->HideInnerDamageZones(uint32_t(zone), false);
}

wsBulletTemplate* ActorAnimEvents::CreateBulletTemplate(const char* name, BulletTemplateDamage& damage)
{
    return Next().CreateBulletTemplate(name, damage);
}
void ActorAnimEvents::StartParticle(GeometricObject& owner, const char* particles, uint32_t bind_pin)
{
    Next().StartParticle(owner, particles, bind_pin);
}
void ActorAnimEvents::ShakeCamera(float frequency, float amplitude, float attack, float sustain, float decay)
{
    Next().ShakeCamera(frequency, amplitude, attack, sustain, decay);
}
void ActorAnimEvents::AddDamageSphere(GeometricObject& owner, const AnimationEventData& event)
{
    // Exactly one receiver gets the sphere. Animal is tested first, so an animal that is also a
    // DamageSphereOwner still opens it through its own method, and only once.
    if (auto* animal = dynamic_cast<Animal*>(&owner)) animal->AddDamageSphere(&event);
    else if (auto* spheres = dynamic_cast<DamageSphereOwner*>(&owner)) spheres->AddDamageSphere(event);
    else Next().AddDamageSphere(owner, event);
}
void ActorAnimEvents::LookAtStart(GeometricObject& owner) { Next().LookAtStart(owner); }
void ActorAnimEvents::LookAtEnd(GeometricObject& owner) { Next().LookAtEnd(owner); }
void ActorAnimEvents::IkTurnOff(GeometricObject& owner) { Next().IkTurnOff(owner); }
void ActorAnimEvents::IkTurnOn(GeometricObject& owner) { Next().IkTurnOn(owner); }
void ActorAnimEvents::FireBullet(GeometricObject& owner, const AnimationEventData& event, const VECTOR3& muzzle)
{
    Next().FireBullet(owner, event, muzzle);
}
void ActorAnimEvents::ActionPointEvent(GeometricObject& owner, const char* event_name)
{
    Next().ActionPointEvent(owner, event_name);
}
void ActorAnimEvents::SetTimeScale(float speed, float change_duration) { Next().SetTimeScale(speed, change_duration); }
void ActorAnimEvents::AddMotionBlur(float start, float end, float start_intensity, float end_intensity)
{
    Next().AddMotionBlur(start, end, start_intensity, end_intensity);
}
void ActorAnimEvents::SwitchCameraSync(GeometricObject& owner, bool on, float speed)
{
    auto* actor = dynamic_cast<BaseActor*>(&owner);
    // The else belongs to the controller test, so both a non-actor and an actor without a
    // controller reach the next seam.
    if (ActorController* controller = actor ? actor->GetControllerActor() : nullptr) controller->SwitchCameraSync(on, speed);
    else Next().SwitchCameraSync(owner, on, speed);
}
uint32_t ActorAnimEvents::PlayActorSound(GeometricObject& owner, Sound* sound)
{
    return Next().PlayActorSound(owner, sound);
}

}  // namespace tvk
