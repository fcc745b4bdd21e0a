// AnimalSphereMath.h: the geometry of an animal's damage and push spheres against an actor's
// capsule (the segment from its feet up by its height, widened by its width).
#pragma once

#include "foundation/math/Vector.h"

namespace tvk {

// An actor's capsule: its axis from the feet up and its width.
struct ActorCapsule {
    VECTOR3 bottom{0.0f, 0.0f, 0.0f};
    VECTOR3 top{0.0f, 0.0f, 0.0f};
    float width = 0.0f;
};

// Whether a sphere of the radius about the centre touches the capsule.
bool SphereTouchesCapsule(const VECTOR3& centre, float radius, const ActorCapsule& capsule);

// The push a sphere about the centre gives the capsule's owner (the animal takes the opposite):
// 10 × (radius − min(d, radius)) along the unit vector from the centre to the closest point of
// the axis, d its distance. A capsule outside radius + width is not pushed (false). At a distance
// of 0 the push runs along the horizontal direction from `animal` to the capsule's bottom, and is
// zero when that has no length.
bool PushSphereImpulse(const VECTOR3& centre, float radius, const ActorCapsule& capsule, const VECTOR3& animal,
                       VECTOR3& impulse);

}  // namespace tvk
