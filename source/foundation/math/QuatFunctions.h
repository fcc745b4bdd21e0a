// QuatFunctions.h: quaternions to and from matrices, products and axis-angle forms.
//
// Matrices follow the row-vector convention, so the matrix of a quaternion q is the matrix of
// v -> q v q^-1 acting on row vectors, and the product of p and q (application order, p first)
// has the matrix M(p) x M(q). Outputs may be inputs: each result is computed before it is
// written.
#pragma once

#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"

// The rotation matrix of the unit quaternion q, no translation.
void mtQuatToMatrix(const QUAT& q, MATRIX4& out);
// Row 2 of that matrix alone (the forward row), the same floats.
inline VECTOR3 mtQuatForwardRow(const QUAT& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return VECTOR3(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y));
}
// The quaternion of the rotation in M's 3x3 part.
void mtMatrixToQuat(const MATRIX4& m, QUAT& q);
// out = a then b.
inline void mtQuatMultiply(QUAT& out, const QUAT& a, const QUAT& b)
{
    QUAT r = a;
    r *= b;
    out = r;
}
// out = the rotation of q with row 3 = (t, 1).
void mtMatrixFromAffineParts(MATRIX4& out, const VECTOR3& t, const QUAT& q);
// t = row 3 of M, q = its rotation (a scale in M is not separated out).
void mtAffinePartsFromMatrix(const MATRIX4& m, VECTOR3& t, QUAT& q);

// The rotation axis (not normalised when q is not a unit quaternion) and angle of q; a rotation
// by 0 gives the axis (x, y, z) unscaled.
void mtGetAxisAndAngleFromQuaternion(const QUAT& q, VECTOR3& axis, float& angle);

// The rotation carrying the direction of `from` onto that of `to`. Parallel directions give a
// zero axis: equal directions yield the identity, opposite ones no rotation (callers avoid them).
void mtMakeVector2VectorQuat(const VECTOR3& from, const VECTOR3& to, QUAT& q);
// The same rotation as a unit axis and an angle.
void mtMakeVector2VectorQuatDirAngle(const VECTOR3& from, const VECTOR3& to, VECTOR3& axis, float& angle);
// The angle between the two directions.
float mtMakeVector2VectorAngle(const VECTOR3& from, const VECTOR3& to);
