// Quaternion.h: the rotation quaternion (x, y, z, w), w last.
//
// A unit quaternion with axis n and angle a is (n sin(a/2), cos(a/2)). Products are taken in
// application order: p *= q rotates first by p, then by q (q times p in Hamilton's notation), so
// the matrix of the product equals M(p) x M(q) in the row-vector convention. Default
// construction leaves the fields unset; nothing is normalised unless asked.
#pragma once

#include <cmath>
#include <type_traits>

#include "foundation/math/Vector.h"

struct QUAT {
    // Below this squared length a quaternion is taken for garbage and reset to the identity.
    static constexpr float kMinNormalizeLengthSq = 0.00001f;

    float x, y, z, w;

    QUAT() = default;
    constexpr QUAT(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // The rotation by angle about axis; the axis is used as given (not normalised).
    QUAT(const VECTOR3& axis, float angle)
    {
        float s = std::sin(angle * 0.5f);
        x = axis.x * s;
        y = axis.y * s;
        z = axis.z * s;
        w = std::cos(angle * 0.5f);
    }

    // Component i: 0 x, 1 y, 2 z, anything else w (the caller keeps i in 0..3).
    float& operator()(int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    const float& operator()(int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // Rotates first by this quaternion, then by q.
    QUAT& operator*=(const QUAT& q)
    {
        float nx = q.w * x + w * q.x + z * q.y - y * q.z;
        float ny = q.w * y + w * q.y + x * q.z - q.x * z;
        float nz = q.w * z + w * q.z + y * q.x - x * q.y;
        float nw = w * q.w - x * q.x - y * q.y - z * q.z;
        x = nx;
        y = ny;
        z = nz;
        w = nw;
        return *this;
    }

    QUAT operator*(float s) const { return QUAT(x * s, y * s, z * s, w * s); }

    // The vector v rotated by this quaternion (exact for unit quaternions).
    VECTOR3 operator*(const VECTOR3& v) const
    {
        VECTOR3 u(x, y, z);
        VECTOR3 uv = CrossProduct(u, v);
        VECTOR3 uuv = CrossProduct(u, uv);
        return v + uv * (2.0f * w) + uuv * 2.0f;
    }

    // Scales to unit length; a quaternion too short to carry a direction becomes the identity.
    // Inline: the pose layers call it several times per bone and frame.
    void Normalize()
    {
        const float s = x * x + y * y + z * z + w * w;
        if (s < kMinNormalizeLengthSq) {
            *this = QUAT(0.0f, 0.0f, 0.0f, 1.0f);
            return;
        }
        const float k = 1.0f / std::sqrt(s);
        x *= k;
        y *= k;
        z *= k;
        w *= k;
    }
    // The logarithm (w = 0) of a unit quaternion; the identity gives zero.
    QUAT Log() const;
    // The exponential of a pure quaternion (its w is ignored); zero gives the identity.
    QUAT Exp() const;
};

static_assert(sizeof(QUAT) == 4 * sizeof(float));
static_assert(std::is_trivially_copyable_v<QUAT> && std::is_standard_layout_v<QUAT>);
