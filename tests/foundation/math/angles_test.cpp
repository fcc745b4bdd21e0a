/*
 * Checks the angle helpers, which work in radians: wrapping into two ranges, subtracting angles,
 * and converting between directions and yaw or pitch. Most of the work is done by tables of inputs
 * and expected results, with a tolerance where float rounding plays a part. Range ends,
 * infinities, vertical directions and slightly over-long vectors get cases of their own, because
 * that is where such formulas tend to jump or give NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "support/MathExpect.h"

using tvk::kHalfPi;
using tvk::kPi;
using tvk::kTwoPi;

TEST(Angles, WrapIntoMinusPiToPi)
{
    struct Case {
        float angle, wrapped;
    };
    // Both ends of the range are kept: 3 pi wraps to +pi and -3 pi to -pi. For -100, sixteen turns
    // are about 100.531, which leaves 0.531.
    const Case cases[] = {
        {3.0f * kPi, kPi}, {-3.0f * kPi, -kPi}, {0.5f, 0.5f}, {kPi, kPi}, {-kPi, -kPi}, {7.0f, 7.0f - kTwoPi},
        {-100.0f, -100.0f + 16.0f * kTwoPi},
    };
    for (const Case& c : cases) EXPECT_NEAR(mtWrapAnglePI(c.angle), c.wrapped, 1e-5f) << c.angle;
}

TEST(Angles, WrapOfHugeAndInfiniteAnglesEnds)
{
    // Neighbouring floats near 1e30 are much further apart than one turn, so subtracting a turn at
    // a time would change nothing and never end. Only the range is checked, since no meaningful
    // angle is left.
    float huge = mtWrapAnglePI(1e30f);
    EXPECT_GE(huge, -kPi);
    EXPECT_LE(huge, kPi);
    EXPECT_TRUE(std::isnan(mtWrapAnglePI(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(mtWrapAnglePI(-std::numeric_limits<float>::infinity())));
    // The input is about 12567, where floats are about 0.001 apart, hence the wider tolerance.
    EXPECT_NEAR(mtWrapAnglePI(2000.0f * kTwoPi + 1.0f), 1.0f, 2e-3f);
}

TEST(Angles, WrapIntoZeroToTwoPi)
{
    struct Case {
        float angle, wrapped;
    };
    // Zero and a full turn are both valid results: 0 stays 0, while -2 pi becomes 2 pi and not 0.
    const Case cases[] = {
        {-kTwoPi, kTwoPi}, {7.0f, 7.0f - kTwoPi}, {kTwoPi, kTwoPi}, {0.0f, 0.0f}, {-1.0f, kTwoPi - 1.0f}, {3.0f, 3.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(mtWrapAngle2PI(c.angle), c.wrapped, 1e-5f) << c.angle;
    EXPECT_EQ(mtWrapAngle2PI(-kTwoPi), kTwoPi);
}

TEST(Angles, SubtractCorrectsByOneTurn)
{
    struct Case {
        float a, b, difference;
    };
    // 3 - (-3) is 6, which is above pi, so one turn comes off and about -0.283 remains. A
    // difference of exactly pi is left alone.
    const Case cases[] = {
        {3.0f, -3.0f, 6.0f - kTwoPi}, {-3.0f, 3.0f, kTwoPi - 6.0f}, {1.0f, 0.25f, 0.75f}, {kPi, 0.0f, kPi},
    };
    for (const Case& c : cases) EXPECT_NEAR(mtSubAngles(c.a, c.b), c.difference, 1e-5f) << c.a << " - " << c.b;
}

TEST(Angles, YawIsMeasuredFromPlusZTowardsPlusX)
{
    struct Case {
        VECTOR3 dir;
        float yaw;
    };
    // The directions need not have unit length, as yaw depends on the ratio of x to z: (2, 0.5, 2)
    // gives pi / 4. Straight up and down have no heading and give 0.
    const Case cases[] = {
        {VECTOR3(1.0f, 0.0f, 0.0f), kHalfPi},
        {VECTOR3(-1.0f, 0.0f, 0.0f), -kHalfPi},
        {VECTOR3(0.0f, 1.0f, 0.0f), 0.0f},
        {VECTOR3(0.0f, -1.0f, 0.0f), 0.0f},
        {VECTOR3(0.0f, 0.0f, -3.0f), kPi},
        {VECTOR3(2.0f, 0.5f, 2.0f), kPi / 4.0f},
        {VECTOR3(2.0f, 5.0f, 2.0f), 0.0f},  // the vertical test looks at the raw y component
    };
    for (const Case& c : cases) EXPECT_NEAR(mtGetYawFromDirVector(c.dir), c.yaw, 1e-6f) << c.dir.x << "," << c.dir.z;
    EXPECT_NEAR(mtGetYawFromDirVectorXZNormalized(VECTOR3(-1.0f, 0.0f, 0.0f)), -kHalfPi, 1e-6f);
    EXPECT_NEAR(mtGetYawFromDirVectorXZNormalized(VECTOR3(0.0f, 0.0f, 1.0001f)), 0.0f, 1e-6f);
}

TEST(Angles, DirectionFromYawRoundTrips)
{
    tvk::test::ExpectNear(mtGetDirVectorFromYaw(kHalfPi), VECTOR3_XAxis);
    tvk::test::ExpectNear(mtGetDirVectorFromYaw(0.0f), VECTOR3_ZAxis);
    // Yaws of 3.0 and about 0.1416 have the same x component, so the round trip works only if the
    // sign of z is taken into account.
    for (float yaw : {-2.5f, -0.3f, 1.0f, 3.0f}) EXPECT_NEAR(mtGetYawFromDirVector(mtGetDirVectorFromYaw(yaw)), yaw, 1e-5f);
}

TEST(Angles, PitchIsNegativeLookingUp)
{
    EXPECT_EQ(mtGetPitchFromDirVector(VECTOR3_YAxis), -1.5707964f);
    EXPECT_NEAR(mtGetPitchFromDirVector(VECTOR3(0.0f, -1.0f, 0.0f)), kHalfPi, 1e-6f);
    EXPECT_NEAR(mtGetPitchFromDirVector(VECTOR3_XAxis), 0.0f, 1e-6f);
    // Slightly over-long directions are clamped instead of giving NaN.
    EXPECT_NEAR(mtGetPitchFromDirVector(VECTOR3(0.0f, 1.0001f, 0.0f)), -kHalfPi, 1e-6f);
}
