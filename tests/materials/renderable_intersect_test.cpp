// Renderable objects' intersection tests: the octant-filtered segment test of one block (a hit at
// the segment's end, a plane behind it, ties on a shared edge, segments parallel to a triangle,
// blocks that are never hit), segments through the object's mesh matrices, the lengthened
// segment's negative t, the shadow test's level of detail, boxes and spheres.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "foundation/math/Matrix.h"
#include "materials/RenderableObject.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// A block of the given triangles (vertices in order, three a triangle).
MeshDescription Triangles(const std::vector<VECTOR3>& corners)
{
    MeshDescription mesh;
    for (const VECTOR3& corner : corners) mesh.vertices.push_back(MakeVertex(corner));
    // Each step takes three corners as one triangle, so three corners give just (0, 1, 2). The
    // bound on v + 2 leaves out an incomplete last triangle and handles an empty list.
    for (uint16_t v = 0; v + 2 < uint16_t(corners.size()); v += 3) mesh.triangles.push_back({{v, uint16_t(v + 1), uint16_t(v + 2)}});
    return mesh;
}

// One row of the table: a mesh with its block type, the segment as origin and full-length
// direction, and the expected results. Rows that miss expect t = 1 and triangle -1, which CrossHit
// writes as well.
struct CrossCase {
    const char* name;
    MeshDescription mesh;
    int32_t type;
    VECTOR3 origin, dir;
    bool hit;
    float t;
    int32_t triangle;
};

TEST(RenderableIntersect, TheSegmentTestOfOneBlock)
{
    const MeshDescription quad = QuadMesh("q", 1.0f);  // triangles (0, 1, 2) and (0, 2, 3) share 0-2
    // The segment lies in the plane of this triangle: 0 / 0 would be its distance.
    const MeshDescription in_plane = Triangles({VECTOR3(2, 1, -1), VECTOR3(-2, -1, 0), VECTOR3(4, 2, 1)});
    // t is a fraction of dir, not a distance. In "halfway" the segment starts at y = 1 and moves
    // by -2, so it meets the plane y = 0 at t = 0.5; in "stops short" it ends at y = 0.01 and
    // misses.
    const CrossCase cases[] = {
        {"ends on the triangle", quad, RBT_RIGID, VECTOR3(0.2f, 1.0f, 0.5f), VECTOR3(0, -1, 0), true, 1.0f, 0},
        {"halfway", quad, RBT_RIGID, VECTOR3(0.5f, 1.0f, -0.2f), VECTOR3(0, -2, 0), true, 0.5f, 1},
        {"stops short", quad, RBT_RIGID, VECTOR3(0.2f, 1.0f, 0.5f), VECTOR3(0, -0.99f, 0), false, 1.0f, -1},
        {"behind the plane, pointing away", quad, RBT_RIGID, VECTOR3(0.2f, -1, 0.3f), VECTOR3(0, -1, 0), false, 1.0f, -1},
        {"through the shared edge: the later triangle", quad, RBT_RIGID, VECTOR3(0, 1, 0), VECTOR3(0, -2, 0), true, 0.5f, 1},
        {"outside the quad", quad, RBT_RIGID, VECTOR3(1.5f, 1, 0), VECTOR3(0, -2, 0), false, 1.0f, -1},
        {"parallel above the plane", quad, RBT_RIGID, VECTOR3(0.2f, 1, -2), VECTOR3(0, 0, 4), false, 1.0f, -1},
        {"in the plane of the triangle", in_plane, RBT_RIGID, VECTOR3(0, 0, -2), VECTOR3(0, 0, 4), false, 1.0f, -1},
        {"a skinned block", quad, RBT_SKINNED, VECTOR3(0.2f, 1, 0.3f), VECTOR3(0, -2, 0), false, 1.0f, -1},
        {"a tree block", quad, RBT_CARD_LEAVES, VECTOR3(0.2f, 1, 0.3f), VECTOR3(0, -2, 0), false, 1.0f, -1},
    };
    for (const CrossCase& c : cases) {
        // A new set for each row keeps the block under test at index 0.
        GeometrySet set;
        AddMeshBlock(set, c.mesh, c.type);
        // No row expects these starting values, so an output that CrossHit left unwritten would
        // fail the checks on a miss too.
        float t = -5.0f;
        int32_t triangle = 7;
        VECTOR3 normal(9.0f), point(9.0f);
        EXPECT_EQ(RenderableObject::CrossHit(&set, 0, c.dir, c.origin, &t, &normal, &point, &triangle), c.hit) << c.name;
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
        EXPECT_EQ(triangle, c.triangle) << c.name;
        if (c.hit) {
            EXPECT_NEAR(point.y, c.origin.y + c.dir.y * c.t, 1e-6f) << c.name;
            // The quad is 2 by 2, so each of its triangles has area 2 and the cross product of two
            // edges has length 4.
            EXPECT_FLOAT_EQ(normal.y, 4.0f) << c.name << ": twice the area, not normalised";
        } else {
            SCOPED_TRACE(std::string(c.name) + ": a miss writes zeros");
            ExpectExact(normal, VECTOR3(0.0f));
            ExpectExact(point, VECTOR3(0.0f));
        }
    }
}

// Shares one object with two parallel quads, one at y = 0 and one at y = 0.5, so the tests can
// tell which block answered by its height and by the direction of its normal.
class RenderableRays : public ::testing::Test {
protected:
    // Two quads in model space at the origin; the second drawn half a unit up and upside down.
    RenderableRays()
    {
        auto* set = new GeometrySet();
        AddMeshBlock(*set, QuadMesh("a", 1.0f));
        AddMeshBlock(*set, QuadMesh("b", 1.0f));
        object.SetGeometrySet(set);
        object.InitializeMatrixArrays(2, 0);
        MATRIX4 flipped;
        // Half a turn about x reverses y, so the normal of "b" points down while that of "a"
        // points up.
        flipped.SetRotationX(3.14159265f);
        flipped.SetTranslation(VECTOR3(0.0f, 0.5f, 0.0f));
        object.SetMeshMatrix(1, flipped);
    }

    RenderableObject object;
};

TEST_F(RenderableRays, TheNearestBlockAlongTheSegmentAnswersInWorldSpace)
{
    int32_t position = -1;
    float t = 0.0f;
    VECTOR3 normal, point;
    // The segment falls 4 units from y = 2. It reaches "b" at 1.5 / 4 = 0.375 and "a" at 2 / 4 =
    // 0.5, so the second block in the list has to win over the first.
    ASSERT_TRUE(object.RayIntersect(VECTOR3(0.2f, 2.0f, 0.3f), VECTOR3(0, -4, 0), &position, &t, &normal, &point));
    EXPECT_EQ(position, 1);
    EXPECT_FLOAT_EQ(t, 0.375f);
    EXPECT_NEAR(normal.y, -1.0f, 1e-6f) << "normalised, turned with the block";
    EXPECT_NEAR(point.y, 0.5f, 1e-6f);
    EXPECT_NEAR(point.z, 0.3f, 1e-6f);

    // With "b" hidden the same segment goes on to "a" at t = 0.5, which shows that hidden blocks
    // are left out of the test.
    object.HideRenderBlock(1);
    ASSERT_TRUE(object.RayIntersect(VECTOR3(0.2f, 2.0f, 0.3f), VECTOR3(0, -4, 0), &position, &t, &normal, &point));
    EXPECT_EQ(position, 0);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FALSE(object.RayIntersect(VECTOR3(0.2f, 2.0f, 0.3f), VECTOR3(0, 4, 0), &position, &t, &normal, &point));
}

TEST_F(RenderableRays, TheLengthenedSegmentFindsASurfaceJustBehindItsStart)
{
    object.HideRenderBlock(1);
    int32_t position = -1;
    float t = 0.0f;
    VECTOR3 normal, point;
    // The start is 0.1 below the quad and the direction leads away from it. t is still measured
    // from the given start, so the surface lies at -0.1, and -0.1 + (-0.1)(-1) = 0 gives the
    // height of the hit.
    ASSERT_TRUE(object.RayIntersectOff(VECTOR3(0.2f, -0.1f, 0.3f), VECTOR3(0, -1, 0), &position, &t, &normal, &point));
    EXPECT_NEAR(t, -0.1f, 1e-6f);
    EXPECT_NEAR(point.y, 0.0f, 1e-6f);
    EXPECT_FALSE(object.RayIntersect(VECTOR3(0.2f, -0.1f, 0.3f), VECTOR3(0, -1, 0), &position, &t, &normal, &point))
        << "the plain segment starts below it";
}

TEST_F(RenderableRays, BoxesAndSpheresTouchTheDrawnTriangles)
{
    // The first box spans y from -0.1 to 0.1 and so contains part of "a". The second spans 0.1 to
    // 0.4 and fits between the two quads without touching either.
    EXPECT_TRUE(object.BoxIntersectTriangle(VECTOR3(0.2f, -0.1f, -0.4f), VECTOR3(0.4f, 0.1f, -0.2f)));
    EXPECT_FALSE(object.BoxIntersectTriangle(VECTOR3(0.2f, 0.1f, -0.4f), VECTOR3(0.4f, 0.4f, -0.2f)));
    // The first sphere reaches down to y = -0.05, through "a". The second covers 0.05 to 0.45 and
    // stays clear of both quads.
    EXPECT_TRUE(object.SphereIntersect(VECTOR3(0.0f, 0.2f, 0.0f), 0.25f));
    EXPECT_FALSE(object.SphereIntersect(VECTOR3(0.0f, 0.25f, 0.0f), 0.2f));
    // t goes in as 10 and comes back as the distance along a direction of length 1: from y = 2
    // down to "b" at 0.5 is 1.5. A hit beyond the direction's own length counts here, unlike in
    // RayIntersect.
    float t = 10.0f;
    int32_t block = -1;
    VECTOR3 point, normal;
    ASSERT_TRUE(object.RayIntersectNearestTriangle(VECTOR3(0.2f, 2.0f, 0.3f), VECTOR3(0, -1, 0), t, &block, &point,
                                                   &normal, 0));
    EXPECT_EQ(block, 1);
    EXPECT_FLOAT_EQ(t, 1.5f);
    EXPECT_NEAR(point.y, 0.5f, 1e-6f) << "in world space";
}

TEST(RenderableIntersect, TheShadowTestUsesTheSecondLevelUnlessTold)
{
    auto* full = new GeometrySet();
    AddMeshBlock(*full, QuadMesh("near", 1.0f));
    auto* coarse = new GeometrySet();
    // The coarse quad sits at x = 10, away from the full one, so the place of a hit tells which
    // level was tested.
    AddMeshBlock(*coarse, QuadMesh("far", 1.0f, VECTOR3(10.0f, 0.0f, 0.0f)));
    coarse->SetIsLOD(true);
    full->SetLOD(0, full);
    for (int32_t level = 1; level < GeometrySet::kLevelCount; ++level) full->SetLOD(level, coarse);
    {
        RenderableObject object;
        object.SetGeometrySet(full);
        object.InitializeMatrixArrays(1, 0);
        const VECTOR3 down(0.0f, -2.0f, 0.0f);
        EXPECT_TRUE(object.RayIntersectShadowTriangle(VECTOR3(10.2f, 1.0f, 0.3f), down, 0.0f, false, 0));
        EXPECT_FALSE(object.RayIntersectShadowTriangle(VECTOR3(0.2f, 1.0f, 0.3f), down, 0.0f, false, 0));
        // The same segment missed one line above; only the flag has changed, and it moves the test
        // to the full set.
        EXPECT_TRUE(object.RayIntersectShadowTriangle(VECTOR3(0.2f, 1.0f, 0.3f), down, 0.0f, true, 0));
        // The coarse set is deleted after this scope, so the full set must let go of its pointers
        // first. Level 0 is the full set itself and can stay.
        for (int32_t level = 1; level < GeometrySet::kLevelCount; ++level) full->SetLOD(level, nullptr);
    }
    delete coarse;
}

}  // namespace
}  // namespace tvk::test
