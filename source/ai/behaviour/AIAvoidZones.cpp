/*
 * Keeps a list of avoid zones in which slot 0 is reserved for the player. Add and Player create
 * that slot on demand, so it exists before any other zone gets an index. Set and Player change an
 * existing zone through the shared Write, while FollowPlayer moves slot 0 directly.
 */
#include "ai/behaviour/AIAvoidZones.h"

void AIAvoidZones::MakePlayerZoneIfNone()
{
    if (m_zones.GetCount() != 0) return;
    // Switched off until the player's zone is set: a sphere of 1 m round the origin.
    SAIAvoidZone player;
    player.centre = VECTOR3(0.0f, 0.0f, 0.0f);
    player.radius = 1.0f;
    player.direction = VECTOR3(0.0f, 0.0f, 0.0f);
    player.cos_limit = 1.0f;
    player.type = SAIAvoidZone::TYPE_OFF;
    m_zones.Add(player);
}

void AIAvoidZones::Write(SAIAvoidZone& zone, SAIAvoidZone::EType type, const VECTOR3* centre, float radius,
                         const VECTOR3* direction, float cosLimit)
{
    zone.type = type;
    // The old centre and radius stay in an off zone, so switching it on again with a null centre
    // reuses the last one.
    if (type == SAIAvoidZone::TYPE_OFF) return;
    if (centre) zone.centre = *centre;
    zone.radius = radius;
    if (type == SAIAvoidZone::TYPE_SPHERE) return;
    if (direction) zone.direction = *direction;
    zone.cos_limit = cosLimit;
}

int32_t AIAvoidZones::Add(SAIAvoidZone::EType type, const VECTOR3* centre, float radius, const VECTOR3* direction,
                          float cosLimit)
{
    MakePlayerZoneIfNone();
    SAIAvoidZone zone;
    // A new zone has no earlier values to keep, so all fields are filled whatever the type, and
    // null vectors become zero.
    zone.type = type;
    zone.centre = centre ? *centre : VECTOR3(0.0f, 0.0f, 0.0f);
    zone.radius = radius;
    zone.direction = direction ? *direction : VECTOR3(0.0f, 0.0f, 0.0f);
    zone.cos_limit = cosLimit;
    m_zones.Add(zone);
    // On an empty list the player's zone takes index 0 and this one index 1, so the count is 2 and
    // 1 is returned.
    return m_zones.GetCount() - 1;
}

void AIAvoidZones::Set(int32_t index, SAIAvoidZone::EType type, const VECTOR3* centre, float radius,
                       const VECTOR3* direction, float cosLimit)
{
    if (index < 0 || index >= m_zones.GetCount()) return;
    Write(m_zones[index], type, centre, radius, direction, cosLimit);
}

void AIAvoidZones::Player(SAIAvoidZone::EType type, const VECTOR3* centre, float radius, const VECTOR3* direction,
                          float cosLimit)
{
    MakePlayerZoneIfNone();
    Write(m_zones[0], type, centre, radius, direction, cosLimit);
}

void AIAvoidZones::FollowPlayer(const VECTOR3& position, const VECTOR3& direction)
{
    if (m_zones.GetCount() == 0) return;
    m_zones[0].centre = position;
    m_zones[0].direction = direction;
}
