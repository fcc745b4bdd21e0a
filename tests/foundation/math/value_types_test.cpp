/*
 * Pins down the arithmetic and conventions of the basic math types: vectors, colours, bounding
 * volumes, planes, quaternions and matrices. Inputs are often chosen so that the results are exact
 * in float, and those are compared without tolerance; results involving roots or trigonometry
 * usually get a small one. The rotation tests fix the left-handed axes and the row-vector
 * convention, in which the rows of a matrix are the images of the axes. Changing a sign, a factor
 * order or a row layout in the types should show up here.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/math/MathConstants.h"
#include "foundation/math/MathTypes.h"
#include "foundation/math/QuatFunctions.h"
#include "support/MathExpect.h"

using tvk::test::ExpectExact;
using tvk::test::ExpectNear;

TEST(Vector3, IsValidRejectsNaNsInfinitiesAndHugeValuesButAcceptsTheExtremeFloats)
{
    struct Case {
        float x;
        bool valid;
    };
    // The limit 1e10 is itself valid, and the next float, 1024 higher, is not. FLT_MAX and
    // -FLT_MAX are exceptions matched exactly: the float just below FLT_MAX is rejected like other
    // huge values.
    const Case cases[] = {
        {1e10f, true},
        {1.0000001e10f, false},
        {-1e10f, true},
        {-1.0000001e10f, false},
        {FLT_MAX, true},
        {-FLT_MAX, true},
        {std::nextafter(FLT_MAX, 0.0f), false},
        {std::numeric_limits<float>::infinity(), false},
        {-std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        // The value is tried in x and again in z, so a check that stops at the first component
        // would fail.
        EXPECT_EQ(VECTOR3(c.x, 0.0f, 0.0f).IsValid(), c.valid) << c.x;
        EXPECT_EQ(VECTOR3(0.0f, 0.0f, c.x).IsValid(), c.valid) << c.x;
    }
}

TEST(Vector3, NormalizingTheZeroVectorLeavesItZero)
{
    VECTOR3 zero(0.0f);
    // Dividing by a zero length would give NaNs, so both the free function and the in-place form
    // must handle this input separately.
    ExpectExact(Normalize(zero), zero);
    zero.MakeNormalized();
    ExpectExact(zero, VECTOR3(0.0f));
    VECTOR2 n2 = Normalize2(VECTOR2(0.0f, 0.0f));
    EXPECT_EQ(n2.x, 0.0f);
    EXPECT_EQ(n2.y, 0.0f);
}

TEST(Vector3, NormalizeScalesToUnitLength)
{
    ExpectNear(Normalize(VECTOR3(3.0f, 0.0f, 4.0f)), VECTOR3(0.6f, 0.0f, 0.8f));
    VECTOR2 n2 = Normalize2(VECTOR2(0.0f, -2.0f));
    EXPECT_FLOAT_EQ(n2.y, -1.0f);
}

TEST(Vector3, ScalarDivisionMultipliesByTheReciprocal)
{
    // 1/3 is inexact: multiplying by it differs in the last bit from dividing for some values.
    const float s = 3.0f;
    const float values[] = {1.0f, 5.0f, 7.0f, 10.0f, 0.1f};
    for (float x : values) {
        VECTOR3 v(x, x, x);
        v /= s;
        // The comparison is exact, so replacing the reciprocal with a true division can break it.
        EXPECT_EQ(v.x, x * (1.0f / s));
        EXPECT_EQ((VECTOR3(x) / s).y, x * (1.0f / s));
    }
}

TEST(Vector3, OperatorsAndCrossProductFollowTheLeftHandedAxes)
{
    ExpectExact(CrossProduct(VECTOR3_XAxis, VECTOR3_YAxis), VECTOR3_ZAxis);
    ExpectExact(CrossProduct(VECTOR3_YAxis, VECTOR3_ZAxis), VECTOR3_XAxis);
    VECTOR3 a(1.0f, 2.0f, 3.0f), b(4.0f, 5.0f, 6.0f);
    ExpectExact(a + b, VECTOR3(5.0f, 7.0f, 9.0f));
    ExpectExact(b - a, VECTOR3(3.0f));
    ExpectExact(2.0f * a, a * 2.0f);
    ExpectExact(a.MulComponents(b), VECTOR3(4.0f, 10.0f, 18.0f));
    EXPECT_EQ(mtDot(a, b), 32.0f);
    EXPECT_EQ(mtDistanceSq(a, b), 27.0f);
    EXPECT_FLOAT_EQ(mtDistance(a, b), std::sqrt(27.0f));
    // The approximation is the sum of the absolute differences, 3 + 3 + 3 = 9, while the true
    // distance is about 5.2. It is not interchangeable with mtDistance.
    EXPECT_EQ(mtApproximateDistance(a, b), 9.0f);
    EXPECT_EQ(mtApproximateMagnitude(VECTOR3(-1.0f, 2.0f, -3.0f)), 6.0f);
    VECTOR3 v = a;
    // Indexing yields a writable reference, so both assignment and += change the vector itself.
    v[0] = 9.0f;
    v[2] += 1.0f;
    ExpectExact(v, VECTOR3(9.0f, 2.0f, 4.0f));
}

TEST(Color, CompoundOperatorsKeepAlphaWhileTheProductScalesIt)
{
    COLOR c(0.25f, 0.5f, 0.125f, 0.5f);
    // The scalar reaches r, g and b, while alpha stays at 0.5.
    c *= 2.0f;
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 0.25f);
    EXPECT_EQ(c.a, 0.5f);
    c += COLOR(0.5f, 0.0f, 0.0f, 1.0f);
    c -= COLOR(0.0f, 0.5f, 0.0f, 1.0f);
    // Red goes 0.5 + 0.5 = 1, then halves to 0.5; green goes 1 - 0.5 = 0.5, then halves to 0.25.
    c /= 2.0f;
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.g, 0.25f);
    EXPECT_EQ(c.a, 0.5f);
    // Unlike scaling by a number, multiplying two colours includes alpha: 0.5 * 0.5 = 0.25.
    COLOR p = COLOR(0.5f, 0.5f, 1.0f, 0.5f) * COLOR(0.5f, 1.0f, 0.25f, 0.5f);
    EXPECT_EQ(p.r, 0.25f);
    EXPECT_EQ(p.b, 0.25f);
    EXPECT_EQ(p.a, 0.25f);
    COLOR zero;
    EXPECT_EQ(zero.r + zero.g + zero.b + zero.a, 0.0f);
}

TEST(BoundingVolume, GetVertexFollowsTheCornerTableAndGivesZeroOutsideIt)
{
    // The three extents differ, so a mixed-up axis cannot go unnoticed.
    BOUNDING_VOLUME bv(VECTOR3(-1.0f, -2.0f, -3.0f), VECTOR3(1.0f, 2.0f, 3.0f));
    // Corners 0 to 3 go round the top face, and corner i + 4 lies directly below corner i.
    const VECTOR3 expected[8] = {
        {-1, 2, 3}, {1, 2, 3}, {1, 2, -3}, {-1, 2, -3}, {-1, -2, 3}, {1, -2, 3}, {1, -2, -3}, {-1, -2, -3},
    };
    for (int i = 0; i < 8; ++i) ExpectExact(bv.GetVertex(i), expected[i]);
    // An index outside 0 to 7 yields the zero vector on either side of the range.
    ExpectExact(bv.GetVertex(8), VECTOR3(0.0f));
    ExpectExact(bv.GetVertex(-1), VECTOR3(0.0f));
}

TEST(BoundingVolume, PivotAndSphereAreDerivedFromTheCorners)
{
    // The half extents are (1, 2, 2), so the radius is sqrt(1 + 4 + 4) = 3.
    BOUNDING_VOLUME bv(VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3(2.0f, 4.0f, 4.0f));
    ExpectExact(bv.GetPivot(), VECTOR3(1.0f, 2.0f, 2.0f));
    EXPECT_EQ(bv.GetSphereRadius(), 3.0f);
    EXPECT_EQ(bv.GetSquareSphereRadius(), 9.0f);
    // Setting the pivot moves the box and keeps its size: x becomes 10 - 1 to 10 + 1.
    bv.SetPivot(VECTOR3(10.0f, 0.0f, 0.0f));
    ExpectExact(bv.min, VECTOR3(9.0f, -2.0f, -2.0f));
    ExpectExact(bv.max, VECTOR3(11.0f, 2.0f, 2.0f));
}

TEST(BoundingVolume, SetSphereRadiusMakesTheCubeWhoseCornersLieOnTheSphere)
{
    BOUNDING_VOLUME bv(VECTOR3(-5.0f, -1.0f, -2.0f), VECTOR3(5.0f, 1.0f, 2.0f));
    // A cube's corner is sqrt(3) half-sides from its centre, so this radius gives half-sides of 1.
    // The earlier 5 by 1 by 2 proportions are lost.
    bv.SetSphereRadius(std::sqrt(3.0f));
    ExpectNear(bv.min, VECTOR3(-1.0f));
    ExpectNear(bv.max, VECTOR3(1.0f));
    EXPECT_FLOAT_EQ(bv.GetSphereRadius(), std::sqrt(3.0f));
}

TEST(Plane, DistanceIsSignedAndPositiveOnTheNormalSide)
{
    // The plane stores d = -(normal . point) = -2, so the distance of a point is normal . point +
    // d, here 3 - 2 = 1 for y = 3.
    PLANE plane(VECTOR3(0.0f, 2.0f, 0.0f), VECTOR3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(plane.d, -2.0f);
    EXPECT_EQ(plane.GetDistance(VECTOR3(5.0f, 3.0f, 1.0f)), 1.0f);
    EXPECT_EQ(plane.GetDistance(VECTOR3(0.0f, 0.0f, 0.0f)), -2.0f);
}

TEST(Quaternion, AYawOfNinetyDegreesTurnsPlusZToPlusX)
{
    QUAT q(VECTOR3_YAxis, tvk::kHalfPi);
    ExpectNear(q * VECTOR3_ZAxis, VECTOR3_XAxis);
    MATRIX4 fromQuat, rotY;
    mtQuatToMatrix(q, fromQuat);
    rotY.SetRotationY(tvk::kHalfPi);
    ExpectNear(fromQuat, rotY);
    ExpectNear(rotY.GetZVector(), VECTOR3_XAxis);
}

TEST(Quaternion, ProductAppliesTheReceiverFirst)
{
    QUAT yaw(VECTOR3_YAxis, tvk::kHalfPi), pitch(VECTOR3_XAxis, tvk::kHalfPi);
    QUAT both = yaw;
    both *= pitch;
    // +Z yaws to +X, which a pitch about X leaves alone; the other order sends +Z down to -Y.
    ExpectNear(both * VECTOR3_ZAxis, VECTOR3_XAxis);
    // Pitch alone sends +Z down, which confirms that the yaw in the product above really acted
    // first.
    ExpectNear(pitch * VECTOR3_ZAxis, VECTOR3(0.0f, -1.0f, 0.0f));
    QUAT scaled = both * 2.0f;
    EXPECT_FLOAT_EQ(scaled.w, both.w * 2.0f);
    // The call operator returns a reference to the component itself, in the order x, y, z, w.
    EXPECT_EQ(&both(3), &both.w);
    EXPECT_EQ(&both(1), &both.y);
}

TEST(Quaternion, NormalizeResetsTinyQuaternionsToTheIdentity)
{
    // Plain scaling would turn this into a quarter turn about X, about (0.707, 0, 0, 0.707). Below
    // some small length the direction is discarded and the identity is used.
    QUAT tiny(0.001f, 0.0f, 0.0f, 0.001f);
    tiny.Normalize();
    ExpectExact(VECTOR3(tiny.x, tiny.y, tiny.z), VECTOR3(0.0f));
    EXPECT_EQ(tiny.w, 1.0f);
    QUAT q(0.0f, 3.0f, 0.0f, 4.0f);
    q.Normalize();
    ExpectNear(q, QUAT(0.0f, 0.6f, 0.0f, 0.8f));
}

TEST(Quaternion, LogAndExpAreInverseAndMapTheIdentityToZero)
{
    QUAT log = QUAT(0.0f, 0.0f, 0.0f, 1.0f).Log();
    ExpectNear(log, QUAT(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    // The zero vector has no axis to divide out, so Exp needs to yield the identity without a 0/0.
    QUAT exp = QUAT(0.0f, 0.0f, 0.0f, 0.0f).Exp();
    ExpectNear(exp, QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    QUAT q(Normalize(VECTOR3(1.0f, 2.0f, -1.0f)), 1.2f);
    QUAT l = q.Log();
    EXPECT_EQ(l.w, 0.0f);
    // The logarithm holds the axis times half the angle, so its length is 1.2 / 2 = 0.6.
    EXPECT_NEAR(std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z), 0.6f, 1e-5f);
    ExpectNear(l.Exp(), q);
}

TEST(Matrix4, AxisConstructorSetsRowsAndTheAffineColumn)
{
    MATRIX4 m(VECTOR3(1, 2, 3), VECTOR3(4, 5, 6), VECTOR3(7, 8, 9), VECTOR3(10, 11, 12));
    ExpectExact(m.GetXVector(), VECTOR3(1, 2, 3));
    ExpectExact(m.GetZVector(), VECTOR3(7, 8, 9));
    ExpectExact(m.GetTranslation(), VECTOR3(10, 11, 12));
    ExpectExact(m.GetRow(1), VECTOR3(4, 5, 6));
    ExpectExact(m.GetCol(1), VECTOR3(2, 5, 8));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.m[i][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    // A value other than 1 shows that SetTranslation leaves the last element of the row alone.
    m.m[3][3] = 7.0f;
    m.SetTranslation(VECTOR3(0.0f));
    EXPECT_EQ(m.m[3][3], 7.0f);
}

TEST(Matrix4, SingleAxisRotationsTurnTheAxesTheLeftHandedWay)
{
    struct Case {
        void (MATRIX4::*set)(float);
        VECTOR3 from, to;
    };
    const Case cases[] = {
        {&MATRIX4::SetRotationY, VECTOR3_ZAxis, VECTOR3_XAxis},
        {&MATRIX4::SetRotationX, VECTOR3_YAxis, VECTOR3_ZAxis},
        {&MATRIX4::SetRotationZ, VECTOR3_XAxis, VECTOR3_YAxis},
    };
    for (const Case& c : cases) {
        MATRIX4 m;
        (m.*c.set)(tvk::kHalfPi);
        // A row vector times the matrix: the axis row picks out the matching matrix row.
        VECTOR3 turned = c.from.x * m.GetXVector() + c.from.y * m.GetYVector() + c.from.z * m.GetZVector();
        ExpectNear(turned, c.to);
        ExpectExact(m.GetTranslation(), VECTOR3(0.0f));
    }
}

TEST(Matrix4, EulerRotationWithOnlyAYawEqualsTheYRotation)
{
    MATRIX4 euler, rotY;
    // The comparison uses zero tolerance, so the zero pitch and roll must drop out without
    // rounding.
    euler.SetRotation(VECTOR3(0.0f, 0.7f, 0.0f));
    rotY.SetRotationY(0.7f);
    ExpectNear(euler, rotY, 0.0f);
}

TEST(Matrix4, GetRotationRecoversTheEulerAnglesAwayFromStraightUpOrDown)
{
    // The x angles stay within a quarter turn, about 1.5708, either way. Beyond that another set
    // of angles describes the same rotation, and comparing with the input would fail.
    const VECTOR3 angles[] = {{0.3f, -1.2f, 0.5f}, {-1.5f, 2.0f, -0.25f}, {1.55f, 0.1f, 3.0f}, {0.0f, 3.1f, 0.0f}};
    for (const VECTOR3& a : angles) {
        MATRIX4 m;
        m.SetRotation(a);
        VECTOR3 back;
        m.GetRotation(back);
        ExpectNear(back, a, 1e-4f);
        EXPECT_FLOAT_EQ(m.GetRotationY(), back.y);
    }
}

TEST(Matrix4, GetRotationLookingStraightDownHasNoRoll)
{
    MATRIX4 m;
    m.SetRotation(VECTOR3(tvk::kHalfPi, 0.4f, 0.0f));
    // This element is minus the sine of the pitch. Setting it to exactly -1 keeps rounding from
    // deciding whether the straight-down case is reached. There yaw and roll turn about the same
    // line, so roll is reported as 0 and the yaw carries the whole turn.
    m.m[2][1] = -1.0f;
    VECTOR3 back;
    m.GetRotation(back);
    EXPECT_EQ(back.x, 1.5707964f);
    EXPECT_EQ(back.z, 0.0f);
    EXPECT_EQ(m.GetRotationZ(), 0.0f);
    EXPECT_NEAR(back.y, 0.4f, 1e-5f);
}

TEST(Matrix4, IdentityConstantAndProductOperator)
{
    MATRIX4 t(VECTOR3_XAxis, VECTOR3_YAxis, VECTOR3_ZAxis, VECTOR3(1.0f, 2.0f, 3.0f));
    MATRIX4 p = MATRIX4::IdentityMatrix * t;
    ExpectNear(p, t, 0.0f);
    EXPECT_EQ(MATRIX4::IdentityMatrix.m[2][2], 1.0f);
    EXPECT_EQ(MATRIX4::IdentityMatrix.m[3][0], 0.0f);
}
