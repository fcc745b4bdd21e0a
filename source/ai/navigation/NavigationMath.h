// NavigationMath.h: small vector helpers the navigation code shares.
#pragma once

#include <cmath>

#include "foundation/math/Vector.h"

namespace tvk::nav {

inline float DistanceSq3(const VECTOR3& a, const VECTOR3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

inline bool IsFiniteVector(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace tvk::nav
