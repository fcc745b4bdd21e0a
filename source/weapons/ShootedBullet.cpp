/*
 * Turns the ids a shot record stores into objects at the moment of asking.
 */
#include "weapons/ShootedBullet.h"

#include "objects/BaseObject.h"

BaseObject* ShootedBullet::GetHitObject(int32_t index) const
{
    // Rejects a bad index before the unsigned cast below.
    if (index < 0 || index >= GetHitCount()) return nullptr;
    const uint32_t id = m_hits[size_t(index)].object_id;
    return id == BaseObject::NO_ID ? nullptr : BaseObject::GetObjectFromID(id);
}

BaseObject* ShootedBullet::GetShooter() const
{
    return m_shooter_id == BaseObject::NO_ID ? nullptr : BaseObject::GetObjectFromID(m_shooter_id);
}
