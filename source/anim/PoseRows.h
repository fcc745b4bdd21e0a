// PoseRows.h: the 3x3 rotation rows of a quaternion and a vector turned by them, made term for
// term as mtQuatToMatrix and mtTransform3 make them (the build contracts no products), so the pose
// conversions give the matrix functions' results bit for bit without whole matrices. Always
// inlined: they run for every node of every conversion, and a call costs about as much as their sums.
#pragma once

#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

namespace tvk {

// The 3x3 rotation of q, as mtQuatToMatrix makes it.
[[gnu::always_inline]] inline void FillRows(const QUAT& q, float (&m)[3][3])
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y + z * w);
    m[0][2] = 2.0f * (x * z - y * w);
    m[1][0] = 2.0f * (x * y - z * w);
    m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z + x * w);
    m[2][0] = 2.0f * (x * z + y * w);
    m[2][1] = 2.0f * (y * z - x * w);
    m[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

// v times the rotation (mtTransform3).
[[gnu::always_inline]] inline VECTOR3 RowsTimes(const float (&m)[3][3], const VECTOR3& v)
{
    return VECTOR3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

struct RotationRows {
    explicit RotationRows(const QUAT& q) { FillRows(q, m); }
    VECTOR3 Times(const VECTOR3& v) const { return RowsTimes(m, v); }

    float m[3][3];
};

}  // namespace tvk
