/*
 * Checks the intersection helpers for boxes, planes, segments and rays against hand-worked cases.
 * Most tests walk a table whose rows hold the inputs and the expected answer, and the box tests
 * share one cube reaching from -1 to 1 on each axis. The cases sit at the edges of what each
 * function accepts: touching surfaces, rays that start on or behind a plane, parallel directions
 * and segments of zero length. Ray distances are in multiples of the direction vector, which need
 * not have unit length.
 */
#include <gtest/gtest.h>

#include "foundation/math/Intersect.h"
#include "support/MathExpect.h"

using tvk::test::ExpectExact;
using tvk::test::ExpectNear;

namespace {

const VECTOR3 kMin(-1.0f, -1.0f, -1.0f), kMax(1.0f, 1.0f, 1.0f);

}  // namespace

TEST(BoxTests, BoxesAreClosedSoSurfacesAndTouchingBoxesCount)
{
    struct PointCase {
        VECTOR3 p;
        bool inside;
    };
    const PointCase points[] = {
        {VECTOR3(0.0f), true}, {VECTOR3(1.0f, 0.0f, 0.0f), true}, {VECTOR3(-1.0f, 1.0f, -1.0f), true},
        {VECTOR3(0.0f, 1.0001f, 0.0f), false}, {VECTOR3(0.0f, 0.0f, -1.5f), false},
    };
    // The streamed coordinates identify the failing row, as the loop itself gives no index.
    for (const PointCase& c : points) EXPECT_EQ(mtPointInBox(kMin, kMax, c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;

    struct BoxCase {
        VECTOR3 min, max;
        bool overlap;
    };
    // The two separated boxes overlap the cube on two axes and miss on the third by 0.01, so a
    // test that skips an axis would report a hit.
    const BoxCase boxes[] = {
        {VECTOR3(1.0f, -1.0f, -1.0f), VECTOR3(3.0f, 1.0f, 1.0f), true},  // shares the x = 1 face
        {VECTOR3(-0.5f), VECTOR3(0.5f), true},                           // inside
        {VECTOR3(-5.0f), VECTOR3(5.0f), true},                           // around
        {VECTOR3(1.01f, 0.0f, 0.0f), VECTOR3(2.0f), false},
        {VECTOR3(0.0f, 0.0f, -3.0f), VECTOR3(0.5f, 0.5f, -1.01f), false},
    };
    for (const BoxCase& c : boxes) {
        // Run in both orders, because the answer must not depend on which box comes first.
        EXPECT_EQ(mtBoxBoxIntersect(kMin, kMax, c.min, c.max), c.overlap);
        EXPECT_EQ(mtBoxBoxIntersect(c.min, c.max, kMin, kMax), c.overlap);
    }
}

TEST(BoxTests, SphereTouchingTheBoxIntersects)
{
    struct Case {
        VECTOR3 centre;
        float r;
        bool hit;
    };
    // The distance is taken to the nearest point of the box. For the centre (2, 2, 1) that is (1,
    // 1, 1), about 1.414 away, so a radius of 1.5 reaches it and 1.4 does not.
    const Case cases[] = {
        {VECTOR3(3.0f, 0.0f, 0.0f), 2.0f, true},   // touches the face: distance equals r
        {VECTOR3(3.0f, 0.0f, 0.0f), 1.99f, false},
        {VECTOR3(2.0f, 2.0f, 1.0f), 1.5f, true},   // corner region: distance sqrt 2
        {VECTOR3(2.0f, 2.0f, 1.0f), 1.4f, false},
        {VECTOR3(0.0f), 0.0f, true},               // centre inside
    };
    for (const Case& c : cases) EXPECT_EQ(mtBoxSphereIntersect(kMin, kMax, c.centre, c.r), c.hit) << c.r;
}

TEST(BoxTests, MinMaxGrowsTheBoxToContainAnother)
{
    // The last two arguments are both input and output, so they must hold a box before the call.
    // Each component only moves outwards: lo.x goes from -1 to -3 and hi.y from 1 to 5, while hi.z
    // stays 1 because 0.5 lies inside.
    VECTOR3 lo = kMin, hi = kMax;
    mtBoxMinMax(VECTOR3(-3.0f, 0.0f, 0.0f), VECTOR3(0.0f, 5.0f, 0.5f), lo, hi);
    ExpectExact(lo, VECTOR3(-3.0f, -1.0f, -1.0f));
    ExpectExact(hi, VECTOR3(1.0f, 5.0f, 1.0f));
}

TEST(PlaneTests, DistanceAndClosestPoint)
{
    const VECTOR3 point(0.0f, 2.0f, 0.0f), normal = VECTOR3_YAxis;
    // The point lies at y = -1 and the plane at y = 2, so the distance along the normal is -3.
    // Moving back by it changes only y.
    EXPECT_EQ(mtPlanePointDistanceSigned(VECTOR3(4.0f, -1.0f, 2.0f), point, normal), -3.0f);
    VECTOR3 q;
    mtClosestPointOnPlane(point, normal, VECTOR3(4.0f, -1.0f, 2.0f), q);
    ExpectExact(q, VECTOR3(4.0f, 2.0f, 2.0f));
}

TEST(PlaneTests, RayPlaneVariantsDifferInWhatTheyAccept)
{
    const VECTOR3 planePoint(0.0f, 0.0f, 5.0f), normal(0.0f, 0.0f, -1.0f);  // faces the origin
    struct Case {
        const char* what;
        VECTOR3 o, d;
        bool oneSided, twoSided, frontOnly;
        float t;
    };
    // The three variants part ways here. mtPlaneIntersect takes rays from either side but no
    // negative t, mtPlaneIntersect2Sided takes a negative t but refuses the slope of 5e-6, and
    // mtPlaneIntersectEx wants a ray running against the normal and no negative t. For the first
    // row t is 5 / 2 = 2.5, as the direction has length 2.
    const Case cases[] = {
        {"towards the front", VECTOR3(0.0f), VECTOR3(0.0f, 0.0f, 2.0f), true, true, true, 2.5f},
        {"from behind", VECTOR3(0.0f, 0.0f, 9.0f), VECTOR3(0.0f, 0.0f, -1.0f), true, true, false, 4.0f},
        {"plane behind the origin", VECTOR3(0.0f, 0.0f, 9.0f), VECTOR3(0.0f, 0.0f, 1.0f), false, true, false, -4.0f},
        {"starting on the plane", VECTOR3(1.0f, 1.0f, 5.0f), VECTOR3(0.0f, 0.0f, 1.0f), true, true, true, 0.0f},
        {"parallel", VECTOR3(0.0f), VECTOR3(1.0f, 0.0f, 0.0f), false, false, false, 0.0f},
        {"nearly parallel", VECTOR3(0.0f), VECTOR3(1.0f, 0.0f, 0.000005f), true, false, true, 1e6f},
    };
    for (const Case& c : cases) {
        VECTOR3 hit;
        float t = -1234.0f;
        EXPECT_EQ(mtPlaneIntersect(c.o, c.d, planePoint, normal, hit, t), c.oneSided) << c.what;
        if (c.oneSided) {
            // The tolerance grows with t: at t = 1e6 neighbouring floats are already 0.0625 apart,
            // so a fixed 1e-6 could not be met.
            EXPECT_NEAR(t, c.t, 1e-6f * (1.0f + c.t)) << c.what;
            EXPECT_NEAR(hit.z, 5.0f, 1e-5f) << c.what;
        }
        EXPECT_EQ(mtPlaneIntersect2Sided(c.o, c.d, planePoint, normal, hit, t), c.twoSided) << c.what;
        if (c.twoSided) {
            EXPECT_NEAR(t, c.t, 1e-6f) << c.what;
        }
        EXPECT_EQ(mtPlaneIntersectEx(c.o, c.d, planePoint, normal, hit, t), c.frontOnly) << c.what;
    }
}

TEST(PlaneTests, PlaneVectorIntersectAcceptsAnySignOfT)
{
    PLANE plane(VECTOR3(0.0f, 3.0f, 0.0f), VECTOR3_YAxis);
    VECTOR3 hit;
    float t;
    // The plane is y = 3 and the ray climbs from y = 5, so t = (3 - 5) / 1 = -2. The assertion
    // ends the test on a miss, before t and hit are read.
    ASSERT_EQ(mtPlaneVectorIntersect(plane, VECTOR3(1.0f, 5.0f, 0.0f), VECTOR3(0.0f, 1.0f, 0.0f), hit, t), 1);
    EXPECT_EQ(t, -2.0f);
    ExpectExact(hit, VECTOR3(1.0f, 3.0f, 0.0f));
    EXPECT_EQ(mtPlaneVectorIntersect(plane, VECTOR3(0.0f), VECTOR3_XAxis, hit, t), 0);
    // Tiny but non-zero slopes still count (the limit is 1e-35).
    EXPECT_EQ(mtPlaneVectorIntersect(plane, VECTOR3(0.0f), VECTOR3(1.0f, 1e-30f, 0.0f), hit, t), 1);
}

TEST(SegmentTests, ClosestPointOnSegmentClampsToTheEnds)
{
    struct Case {
        VECTOR3 a, b, p, q;
        float distSq;
    };
    // The result is the squared distance. In the third row the projection falls before A and is
    // clamped to it, giving 9 + 16 = 25; in the fourth it falls past B, giving 4 + 1 = 5. With A =
    // B there is no direction to project on, and the shared point is the answer.
    const Case cases[] = {
        {VECTOR3(1.0f), VECTOR3(1.0f), VECTOR3(1.0f, 3.0f, 1.0f), VECTOR3(1.0f), 4.0f},  // A = B
        {VECTOR3(0.0f), VECTOR3(4.0f, 0.0f, 0.0f), VECTOR3(1.0f, 2.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f), 4.0f},
        {VECTOR3(0.0f), VECTOR3(4.0f, 0.0f, 0.0f), VECTOR3(-3.0f, 0.0f, 4.0f), VECTOR3(0.0f), 25.0f},
        {VECTOR3(0.0f), VECTOR3(4.0f, 0.0f, 0.0f), VECTOR3(6.0f, 1.0f, 0.0f), VECTOR3(4.0f, 0.0f, 0.0f), 5.0f},
    };
    for (const Case& c : cases) {
        VECTOR3 q;
        EXPECT_EQ(mtClosestPointOnLine(c.a, c.b, c.p, q), c.distSq);
        ExpectExact(q, c.q);
    }
}

TEST(SegmentTests, RayPassingWithinTheRadiusOfASegment)
{
    const VECTOR3 a(0.0f, 0.0f, 5.0f), b(0.0f, 4.0f, 5.0f);  // vertical segment at z = 5
    struct Case {
        const char* what;
        VECTOR3 o, d;
        float radius;
        bool hit;
        float t;
    };
    // A gap equal to the radius is a miss, as the second row shows with 0.3 for both. The radius
    // does not lengthen the segment either: the ray at y = 5 passes 1 from the end at y = 4 and
    // misses with radius 2. A parallel ray misses even when it runs along the segment.
    const Case cases[] = {
        {"close pass", VECTOR3(0.3f, 2.0f, 0.0f), VECTOR3(0.0f, 0.0f, 2.0f), 0.5f, true, 2.5f},
        {"too far", VECTOR3(0.3f, 2.0f, 0.0f), VECTOR3(0.0f, 0.0f, 2.0f), 0.3f, false, 0.0f},
        {"segment behind", VECTOR3(0.0f, 2.0f, 8.0f), VECTOR3(0.0f, 0.0f, 1.0f), 1.0f, false, 0.0f},
        {"beyond the end", VECTOR3(0.0f, 5.0f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f), 2.0f, false, 0.0f},
        {"parallel", VECTOR3(0.0f, 0.0f, 5.0f), VECTOR3(0.0f, 1.0f, 0.0f), 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        // A miss must leave t alone, so it starts at a value that no case expects from a hit.
        float t = -7.0f;
        EXPECT_EQ(mtLineRayIntersect(a, b, c.o, c.d, t, c.radius), c.hit) << c.what;
        EXPECT_FLOAT_EQ(t, c.hit ? c.t : -7.0f) << c.what;
    }
}

TEST(BoxRayTests, RayCrossingsOfTheBoxFaces)
{
    struct Case {
        const char* what;
        VECTOR3 o, d;
        int hit;
        float t;
    };
    // From outside, t is the entry: (-1 - -5) / 2 = 2. From inside it is the exit. A zero
    // direction counts as a miss even though its origin is inside the box.
    const Case cases[] = {
        {"from outside", VECTOR3(-5.0f, 0.0f, 0.0f), VECTOR3(2.0f, 0.0f, 0.0f), 1, 2.0f},
        {"from inside: the exit face", VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f), 1, 1.0f},
        {"pointing away", VECTOR3(-5.0f, 0.0f, 0.0f), VECTOR3(-1.0f, 0.0f, 0.0f), 0, 1e10f},
        {"missing", VECTOR3(-5.0f, 3.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f), 0, 1e10f},
        {"diagonal through an edge region", VECTOR3(-3.0f, -3.0f, 0.0f), VECTOR3(1.0f, 1.0f, 0.0f), 1, 2.0f},
        {"zero direction", VECTOR3(0.0f), VECTOR3(0.0f), 0, 1e10f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mtBoxRayIntersect(c.o, c.d, kMin, kMax), c.hit) << c.what;
        // Unlike mtLineRayIntersect, this overload writes t on a miss too, setting it to 1e10; the
        // starting 0 shows that the call did it.
        float t = 0.0f;
        EXPECT_EQ(mtBoxRayIntersect(c.o, c.d, kMin, kMax, t), c.hit) << c.what;
        EXPECT_FLOAT_EQ(t, c.t) << c.what;
    }
}
