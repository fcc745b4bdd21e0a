// DirectionTurns.h: the turn carrying one direction onto another, its angle taken from the sine and
// the cosine together. The angle of a float cosine alone is lost near 0 and pi (acos of the
// nearest floats to 1 jumps from 0 to 3.45e-4); from both, small turns and turns near pi keep
// float precision. The vectors need not be of unit length.
#pragma once

#include <cmath>

#include "foundation/math/MathConstants.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

// The unit axis and the angle (0..pi) of the turn from `from` to `to`. Parallel directions give a
// zero axis with 0 or pi; a zero vector gives a zero axis and pi/2, as the zero cosine of the
// normalised directions would.
inline void mtDirectionTurnAxisAngle(const VECTOR3& from, const VECTOR3& to, VECTOR3& axis, float& angle)
{
    const VECTOR3 normal = CrossProduct(from, to);
    const float cosine = mtDot(from, to);
    const float sine = std::sqrt(mtDot(normal, normal));
    if (sine == 0.0f) {
        axis = VECTOR3(0.0f, 0.0f, 0.0f);
        angle = cosine == 0.0f ? tvk::kHalfPi : (cosine > 0.0f ? 0.0f : tvk::kPi);
        return;
    }
    axis = normal * (1.0f / sine);
    angle = std::atan2(sine, cosine);
}

// The same turn as a quaternion: parallel directions give the identity or, opposite, (0, 0, 0,
// cos(pi/2)), which is no rotation (callers avoid opposite directions). Made without trigonometry:
// the unit quaternion along (from x to, |from| |to| + from . to) is the turn by the angle between
// them.
// The same for a caller that knows the product of the two vectors' lengths.
inline QUAT mtDirectionTurnQuat(const VECTOR3& from, const VECTOR3& to, float lengths)
{
    const VECTOR3 normal = CrossProduct(from, to);
    const float sineSq = mtDot(normal, normal);
    if (sineSq == 0.0f) {
        VECTOR3 axis;
        float angle = 0.0f;
        mtDirectionTurnAxisAngle(from, to, axis, angle);
        return QUAT(axis, angle);
    }
    const float w = lengths + mtDot(from, to);
    const float k = 1.0f / std::sqrt(sineSq + w * w);
    return QUAT(normal.x * k, normal.y * k, normal.z * k, w * k);
}

inline QUAT mtDirectionTurnQuat(const VECTOR3& from, const VECTOR3& to)
{
    return mtDirectionTurnQuat(from, to, std::sqrt(mtDot(from, from) * mtDot(to, to)));
}
