// Vector.h: the plain two-, three- and four-float vectors and their basic operations.
//
// `VECTOR3` is exactly three packed floats (x, y, z) so that arrays of positions, normals and
// particle data can be copied and handed on as float arrays. The types have no virtual members,
// no base classes and own nothing; default construction leaves the fields unset. Division by a
// scalar multiplies by the single-precision reciprocal and does not test for zero. Normalising
// the zero vector leaves it unchanged.
#pragma once

#include <cmath>
#include <type_traits>

struct VECTOR2 {
    float x, y;

    VECTOR2() = default;
    constexpr VECTOR2(float x_, float y_) : x(x_), y(y_) {}

    VECTOR2& operator+=(const VECTOR2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    VECTOR2& operator-=(const VECTOR2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    VECTOR2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    VECTOR2& operator/=(float s) { return *this *= 1.0f / s; }
};

struct VECTOR3 {
    float x, y, z;

    VECTOR3() = default;
    constexpr VECTOR3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit VECTOR3(float s) : x(s), y(s), z(s) {}

    void Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    void Set(float s) { x = y = z = s; }

    // Component i: 0 is x, 1 is y, anything else z (the caller keeps i in 0..2).
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    const float& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    VECTOR3& operator+=(const VECTOR3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    VECTOR3& operator-=(const VECTOR3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    VECTOR3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    VECTOR3& operator/=(float s) { return *this *= 1.0f / s; }

    // The component-wise product of this vector and v.
    VECTOR3 MulComponents(const VECTOR3& v) const { return VECTOR3(x * v.x, y * v.y, z * v.z); }

    // False for NaNs and for components beyond 1e10 in magnitude, except the two extreme finite
    // floats. A diagnostic only: nothing in the engine changes behaviour on it.
    bool IsValid() const;

    // Scales to unit length in place; a vector of squared length exactly 0 stays as it is.
    void MakeNormalized()
    {
        float lengthSq = x * x + y * y + z * z;
        if (lengthSq == 0.0f) return;
        *this *= 1.0f / std::sqrt(lengthSq);
    }
};

struct VECTOR4 {
    float x, y, z, w;

    VECTOR4() = default;
    constexpr VECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    VECTOR4& operator+=(const VECTOR4& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    VECTOR4& operator-=(const VECTOR4& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    VECTOR4& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    VECTOR4& operator/=(float s) { return *this *= 1.0f / s; }
};

static_assert(sizeof(VECTOR2) == 2 * sizeof(float));
static_assert(sizeof(VECTOR3) == 3 * sizeof(float), "VECTOR3 is viewed as three packed floats");
static_assert(sizeof(VECTOR4) == 4 * sizeof(float));
static_assert(std::is_trivially_copyable_v<VECTOR3> && std::is_standard_layout_v<VECTOR3>);
static_assert(std::is_trivially_copyable_v<VECTOR2> && std::is_trivially_copyable_v<VECTOR4>);

inline constexpr VECTOR3 VECTOR3_XAxis(1.0f, 0.0f, 0.0f);
inline constexpr VECTOR3 VECTOR3_YAxis(0.0f, 1.0f, 0.0f);
inline constexpr VECTOR3 VECTOR3_ZAxis(0.0f, 0.0f, 1.0f);
inline constexpr VECTOR3 VECTOR3_Origin(0.0f, 0.0f, 0.0f);

inline VECTOR3 operator+(const VECTOR3& a, const VECTOR3& b) { return VECTOR3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline VECTOR3 operator-(const VECTOR3& a, const VECTOR3& b) { return VECTOR3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline VECTOR3 operator*(const VECTOR3& v, float s) { return VECTOR3(v.x * s, v.y * s, v.z * s); }
inline VECTOR3 operator*(float s, const VECTOR3& v) { return VECTOR3(v.x * s, v.y * s, v.z * s); }
inline VECTOR3 operator/(const VECTOR3& v, float s) { return v * (1.0f / s); }

inline float mtDot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float mtLengthSq(const VECTOR3& v) { return mtDot(v, v); }
inline float mtLength(const VECTOR3& v) { return std::sqrt(mtLengthSq(v)); }
inline float mtDistanceSq(const VECTOR3& a, const VECTOR3& b) { return mtLengthSq(a - b); }
inline float mtDistance(const VECTOR3& a, const VECTOR3& b) { return std::sqrt(mtDistanceSq(a, b)); }

inline VECTOR3 CrossProduct(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The unit-length copy of v; the zero vector is returned unchanged.
inline VECTOR3 Normalize(const VECTOR3& v)
{
    VECTOR3 n = v;
    n.MakeNormalized();
    return n;
}

inline VECTOR2 Normalize2(const VECTOR2& v)
{
    float lengthSq = v.x * v.x + v.y * v.y;
    if (lengthSq == 0.0f) return v;
    float k = 1.0f / std::sqrt(lengthSq);
    return VECTOR2(v.x * k, v.y * k);
}

// Manhattan distance and magnitude: cheap upper bounds for distance tests.
inline float mtApproximateDistance(const VECTOR3& a, const VECTOR3& b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}
inline float mtApproximateMagnitude(const VECTOR3& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }
inline float mtAccurateDistance(const VECTOR3& a, const VECTOR3& b) { return mtDistance(a, b); }
