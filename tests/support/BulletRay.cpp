/*
 * Casts a ray through the existing physics world and turns its result into a DamageInfo for the
 * target's PointHit. Everything that can fail is checked before the hit is laid, so false means
 * the target was left alone. Without a physics world the answer is false too.
 */
#include "support/BulletRay.h"

#include "actors/Actor.h"
#include "foundation/math/Vector.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "physics/PhyFilter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "weapons/wsBullet.h"

namespace tvk::test {

bool ShootThrough(DestroyableObject& target, wsBullet& bullet, float damage, const VECTOR3& from, const VECTOR3& to)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return false;
    PhyRaycastInput ray(from, to, PHY_FILTER_BULLET_NO_CLIP, false, bullet.GetActorOwner());
    PhyRaycastOutput out;
    physics->WorldRayCast(ray, out);
    // A negative body index is refused as well, since it becomes the hit part below.
    if (!out.hit || out.collidable != &target || out.bodyIndex < 0) return false;
    VECTOR3 direction = to - from;
    direction.MakeNormalized();
    DamageInfo hit;
    hit.SetHitId2(out.renderableIndex);
    hit.SetHitId1(out.blockIndex);
    hit.SetHitPartIndex(out.bodyIndex);
    hit.SetDamage(damage);
    hit.SetImpulse(10.0f);
    hit.SetHitPosition(out.GetHitPosition(ray));
    hit.SetHitNormal(out.normal);
    hit.SetDirection(direction);
    hit.SetHitObject(&target);
    hit.SetSource(&bullet);
    target.PointHit(hit, nullptr);
    return true;
}

}  // namespace tvk::test
