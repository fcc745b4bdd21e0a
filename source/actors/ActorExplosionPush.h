// ActorExplosionPush.h: how hard an explosion pushes one part of an actor's ragdoll.
//
// Within the radius the force falls linearly from the strength at the centre to 0 at the radius;
// the part is lifted by three quarters of the force and pushed away from the centre by all of it.
#pragma once

#include "foundation/math/Vector.h"

namespace tvk {

struct ExplosionPush {
    bool reached = false;
    VECTOR3 lift{0.0f, 0.0f, 0.0f};
    VECTOR3 outward{0.0f, 0.0f, 0.0f};
};

// The push on a part at `at`. A radius of 0 or less reaches nothing; a part at the centre has no
// outward direction and is only lifted.
ExplosionPush ExplosionPushAt(const VECTOR3& centre, const VECTOR3& at, float radius, float strength);

}  // namespace tvk
