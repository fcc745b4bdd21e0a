// The octant codes of a segment test: the sectors counter-clockwise from the first axis (signed
// zeros, ties on the diagonals, NaN), the batch of vertices against one vertex at a time over
// seeded positions of every count, and the segment test of a block against its plain form over
// seeded bumpy grids with triangles that name missing vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "foundation/math/Basis.h"
#include "materials/RenderableObject.h"
#include "materials/SegmentOctants.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SegmentOctants, TheSectorsGoCounterClockwiseFromTheFirstAxis)
{
    struct Case {
        float x, y;
        uint8_t code;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0},   {0.5f, 1.0f, 1},   {-0.5f, 1.0f, 2}, {-1.0f, 0.5f, 3},  {-1.0f, -0.5f, 4},
        {-0.5f, -1.0f, 5}, {0.5f, -1.0f, 6},  {1.0f, -0.5f, 7}, {0.0f, 0.0f, 0},   {-0.0f, -0.0f, 0},
        {-0.0f, 1.0f, 1},  {1.0f, 1.0f, 0},   {-1.0f, 1.0f, 3}, {-1.0f, -1.0f, 4}, {1.0f, -1.0f, 7},
        {kNaN, 1.0f, 0},   {1.0f, kNaN, 1},   {-kNaN, -kNaN, 0}, {kInf, -kInf, 7},  {-2.0f, kInf, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(int(SegmentOctantCode(c.x, c.y)), int(c.code)) << c.x << ", " << c.y;
}

float Pick(std::mt19937& random)
{
    // Mostly ordinary values, some of them the exceptional ones the codes must agree on.
    static const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, kNaN, -kNaN, kInf, -kInf, 1e-40f, -1e-40f};
    std::uniform_int_distribution<int> kind(0, 9);
    if (kind(random) == 0) return kSpecial[std::uniform_int_distribution<int>(0, 9)(random)];
    return std::uniform_real_distribution<float>(-50.0f, 50.0f)(random);
}

TEST(SegmentOctants, TheBatchGivesEveryVertexItsOwnCode)
{
    std::mt19937 random(41);
    for (int32_t count = 0; count <= 37; ++count) {
        std::vector<VERTEX> vertices;
        for (int32_t v = 0; v < count; ++v) vertices.push_back(MakeVertex(VECTOR3(Pick(random), Pick(random), Pick(random))));
        VECTOR3 u, w;
        BuildPerpendicularBasis(VECTOR3(Pick(random), Pick(random), Pick(random)), u, w);
        const float ou = Pick(random), ow = Pick(random);
        std::vector<uint8_t> codes(size_t(count) + 1, 0xEE);
        SegmentOctantCodes(vertices.data(), count, u, w, ou, ow, codes.data());
        for (int32_t v = 0; v < count; ++v) {
            const VECTOR3& p = vertices[size_t(v)].position;
            EXPECT_EQ(int(codes[size_t(v)]), int(SegmentOctantCode(mtDot(p, u) - ou, mtDot(p, w) - ow)))
                << "count " << count << ", vertex " << v;
        }
        EXPECT_EQ(codes[size_t(count)], 0xEE) << "written past the last vertex, count " << count;
    }
}

// The segment test of one block the plain way: every triangle's codes from one vertex at a time
// and the bits of the surround table, then the same hit test on the survivors.
struct PlainHit {
    float t = 1.0f;
    int32_t triangle = -1;
    VECTOR3 normal{0.0f}, point{0.0f};
};

constexpr uint8_t kSurroundBits[64] = {
    0x10, 0x30, 0x70, 0xF0, 0xFF, 0x1E, 0x1C, 0x18, 0x30, 0x20, 0x60, 0xE0, 0xE1, 0xFF, 0x3C, 0x38,
    0x70, 0x60, 0x40, 0xC0, 0xC1, 0xC3, 0xFF, 0x78, 0xF0, 0xE0, 0xC0, 0x80, 0x81, 0x83, 0x87, 0xFF,
    0xFF, 0xE1, 0xC1, 0x81, 0x01, 0x03, 0x07, 0x0F, 0x1E, 0xFF, 0xC3, 0x83, 0x03, 0x02, 0x06, 0x0E,
    0x1C, 0x3C, 0xFF, 0x87, 0x07, 0x06, 0x04, 0x0C, 0x18, 0x38, 0x78, 0xFF, 0x0F, 0x0E, 0x0C, 0x08,
};

bool SameSidePlain(const VECTOR3& n, const VECTOR3& a, const VECTOR3& b, const VECTOR3& o, const VECTOR3& p)
{
    const VECTOR3 e = CrossProduct(n, b - a);
    const float k = mtDot(e, a + b) * 0.5f;
    return !((mtDot(e, o) - k) * (mtDot(e, p) - k) < 0.0f);
}

PlainHit PlainCross(const MeshDescription& mesh, const VECTOR3& dir, const VECTOR3& origin)
{
    PlainHit best;
    VECTOR3 u, w;
    BuildPerpendicularBasis(dir, u, w);
    const float ou = mtDot(origin, u), ow = mtDot(origin, w);
    std::vector<uint8_t> codes;
    for (const VERTEX& v : mesh.vertices) codes.push_back(SegmentOctantCode(mtDot(v.position, u) - ou, mtDot(v.position, w) - ow));
    for (int32_t k = 0; k < int32_t(mesh.triangles.size()); ++k) {
        const TRIANGLE& tri = mesh.triangles[size_t(k)];
        if (tri.v[0] >= codes.size() || tri.v[1] >= codes.size() || tri.v[2] >= codes.size()) continue;
        const uint32_t bit = 64u * codes[tri.v[2]] + 8u * codes[tri.v[1]] + codes[tri.v[0]];
        if (!((kSurroundBits[bit / 8] >> (bit % 8)) & 1u)) continue;
        const VECTOR3& a = mesh.vertices[tri.v[0]].position;
        const VECTOR3& b = mesh.vertices[tri.v[1]].position;
        const VECTOR3& c = mesh.vertices[tri.v[2]].position;
        const VECTOR3 n = CrossProduct(a, b) + CrossProduct(b, c) + CrossProduct(c, a);
        if (double(mtLength(n)) < double(0.0001f)) continue;
        const float along = mtDot(n, dir);
        if (along == 0.0f) continue;
        const float tt = float((double(mtDot(n, a + b + c)) * 0.3333333134651184 - double(mtDot(n, origin))) / double(along));
        if (tt < 0.0f || tt > best.t) continue;
        const VECTOR3 p = origin + dir * tt;
        if (!SameSidePlain(n, a, b, c, p) || !SameSidePlain(n, b, c, a, p) || !SameSidePlain(n, c, a, b, p)) continue;
        best = {tt, k, n, p};
    }
    return best;
}

// A grid of (size + 1)^2 vertices, bumped at random, two triangles a cell (a few of them naming a
// vertex past the last), and an odd vertex out at the end so the count is not a multiple of four.
MeshDescription BumpyGrid(std::mt19937& random, int size)
{
    std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
    MeshDescription mesh;
    for (int z = 0; z <= size; ++z)
        for (int x = 0; x <= size; ++x) mesh.vertices.push_back(MakeVertex(VECTOR3(float(x), bump(random), float(z))));
    mesh.vertices.push_back(MakeVertex(VECTOR3(0.5f, 3.0f, 0.5f)));
    const auto at = [size](int x, int z) { return uint16_t(z * (size + 1) + x); };
    for (int z = 0; z < size; ++z)
        for (int x = 0; x < size; ++x) {
            mesh.triangles.push_back({{at(x, z), at(x, z + 1), at(x + 1, z + 1)}});
            mesh.triangles.push_back({{at(x, z), at(x + 1, z + 1), at(x + 1, z)}});
        }
    const uint16_t missing = uint16_t(mesh.vertices.size());
    mesh.triangles.push_back({{0, 1, missing}});
    mesh.triangles.push_back({{missing, at(1, 1), at(0, 1)}});
    return mesh;
}

TEST(SegmentOctants, TheSegmentTestOfABlockFindsWhatThePlainFormFinds)
{
    std::mt19937 random(23);
    int hits = 0;
    for (int grid = 0; grid < 4; ++grid) {
        const int size = 6 + 5 * grid;
        const MeshDescription mesh = BumpyGrid(random, size);
        GeometrySet set;
        AddMeshBlock(set, mesh, RBT_RIGID);
        std::uniform_real_distribution<float> across(-1.0f, float(size) + 1.0f), lean(-0.7f, 0.7f);
        for (int s = 0; s < 200; ++s) {
            // Downward segments, some steep, some straight down (the vertical basis), some through
            // grid vertices exactly.
            VECTOR3 origin(across(random), 2.0f, across(random));
            if (s % 10 == 0) origin = VECTOR3(float(s % size), 2.0f, float((s / 10) % size));
            VECTOR3 dir(s % 4 == 0 ? 0.0f : lean(random), -4.0f, s % 4 == 0 ? 0.0f : lean(random));
            const PlainHit plain = PlainCross(mesh, dir, origin);
            float t = -1.0f;
            int32_t triangle = -2;
            VECTOR3 normal(9.0f), point(9.0f);
            const bool hit = RenderableObject::CrossHit(&set, 0, dir, origin, &t, &normal, &point, &triangle);
            EXPECT_EQ(hit, plain.triangle >= 0) << "grid " << grid << ", segment " << s;
            EXPECT_EQ(triangle, plain.triangle) << "grid " << grid << ", segment " << s;
            EXPECT_EQ(std::memcmp(&t, &plain.t, sizeof t), 0) << "grid " << grid << ", segment " << s;
            EXPECT_EQ(std::memcmp(&normal, &plain.normal, sizeof normal), 0) << "grid " << grid << ", segment " << s;
            EXPECT_EQ(std::memcmp(&point, &plain.point, sizeof point), 0) << "grid " << grid << ", segment " << s;
            hits += hit ? 1 : 0;
        }
    }
    EXPECT_GT(hits, 400) << "most segments should reach the grid";
}

}  // namespace
}  // namespace tvk::test
