/*
 * Checks the matrix library from comparison and algebra through building, transforming and taking
 * out the roll. Vectors are rows multiplied from the left, with the translation in row 3, so in a
 * product the left matrix acts first. Expected values come from hand-worked numbers, from a slower
 * calculation written out in the test, or from a second function that must agree. A tolerance of
 * zero and the byte comparisons mark results that must be exact, and several tests pass an input
 * as the output because callers may do so.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "foundation/math/Compare.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/Projection.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Transform.h"
#include "support/MathExpect.h"

using tvk::test::ExpectExact;
using tvk::test::ExpectNear;
using tvk::test::MakeMatrix;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

MATRIX4 RotationY(float a)
{
    MATRIX4 m;
    m.SetRotationY(a);
    return m;
}

MATRIX4 Translation(const VECTOR3& t)
{
    MATRIX4 m;
    mtTranslate(m, t);
    return m;
}

// A general affine matrix: rotation, non-uniform scale and translation.
MATRIX4 SomeAffine()
{
    // The scale is the left factor and so acts before the rotation. The translation is written
    // into the finished product, which keeps it unscaled and unrotated.
    MATRIX4 r, s, rs;
    r.SetRotation(VECTOR3(0.3f, -1.1f, 0.7f));
    mtScale(s, VECTOR3(2.0f, 0.5f, 3.0f));
    mtMultiply(s, r, rs);
    rs.SetTranslation(VECTOR3(4.0f, -2.0f, 9.0f));
    return rs;
}

// Transforms a position, so the translation in row 3 is added.
VECTOR3 Transformed(const MATRIX4& m, const VECTOR3& p)
{
    VECTOR3 out;
    mtTransform(m, p, out);
    return out;
}

}  // namespace

// The yaw turn from a sine and cosine taken already is the turn from the angle, bit for bit.
TEST(MatrixRotation, TheYawTurnFromItsSineAndCosineIsTheTurnFromItsAngle)
{
    for (float a : {0.0f, -0.0f, 0.1f, -2.5f, 3.1415927f, 1e-7f, 1000.0f}) {
        MATRIX4 m;
        m.SetRotationY(std::sin(a), std::cos(a));
        const MATRIX4 expected = RotationY(a);
        // Comparing bytes also tells 0.0 from -0.0, which an ordinary float comparison treats as
        // equal.
        EXPECT_EQ(std::memcmp(&m, &expected, sizeof(m)), 0) << a;
    }
}

TEST(MatrixCompare, ToleranceTestsAreStrict)
{
    VECTOR3 v(1.0f, 2.0f, 3.0f);
    // A difference must be smaller than the tolerance, not equal to it, so with a tolerance of 0
    // even a vector compared with itself is unequal. The later difference of exactly 0.5 against a
    // tolerance of 0.5 fails for the same reason.
    EXPECT_FALSE(mtEqual(v, v, 0.0f));
    EXPECT_TRUE(mtEqual(v, VECTOR3(1.0f, 2.0f, 3.05f), 0.1f));
    EXPECT_FALSE(mtEqual(v, VECTOR3(1.0f, 2.0f, 3.5f), 0.5f));
    PLANE a(VECTOR3(0.0f), VECTOR3_YAxis), b(VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3_YAxis);
    // The planes have the same normal and lie 0.5 apart. The first tolerance is for the normal and
    // the second for the distance, so only the second decides here.
    EXPECT_TRUE(mtEqual(a, b, 0.001f, 0.6f));
    EXPECT_FALSE(mtEqual(a, b, 0.001f, 0.5f));
    EXPECT_FALSE(mtEqual(MATRIX4::IdentityMatrix, MATRIX4::IdentityMatrix, 0.0f));
    EXPECT_TRUE(mtEqual(MATRIX4::IdentityMatrix, RotationY(1e-4f), 1e-3f));
}

TEST(MatrixCompare, IdentityTestIsExactAcceptsMinusZeroAndRejectsNaN)
{
    struct Case {
        int row, col;
        float value;
        bool identity;
    };
    // No tolerance applies: the float just below 1 on the diagonal is enough to fail. Minus zero
    // passes because it compares equal to zero.
    const Case cases[] = {
        {0, 1, -0.0f, true}, {3, 3, 1.0f, true}, {0, 1, 1e-7f, false}, {2, 2, 0.9999999f, false}, {1, 3, kNaN, false},
    };
    for (const Case& c : cases) {
        MATRIX4 m = MATRIX4::IdentityMatrix;
        m.m[c.row][c.col] = c.value;
        EXPECT_EQ(mtIsIdentityMatrix(m), c.identity) << c.row << "," << c.col << " = " << c.value;
    }
}

TEST(MatrixCompare, CheckNaNFindsNaNsAndInfinitiesInAnyComponent)
{
    struct Case {
        float value;
        bool bad;
    };
    // The largest float and the smallest denormal are both finite and must pass, so the check
    // cannot work by a limit on the magnitude.
    const Case cases[] = {{kInf, true}, {-kInf, true}, {kNaN, true}, {FLT_MAX, false}, {0.0f, false}, {FLT_TRUE_MIN, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(mtCheckNAN(c.value), c.bad) << c.value;
        EXPECT_EQ(mtIsValid(c.value), !c.bad) << c.value;
        // The value sits in the last component, so a check that stops early would miss it.
        EXPECT_EQ(mtCheckNAN(VECTOR3(0.0f, 0.0f, c.value)), c.bad);
        EXPECT_EQ(mtCheckNAN(QUAT(0.0f, 0.0f, 0.0f, c.value)), c.bad);
        MATRIX4 m = MATRIX4::IdentityMatrix;
        m.m[3][2] = c.value;
        EXPECT_EQ(mtCheckNAN(m), c.bad);
    }
}

TEST(MatrixCompare, NearestPowerOfTwo)
{
    struct Case {
        uint32_t n, pow2;
    };
    // The result is the next power of two upwards, not the closest: 5 gives 8 although 4 is
    // nearer. Zero gives 1. Above 0x80000000 the next power would be 2^32, which does not fit in
    // 32 bits, and the result is 0.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 8}, {8, 8}, {1000, 1024}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (const Case& c : cases) EXPECT_EQ(mtNearestPowOf2(c.n), c.pow2) << c.n;
}

TEST(MatrixAlgebra, MultiplyAppliesTheLeftMatrixFirst)
{
    // Translate by +X, then yaw by 90 degrees: +X turns to -Z.
    MATRIX4 tr;
    mtMultiply(Translation(VECTOR3_XAxis), RotationY(tvk::kHalfPi), tr);
    ExpectNear(Transformed(tr, VECTOR3(0.0f)), VECTOR3(0.0f, 0.0f, -1.0f));
    MATRIX4 rt;
    // With the yaw first, the origin stays where it is and is then moved, so it ends at +X.
    mtMultiply(RotationY(tvk::kHalfPi), Translation(VECTOR3_XAxis), rt);
    ExpectNear(Transformed(rt, VECTOR3(0.0f)), VECTOR3_XAxis);
}

TEST(MatrixAlgebra, MultiplyIsTheFullProductAndToleratesAnAliasedOutput)
{
    // The fourth columns are not 0, 0, 0, 1, so a product that assumes affine input would fail.
    // All values are small integers, whose products and sums are exact in floats, which allows the
    // zero tolerance.
    MATRIX4 a = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    MATRIX4 b = MakeMatrix({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 2, 0, 0, 4, 0, 1});
    MATRIX4 expected;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            expected.m[i][j] = 0.0f;
            for (int k = 0; k < 4; ++k) expected.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    MATRIX4 out;
    mtMultiply(a, b, out);
    ExpectNear(out, expected, 0.0f);
    ExpectNear(a * b, expected, 0.0f);
    // Each row of the result needs the whole matching row of a, so writing elements straight into
    // the output would spoil values still to be read.
    mtMultiply(a, b, a);
    ExpectNear(a, expected, 0.0f);
}

// The product's rounding is part of its result: every element is the sum of its four products
// taken left to right, bit for bit, also when the output is one of the inputs.
TEST(MatrixAlgebra, MultiplySumsEachElementsProductsInOrderBitForBit)
{
    // The fixed seed gives the same matrices on each run with the same library, so a failing round
    // can be repeated.
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int round = 0; round < 2000; ++round) {
        MATRIX4 a, b;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                a.m[i][j] = value(rng);
                b.m[i][j] = value(rng);
            }
        MATRIX4 expected;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // One rounding per step, as written (volatile keeps the compiler from fusing).
                volatile float sum = a.m[i][0] * b.m[0][j];
                for (int k = 1; k < 4; ++k) {
                    volatile float product = a.m[i][k] * b.m[k][j];
                    sum = sum + product;
                }
                expected.m[i][j] = sum;
            }
        // Separate copies, because each aliased call overwrites one of its inputs and the next
        // call needs both intact.
        MATRIX4 out, into_a = a, into_b = b;
        mtMultiply(a, b, out);
        mtMultiply(into_a, b, into_a);
        mtMultiply(a, into_b, into_b);
        ASSERT_EQ(std::memcmp(&out, &expected, sizeof out), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(&into_a, &expected, sizeof out), 0) << "round " << round;
        ASSERT_EQ(std::memcmp(&into_b, &expected, sizeof out), 0) << "round " << round;
    }
}

TEST(MatrixAlgebra, RotationOnlyAndRotationTranslationProducts)
{
    MATRIX4 a = SomeAffine(), b = RotationY(0.4f);
    b.SetTranslation(VECTOR3(1.0f, 2.0f, 3.0f));
    MATRIX4 full, rt, r;
    mtMultiply(a, b, full);
    // Both inputs have 0, 0, 0, 1 as their last column, the condition under which the shorter
    // product equals the full one.
    mtMultiplyRT(a, b, rt);
    ExpectNear(rt, full);
    // This product keeps only the 3x3 part. Both inputs carry a translation, so the zero
    // translation in the result shows that neither leaks in, and the rest is filled as in the
    // identity.
    mtMultiplyR(a, b, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.m[i][j], full.m[i][j], 1e-5f);
    ExpectExact(r.GetTranslation(), VECTOR3(0.0f));
    EXPECT_EQ(r.m[3][3], 1.0f);
    EXPECT_EQ(r.m[0][3], 0.0f);
}

TEST(MatrixAlgebra, TransposeSwapsRowsAndColumns)
{
    MATRIX4 a = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), t;
    mtTranspose(a, t);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(t.m[i][j], a.m[j][i]);
}

TEST(MatrixAlgebra, InverseOfANonAffineMatrixLeavesTheOutputUntouched)
{
    // mtInverse handles only matrices whose last column is 0, 0, 0, 1 and gives no sign of refusal
    // except an unchanged output. Callers that may pass something else must therefore fill the
    // output beforehand or use mtInverse4.
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.m[3][3] = 2.0f;
    // Only the first row is given and the other elements are zero. A written inverse would have
    // replaced the 7 at the start and the 0 at [2][2].
    MATRIX4 out = MakeMatrix({7, 7, 7, 7});
    mtInverse(m, out);
    EXPECT_EQ(out.m[0][0], 7.0f);
    EXPECT_EQ(out.m[2][2], 0.0f);
    m = MATRIX4::IdentityMatrix;
    // A deviation of 0.002 in the last column is already too much.
    m.m[1][3] = 0.002f;
    mtInverse(m, out);
    EXPECT_EQ(out.m[0][3], 7.0f);
}

TEST(MatrixAlgebra, InverseOfATranslationIsTheOppositeTranslation)
{
    MATRIX4 inv;
    mtInverse(Translation(VECTOR3(1.5f, -2.0f, 8.0f)), inv);
    ExpectNear(inv, Translation(VECTOR3(-1.5f, 2.0f, -8.0f)), 0.0f);
}

TEST(MatrixAlgebra, InversesTimesTheirMatrixGiveTheIdentity)
{
    MATRIX4 a = SomeAffine(), inv, product;
    mtInverse(a, inv);
    mtMultiply(a, inv, product);
    ExpectNear(product, MATRIX4::IdentityMatrix);

    // The last column is 0.5, 0, 1, 1, which mtInverse would refuse, so this needs the general
    // inverse.
    MATRIX4 projective = MakeMatrix({2, 0, 1, 0.5f, 0, 3, 0, 0, 1, 0, 2, 1, 4, 1, 0, 1});
    mtInverse4(projective, inv);
    mtMultiply(projective, inv, product);
    ExpectNear(product, MATRIX4::IdentityMatrix);
    // The general inverse must serve affine matrices as well. This time it is the left factor, so
    // both orders of multiplication are covered.
    mtInverse4(a, inv);
    mtMultiply(inv, a, product);
    ExpectNear(product, MATRIX4::IdentityMatrix);
}

TEST(MatrixAlgebra, RotationTranslationInverseUndoesTheRotationThenTheTranslation)
{
    const float angle = 0.8f;
    const VECTOR3 t(3.0f, 1.0f, -2.0f);
    MATRIX4 m = RotationY(angle);
    m.SetTranslation(t);
    MATRIX4 inv;
    mtInverseRT(m, inv);

    // A point x goes to x * R + t, so the way back is (p - t) * R^-1 = p * R^-1 - t * R^-1. The
    // inverse therefore has the opposite rotation, and for its translation the negated t turned by
    // that rotation, not simply -t.
    MATRIX4 expected = RotationY(-angle);
    VECTOR3 back;
    mtTransform3(expected, t, back);
    expected.SetTranslation(VECTOR3(0.0f) - back);
    ExpectNear(inv, expected);

    MATRIX4 product;
    mtMultiplyRT(m, inv, product);
    ExpectNear(product, MATRIX4::IdentityMatrix);

    // Outputs may be inputs.
    MATRIX4 self = m;
    mtInverseRT(self, self);
    ExpectNear(self, inv, 0.0f);
    mtMultiplyRT(m, self, self);
    ExpectNear(self, product, 0.0f);

    // mtInverseR ignores the translation of its input and returns one of zero.
    MATRIX4 invR;
    mtInverseR(m, invR);
    ExpectNear(invR, RotationY(-angle));
    ExpectExact(invR.GetTranslation(), VECTOR3(0.0f));
}

TEST(MatrixBuild, MirrorReflectsAcrossThePlane)
{
    // The plane y = 2 is given once as a PLANE and once by its normal and another of its points;
    // where the point lies within the plane must not matter. The height 5 reflects to 2 * 2 - 5 =
    // -1.
    PLANE plane(VECTOR3(0.0f, 2.0f, 0.0f), VECTOR3_YAxis);
    MATRIX4 byPlane, byPoint;
    mtMirror(byPlane, plane);
    mtMirror(byPoint, VECTOR3_YAxis, VECTOR3(5.0f, 2.0f, -1.0f));
    ExpectNear(byPlane, byPoint, 0.0f);
    ExpectExact(Transformed(byPlane, VECTOR3(1.0f, 5.0f, 1.0f)), VECTOR3(1.0f, -1.0f, 1.0f));
}

TEST(MatrixBuild, ScaleAndTranslateOverwriteTheWholeMatrix)
{
    // Filled with nines so that an element the builder skips stays visible.
    MATRIX4 m = MakeMatrix({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    mtScale(m, VECTOR3(2.0f, 3.0f, 4.0f));
    ExpectExact(Transformed(m, VECTOR3(1.0f)), VECTOR3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(m.m[0][1] + m.m[3][0] + m.m[2][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    mtIdentity(m);
    EXPECT_TRUE(mtIsIdentityMatrix(m));
}

TEST(MatrixBuild, StretchMatrixMovesScalesOntoTheRotatedAxes)
{
    struct Case {
        VECTOR3 scale;
        MATRIX4 rotation;
        VECTOR3 stretch;
    };
    // A quarter turn about Z carries the X axis onto Y, so the factor 2 moves from x to y in the
    // first case. An axis that receives no factor ends with a scale of 1, as x and y do in the
    // tied case.
    MATRIX4 rotZ;
    rotZ.SetRotationZ(tvk::kHalfPi);
    // Column 0 has no strictly largest element (a tie goes to Z) and column 1 is zero (Z again):
    // the later axis overwrites the earlier one.
    MATRIX4 tied = MakeMatrix({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const Case cases[] = {
        {VECTOR3(2.0f, 1.0f, 1.0f), rotZ, VECTOR3(1.0f, 2.0f, 1.0f)},
        {VECTOR3(2.0f, 3.0f, 4.0f), MATRIX4::IdentityMatrix, VECTOR3(2.0f, 3.0f, 4.0f)},
        {VECTOR3(2.0f, 3.0f, 1.0f), tied, VECTOR3(1.0f, 1.0f, 3.0f)},
    };
    for (const Case& c : cases) {
        MATRIX4 s, out, expected;
        mtScale(s, c.scale);
        mtComputeStretchMatrix(s, c.rotation, out);
        mtScale(expected, c.stretch);
        ExpectNear(out, expected, 0.0f);
    }
}

TEST(MatrixBuild, OrthographicProjectionMapsTheScreenRectangle)
{
    MATRIX4 m;
    mtProjection(m, 0.0f, 0.0f, 800.0f, 600.0f, 0.0f, 1.0f);
    // The top left corner of the screen maps to (-1, 1): y runs down on the screen and up in clip
    // space, so its sign flips.
    ExpectExact(Transformed(m, VECTOR3(0.0f, 0.0f, 0.0f)), VECTOR3(-1.0f, 1.0f, 0.0f));
    ExpectExact(Transformed(m, VECTOR3(800.0f, 600.0f, 1.0f)), VECTOR3(1.0f, -1.0f, 1.0f));
    // The middle pair of sizes is a width and a height, not a right and bottom edge: the centre is
    // 100 + 200 / 2 = 200 across and 50 + 100 / 2 = 100 down, which maps to 0, 0. Depth 4 between
    // 2 and 6 gives 0.5.
    mtProjection(m, 100.0f, 50.0f, 200.0f, 100.0f, 2.0f, 6.0f);
    ExpectNear(Transformed(m, VECTOR3(200.0f, 100.0f, 4.0f)), VECTOR3(0.0f, 0.0f, 0.5f));
}

TEST(MatrixBuild, PerspectiveProjectionIsLeftHandedWithDepthZeroToOne)
{
    const float fov = tvk::kHalfPi, ratio = 0.75f, zn = 1.0f, zf = 101.0f;
    MATRIX4 m, ex;
    mtProjection(m, fov, ratio, zn, zf);
    // The third argument has no effect on the matrix, whatever its value.
    mtProjectionEx(ex, fov, 123.0f, ratio, zn, zf);
    ExpectNear(ex, m, 0.0f);
    struct Case {
        VECTOR3 view;
        VECTOR3 clip;  // after the division by w
    };
    // In the last row x / z is 1, y is 7.5 / 0.75 / 10 = 1, and the depth is 101 / 100 * (10 - 1)
    // / 10 = 0.909.
    const Case cases[] = {
        {VECTOR3(0.0f, 0.0f, zn), VECTOR3(0.0f, 0.0f, 0.0f)},
        {VECTOR3(0.0f, 0.0f, zf), VECTOR3(0.0f, 0.0f, 1.0f)},
        // The horizontal fov of 90 degrees: x = z is the right edge; y scales by 1/ratio.
        {VECTOR3(10.0f, 7.5f, 10.0f), VECTOR3(1.0f, 1.0f, 0.909f)},
    };
    for (const Case& c : cases) {
        VECTOR3 p;
        float w;
        mtTransform4(m, c.view, p, w);
        // w is the view depth itself, unrounded, which is what makes the division by w a
        // perspective one.
        EXPECT_EQ(w, c.view.z);
        ExpectNear(p / w, c.clip);
    }
}

TEST(MatrixBuild, DepthBiasShiftsBothPlanes)
{
    MATRIX4 m, expected;
    mtProjection(m, 1.0f, 1.0f, 2.0f, 50.0f);
    // Only the finished matrix goes in, so the planes 2 and 50 have to be recovered from its
    // elements before 3 is added to each. The tolerance of 1e-4 leaves room for that rounding. The
    // field of view must stay exactly as it was.
    mtZProjBias(3.0f, m);
    mtProjection(expected, 1.0f, 1.0f, 5.0f, 53.0f);
    ExpectNear(m, expected, 1e-4f);
    EXPECT_EQ(m.m[0][0], expected.m[0][0]);
}

TEST(MatrixTransform, PointsGetTheTranslationAndDirectionsDoNot)
{
    MATRIX4 m = RotationY(tvk::kHalfPi);
    m.SetTranslation(VECTOR3(0.0f, 10.0f, 0.0f));
    ExpectNear(Transformed(m, VECTOR3_ZAxis), VECTOR3(1.0f, 10.0f, 0.0f));
    VECTOR3 dir;
    mtTransform3(m, VECTOR3_ZAxis, dir);
    ExpectNear(dir, VECTOR3_XAxis);

    VECTOR4 v4;
    // With w = 0 the translation row is multiplied by zero, so y stays exactly 0 despite the
    // offset of 10.
    mtTransform4(m, VECTOR4(0.0f, 0.0f, 1.0f, 0.0f), v4);
    EXPECT_NEAR(v4.x, 1.0f, 1e-6f);
    EXPECT_EQ(v4.y, 0.0f);
    EXPECT_EQ(v4.w, 0.0f);

    VECTOR3 p = VECTOR3_ZAxis;
    // Input and output are the same vector, so all three components must be read before one is
    // written.
    mtTransform(m, p, p);
    ExpectNear(p, VECTOR3(1.0f, 10.0f, 0.0f));
}

TEST(MatrixTransform, ArrayFormsMatchSingleTransformsAndWorkInPlace)
{
    MATRIX4 m = SomeAffine();
    VECTOR3 points[5] = {{0, 0, 0}, {1, 2, 3}, {-4, 5, 0.5f}, {100, -7, 2}, {0.25f, 0.5f, -1}};
    VECTOR3 moved[5], turned[5];
    mtTransformPoints(m, points, moved, 5);
    mtTransformVectors(m, points, turned, 5);
    for (int i = 0; i < 5; ++i) {
        VECTOR3 one;
        mtTransform(m, points[i], one);
        // Exact equality: callers can switch between the array and single forms without a change
        // in the results.
        ExpectExact(moved[i], one);
        mtTransform3(m, points[i], one);
        ExpectExact(turned[i], one);
    }
    // In place, each point must be read in full before its result is stored.
    mtTransformPoints(m, points, points, 5);
    for (int i = 0; i < 5; ++i) ExpectExact(points[i], moved[i]);
}

TEST(MatrixBuild, AffinePartsRoundTrip)
{
    QUAT q(Normalize(VECTOR3(1.0f, -2.0f, 0.5f)), 2.2f);
    VECTOR3 t(5.0f, 6.0f, -7.0f);
    MATRIX4 m;
    mtMatrixFromAffineParts(m, t, q);
    // The translation is stored and read back without arithmetic, so it must be exact, while the
    // rotation passes through the matrix and is only near.
    ExpectExact(m.GetTranslation(), t);
    EXPECT_EQ(m.m[3][3], 1.0f);
    VECTOR3 t2;
    QUAT q2;
    mtAffinePartsFromMatrix(m, t2, q2);
    ExpectExact(t2, t);
    // q and -q are the same rotation; the diagonal path returns the one with positive x here.
    ExpectNear(q2.x < 0.0f ? q2 * -1.0f : q2, q.x < 0.0f ? q * -1.0f : q);
}

// Taking the roll out without the angles gives what the angles give (rounding apart): over
// seeded rotations, non-unit quaternions (as squad gives), the gimbal limit's two sides and a
// zero rotation; the translation stays.
TEST(MatrixAngles, RemoveRollMatchesTheAnglesWithTheRollSetToZero)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f), scale(0.8f, 1.2f);
    std::vector<QUAT> rotations;
    for (int i = 0; i < 2000; ++i) {
        QUAT q(component(random), component(random), component(random), component(random));
        q.Normalize();
        // The even rounds are scaled by 0.8 to 1.2, so half of the random quaternions give
        // matrices that are not pure rotations.
        rotations.push_back(i % 2 ? q : q * scale(random));
    }
    // Pitches about the gimbal limit (|m21| = 0.9998), with yaw and roll.
    for (float pitch : {1.5507f, 1.5508f, 1.5509f, 1.5707963f, -1.5507f, -1.5509f, -1.5707963f}) {
        MATRIX4 m;
        m.SetRotation(VECTOR3(pitch, 0.7f, 0.4f));
        QUAT q;
        mtMatrixToQuat(m, q);
        rotations.push_back(q);
    }
    rotations.push_back(QUAT(0.0f, 0.0f, 0.0f, 0.0f));
    for (const QUAT& q : rotations) {
        MATRIX4 got;
        mtQuatToMatrix(q, got);
        got.SetTranslation(VECTOR3(1.0f, -2.0f, 3.0f));
        // The reference takes the long way: read the angles, clear the roll in z, rebuild the
        // rotation and put the translation back. RemoveRoll gets no such last step, so comparing
        // row 3 also proves that it keeps the translation.
        MATRIX4 expected = got;
        VECTOR3 angles;
        expected.GetRotation(angles);
        angles.z = 0.0f;
        expected.SetRotation(angles);
        expected.SetTranslation(VECTOR3(1.0f, -2.0f, 3.0f));
        got.RemoveRoll();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(got.m[r][c], expected.m[r][c], 2e-6f)
                    << "row " << r << " column " << c << " of (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
        // No roll: the right row stays level (its angle can read as pi where the pitch of a scaled
        // rotation passes the vertical).
        EXPECT_EQ(got.m[0][1], 0.0f) << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
    }
}
