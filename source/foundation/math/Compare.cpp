/*
 * Compares vectors, planes and matrices component by component, stopping at the first one that
 * decides the answer. The tolerance tests all come down to Near, and the NaN checks to the scalar
 * overload.
 */
#include "foundation/math/Compare.h"

#include <cmath>

namespace {

// A NaN on either side fails, and so do two equal infinities, since their difference is NaN.
bool Near(float a, float b, float eps) { return std::fabs(a - b) < eps; }

}  // namespace

bool mtEqual(const VECTOR3& a, const VECTOR3& b, float eps)
{
    // The tolerance is per axis, not on length: differences of 0.9 eps on all three pass, though
    // the points are about 1.56 eps apart.
    return Near(a.x, b.x, eps) && Near(a.y, b.y, eps) && Near(a.z, b.z, eps);
}

bool mtEqual(const PLANE& a, const PLANE& b, float epsNormal, float epsDist)
{
    return mtEqual(a.n, b.n, epsNormal) && Near(a.d, b.d, epsDist);
}

bool mtEqual(const MATRIX4& a, const MATRIX4& b, float eps)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!Near(a.m[i][j], b.m[i][j], eps)) return false;
    return true;
}

bool mtIsIdentityMatrix(const MATRIX4& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(m.m[i][j] == (i == j ? 1.0f : 0.0f))) return false;
    return true;
}

bool mtCheckNAN(const VECTOR3& v) { return mtCheckNAN(v.x) || mtCheckNAN(v.y) || mtCheckNAN(v.z); }

bool mtCheckNAN(const QUAT& q) { return mtCheckNAN(q.x) || mtCheckNAN(q.y) || mtCheckNAN(q.z) || mtCheckNAN(q.w); }

bool mtCheckNAN(const MATRIX4& m)
{
    for (const auto& row : m.m)
        for (float e : row)
            if (mtCheckNAN(e)) return true;
    return false;
}
