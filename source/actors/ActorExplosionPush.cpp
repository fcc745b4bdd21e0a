// The push of an explosion on one ragdoll part.
#include "actors/ActorExplosionPush.h"

namespace {

constexpr float kLiftShare = 0.75f;

}  // namespace

namespace tvk {

ExplosionPush ExplosionPushAt(const VECTOR3& centre, const VECTOR3& at, float radius, float strength)
{
    ExplosionPush push;
    // Written as a negated comparison so that a NaN is rejected too; it also protects the division
    // by the radius.
    if (!(radius > 0.0f)) return push;
    const VECTOR3 away = at - centre;
    const float distance = mtLength(away);
    if (!(distance <= radius)) return push;
    const float force = (radius - distance) * strength / radius;
    push.reached = true;
    push.lift = VECTOR3(0.0f, kLiftShare * force, 0.0f);
    // Dividing by the distance makes the direction unit length. Radius 10, strength 8, distance 5:
    // force 4, lift 3, outward length 4.
    if (distance > 0.0f) push.outward = away * (force / distance);
    return push;
}

}  // namespace tvk
