// Plane.h: a plane as normal n and distance d.
//
// A point p lies on the plane when n.p + d = 0; n.p + d is its signed distance (exact for a unit
// normal), positive on the side the normal points to. The clipping functions treat a negative
// distance as outside. Default construction leaves the fields unset.
#pragma once

#include <type_traits>

#include "foundation/math/Vector.h"

struct PLANE {
    VECTOR3 n;
    float d;

    PLANE() = default;
    // The plane through point with the given normal (not normalised).
    PLANE(const VECTOR3& point, const VECTOR3& normal) : n(normal), d(-mtDot(point, normal)) {}

    float GetDistance(const VECTOR3& p) const { return mtDot(n, p) + d; }
};

static_assert(sizeof(PLANE) == 4 * sizeof(float));
static_assert(std::is_trivially_copyable_v<PLANE> && std::is_standard_layout_v<PLANE>);
