// The decal geometry builder: decal texture coordinates, the facing limit, clipping against the
// box, the skinned path taking whole triangles, and what vertices made by cutting carry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshTypes.h"
#include "anim/RenderBlock.h"
#include "foundation/math/PackedFormats.h"
#include "materials/DecalInterface.h"
#include "materials/RenderableObject.h"
#include "support/DecalFixture.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"

namespace tvk::test {
namespace {

// Feeds small hand-built triangles to DecalInterface and checks the geometry that comes out. Most
// tests call the static or skinned collect function directly and look at the DecalPiece it fills;
// one goes the whole way through InsertDecal and ProcessDelayedDecals to the object's decal
// geometry set. A box is given as its centre, then the depth vector and two side vectors, each
// reaching from the centre to a face, so a side of length 0.25 makes a box 0.5 wide.
// DecalInterface keeps state between calls, which is why the fixture resets it.
VERTEX Corner(const VECTOR3& position, const VECTOR3& normal, uint32_t bytes16 = 0, uint32_t bytes20 = 0)
{
    VERTEX v;
    std::memset(&v, 0, sizeof v);
    v.position = position;
    v.normal = VECTOR32DWORD(normal);
    v.direction2 = bytes16;
    v.texcoord2 = bytes20;
    return v;
}

// A block of the given vertices and triangles (owned by the returned set).
GeometrySet* BlockOf(const std::vector<VERTEX>& vertices, const std::vector<TRIANGLE>& triangles, int32_t type = RBT_RIGID)
{
    // The caller receives the reference and has to call Release on it.
    auto* set = new GeometrySet();
    const int32_t b = set->AddRenderBlock(int32_t(vertices.size()), int32_t(triangles.size()), 0, type);
    RENDER_BLOCK* block = set->GetRenderBlock(b);
    // The block was created with exactly these counts, so the two copies fill its arrays and go no
    // further.
    std::memcpy(block->vertices, vertices.data(), vertices.size() * sizeof(VERTEX));
    std::memcpy(block->triangles, triangles.data(), triangles.size() * sizeof(TRIANGLE));
    return set;
}

// Resets DecalInterface before and after each test, so that no decal or setting passes from one to
// the next, and releases the last block set.
class DecalGeometry : public ::testing::Test {
protected:
    DecalGeometry() { DecalInterface::Reset(); }
    ~DecalGeometry() override
    {
        DecalInterface::Reset();
        if (set) set->Release();
    }

    // Owned by the fixture. A test that builds several sets must release the old one before it
    // stores the next, as the destructor releases only the last.
    GeometrySet* set = nullptr;
    // Used again for several collect calls in one test: each call replaces the earlier contents,
    // so a count of 0 means that this call took nothing.
    DecalPiece piece;
};

TEST(DecalCoordinates, MinusOneZeroAndOneGiveTheEdgesAndTheMiddle)
{
    // The stored value is (c + 1) x 2048, with c held to -4..4. So 0.5 gives 1.5 x 2048 = 3072, 9
    // is treated as 4 and gives 5 x 2048 = 10240, and -30 is treated as -4 and gives -3 x 2048 =
    // -6144.
    const struct {
        float c;
        int16_t stored;
    } cases[] = {{-1.0f, 0}, {0.0f, 2048}, {1.0f, 4096}, {0.5f, 3072}, {4.0f, 10240}, {9.0f, 10240}, {-4.0f, -6144}, {-30.0f, -6144}};
    for (const auto& c : cases) EXPECT_EQ(DecalInterface::DecalCoordinate(c.c), c.stored) << c.c;
}

TEST_F(DecalGeometry, AFacePastAbout89Point4DegreesToTheDepthVectorTakesNothing)
{
    const struct {
        float degrees;  // between the face's normal and the depth vector
        bool taken;
    } cases[] = {{0.0f, true}, {60.0f, true}, {88.0f, true}, {89.7f, false}, {90.0f, false}, {135.0f, false}, {180.0f, false}};
    // The cosine at 88 degrees is about 0.035 and at 89.7 about 0.005; the limit lies between
    // them, near 0.01.
    for (const auto& c : cases) {
        if (set) set->Release();
        const float r = c.degrees * 3.14159265f / 180.0f;
        // Only the stored normals tilt. The corners stay flat in the plane y = 0 and well inside
        // the box, so neither clipping nor the triangle's own plane can explain a rejection.
        const VECTOR3 normal(std::sin(r), std::cos(r), 0.0f);
        set = BlockOf({Corner(VECTOR3(-0.1f, 0, -0.1f), normal), Corner(VECTOR3(-0.1f, 0, 0.1f), normal),
                       Corner(VECTOR3(0.1f, 0, 0), normal)},
                      {TRIANGLE{{0, 1, 2}}});
        DecalInterface::CollectStaticTriangles(piece, *set->GetRenderBlock(0), MATRIX4::IdentityMatrix, VECTOR3(0, 0, 0),
                                               VECTOR3(0, 1, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0));
        EXPECT_EQ(piece.TriangleCount() > 0, c.taken) << c.degrees;
    }
}

TEST_F(DecalGeometry, ATriangleCrossingOneBoxFaceYieldsOneOrTwoTrianglesInItsWinding)
{
    const VECTOR3 up(0, 1, 0);
    const struct {
        std::vector<VECTOR3> corners;
        int32_t triangles;
    } cases[] = {
        {{VECTOR3(-0.5f, 0, -0.5f), VECTOR3(-0.5f, 0, 0.5f), VECTOR3(0.5f, 0, 0)}, 1},  // inside
        {{VECTOR3(-0.5f, 0, -0.5f), VECTOR3(-0.5f, 0, 0.5f), VECTOR3(2.0f, 0, 0)}, 2},  // one corner out
        {{VECTOR3(-0.5f, 0, 0), VECTOR3(2.0f, 0, 0.5f), VECTOR3(2.0f, 0, -0.5f)}, 1},   // two corners out
        {{VECTOR3(1.5f, 0, 0), VECTOR3(2.0f, 0, 0.5f), VECTOR3(2.0f, 0, -0.5f)}, 0},    // all out
    };
    for (const auto& c : cases) {
        if (set) set->Release();
        set = BlockOf({Corner(c.corners[0], up), Corner(c.corners[1], up), Corner(c.corners[2], up)}, {TRIANGLE{{0, 1, 2}}});
        DecalInterface::CollectStaticTriangles(piece, *set->GetRenderBlock(0), MATRIX4::IdentityMatrix, VECTOR3(0, 0, 0),
                                               VECTOR3(0, 1, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0));
        ASSERT_EQ(piece.TriangleCount(), c.triangles);
        for (int32_t t = 0; t < piece.TriangleCount(); ++t) {
            const VECTOR3& a = piece.vertices[size_t(piece.indices[size_t(3 * t)])].position;
            const VECTOR3& b = piece.vertices[size_t(piece.indices[size_t(3 * t + 1)])].position;
            const VECTOR3& d = piece.vertices[size_t(piece.indices[size_t(3 * t + 2)])].position;
            const VECTOR3 n = CrossProduct(b - a, d - a);
            const VECTOR3 source = CrossProduct(c.corners[1] - c.corners[0], c.corners[2] - c.corners[0]);
            // Both normals point along y, so a positive product means the same winding. A triangle
            // without area gives 0 and fails too.
            EXPECT_GT(n.y * source.y, 0.0f) << "the winding is kept";
            // The small margin allows for rounding in the cut positions.
            for (const VECTOR3* p : {&a, &b, &d}) EXPECT_LE(p->x, 1.0001f);
        }
    }
}

TEST_F(DecalGeometry, ACutVertexCarriesBytes16To19OfTheNearerCornerOfItsEdge)
{
    // A 2 x 2 quad cut by a box 0.5 wide along x: every cut lies on an edge between a corner at
    // x = -1 and one at x = +1, so the nearer corner is the one on the cut's side.
    constexpr uint32_t kLeft = 0x11223344u, kRight = 0x55667788u;
    DecalTarget target(1, 2.0f);
    RENDER_BLOCK* grid = target.drawn.GetRenderBlock(0);
    for (int32_t v = 0; v < grid->vertexCount; ++v)
        grid->vertices[v].direction2 = grid->vertices[v].position.x < 0.0f ? kLeft : kRight;
    // The box is centred at x = 0.1 and reaches 0.25 each way, so the cuts fall at x = -0.15 and
    // 0.35. The first is 0.85 from the left corner and 1.15 from the right, so it takes the left
    // value; the second is 0.65 from the right corner and takes that one.
    auto* decal = new DecalStruct(SPtrReference<Material>(), VECTOR3(0.1f, 0, 0), VECTOR3(0, 0.5f, 0),
                                  VECTOR3(0.25f, 0, 0), VECTOR3(0, 0, 2.0f), 10.0f, 0);
    auto* instance = new DecalRobj();
    instance->object = &target.drawn;
    decal->instances.push_back(instance);
    DecalInterface::InsertDecal(decal, 0xFFFFFFFFu);
    // Inserting only queues the decal. The geometry set is built here, so it must not be fetched
    // earlier.
    DecalInterface::ProcessDelayedDecals();
    GeometrySet* decals = target.drawn.GetDecalGeometrySet();
    ASSERT_TRUE(decals);
    const RENDER_BLOCK* block = decals->GetRenderBlock(0);
    // Without this, a block with no vertices would pass the loop below unchecked.
    ASSERT_GT(block->vertexCount, 0);
    for (int32_t v = 0; v < block->vertexCount; ++v) {
        const VERTEX& cut = block->vertices[v];
        // The value must be one corner's bytes unchanged, not a blend of the two.
        EXPECT_EQ(cut.direction2, cut.position.x < 0.0f ? kLeft : kRight) << cut.position.x;
        EXPECT_EQ(cut.normal >> 24, 3u * 33u + 2u) << "slot code of the first free slot of the second bank";
        EXPECT_EQ(cut.tangent >> 24, 0xFFu);
    }
}

TEST_F(DecalGeometry, ASkinnedTriangleWithOneVertexInsideIsTakenWhole)
{
    const VECTOR3 up(0, 1, 0);
    // Every vertex weighted 255 to palette entry 0 (byte 0 = 3 x 0).
    constexpr uint32_t kWeights = 0x000000FFu;
    // Two triangles far apart: the first has a corner at the origin, the second starts at (20, 0,
    // 20) and lies outside every box used here.
    set = BlockOf({Corner(VECTOR3(0, 0, 0), up, 0, kWeights), Corner(VECTOR3(8, 0, 0), up, 0, kWeights),
                   Corner(VECTOR3(0, 0, 8), up, 0, kWeights), Corner(VECTOR3(20, 0, 20), up, 0, kWeights),
                   Corner(VECTOR3(28, 0, 20), up, 0, kWeights), Corner(VECTOR3(20, 0, 28), up, 0, kWeights)},
                  {TRIANGLE{{0, 2, 1}}, TRIANGLE{{3, 5, 4}}}, RBT_SKINNED);
    RENDER_BLOCK& block = *set->GetRenderBlock(0);
    const uint32_t palette[1] = {0};
    block.SetBoneMap(palette, 1);
    MATRIX4 bone = MATRIX4::IdentityMatrix;
    // The bone moves everything by 1 along x. Vertex 0 reaches the box only after skinning: at
    // rest it is 1 away from the centre, and the box extends just 0.5.
    bone.SetTranslation(VECTOR3(1.0f, 0.0f, 0.0f));
    // The box around (1, 0, 0) holds the skinned vertex 0 only.
    DecalInterface::CollectSkinnedTriangles(piece, &bone, 1, block, VECTOR3(1.0f, 0, 0), VECTOR3(0, 0.5f, 0),
                                            VECTOR3(0, 0, 0.5f), VECTOR3(0.5f, 0, 0));
    ASSERT_EQ(piece.TriangleCount(), 1);
    // Only the corners of the triangle taken are copied, not all six vertices of the block.
    ASSERT_EQ(piece.vertices.size(), 3u);
    // The triangle is listed as 0, 2, 1, so its second index is vertex 2, moved from (0, 0, 8) to
    // (1, 0, 8). That is far outside the box, where clipping would have cut it off.
    ExpectExact(piece.vertices[size_t(piece.indices[1])].position, VECTOR3(1.0f, 0.0f, 8.0f));  // skinned, not clipped
    EXPECT_EQ(piece.values[0], -1);
    EXPECT_NE(block.decalCaches[0], nullptr) << "the lookup stays in the block";
    // A box that holds no vertex takes nothing, even across a triangle.
    DecalInterface::CollectSkinnedTriangles(piece, &bone, 1, block, VECTOR3(3.0f, 0, 3.0f), VECTOR3(0, 0.5f, 0),
                                            VECTOR3(0, 0, 0.5f), VECTOR3(0.5f, 0, 0));
    EXPECT_EQ(piece.TriangleCount(), 0);
    // Normals with no positive part along the depth vector keep a vertex out.
    DecalInterface::CollectSkinnedTriangles(piece, &bone, 1, block, VECTOR3(1.0f, 0, 0), VECTOR3(0, -0.5f, 0),
                                            VECTOR3(0, 0, 0.5f), VECTOR3(0.5f, 0, 0));
    EXPECT_EQ(piece.TriangleCount(), 0);
}

}  // namespace
}  // namespace tvk::test
