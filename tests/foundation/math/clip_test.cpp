/*
 * Checks two families of tests against sets of planes: clipping, which culls shapes outside a
 * volume, and occlusion, which finds shapes hidden behind an occluder. Both use the signed
 * distance n.p + d. A shape is culled when it lies wholly on the negative side of one plane, but
 * hidden only when it is behind every plane. With an empty plane set the shapes tested here are
 * therefore not culled, yet count as hidden.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "foundation/math/Clip.h"
#include "foundation/math/Matrix.h"
#include "support/MathExpect.h"

namespace {

// The plane is where n.p + d is zero: n = (1, 0, 0) with d = 1 gives x + 1, so the boundary is x =
// -1 and larger x is positive.
PLANE MakePlane(const VECTOR3& n, float d)
{
    PLANE p;
    p.n = n;
    p.d = d;
    return p;
}

// The slab -1 <= x <= 1, y >= -1: inside is the positive side of each plane.
const PLANE kSlab[3] = {
    MakePlane(VECTOR3(1.0f, 0.0f, 0.0f), 1.0f),
    MakePlane(VECTOR3(-1.0f, 0.0f, 0.0f), 1.0f),
    MakePlane(VECTOR3(0.0f, 1.0f, 0.0f), 1.0f),
};

// A plane every test point lies inside, to fill plane sets.
const PLANE kFarAway = MakePlane(VECTOR3(0.0f, 0.0f, 1.0f), 1000.0f);

BOUNDING_VOLUME Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return BOUNDING_VOLUME(VECTOR3(x0, y0, z0), VECTOR3(x1, y1, z1));
}

}  // namespace

TEST(ClipSphere, OutsideOnlyWhenStrictlyBeyondTheRadius)
{
    // The centre is at distance -3 + 1 = -2. A radius of 2 still touches the plane and is kept;
    // 1.9 falls short and is culled.
    EXPECT_FALSE(mtClipSphere(VECTOR3(-3.0f, 0.0f, 0.0f), 2.0f, kSlab, 3));
    EXPECT_TRUE(mtClipSphere(VECTOR3(-3.0f, 0.0f, 0.0f), 1.9f, kSlab, 3));
    EXPECT_TRUE(mtClipSphere(VECTOR3(0.0f, -5.0f, 0.0f), 1.0f, kSlab, 3));
    // The same sphere as above, but the count of 2 leaves out the y plane, the only one it was
    // beyond.
    EXPECT_FALSE(mtClipSphere(VECTOR3(0.0f, -5.0f, 0.0f), 1.0f, kSlab, 2));
    EXPECT_FALSE(mtClipSphere(VECTOR3(-30.0f, 0.0f, 0.0f), 1.0f, kSlab, 0));
}

TEST(ClipPolygons, CulledOnlyWhenAllVerticesAreOutsideOneCommonPlane)
{
    struct Case {
        const char* what;
        VECTOR3 v[4];
        bool culled;
    };
    // In "outside different planes" each vertex is outside some plane but no plane has them all
    // outside, so the shape is kept. In "on the plane" the first vertex has distance 0, which
    // counts as inside.
    const Case cases[] = {
        {"all left", {{-2, 0, 0}, {-3, 5, 0}, {-2, 9, 1}, {-5, 0, 0}}, true},
        {"all below", {{0, -2, 0}, {5, -3, 0}, {-5, -2, 1}, {0, -9, 0}}, true},
        {"one inside", {{-2, 0, 0}, {0, 0, 0}, {-2, 9, 1}, {-5, 0, 0}}, false},
        {"outside different planes", {{-2, 0, 0}, {2, 0, 0}, {-2, 9, 1}, {-5, 0, 0}}, false},
        {"on the plane", {{-1, 0, 0}, {-3, 5, 0}, {-2, 9, 1}, {-5, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        // One expected result serves both the triangle and the four-vertex tests, because the
        // first three vertices already decide each row.
        EXPECT_EQ(mtClipTriangle(c.v, kSlab, 3), c.culled) << c.what;
        EXPECT_EQ(mtClipRectangle(c.v, kSlab, 3), c.culled) << c.what;
        EXPECT_EQ(mtClipStrip(c.v, 4, kSlab, 3), c.culled) << c.what;
        EXPECT_EQ(mtClipTransformedRectangle(MATRIX4::IdentityMatrix, c.v, kSlab, 3), c.culled) << c.what;
        EXPECT_FALSE(mtClipTriangle(c.v, kSlab, 0)) << c.what;
        EXPECT_FALSE(mtClipStrip(c.v, 4, kSlab, 0)) << c.what;
    }
}

TEST(ClipPolygons, TransformedRectangleIsTestedWhereTheMatrixPutsIt)
{
    const VECTOR3 v[4] = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}};
    MATRIX4 m;
    mtTranslate(m, VECTOR3(-5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(mtClipRectangle(v, kSlab, 3));
    // The matrix moves the rectangle to x from -5 to -4.5, wholly beyond the plane at x = -1,
    // while the untransformed one above is inside.
    EXPECT_TRUE(mtClipTransformedRectangle(m, v, kSlab, 3));
}

TEST(ClipPolygons, StripPlaneMasksWrapAfterThirtyTwoPlanes)
{
    // Plane i owns bit (i + 1) mod 32: plane 31 takes bit 0 and plane 32 shares bit 1 with plane 0.
    std::vector<PLANE> planes(33, kFarAway);
    planes[0] = MakePlane(VECTOR3(1.0f, 0.0f, 0.0f), 1.0f);    // x >= -1
    planes[32] = MakePlane(VECTOR3(-1.0f, 0.0f, 0.0f), 1.0f);  // x <= 1
    const VECTOR3 leftAndRight[2] = {{-5, 0, 0}, {5, 0, 0}};
    // The left vertex is outside plane 0 and the right one outside plane 32. Both set bit 1, so
    // the masks have a bit in common and the strip is culled. With 32 planes the right vertex is
    // outside none, and the strip is kept.
    EXPECT_TRUE(mtClipStrip(leftAndRight, 2, planes.data(), 33));
    EXPECT_FALSE(mtClipStrip(leftAndRight, 2, planes.data(), 32));

    std::vector<PLANE> sets(32, kFarAway);
    sets[31] = planes[0];
    const VECTOR3 bothLeft[2] = {{-5, 0, 0}, {-6, 1, 0}};
    EXPECT_TRUE(mtClipStrip(bothLeft, 2, sets.data(), 32));
    sets[30] = planes[32];
    // Planes 30 and 31 own bits 31 and 0, so here the two vertices share no bit and the strip is
    // kept.
    EXPECT_FALSE(mtClipStrip(leftAndRight, 2, sets.data(), 32));
}

// With no vertices, "all vertices are outside" holds trivially, so the answer is culled.
TEST(ClipPolygons, EmptyStripIsCulled) { EXPECT_TRUE(mtClipStrip(nullptr, 0, kSlab, 3)); }

TEST(ClipBox, TheFarthestCornerDecides)
{
    struct Case {
        const char* what;
        BOUNDING_VOLUME bv;
        bool culled;
    };
    // Only the corner furthest along the plane normal matters. With its max x at -1 the box has
    // distance 0 and is kept; at -1.001 the distance is -0.001 and it is culled.
    const Case cases[] = {
        {"touching from outside", Box(-3, 0, 0, -1, 1, 1), false},
        {"just outside", Box(-3, 0, 0, -1.001f, 1, 1), true},
        {"straddling", Box(-3, 0, 0, 0, 1, 1), false},
        {"inside", Box(-0.5f, 0, 0, 0.5f, 1, 1), false},
        {"below", Box(-9, -9, -9, 9, -2, 9), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mtClipBoundingVolume(c.bv, kSlab, 3), c.culled) << c.what;
        EXPECT_EQ(mtClipTransformedBoundingVolume(MATRIX4::IdentityMatrix, c.bv, kSlab, 3), c.culled) << c.what;
        EXPECT_FALSE(mtClipTransformedBoundingVolume(MATRIX4::IdentityMatrix, c.bv, kSlab, 0)) << c.what;
    }
}

TEST(ClipBox, MinusZeroNormalComponentsSelectTheMinCorner)
{
    // With n.x = -0 the min x is used; the max x (infinite) would give -0 * inf = NaN and fail.
    const PLANE up = MakePlane(VECTOR3(-0.0f, 1.0f, 0.0f), 0.0f);
    BOUNDING_VOLUME bv = Box(5.0f, -2.0f, 0.0f, std::numeric_limits<float>::infinity(), -1.0f, 1.0f);
    EXPECT_TRUE(mtClipBoundingVolume(bv, &up, 1));
    // A normal component of +0 selects the max x, and 0 times infinity is NaN. A NaN distance
    // never compares as negative, so the box is kept.
    const PLANE upPositive = MakePlane(VECTOR3(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_FALSE(mtClipBoundingVolume(bv, &upPositive, 1));
}

TEST(ClipBox, TransformedBoxUsesTheSphereThenTheCorners)
{
    const BOUNDING_VOLUME unit = Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    struct Case {
        const char* what;
        VECTOR3 at;
        bool culled;
    };
    // At x = -1.6 the centre distance is -0.6, within the radius, so the sphere cannot decide; the
    // corners reach only -1.1, and the box is culled. At -1.2 they reach -0.7, inside the slab,
    // and it is kept.
    const Case cases[] = {
        {"sphere wholly outside", VECTOR3(-5.0f, 0.0f, 0.0f), true},
        {"centre inside", VECTOR3(0.9f, 0.0f, 0.0f), false},
        // The sphere (radius 0.866) crosses x = -1 but every corner is beyond it.
        {"corners all outside", VECTOR3(-1.6f, 0.0f, 0.0f), true},
        {"corners straddling", VECTOR3(-1.2f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases) {
        MATRIX4 m;
        mtTranslate(m, c.at);
        EXPECT_EQ(mtClipTransformedBoundingVolume(m, unit, kSlab, 3), c.culled) << c.what;
    }
    // Rotated by 45 degrees about Z, the box's corners reach 0.707 along x.
    MATRIX4 turned;
    turned.SetRotationZ(0.78539819f);
    turned.SetTranslation(VECTOR3(-1.6f, 0.0f, 0.0f));
    // The turned box reaches -1.6 + 0.707 = -0.893, past the plane at -1, so it is kept where the
    // unturned box at the same place was culled.
    EXPECT_FALSE(mtClipTransformedBoundingVolume(turned, unit, kSlab, 3));
}

TEST(ClipBox, ExtrudedBoxStaysCulledOnlyIfTheSweepStaysOutside)
{
    // The nearest face is at x = -2, one unit outside the slab. A sweep of 0.5 in x stops at -1.5
    // and stays culled, whatever it does in y; a sweep of 1 touches the plane and is kept.
    const BOUNDING_VOLUME left = Box(-4, 0, 0, -2, 1, 1);
    EXPECT_TRUE(mtClipExtrudedBoundingVolume(left, VECTOR3(-10.0f, 0.0f, 0.0f), kSlab, 3));
    EXPECT_TRUE(mtClipExtrudedBoundingVolume(left, VECTOR3(0.5f, 3.0f, 0.0f), kSlab, 3));
    EXPECT_FALSE(mtClipExtrudedBoundingVolume(left, VECTOR3(1.0f, 0.0f, 0.0f), kSlab, 3));
    // The box ends up at x from 1 to 3, having passed through the slab on the way, so the whole
    // sweep counts and not only its start.
    EXPECT_FALSE(mtClipExtrudedBoundingVolume(left, VECTOR3(5.0f, 0.0f, 0.0f), kSlab, 3));
}

namespace {

// An occluder's shadow: x < 10 and y < 10 (the negative side of both planes).
const PLANE kShadow[2] = {
    MakePlane(VECTOR3(1.0f, 0.0f, 0.0f), -10.0f),
    MakePlane(VECTOR3(0.0f, 1.0f, 0.0f), -10.0f),
};

}  // namespace

TEST(Occlusion, RectangleMustBeMarginDeepBehindEveryPlane)
{
    // The corners nearest the planes are at 5, so the rectangle is 5 - 10 = -5 from each, or 5
    // deep. Margins of 4 and 5 fit, and 6 does not.
    const VECTOR3 deep[4] = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}};
    EXPECT_TRUE(mtOccludeRectangle(deep, kShadow, 2, 4.0f));
    EXPECT_TRUE(mtOccludeRectangle(deep, kShadow, 2, 5.0f));  // exactly margin deep is enough
    EXPECT_FALSE(mtOccludeRectangle(deep, kShadow, 2, 6.0f));
    // With no planes there is none to fail, so even a margin of 100 passes.
    EXPECT_TRUE(mtOccludeRectangle(deep, kShadow, 0, 100.0f));
}

TEST(Occlusion, BoxIsHiddenWhenItsSphereOrAllItsCornersAreBehindEveryPlane)
{
    struct Case {
        const char* what;
        BOUNDING_VOLUME bv;
        bool hidden;
    };
    // In the third row the centre is 1.55 behind each plane but the radius is about 2.11, so the
    // sphere pokes through and the corners decide; at 9.9 they are still 0.1 behind. A corner at
    // distance 0 counts as behind here, whereas in the clip tests distance 0 counts as inside.
    const Case cases[] = {
        {"sphere wholly behind", Box(0, 0, 0, 2, 2, 2), true},
        {"centre in front", Box(9, 0, 0, 13, 2, 2), false},
        {"sphere crosses, corners behind", Box(7, 7, 0, 9.9f, 9.9f, 1), true},
        {"a corner in front", Box(8, 8, 0, 10.5f, 9, 1), false},
        {"a corner exactly on the plane", Box(8, 8, 0, 10, 10, 1), true},
    };
    for (const Case& c : cases) EXPECT_EQ(mtOccludeBoundingVolume(c.bv, kShadow, 2), c.hidden) << c.what;
    EXPECT_TRUE(mtOccludeBoundingVolume(Box(50, 50, 50, 60, 60, 60), kShadow, 0));
}
