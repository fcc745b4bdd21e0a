/*
 * Answers where a bird may head within a waypoint's volume, whether a position lies inside it, and
 * which waypoints follow. Random targets are drawn as offsets from the point's position, with the
 * sphere flag choosing between ball and cylinder. The list of next points is a cache refilled from
 * the object links at each request, while two run-time flags travel through the save block after
 * the base object's data.
 */
#include "gameplay/objects/BirdPoint.h"

#include <cmath>
#include <new>

#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"

namespace {

// A radius or height from the level file: one that is no finite number spans nothing (the draws
// below would otherwise never end).
float Extent(float value) { return std::isfinite(value) ? std::fabs(value) : 0.0f; }

float Uniform(float low, float high) { return g_global_rnd.FloatRand(low, high); }

}  // namespace

BirdPoint::BirdPoint()
{
    SetType(OT_BIRD_POINT);
    DeclarePointProperties();
}

BirdPoint::~BirdPoint() = default;

BaseObject* BirdPoint::createNew() { return new (std::nothrow) BirdPoint(); }

void BirdPoint::Reset()
{
    // The cached list of next points is dropped because it holds plain pointers to other objects;
    // the point's own settings are left as they are.
    TransformObject::Reset();
    m_next_points.Clear();
}

VECTOR3 BirdPoint::GetRandomPosition() const
{
    const float r = Extent(m_dispersion_radius);
    VECTOR3 offset(0.0f, 0.0f, 0.0f);
    // Offsets are drawn in a box and redrawn until they fall in the round shape, which spreads
    // them evenly. With radius 5, an x and z of 4 and 4 give 32 > 25 and are redrawn, while 3 and
    // 4 give 25 and pass. A radius of 0 passes on the first draw.
    if (m_dispersion_sphere) {
        do {
            offset.x = Uniform(-r, r);
            offset.y = Uniform(-r, r);
            offset.z = Uniform(-r, r);
        } while (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z > r * r);
    } else {
        const float h = Extent(m_dispersion_height);
        offset.y = Uniform(-h, h);
        do {
            offset.x = Uniform(-r, r);
            offset.z = Uniform(-r, r);
        } while (offset.x * offset.x + offset.z * offset.z > r * r);
    }
    return GetPosition() + offset;
}

VECTOR3 BirdPoint::GetRandomPositionInZone(const VECTOR3& centre, float radius) const
{
    const float r = Extent(m_dispersion_radius);
    const VECTOR3 point = GetPosition();
    VECTOR3 offset(0.0f, 0.0f, 0.0f);
    // The cylinder's height is drawn once, as it has no bearing on the distance across the ground
    // tested below.
    if (!m_dispersion_sphere) offset.y = Uniform(0.0f, Extent(m_dispersion_height));
    for (int i = 0; i < kZoneCandidates; ++i) {
        offset.x = Uniform(-r, r);
        if (m_dispersion_sphere) offset.y = Uniform(0.0f, r);
        offset.z = Uniform(-r, r);
        const float dx = point.x + offset.x - centre.x;
        const float dz = point.z + offset.z - centre.z;
        // A hit ends the search early; otherwise the loop runs out and the last offset stands
        // untested.
        if (dx * dx + dz * dz <= radius * radius) break;
    }
    return point + offset;
}

bool BirdPoint::IsPointIn(const VECTOR3& position) const
{
    const VECTOR3 d = position - GetPosition();
    const float r = m_dispersion_radius;
    if (m_dispersion_sphere) return d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
    return std::fabs(d.y) <= m_dispersion_height && d.x * d.x + d.z * d.z <= r * r;
}

const SimpleListDynamic<BirdPoint*, 4, 0>& BirdPoint::GetNextPoints()
{
    // The returned reference is to this member, so the next call overwrites what an earlier caller
    // still holds.
    m_next_points.Clear();
    for (int32_t i = 0; i < GetLinkedObjectsCount(); ++i) {
        if (GetLinkDirection(i) != CONST_LINK_DIR_OUT) continue;
        auto* next = dynamic_cast<BirdPoint*>(GetLinkedObject(i));
        if (next && next->getEnabledAsTarget()) m_next_points.Add(next);
    }
    return m_next_points;
}

bool BirdPoint::SaveState(scStream& stream)
{
    if (!TransformObject::SaveState(stream)) return false;
    stream.WriteFlag(m_enabled_as_target);
    stream.WriteFlag(m_attack_zone);
    return true;
}

bool BirdPoint::LoadState(scStream& stream)
{
    // The flags are read in the order SaveState writes them, and the first failed read stops the
    // rest.
    return TransformObject::LoadState(stream) && stream.ReadFlag(m_enabled_as_target) && stream.ReadFlag(m_attack_zone);
}
