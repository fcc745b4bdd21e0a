// DamageSpheres.h: the damage spheres that the attack clips of animals and birds open about their
// bones ("damage_sphere" events), shared by both kinds of owner.
//
// A definition lists named sphere types ("damage_sphere_type": name, damage range, radius, hit
// effect); an event either gives its sphere's size and damage itself or names a type, and then
// opens one sphere per type of that name. A sphere lives for the event's duration and hurts at
// most once. Owners other than actors (birds) answer the clips' events through
// `DamageSphereOwner`, which the actors' event seam asks for.
//
// Main thread.
#pragma once

#include <cstdint>

#include "anim/AnimationEvent.h"
#include "anim/MeshContainer.h"
#include "foundation/SimpleList.h"

class XMLElement;

// A kind of damage sphere an animation event may open ("damage_sphere_type").
struct DamageSphereType {
    uint32_t name_crc = 0xFFFFFFFFu;
    uint32_t hit_effect_crc = 0xFFFFFFFFu;
    float damage_min = 0.0f;
    float damage_max = 0.0f;
    float radius = 0.0f;
};

// An open damage sphere: hurts the first actor it touches before its time runs out.
struct DamageSphere {
    int32_t bone = -1;
    float radius = 0.0f;
    float time_left = 0.0f;
    float damage = 0.0f;
    uint32_t type_crc = 0xFFFFFFFFu;
    uint32_t hit_effect_crc = 0xFFFFFFFFu;
};

using DamageSphereTypeList = SimpleListDynamic<DamageSphereType, 4, 0>;
using DamageSphereList = SimpleListDynamic<DamageSphere, 4, 0>;

namespace tvk {

// Reads a "damage_sphere_type" element: "name" and "hit_effect" (CRC-32, none when absent),
// "damage" (low;high, or one number for both) and "radius". False when "damage" or "radius" is
// present but is no number (the type keeps the values read up to then).
bool ReadDamageSphereType(const XMLElement& element, DamageSphereType& type);

// Opens the spheres of a "damage_sphere" event on a body: none when the skeleton lacks the
// event's bind pin (the sphere would be placed from outside the pose every frame); one of the
// event's own size and damage for an event without type; otherwise one for every type of the
// event's type name, its damage `damage_of(type)`.
template <class DamageOf>
void OpenDamageSpheres(DamageSphereList& spheres, const MeshContainer* body, const AnimationEventData& event,
                       const DamageSphereTypeList& types, DamageOf damage_of)
{
    // The pin is an object of the body (its drawn meshes may come before its bones).
    const int32_t bone = body ? body->GetIndex(event.bind_pin) : -1;
    if (bone < 0 || bone >= body->GetObjectCount()) return;
    if (event.zone_or_sphere_type == -1) {
        spheres.Add(DamageSphere{bone, event.damage_sphere_radius, event.damage_sphere_duration,
                                 event.damage_sphere_damage, 0xFFFFFFFFu, 0xFFFFFFFFu});
        return;
    }
    const uint32_t type_crc = uint32_t(event.zone_or_sphere_type);
    for (const DamageSphereType& type : types) {
        if (type.name_crc != type_crc) continue;
        spheres.Add(DamageSphere{bone, type.radius, event.damage_sphere_duration, damage_of(type), type.name_crc,
                                 type.hit_effect_crc});
    }
}

// Counts the spheres' time down by dt, dropping those whose time has run out (keeping the order).
void AgeDamageSpheres(DamageSphereList& spheres, float dt);

// An owner of damage spheres other than an animal: the actors' clip events hand it the event.
class DamageSphereOwner {
public:
    virtual void AddDamageSphere(const AnimationEventData& event) = 0;

protected:
    ~DamageSphereOwner() = default;
};

}  // namespace tvk
