// OrientedBox.h: the derived fields of the placed navigation boxes (switchable obstacles,
// path-collision volumes): a box given by its base matrix and half extents.
#pragma once

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

namespace tvk::nav {

struct OrientedBoxBounds {
    MATRIX4 inverse = MATRIX4::IdentityMatrix;
    float radius = 0.0f;  // the length of the half-extent vector
    VECTOR3 min{0.0f, 0.0f, 0.0f};
    VECTOR3 max{0.0f, 0.0f, 0.0f};
};

// The inverse of the base matrix, the bounding radius and the world box of the eight corners
// translation +- hx * axis x +- hy * axis y +- hz * axis z.
OrientedBoxBounds ComputeOrientedBoxBounds(const MATRIX4& base, const VECTOR3& half_extents);

}  // namespace tvk::nav
