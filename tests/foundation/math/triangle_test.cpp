/*
 * Checks triangle normals, areas, containment, closest points and box overlap on shapes with
 * simple coordinates. Most tests share one right triangle in the z = 0 plane and run tables of
 * named cases, so a failure prints which case broke. The containment tests repeat each table case
 * with two vertices swapped while the supplied normal stays the same, which shows that the result
 * does not depend on winding.
 */
#include <gtest/gtest.h>

#include "foundation/math/TriangleTests.h"
#include "support/MathExpect.h"

using tvk::test::ExpectExact;
using tvk::test::ExpectNear;

namespace {

// A right triangle in the z = 0 plane, counter-clockwise seen from +Z.
const VECTOR3 kA(0.0f, 0.0f, 0.0f), kB(3.0f, 0.0f, 0.0f), kC(0.0f, 3.0f, 0.0f);
const VECTOR3 kN = VECTOR3_ZAxis;

}  // namespace

TEST(TriangleMeasures, NormalAndArea)
{
    VECTOR3 n;
    ASSERT_TRUE(mtTriangleNormal(kA, kB, kC, n));
    ExpectExact(n, VECTOR3_ZAxis);
    // Swapping two vertices reverses the winding and so the normal.
    ASSERT_TRUE(mtTriangleNormal(kA, kC, kB, n));
    ExpectExact(n, VECTOR3(0.0f, 0.0f, -1.0f));
    // Filling n with 5 first proves that the failing call writes zero to it instead of leaving it
    // untouched. The points are collinear, so there is no normal.
    n = VECTOR3(5.0f);
    EXPECT_FALSE(mtTriangleNormal(kA, kB, kB * 2.0f, n));
    ExpectExact(n, VECTOR3(0.0f));
    EXPECT_EQ(mtCalculateTriangleArea(kA, kB, kC), 4.5f);
}

TEST(PointInTriangle, StrictlyInsideForEitherWindingAndNeverOnTheBoundary)
{
    struct Case {
        const char* what;
        VECTOR3 p;
        bool inside;
    };
    // Height along the normal is ignored, which is why z = 7 still counts as inside. The point (2,
    // 2) is outside because x + y = 4 exceeds the 3 of edge BC.
    const Case cases[] = {
        {"centroid", VECTOR3(1.0f, 1.0f, 0.0f), true},
        {"above the centroid", VECTOR3(1.0f, 1.0f, 7.0f), true},
        {"vertex", kB, false},
        {"edge midpoint", VECTOR3(1.5f, 0.0f, 0.0f), false},
        {"outside", VECTOR3(2.0f, 2.0f, 0.0f), false},
        {"behind a vertex", VECTOR3(-1.0f, -1.0f, 0.0f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mtPointInTriangle(kA, kB, kC, kN, c.p), c.inside) << c.what;
        EXPECT_EQ(mtPointInTriangle(kA, kC, kB, kN, c.p), c.inside) << c.what << " (other winding)";
    }
    // The point lies on the collapsed triangle's line, yet a triangle without area contains
    // nothing.
    EXPECT_FALSE(mtPointInTriangle(kA, kB, kB * 2.0f, kN, VECTOR3(1.0f, 0.0f, 0.0f)));
}

TEST(PointInTriangle, TolerantTestAcceptsPointsJustOutsideAnEdgeForBothWindings)
{
    struct Case {
        const char* what;
        VECTOR3 p;
        bool inside;
    };
    // Along the edge AB the test value is 3 * (distance outside), so 0.0003 outside gives 0.0009.
    const Case cases[] = {
        {"centroid", VECTOR3(1.0f, 1.0f, 0.0f), true},
        {"on an edge", VECTOR3(1.5f, 0.0f, 0.0f), true},
        {"a vertex", kC, true},
        {"just outside", VECTOR3(1.5f, -0.0003f, 0.0f), true},
        {"outside the tolerance", VECTOR3(1.5f, -0.001f, 0.0f), false},
        {"far outside", VECTOR3(2.0f, 2.0f, 0.0f), false},
    };
    // The rejected point 0.001 outside AB gives 0.003, so together with the accepted 0.0009 the
    // table brackets the tolerance.
    for (const Case& c : cases) {
        EXPECT_EQ(mtPointInTriangleEx(kA, kB, kC, kN, c.p), c.inside) << c.what;
        EXPECT_EQ(mtPointInTriangleEx(kA, kC, kB, kN, c.p), c.inside) << c.what << " (other winding)";
    }
}

TEST(PointInTriangle, BarycentricWeightsAlongADirection)
{
    // This is (0.6, 0.9, 4); the lift of 4 along the normal must not affect the weights.
    const VECTOR3 p = kA + (kB - kA) * 0.2f + (kC - kA) * 0.3f + VECTOR3(0.0f, 0.0f, 4.0f);
    float wC = 0.0f, wB = 0.0f;
    // The weight of C comes out before that of B. What is left, 1 - 0.2 - 0.3 = 0.5, belongs to A.
    mtGetBarycentricCoordinates(kA, kB, kC, p, kN, wC, wB);
    EXPECT_NEAR(wB, 0.2f, 1e-6f);
    EXPECT_NEAR(wC, 0.3f, 1e-6f);
}

TEST(ClosestPointOnTriangle, InsideProjectsOutsidePicksTheNearestEdge)
{
    struct Case {
        const char* what;
        VECTOR3 p, q;
        float distSq;
    };
    // The expected distances are squared. From (5, -1, 0) to B the offset is (2, -1, 0), giving 4
    // + 1 = 5.
    const Case cases[] = {
        {"above the centroid", VECTOR3(1.0f, 1.0f, 2.0f), VECTOR3(1.0f, 1.0f, 0.0f), 4.0f},
        {"beyond vertex B", VECTOR3(5.0f, -1.0f, 0.0f), kB, 5.0f},
        {"beside edge BC", VECTOR3(2.5f, 2.5f, 1.0f), VECTOR3(1.5f, 1.5f, 0.0f), 3.0f},
        {"below edge AB", VECTOR3(1.0f, -2.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f), 4.0f},
        {"beside edge CA", VECTOR3(-1.0f, 2.0f, 0.0f), VECTOR3(0.0f, 2.0f, 0.0f), 1.0f},
    };
    for (const Case& c : cases) {
        VECTOR3 q;
        EXPECT_NEAR(mtClosestPointOnTriangle(kA, kB, kC, kN, c.p, q), c.distSq, 1e-5f) << c.what;
        ExpectNear(q, c.q);
    }
}

TEST(FaceInBox, OverlapOfTrianglesAndBoxes)
{
    const VECTOR3 lo(-1.0f), hi(1.0f);
    struct Case {
        const char* what;
        VECTOR3 a, b, c;
        bool overlap;
    };
    // The large triangle has no vertex or edge in the box, so its interior must be tested. The
    // last triangle overlaps the box in x, y and z ranges, but its plane x + y = 3 misses it,
    // since x + y reaches at most 2 there.
    const Case cases[] = {
        {"a vertex inside", VECTOR3(0.5f, 0.5f, 0.5f), VECTOR3(10.0f, 0.0f, 0.0f), VECTOR3(0.0f, 10.0f, 0.0f), true},
        {"a vertex on the surface", VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(10.0f, 0.0f, 0.0f), VECTOR3(5.0f, 5.0f, 0.0f), true},
        {"an edge through the box", VECTOR3(-5.0f, 0.0f, 0.0f), VECTOR3(5.0f, 0.0f, 0.0f), VECTOR3(0.0f, 0.0f, 50.0f), true},
        {"a large triangle through the middle", VECTOR3(-100.0f, -100.0f, 0.0f), VECTOR3(100.0f, -100.0f, 0.0f),
         VECTOR3(0.0f, 100.0f, 0.0f), true},
        {"wholly beyond one face", VECTOR3(2.0f, -5.0f, -5.0f), VECTOR3(3.0f, 5.0f, 0.0f), VECTOR3(2.0f, 0.0f, 5.0f), false},
        {"a plane passing by a corner", VECTOR3(3.0f, 0.0f, -5.0f), VECTOR3(0.0f, 3.0f, -5.0f), VECTOR3(1.5f, 1.5f, 5.0f),
         false},
    };
    for (const Case& c : cases) {
        VECTOR3 n;
        mtTriangleNormal(c.a, c.b, c.c, n);
        EXPECT_EQ(mtFaceInBox(lo, hi, c.a, c.b, c.c, n), c.overlap) << c.what;
    }
}
