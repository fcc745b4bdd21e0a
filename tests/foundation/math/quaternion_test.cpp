/*
 * Checks quaternion conversions and interpolation against results that can be worked out by hand.
 * The conversion tests go through matrices, axis and angle pairs, and pairs of directions; the
 * interpolation tests mostly use rotations about Y, where a blend reduces to plain arithmetic on
 * the angle. Because a quaternion and its negative turn a vector the same way, some comparisons
 * ignore the sign, while others demand an exact sign or even exact floats.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/Compare.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "support/MathExpect.h"

using tvk::test::ExpectNear;

namespace {

// Keys built here share one axis, so their blends can be predicted from the angles alone.
QUAT Yaw(float angle) { return QUAT(VECTOR3_YAxis, angle); }

float Dot4(const QUAT& a, const QUAT& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// q or -q, which describe the same rotation.
void ExpectSameRotation(const QUAT& actual, const QUAT& expected, float tolerance = 1e-5f)
{
    // A negative dot product means the two quaternions have opposite signs, so actual is negated
    // before the component-wise comparison. Without this a correct rotation returned with the
    // other sign would fail.
    ExpectNear(Dot4(actual, expected) < 0.0f ? actual * -1.0f : actual, expected, tolerance);
}

MATRIX4 MatrixOf(const QUAT& q)
{
    MATRIX4 m;
    mtQuatToMatrix(q, m);
    return m;
}

// The trace of the 3x3 part is 1 + 2cos(angle): about 2.76 for 0.5 and -0.98 for 3.0. The last
// three rotations therefore have a negative trace, and each has a different largest diagonal
// element. Keep that spread when changing the values.
const QUAT kSomeRotations[] = {
    QUAT(Normalize(VECTOR3(1.0f, 2.0f, 3.0f)), 0.5f),    // small angle: trace >= 1
    QUAT(Normalize(VECTOR3(1.0f, 0.1f, -0.2f)), 3.0f),   // near pi about X
    QUAT(Normalize(VECTOR3(0.1f, -1.0f, 0.3f)), 2.9f),   // near pi about Y
    QUAT(Normalize(VECTOR3(-0.2f, 0.3f, 1.0f)), -3.1f),  // near pi about Z
};

}  // namespace

TEST(QuatConvert, ProductMatrixIsTheProductOfTheMatrices)
{
    // The two axes differ, so swapping the factors would change the product and be noticed.
    const QUAT p = kSomeRotations[0], q = kSomeRotations[2];
    QUAT pq;
    mtQuatMultiply(pq, p, q);
    MATRIX4 expected;
    mtMultiply(MatrixOf(p), MatrixOf(q), expected);
    ExpectNear(MatrixOf(pq), expected);
    QUAT viaOperator = p;
    viaOperator *= q;
    ExpectNear(pq, viaOperator, 0.0f);
    QUAT aliased = p;
    // The output is also the first operand here, so the product must not overwrite components it
    // still has to read.
    mtQuatMultiply(aliased, aliased, q);
    ExpectNear(aliased, pq, 0.0f);
}

TEST(QuatConvert, MatrixToQuatInvertsQuatToMatrixOnEveryPath)
{
    for (const QUAT& q : kSomeRotations) {
        QUAT back;
        mtMatrixToQuat(MatrixOf(q), back);
        ExpectSameRotation(back, q);
    }
}

TEST(QuatConvert, HalfTurnAboutXTakesTheDiagonalPath)
{
    MATRIX4 m;
    m.SetRotationX(tvk::kPi);
    QUAT q;
    mtMatrixToQuat(m, q);
    // For a half turn, +X and -X describe the same rotation, so the sign of x is left free.
    EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

TEST(QuatConvert, AxisAndAngle)
{
    struct Case {
        QUAT q;
        VECTOR3 axis;
        float angle;
    };
    const Case cases[] = {
        {Yaw(1.0f), VECTOR3_YAxis, 1.0f},
        {QUAT(VECTOR3(0.0f, 0.0f, -1.0f), 2.5f), VECTOR3(0.0f, 0.0f, -1.0f), 2.5f},
        {QUAT(0.0f, 0.0f, 0.0f, 1.0f), VECTOR3(0.0f), 0.0f},
        // Float error pushing w just past 1 gives the zero rotation, not NaNs.
        {QUAT(1e-8f, 0.0f, 0.0f, 1.0000001f), VECTOR3(1e-8f, 0.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases) {
        VECTOR3 axis;
        float angle;
        mtGetAxisAndAngleFromQuaternion(c.q, axis, angle);
        ExpectNear(axis, c.axis);
        EXPECT_NEAR(angle, c.angle, 1e-5f);
    }
}

TEST(QuatConvert, VectorToVectorRotationCarriesOneDirectionOntoTheOther)
{
    QUAT q;
    // Lengths 5 and 2 show that the inputs need not be unit vectors; +Z to +X is a yaw of +90
    // degrees.
    mtMakeVector2VectorQuat(VECTOR3(0.0f, 0.0f, 5.0f), VECTOR3(2.0f, 0.0f, 0.0f), q);
    ExpectNear(q, Yaw(tvk::kHalfPi));
    const VECTOR3 from(1.0f, -2.0f, 0.5f), to(-3.0f, 0.2f, 1.0f);
    mtMakeVector2VectorQuat(from, to, q);
    ExpectNear(q * Normalize(from), Normalize(to));
    mtMakeVector2VectorQuat(from, from * 3.0f, q);
    ExpectNear(q, QUAT(0.0f, 0.0f, 0.0f, 1.0f));

    VECTOR3 axis;
    float angle;
    mtMakeVector2VectorQuatDirAngle(VECTOR3_XAxis, VECTOR3(1.0f, 1.0f, 0.0f), axis, angle);
    ExpectNear(axis, VECTOR3_ZAxis);
    EXPECT_NEAR(angle, tvk::kPi / 4.0f, 1e-6f);
    EXPECT_NEAR(mtMakeVector2VectorAngle(VECTOR3_XAxis, VECTOR3(0.0f, 0.0f, -4.0f)), tvk::kHalfPi, 1e-6f);
}

TEST(QuatInterpolation, SlerpEndpointsFollowTheShorterArc)
{
    const QUAT a = Yaw(0.2f), b = Yaw(1.4f);
    QUAT out;
    mtSlerp(out, a, b, 0.0f);
    ExpectNear(out, a);
    mtSlerp(out, a, b, 1.0f);
    ExpectNear(out, b);
    // Halfway is 0.2 + 0.5 * (1.4 - 0.2) = 0.8.
    mtSlerp(out, a, b, 0.5f);
    ExpectNear(out, Yaw(0.8f));
    // -b is the same rotation as b: slerp picks the shorter way and ends on -b.
    const QUAT negB = b * -1.0f;
    // The dot product with a is -cos(0.6), about -0.83, and this negative sign is what makes slerp
    // flip the end key.
    mtSlerp(out, a, negB, 1.0f);
    ExpectNear(out, b);
    mtSlerp(out, a, negB, 0.5f);
    ExpectSameRotation(out, Yaw(0.8f));
}

TEST(QuatInterpolation, NearlyParallelKeysAreBlendedLinearly)
{
    // a.b = 0.9995 is beyond the 0.999 limit of the trigonometric path.
    const QUAT a(0.0f, 0.0f, 0.0f, 1.0f), b(std::sqrt(1.0f - 0.9995f * 0.9995f), 0.0f, 0.0f, 0.9995f);
    QUAT out;
    mtSlerp(out, a, b, 0.25f);
    // Exact equality also shows that the blend is not renormalised: w is 0.75 + 0.25 * 0.9995 =
    // 0.999875.
    EXPECT_EQ(out.x, 0.75f * a.x + 0.25f * b.x);
    EXPECT_EQ(out.w, 0.75f * a.w + 0.25f * b.w);
}

TEST(QuatInterpolation, LongArcSlerpGoesTheOtherWayRound)
{
    // From yaw 0 to yaw 90 degrees the long way is -270 degrees; halfway is -135 degrees.
    QUAT out;
    mtSlerpLongArc(out, Yaw(0.0f), Yaw(tvk::kHalfPi), 0.5f);
    ExpectSameRotation(out, Yaw(-3.0f * tvk::kPi / 4.0f));
    mtSlerpLongArc(out, Yaw(0.0f), Yaw(tvk::kHalfPi), 1.0f);
    ExpectSameRotation(out, Yaw(tvk::kHalfPi));
}

TEST(QuatInterpolation, SquadPassesThroughItsMiddleKeys)
{
    const QUAT a = Yaw(0.0f), b = Yaw(0.5f), c = Yaw(1.0f), d = Yaw(1.5f);
    // The tripled key must come back as the unit b, so mtSquad has to normalise it.
    QUAT unnormalisedB = b * 3.0f;
    ExpectNear(mtSquad(a, unnormalisedB, c, d, 0.0f), b);
    ExpectNear(mtSquad(a, b, c, d, 1.0f), c);
    // Evenly spaced keys about one axis move evenly.
    ExpectNear(mtSquad(a, b, c, d, 0.5f), Yaw(0.75f), 1e-4f);
    // A key given as its negative is flipped onto the near side first.
    ExpectNear(mtSquad(a, b, c * -1.0f, d, 1.0f), c);
}

TEST(QuatInterpolation, KeyBlendsMoveEvenlyOverEvenlySpacedKeys)
{
    const float step = 0.4f;
    const QUAT k0 = Yaw(0.0f), k1 = Yaw(step), k2 = Yaw(2.0f * step), k3 = Yaw(3.0f * step);
    struct Case {
        QUAT blend;
        float angle;
    };
    // The 3b blend covers k0 to k1 and the 3e blend k1 to k2, so the same 0.5 gives 0.5 and 1.5
    // steps. The four-key blend also runs from k1 to k2, starting at one step.
    const Case cases[] = {
        {TriIIISlerp2(k0, k1, 0.25f), 0.25f * step},
        {TriIIISlerp3b(k0, k1, k2, 0.5f), 0.5f * step},
        {TriIIISlerp3e(k0, k1, k2, 0.5f), 1.5f * step},
        {TriIIISlerp4(k0, k1, k2, k3, 0.0f), step},
        {TriIIISlerp4(k0, k1, k2, k3, 0.5f), 1.5f * step},
    };
    for (const Case& c : cases) ExpectSameRotation(c.blend, Yaw(c.angle), 1e-4f);
}
