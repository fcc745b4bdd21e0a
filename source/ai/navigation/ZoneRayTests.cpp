#include "ai/navigation/ZoneRayTests.h"

#include <cmath>

namespace {

// Below this the ray and the segment count as parallel.
constexpr float kParallelLimit = 0.0001f;

}  // namespace

bool mtRayCircleIntersect2D(const VECTOR3& origin, const VECTOR3& dir, const VECTOR3& centre, float radius, float& t1,
                            float& t2)
{
    const float ox = origin.x - centre.x;
    const float oz = origin.z - centre.z;
    const float b = dir.x * ox + dir.z * oz;
    const float disc = b * b - (ox * ox + oz * oz - radius * radius);
    // Also false for a NaN: the comparison fails, so the test is written the other way round.
    if (!(disc > 0.0f)) {
        t1 = t2 = 0.0f;
        return false;
    }
    const float s = std::sqrt(disc);
    t1 = -b - s;
    t2 = s - b;
    return true;
}

bool mtRaySegmentIntersect2D(const VECTOR3& origin, const VECTOR3& dir, const VECTOR3& a, const VECTOR3& b, float& t)
{
    const float e = dir.x * (origin.z - a.z) + dir.z * (a.x - origin.x);
    const float f = dir.z * (b.x - origin.x) + dir.x * (origin.z - b.z);
    if (!((e <= 0.0f && f >= 0.0f) || (e >= 0.0f && f <= 0.0f))) return false;
    const float h = dir.x * (b.z - a.z) - dir.z * (b.x - a.x);
    if (!(std::fabs(h) > kParallelLimit)) return false;
    t = ((b.x - a.x) * (origin.z - a.z) + (b.z - a.z) * (a.x - origin.x)) / h;
    return true;
}
