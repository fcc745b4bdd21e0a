// Compare.h: tolerance comparisons and NaN/infinity checks of the math value types.
//
// The tolerance tests are strict (each difference must be below eps, so eps = 0 never matches).
// `mtIsIdentityMatrix` is exact (-0 counts as 0, a NaN fails). `mtCheckNAN` is true when any
// component is a NaN or an infinity.
#pragma once

#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Scalar.h"

bool mtEqual(const VECTOR3& a, const VECTOR3& b, float eps);
bool mtEqual(const PLANE& a, const PLANE& b, float epsNormal, float epsDist);
bool mtEqual(const MATRIX4& a, const MATRIX4& b, float eps);
bool mtIsIdentityMatrix(const MATRIX4& m);

bool mtCheckNAN(const VECTOR3& v);
bool mtCheckNAN(const QUAT& q);
bool mtCheckNAN(const MATRIX4& m);
