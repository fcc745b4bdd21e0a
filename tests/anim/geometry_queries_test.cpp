// Geometry queries: nearest ray hits on triangles and edges (ties, parallel rays, the grid-snapped
// variant, skinned blocks), shadow rays, spheres, the nearest triangle to a point, world boxes,
// convex regions, the hull of planes around a mesh and the boxes of the transformed mesh.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "anim/GeometrySet.h"
#include "foundation/math/PackedFormats.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// Builds small sets of quads and boxes whose hits can be worked out by hand and puts ray, sphere,
// point, box and hull queries to them. The nearest-hit queries use the distance argument twice: it
// goes in as the farthest hit that counts and comes back as the hit found, so a test sets it again
// before the next query. World-space queries take an array of block matrices, and these four
// identities serve sets of up to four blocks. The planes computed from one cube later become the
// region that the other sets are tested against.
const MATRIX4 kIdentity[4] = {MATRIX4::IdentityMatrix, MATRIX4::IdentityMatrix, MATRIX4::IdentityMatrix,
                              MATRIX4::IdentityMatrix};

TEST(GeometryQueries, TheNearestTriangleHitAndItsTies)
{
    GeometrySet set;
    AddMeshBlock(set, QuadMesh("a", 1.0f));
    // Block b lies one unit lower, at distance 6 from the start, so only a and c at distance 5
    // compete for the hit.
    AddMeshBlock(set, QuadMesh("b", 1.0f, VECTOR3(0.0f, -1.0f, 0.0f)));
    AddMeshBlock(set, QuadMesh("c", 1.0f));  // coplanar with a
    const VECTOR3 start(0.2f, 5.0f, 0.3f), down(0.0f, -1.0f, 0.0f);
    float t = 100.0f;
    int32_t block = -1;
    VECTOR3 hit, normal;
    ASSERT_TRUE(set.RayIntersectNearestTriangle(start, down, t, &block, &hit, &normal));
    EXPECT_FLOAT_EQ(t, 5.0f);
    EXPECT_EQ(block, 2) << "equal distances: the later block wins";
    EXPECT_FLOAT_EQ(hit.x, 0.2f);
    EXPECT_GT(normal.y, 0.0f);
    // The normal is the plain cross product of two triangle edges: both are 2 long and at right
    // angles, which gives length 4. A caller that needs a unit vector has to normalise it.
    EXPECT_NEAR(normal.y, 4.0f, 1e-5f) << "the normal is not normalised";

    // The floor is 5 away, so a limit of 4 must reject it. The outputs passed as null show that a
    // caller may leave them out.
    t = 4.0f;
    EXPECT_FALSE(set.RayIntersectNearestTriangle(start, down, t, &block, nullptr, nullptr)) << "beyond the limit";
    t = 100.0f;
    EXPECT_FALSE(set.RayIntersectNearestTriangle(VECTOR3(0.0f, 0.0f, -5.0f), VECTOR3(0.0f, 0.0f, 1.0f), t, &block,
                                                 nullptr, nullptr))
        << "a ray in the plane of the triangles";
    t = 100.0f;
    EXPECT_FALSE(set.RayIntersectNearestTriangle(start, VECTOR3(0.0f, 1.0f, 0.0f), t, &block, nullptr, nullptr))
        << "the triangles lie behind the ray";
}

TEST(GeometryQueries, TheGridSnappedVariantClosesTheSeamsBetweenTriangles)
{
    GeometrySet set;
    MeshDescription quad = QuadMesh("q", 1.0f);
    // Only the block's stored vertex is moved; the snapping happens inside the query, which is why
    // the two variants below can disagree about the same mesh.
    quad.vertices[2].position.x = 1.04f;  // snapped to 1.0
    AddMeshBlock(set, quad);
    float t = 100.0f;
    VECTOR3 normal;
    // A ray down the shared diagonal of the two triangles.
    ASSERT_TRUE(set.RayIntersectPolyNearestEx(VECTOR3(0.5f, 3.0f, 0.5f), VECTOR3(0, -1, 0), t, nullptr, nullptr, &normal));
    EXPECT_FLOAT_EQ(t, 3.0f);
    // Unlike RayIntersectNearestTriangle, which returned a length of 4 for the same size of quad,
    // this query hands back a unit normal.
    EXPECT_FLOAT_EQ(normal.y, 1.0f) << "normalised";
    // Near the moved corner the stored triangle reaches x = 1.038; the snapped one ends at 1.0.
    t = 100.0f;
    // At z = 0.9 the slanted edge from x = 1.0 to x = 1.04 has covered 1.9 of its 2 units, so it
    // stands at 1 + 0.04 * 0.95 = 1.038. The ray at x = 1.02 falls between the snapped edge and
    // the stored one.
    EXPECT_FALSE(set.RayIntersectPolyNearestEx(VECTOR3(1.02f, 3.0f, 0.9f), VECTOR3(0, -1, 0), t, nullptr, nullptr, nullptr));
    t = 100.0f;
    // The form for a single block tests the stored positions without snapping, so the same ray
    // hits.
    EXPECT_TRUE(set.RayIntersectPolyNearestSub(VECTOR3(1.02f, 3.0f, 0.9f), VECTOR3(0, -1, 0), t, 0, nullptr, nullptr, nullptr));
}

TEST(GeometryQueries, EdgesKeepTheEarlierOfTwoEqualHits)
{
    GeometrySet set;
    AddMeshBlock(set, QuadMesh("a", 1.0f));
    AddMeshBlock(set, QuadMesh("b", 1.0f));
    float t = 100.0f;
    int32_t block = -1;
    // A ray across the edge from (-1, 0, -1) to (-1, 0, 1), passing it at distance 0.
    ASSERT_TRUE(set.RayIntersectNearestEdge(VECTOR3(-3.0f, 0.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f), t, 0.1f, &block));
    // The ray starts at x = -3 and meets the edge at x = -1 after 2 units, before the diagonal at
    // 3 and the far edge at 4.
    EXPECT_NEAR(t, 2.0f, 1e-5f);
    // Ties go the other way than for triangles: there the later block replaces an equal hit, here
    // the first one stays.
    EXPECT_EQ(block, 0);
    t = 100.0f;
    // An edge counts as hit when the ray passes within the given radius, here 0.1. This ray runs
    // 0.5 above the whole quad.
    EXPECT_FALSE(set.RayIntersectNearestEdge(VECTOR3(-3.0f, 0.5f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f), t, 0.1f, &block))
        << "passing 0.5 away";
}

TEST(GeometryQueries, ShadowRaysSpheresAndTheNearestTriangleToAPoint)
{
    GeometrySet set;
    AddMeshBlock(set, QuadMesh("floor", 1.0f));
    // The segment runs from P to P + D.
    EXPECT_TRUE(set.RayIntersectShadowTriangle(VECTOR3(0.1f, 1.0f, 0.4f), VECTOR3(0, -2, 0), 0.01f, false, nullptr));
    // Distances along a shadow ray are fractions of D. The floor lies at fraction 0 here, below
    // tMin, so a surface does not shadow a ray that starts on it.
    EXPECT_FALSE(set.RayIntersectShadowTriangle(VECTOR3(0.1f, 0.0f, 0.4f), VECTOR3(0, -2, 0), 0.01f, false, nullptr))
        << "a triangle touching the start is ignored with tMin 0.01";
    // From y = 3 the segment ends at y = 1; the floor would need fraction 1.5.
    EXPECT_FALSE(set.RayIntersectShadowTriangle(VECTOR3(0.1f, 3.0f, 0.4f), VECTOR3(0, -2, 0), 0.0f, false, nullptr))
        << "the triangle lies beyond P + D";
    EXPECT_FALSE(set.RayIntersectShadowTriangle(VECTOR3(0.1f, -1.0f, 0.4f), VECTOR3(0, 2, 0), 0.0f, true, nullptr))
        << "front sides only: from below the floor lets the ray through";
    EXPECT_TRUE(set.RayIntersectShadowTriangle(VECTOR3(0.1f, -1.0f, 0.4f), VECTOR3(0, 2, 0), 0.0f, false, nullptr));

    EXPECT_TRUE(set.SphereIntersect(kIdentity, VECTOR3(0.2f, 0.0f, 0.2f), 0.1f, nullptr)) << "centre on the plane";
    // The test is one-sided: the centre is only 0.05 below the plane, well within the radius, yet
    // a sphere centred behind the face is not a hit.
    EXPECT_FALSE(set.SphereIntersect(kIdentity, VECTOR3(0.2f, -0.05f, 0.2f), 0.1f, nullptr)) << "behind it";
    // The nearest point is on the edge at x = 1, so the distance is sqrt(0.05² + 0.05²), about
    // 0.07, and under the radius. In the next check it is about 0.21.
    EXPECT_TRUE(set.SphereIntersect(kIdentity, VECTOR3(1.05f, 0.05f, 0.0f), 0.1f, nullptr)) << "near the edge";
    EXPECT_FALSE(set.SphereIntersect(kIdentity, VECTOR3(1.2f, 0.05f, 0.0f), 0.1f, nullptr));
    MATRIX4 lifted[1] = {MATRIX4::IdentityMatrix};
    lifted[0].SetTranslation(VECTOR3(0.0f, 10.0f, 0.0f));
    // In world space the sphere is 10 above the stored quad; the block's matrix brings it to 0.05
    // above.
    EXPECT_TRUE(set.SphereIntersect(lifted, VECTOR3(0.0f, 10.05f, 0.0f), 0.1f, nullptr)) << "in the block's space";

    GeometrySet two;
    AddMeshBlock(two, QuadMesh("low", 1.0f, VECTOR3(0, -3, 0)));
    AddMeshBlock(two, QuadMesh("high", 1.0f));
    float dist = FLT_MAX;
    int32_t block = -1;
    ASSERT_TRUE(two.PointNearestTriangle(kIdentity, VECTOR3(0.0f, 2.0f, 0.0f), dist, &block));
    EXPECT_EQ(block, 1);
    EXPECT_FLOAT_EQ(dist, 2.0f) << "the distance, not its square";
    // The limit is a plain distance like the result. The nearer quad is 2 away, so nothing lies
    // within 1.5.
    dist = 1.5f;
    EXPECT_FALSE(two.PointNearestTriangle(kIdentity, VECTOR3(0.0f, 2.0f, 0.0f), dist, &block));
}

TEST(GeometryQueries, BoxesRegionsAndTheHullOfPlanes)
{
    GeometrySet cube;
    AddMeshBlock(cube, BoxShape("cube", VECTOR3(2.0f)));
    // The cube's faces are at -1 and 1 on each axis, so this box cuts through the corner where
    // three of them meet.
    EXPECT_TRUE(cube.BoxIntersectPolyWS(kIdentity, VECTOR3(0.5f), VECTOR3(1.5f), nullptr));
    EXPECT_FALSE(cube.BoxIntersectPolyWS(kIdentity, VECTOR3(-0.5f), VECTOR3(0.5f), nullptr)) << "inside, touching no face";
    EXPECT_TRUE(cube.BoxIntersectEdgeWS(kIdentity, VECTOR3(0.9f, -2.0f, 0.9f), VECTOR3(1.1f, 2.0f, 1.1f), nullptr))
        << "an edge passes through the box";
    EXPECT_FALSE(cube.BoxIntersectEdgeWS(kIdentity, VECTOR3(-0.5f), VECTOR3(0.5f), nullptr));

    PLANE* planes = nullptr;
    int32_t count = 0;
    cube.ComputeConvexHull(kIdentity, planes, count);
    // The query allocates the plane array and the caller must release it with delete[].
    std::unique_ptr<PLANE[]> owned(planes);
    ASSERT_EQ(count, 6) << "two triangles per face make one plane";
    // The planes point inwards: at the origin each gives d = 1, the distance to its face, so a
    // point inside has a positive value for all six.
    for (int32_t i = 0; i < count; ++i) EXPECT_NEAR(planes[i].d, 1.0f, 1e-5f) << "facing the centre";
    GeometrySet speck;
    AddMeshBlock(speck, BoxShape("speck", VECTOR3(0.2f), VECTOR3(0.5f, 0.0f, 0.0f)));
    EXPECT_TRUE(speck.IsInsideConvexHull(kIdentity, planes, count));
    EXPECT_TRUE(speck.IsInsideConvexHullWhole(kIdentity, planes, count));
    GeometrySet straddling;
    // This box spans x from 0.5 to 1.5 and so crosses the face at x = 1. The plain test accepts
    // partial overlap, the Whole one does not.
    AddMeshBlock(straddling, BoxShape("across", VECTOR3(1.0f), VECTOR3(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(straddling.IsInsideConvexHull(kIdentity, planes, count));
    EXPECT_FALSE(straddling.IsInsideConvexHullWhole(kIdentity, planes, count));
    GeometrySet away;
    AddMeshBlock(away, BoxShape("away", VECTOR3(1.0f), VECTOR3(5.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(away.IsInsideConvexHull(kIdentity, planes, count));
    // Leaf blocks take part through their boxes.
    GeometrySet leaves;
    MeshDescription card = QuadMesh("card_leaves", 0.1f);
    // The quad's own vertices lie inside the cube and the box from 4 to 6 lies outside it, so the
    // two false results can only come from the box.
    card.box = BOUNDING_VOLUME(VECTOR3(4.0f), VECTOR3(6.0f));
    AddMeshBlock(leaves, card, RBT_CARD_LEAVES);
    EXPECT_FALSE(leaves.IsInsideConvexHull(kIdentity, planes, count));
    EXPECT_FALSE(leaves.IsInsideConvexHullWhole(kIdentity, planes, count));

    BOUNDING_VOLUME box;
    MATRIX4 shifted[1] = {MATRIX4::IdentityMatrix};
    shifted[0].SetTranslation(VECTOR3(10.0f, 0.0f, 0.0f));
    cube.ComputePreciseBoundingVolume(shifted, box);
    // Moved by 10, the cube starts at x = 9, and the query widens the box by 0.1 on each side.
    EXPECT_FLOAT_EQ(box.min.x, 8.9f);
    EXPECT_FLOAT_EQ(box.max.y, 1.1f);
    cube.ComputeBoundingVolume(shifted, box);
    EXPECT_FLOAT_EQ(box.max.x, 11.1f);
    GeometrySet none;
    none.ComputeBoundingVolume(kIdentity, box);
    // With no blocks the result is the empty box, and the 0.1 of padding is still applied to it.
    EXPECT_FLOAT_EQ(box.min.x, GeometrySet::kEmptyBoxExtent - 0.1f);
    EXPECT_FLOAT_EQ(box.max.x, -GeometrySet::kEmptyBoxExtent + 0.1f);
    none.ComputeConvexHull(kIdentity, planes, count);
    delete[] planes;
    EXPECT_EQ(count, 0);
}

TEST(GeometryQueries, SkinnedBlocksAreTestedWhereTheirBonesPutThem)
{
    GeometrySet set;
    MeshDescription skin = SkinnedQuad("skin", 0);
    // Two palette entries: the second maps to a bone no skeleton has, and its weight is left out.
    for (VERTEX& v : skin.vertices) {
        // The low bytes of direction2 select palette entries and those of texcoord2 hold their
        // weights. The first entry has the full weight of 255, so leaving the second out puts the
        // vertex exactly where the first bone does.
        v.direction2 = 0 | (3u << 8);
        v.texcoord2 = 255u | (128u << 8);
    }
    const int32_t index = AddMeshBlock(set, skin, RBT_SKINNED);
    // Palette entry 0 leads to bone 1, not bone 0. Only bone 1 is lifted below, so a query that
    // skipped the map would find the quad unmoved.
    const uint32_t map[2] = {1, RENDER_BLOCK::kNoBone};
    set.GetRenderBlock(index)->SetBoneMap(map, 2);
    MATRIX4 bones[2] = {MATRIX4::IdentityMatrix, MATRIX4::IdentityMatrix};
    bones[1].SetTranslation(VECTOR3(0.0f, 3.0f, 0.0f));
    float t = 100.0f;
    ASSERT_TRUE(set.RayIntersectPolyNearestSub(VECTOR3(0.0f, 10.0f, 0.1f), VECTOR3(0, -1, 0), t, index, nullptr, nullptr,
                                               bones));
    EXPECT_FLOAT_EQ(t, 7.0f) << "the quad moved up with bone 1";
    t = 100.0f;
    ASSERT_TRUE(set.RayIntersectPolyNearestSub(VECTOR3(0.0f, 10.0f, 0.1f), VECTOR3(0, -1, 0), t, index, nullptr, nullptr,
                                               nullptr));
    EXPECT_FLOAT_EQ(t, 10.0f) << "without skin matrices the stored positions";
    // This thin box encloses y = 3, where bone 1 puts the quad. Without skin matrices the quad is
    // tested at y = 0 and the box misses it.
    EXPECT_TRUE(set.BoxIntersectPolyWS(kIdentity, VECTOR3(-0.2f, 2.9f, 0.1f), VECTOR3(0.2f, 3.1f, 0.4f), bones));
    EXPECT_FALSE(set.BoxIntersectPolyWS(kIdentity, VECTOR3(-0.2f, 2.9f, 0.1f), VECTOR3(0.2f, 3.1f, 0.4f), nullptr));
}

}  // namespace
}  // namespace tvk::test
