// Animal: the damage spheres its attacks open for a moment and the push spheres that keep the
// player out of its body.
#include "actors/Animal.h"

#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorAiHost.h"
#include "actors/ActorController.h"
#include "actors/AnimalSphereMath.h"
#include "anim/AnimationEvent.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "foundation/math/Intersect.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

// The push and the impulse of a damage sphere's hit, per unit.
constexpr float kPushStrength = 10.0f;
// Applied to the sphere's own damage, before the animal's coefficient: a sphere of damage 5 gives
// an impulse of 50.
constexpr float kSphereImpulsePerDamage = 10.0f;
// The hit kind of a damage sphere's blow.
constexpr uint32_t kDamageSphereHitKind = 7;

// The position is taken as the feet and y as up: an actor at y = 2 with height 1.8 has its axis
// from 2 to 3.8.
tvk::ActorCapsule CapsuleOf(Actor& actor)
{
    tvk::ActorCapsule capsule;
    capsule.bottom = actor.GetPosition();
    capsule.top = capsule.bottom + VECTOR3(0.0f, actor.GetHeight(), 0.0f);
    capsule.width = actor.GetWidth();
    return capsule;
}

}  // namespace

namespace tvk {

bool SphereTouchesCapsule(const VECTOR3& centre, float radius, const ActorCapsule& capsule)
{
    VECTOR3 closest;
    // The helper's result is a squared distance, hence the root.
    const float distance = std::sqrt(mtClosestPointOnLine(capsule.bottom, capsule.top, centre, closest));
    // The comparison is strict: with radius 0.5 and width 0.25, a distance of 0.7 touches and
    // exactly 0.75 does not.
    return distance < radius + capsule.width;
}

bool PushSphereImpulse(const VECTOR3& centre, float radius, const ActorCapsule& capsule, const VECTOR3& animal,
                       VECTOR3& impulse)
{
    VECTOR3 closest;
    const float distance = std::sqrt(mtClosestPointOnLine(capsule.bottom, capsule.top, centre, closest));
    // Written as a negation so that a NaN distance is also rejected. The impulse is left untouched
    // on this path, so callers must test the result before using it.
    if (!(distance < radius + capsule.width)) return false;
    VECTOR3 direction = closest - centre;
    if (distance > 0.0f) {
        direction = direction * (1.0f / distance);
    } else {
        // The centre on the axis: away from the animal across the ground, or nowhere.
        direction = capsule.bottom - animal;
        // Dropping the height keeps this push level, so it cannot lift the player or press him
        // down.
        direction.y = 0.0f;
        const float length = mtLength(direction);
        direction = length > 0.0f ? direction * (1.0f / length) : VECTOR3(0.0f, 0.0f, 0.0f);
    }
    // With radius 1 and distance 0.25 the depth is 0.75 and the impulse 7.5 long. Between the
    // radius and radius + width the depth is 0, so the function returns true with a zero impulse.
    const float depth = radius - std::min(distance, radius);
    impulse = direction * (kPushStrength * depth);
    return true;
}

}  // namespace tvk

void Animal::AddDamageSphere(const AnimationEventData* event)
{
    if (!event) return;
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // An animal without a mixer passes a null mesh container. The lambda supplies the damage for a
    // sphere type from its minimum and maximum.
    tvk::OpenDamageSpheres(m_damage_spheres, mixer ? mixer->GetMeshContainer() : nullptr, *event, m_damage_sphere_types,
                           [this](const DamageSphereType& type) {
                               return ModifyDamageByDifficulty(type.damage_min, type.damage_max);
                           });
}

void Animal::CheckDamageSpheres(float seconds)
{
    // Ageing comes before the early return, so open spheres keep ageing while the animal has no
    // body or world.
    tvk::AgeDamageSpheres(m_damage_spheres, seconds);
    asAbstractAnimableObject* body = GetAnimableObject();
    World* world = GetWorld();
    if (!body || !world || m_damage_spheres.GetCount() == 0) return;
    for (BaseObject* object : world->GetAdvanceList()) {
        // This type check is what makes the static_cast below valid.
        if (!object || object->GetType() != OT_ACTOR) continue;
        auto& actor = static_cast<Actor&>(*object);
        const tvk::ActorCapsule capsule = CapsuleOf(actor);
        // The index advances only on a miss: after RemoveAt the same slot holds a sphere that has
        // not been tested yet.
        for (int32_t i = 0; i < m_damage_spheres.GetCount();) {
            // A copy, because the entry is removed from the list before its type is reported.
            const DamageSphere sphere = m_damage_spheres[i];
            VECTOR3 centre;
            if (!body->GetNodePosition(sphere.bone, &centre) || !tvk::SphereTouchesCapsule(centre, sphere.radius, capsule)) {
                ++i;
                continue;
            }
            DamageInfo hit;
            hit.SetHitPartIndex(0);
            hit.SetHitPosition(actor.GetPosition());
            hit.SetHitNormal(actor.GetPosition() - centre);
            hit.SetDirection(actor.GetPosition() - centre);
            // Only the damage takes the coefficient: a sphere of damage 20 at 0.5 deals 10 but
            // still gives an impulse of 200.
            hit.SetDamage(m_damage_sphere_coefficient * sphere.damage);
            hit.SetImpulse(kSphereImpulsePerDamage * sphere.damage);
            hit.SetHitObject(&actor);
            hit.SetHitKind(kDamageSphereHitKind);
            hit.SetSource(this);
            hit.SetAnimalValue(sphere.hit_effect_crc);
            // A sphere is spent by its first hit, so it strikes one actor at most: the first in
            // the advance list that it touches.
            m_damage_spheres.RemoveAt(i);
            // The bot deals the blow (an animal without one hurts nobody).
            if (AIBot* bot = GetBot()) {
                if (ActorController* controller = GetControllerActor()) controller->CloseFight_WasDamage();
                tvk::ActorAiHost::Get().DamageSphereHit(bot, sphere.type_crc, hit);
            }
        }
    }
}

void Animal::CheckActorPushSpheres(float /*seconds*/)
{
    asAbstractAnimableObject* body = GetAnimableObject();
    World* world = GetWorld();
    // The cast gives null when there is no local player or it is not an Actor, and then nothing is
    // pushed.
    auto* player = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
    if (!body || !player || m_push_spheres.GetCount() == 0) return;
    const tvk::ActorCapsule capsule = CapsuleOf(*player);
    ActorController* player_controller = player->GetControllerActor();
    ActorController* own_controller = GetControllerActor();
    // Each sphere pushes on its own, so two that overlap the player add two impulses.
    for (const ActorPushSphere& sphere : m_push_spheres) {
        VECTOR3 centre;
        if (!body->GetAffineParts(sphere.bone_crc, &centre, nullptr)) continue;
        VECTOR3 impulse;
        if (!tvk::PushSphereImpulse(centre, sphere.radius, capsule, GetPosition(), impulse)) continue;
        if (player_controller) player_controller->AddPhysicalCharacterImpulse(impulse);
        // The opposite push goes to the animal, even when the player has no controller, and the
        // other way round.
        if (own_controller) own_controller->AddPhysicalCharacterImpulse(impulse * -1.0f);
    }
}
