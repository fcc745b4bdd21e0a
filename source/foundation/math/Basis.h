// Basis.h: frames of axes built from one or two directions.
//
// `BuildPerpendicularBasis` gives, for a direction d that need not be normalised, the unit axis u
// in the horizontal plane (d.z, 0, -d.x) / |(d.x, d.z)| and the unit axis w perpendicular to d and
// u, leaning by d's vertical part; a vertical direction (d.x^2 + d.z^2 at most 1e-6) takes u =
// (1, 0, 0) and w = (0, 0, 1). Segment tests project onto (u, w) to work in the plane across a ray.
#pragma once

#include <cmath>

#include "foundation/math/Vector.h"

inline void BuildPerpendicularBasis(const VECTOR3& d, VECTOR3& u, VECTOR3& w)
{
    constexpr float kVertical = 0.000001f;
    const float h2 = d.x * d.x + d.z * d.z;
    if (!(h2 > kVertical)) {
        u = VECTOR3(1.0f, 0.0f, 0.0f);
        w = VECTOR3(0.0f, 0.0f, 1.0f);
        return;
    }
    const float h = std::sqrt(h2);
    const float length = std::sqrt(h2 + d.y * d.y);
    u = VECTOR3(d.z / h, 0.0f, -d.x / h);
    w = VECTOR3(u.z * d.y / length, h / length, -u.x * d.y / length);
}

// f = d normalised and the same u and w across it (w = f x u); a vertical d takes u = (1, 0, 0)
// and w = (0, 0, 1).
inline void BuildOrthonormalBasis(const VECTOR3& d, VECTOR3& f, VECTOR3& u, VECTOR3& w)
{
    constexpr float kVertical = 0.000001f;
    f = Normalize(d);
    const float h2 = f.x * f.x + f.z * f.z;
    if (!(h2 > kVertical)) {
        u = VECTOR3(1.0f, 0.0f, 0.0f);
        w = VECTOR3(0.0f, 0.0f, 1.0f);
        return;
    }
    const float h = std::sqrt(h2);
    u = VECTOR3(f.z / h, 0.0f, -f.x / h);
    w = VECTOR3(u.z * f.y, h, -u.x * f.y);
}

// p = b normalised, q = (b x a) normalised: the plane spanned by a second direction.
inline void BuildPlaneAxes(const VECTOR3& a, const VECTOR3& b, VECTOR3& p, VECTOR3& q)
{
    p = Normalize(b);
    q = Normalize(CrossProduct(b, a));
}

// up = (0, 1, 0) and u = (d.z, 0, -d.x) normalised; d must have a horizontal part.
inline void BuildUprightAxes(const VECTOR3& d, VECTOR3& u, VECTOR3& up)
{
    up = VECTOR3(0.0f, 1.0f, 0.0f);
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    u = VECTOR3(d.z / h, 0.0f, -d.x / h);
}
