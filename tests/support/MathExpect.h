// MathExpect.h: GoogleTest checks for the math value types, element by element.
#pragma once

#include <gtest/gtest.h>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"

namespace tvk::test {

// An absolute bound: near 1 it leaves room for many float roundings, but near 1000, where
// neighbouring floats lie about 6e-5 apart, it amounts to exact equality.
inline constexpr float kFloatTolerance = 1e-5f;

inline void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, float tolerance = kFloatTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Components are compared as they stand, so q and -q, which describe the same rotation, count as
// different.
inline void ExpectNear(const QUAT& actual, const QUAT& expected, float tolerance = kFloatTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

inline void ExpectNear(const MATRIX4& actual, const MATRIX4& expected, float tolerance = kFloatTolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << "element " << i << "," << j;
}

// EXPECT_EQ compares by value: 0.0 equals -0.0, and a NaN fails even against another NaN.
inline void ExpectExact(const VECTOR3& actual, const VECTOR3& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// A matrix with every element given, row by row.
inline MATRIX4 MakeMatrix(std::initializer_list<float> rowMajor)
{
    MATRIX4 m;
    auto it = rowMajor.begin();
    // A list shorter than sixteen values is padded with zeros, and values past the sixteenth are
    // ignored.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = it != rowMajor.end() ? *it++ : 0.0f;
    return m;
}

// The identity moved to the position.
inline MATRIX4 TranslationMatrix(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

}  // namespace tvk::test
