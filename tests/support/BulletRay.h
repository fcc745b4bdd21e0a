// BulletRay: a bullet's hit laid as the game lays one, for tests that shoot at the characters of a
// played level: a ray through the physics world from one point to another strikes a body, and the
// hit laid on it carries what the ray reports (the drawn block, the body part, the point and
// normal) with the bullet as its source.
#pragma once

class DestroyableObject;
class wsBullet;
struct VECTOR3;

namespace tvk::test {

// The ray from `from` to `to`, and the hit laid on `target` as the bullet lays it; false, and no
// hit, when the ray strikes something other than the target (or nothing).
bool ShootThrough(DestroyableObject& target, wsBullet& bullet, float damage, const VECTOR3& from, const VECTOR3& to);

}  // namespace tvk::test
