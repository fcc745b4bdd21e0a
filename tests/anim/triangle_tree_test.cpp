// Triangle trees: the nearest-triangle ray query answers with a block's tree exactly what the plain
// loop over all its triangles answers (same triangle, distance, point and normal, the same block,
// ties to the later triangle), over seeded random geometry and rays aimed at shared corners and
// edges, coplanar and repeated triangles and degenerate ones; the tree is made by the first query
// and follows its block through transforms and edits; and a walk visits few of many triangles.
//
// The plain loop's answers come from clones of the blocks: a clone borrows its source's vertices,
// keeps its triangles in order, and gets no tree.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/TriangleTree.h"
#include "foundation/math/Transform.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

using Rng = std::mt19937;

float Uniform(Rng& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

int Pick(Rng& rng, int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); }

VECTOR3 RandomPoint(Rng& rng, float extent)
{
    return VECTOR3(Uniform(rng, -extent, extent), Uniform(rng, -extent, extent), Uniform(rng, -extent, extent));
}

MeshDescription Named(const char* name)
{
    MeshDescription mesh;
    mesh.name = name;
    return mesh;
}

uint16_t AddVertex(MeshDescription& mesh, const VECTOR3& p)
{
    mesh.vertices.push_back(MakeVertex(p));
    return uint16_t(mesh.vertices.size() - 1);
}

// A grid of unit cells, flat or with random heights, turned and moved when `turned` so that its
// corners are no longer exact; the two diagonals alternate.
MeshDescription Grid(Rng& rng, int cells, bool wavy, bool turned)
{
    MeshDescription mesh = Named("grid");
    MATRIX4 m = MATRIX4::IdentityMatrix;
    if (turned) {
        m.SetRotation(VECTOR3(Uniform(rng, -3.0f, 3.0f), Uniform(rng, -3.0f, 3.0f), Uniform(rng, -3.0f, 3.0f)));
        m.SetTranslation(RandomPoint(rng, 5.0f));
    }
    const float half = float(cells) * 0.5f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const VECTOR3 flat(float(x) - half, wavy ? Uniform(rng, -0.3f, 0.3f) : 0.0f, float(z) - half);
            VECTOR3 p;
            mtTransform(m, flat, p);
            AddVertex(mesh, p);
        }
    const auto at = [cells](int x, int z) { return uint16_t(z * (cells + 1) + x); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            if ((x + z) % 2 == 0) {
                mesh.triangles.push_back({{at(x, z), at(x, z + 1), at(x + 1, z + 1)}});
                mesh.triangles.push_back({{at(x, z), at(x + 1, z + 1), at(x + 1, z)}});
            } else {
                mesh.triangles.push_back({{at(x, z), at(x, z + 1), at(x + 1, z)}});
                mesh.triangles.push_back({{at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)}});
            }
        }
    return mesh;
}

// Random triangles of mixed sizes, some of them repeated (the same corners again, or the same
// positions through new vertices, or wound the other way) and some lying in one plane over others.
MeshDescription Soup(Rng& rng, int count)
{
    MeshDescription mesh = Named("soup");
    for (int i = 0; i < count; ++i) {
        const VECTOR3 centre = RandomPoint(rng, 6.0f);
        const float size = Uniform(rng, 0.05f, 3.0f);
        const uint16_t a = AddVertex(mesh, centre + RandomPoint(rng, size));
        const uint16_t b = AddVertex(mesh, centre + RandomPoint(rng, size));
        const uint16_t c = AddVertex(mesh, centre + RandomPoint(rng, size));
        mesh.triangles.push_back({{a, b, c}});
        switch (Pick(rng, 6)) {
        case 0:
            mesh.triangles.push_back({{a, b, c}});
            break;
        case 1: {
            const uint16_t a2 = AddVertex(mesh, mesh.vertices[a].position);
            const uint16_t b2 = AddVertex(mesh, mesh.vertices[b].position);
            const uint16_t c2 = AddVertex(mesh, mesh.vertices[c].position);
            mesh.triangles.push_back({{a2, b2, c2}});
            break;
        }
        case 2:
            mesh.triangles.push_back({{a, c, b}});
            break;
        case 3: {
            // A smaller triangle in the same plane, inside this one.
            const VECTOR3 pa = mesh.vertices[a].position, pb = mesh.vertices[b].position, pc = mesh.vertices[c].position;
            const uint16_t m1 = AddVertex(mesh, (pa + pb) * 0.5f);
            const uint16_t m2 = AddVertex(mesh, (pb + pc) * 0.5f);
            const uint16_t m3 = AddVertex(mesh, (pc + pa) * 0.5f);
            mesh.triangles.push_back({{m1, m2, m3}});
            break;
        }
        default:
            break;
        }
    }
    return mesh;
}

// Fans of triangles around shared centres, and triangles too thin or small to bound: slivers whose
// corners lie (nearly) on one line, repeated corners, needles, and corners far out.
MeshDescription FansAndSlivers(Rng& rng, int fans)
{
    MeshDescription mesh = Named("fans");
    for (int f = 0; f < fans; ++f) {
        const VECTOR3 centre = RandomPoint(rng, 5.0f);
        const uint16_t hub = AddVertex(mesh, centre);
        const int spokes = 3 + Pick(rng, 6);
        const VECTOR3 axis = Normalize(RandomPoint(rng, 1.0f));
        const VECTOR3 side = Normalize(CrossProduct(axis, VECTOR3(0.3f, 1.0f, 0.2f)));
        const VECTOR3 other = CrossProduct(axis, side);
        uint16_t first = 0, previous = 0;
        for (int s = 0; s < spokes; ++s) {
            const float angle = 6.2831853f * float(s) / float(spokes);
            const uint16_t rim = AddVertex(mesh, centre + (side * std::cos(angle) + other * std::sin(angle)) * 1.5f);
            if (s == 0) first = rim;
            else mesh.triangles.push_back({{hub, previous, rim}});
            previous = rim;
        }
        mesh.triangles.push_back({{hub, previous, first}});
    }
    for (int s = 0; s < fans; ++s) {
        const VECTOR3 a = RandomPoint(rng, 5.0f), dir = RandomPoint(rng, 2.0f);
        const uint16_t ia = AddVertex(mesh, a);
        const uint16_t ib = AddVertex(mesh, a + dir);
        switch (Pick(rng, 7)) {
        case 5:
        case 6: {
            // A needle (smallest angle 1e-4 to 2e-3): its computed normal leans the most.
            const VECTOR3 across = Normalize(CrossProduct(dir, RandomPoint(rng, 1.0f))) * mtLength(dir);
            const VECTOR3 c = a + dir * Uniform(rng, 0.1f, 0.9f) + across * Uniform(rng, 1e-4f, 2e-3f);
            mesh.triangles.push_back({{ia, ib, AddVertex(mesh, c)}});
            break;
        }
        case 0:  // on one line
            mesh.triangles.push_back({{ia, ib, AddVertex(mesh, a + dir * Uniform(rng, -1.0f, 2.0f))}});
            break;
        case 1:  // nearly on one line
            mesh.triangles.push_back({{ia, ib, AddVertex(mesh, a + dir * 0.5f + RandomPoint(rng, 1e-5f))}});
            break;
        case 2:  // a repeated corner
            mesh.triangles.push_back({{ia, ib, ia}});
            break;
        case 3:  // tiny
            mesh.triangles.push_back({{ia, AddVertex(mesh, a + RandomPoint(rng, 1e-6f)), AddVertex(mesh, a + RandomPoint(rng, 1e-6f))}});
            break;
        default:  // one corner very far out
            mesh.triangles.push_back({{ia, ib, AddVertex(mesh, a + dir * 1e17f)}});
            break;
        }
    }
    return mesh;
}

std::vector<VECTOR3> Corners(const GeometrySet& set)
{
    std::vector<VECTOR3> points;
    for (int32_t b = 0; b < set.GetRenderBlockCount(); ++b) {
        const RENDER_BLOCK& block = *set.GetRenderBlock(b);
        for (int32_t v = 0; v < block.vertexCount; ++v) points.push_back(block.vertices[v].position);
    }
    return points;
}

using Corners3 = std::array<VECTOR3, 3>;

std::vector<Corners3> Triangles(const GeometrySet& set)
{
    std::vector<Corners3> triangles;
    for (int32_t b = 0; b < set.GetRenderBlockCount(); ++b) {
        const RENDER_BLOCK& block = *set.GetRenderBlock(b);
        for (int32_t t = 0; t < block.triangleCount; ++t) {
            const TRIANGLE& tri = block.triangles[t];
            triangles.push_back({block.vertices[tri.v[0]].position, block.vertices[tri.v[1]].position,
                                 block.vertices[tri.v[2]].position});
        }
    }
    return triangles;
}

struct Ray {
    VECTOR3 origin, dir;
};

// Rays of every kind the tests care about: random, straight down the axes, aimed through corners,
// along or across edges and into triangles, and starting on a corner.
Ray RandomRay(Rng& rng, const std::vector<VECTOR3>& corners, const std::vector<Corners3>& triangles)
{
    const VECTOR3 origin = RandomPoint(rng, 12.0f);
    const VECTOR3& corner = corners[size_t(Pick(rng, int(corners.size())))];
    const Corners3& triangle = triangles[size_t(Pick(rng, int(triangles.size())))];
    const int side = Pick(rng, 3);
    const std::pair<VECTOR3, VECTOR3> edge(triangle[size_t(side)], triangle[size_t((side + 1) % 3)]);
    const float along = Uniform(rng, 0.0f, 1.0f);
    switch (Pick(rng, 9)) {
    case 8: {
        const float u = Uniform(rng, 0.0f, 1.0f), v = Uniform(rng, 0.0f, 1.0f - u);
        const VECTOR3 inside = triangle[0] + (triangle[1] - triangle[0]) * u + (triangle[2] - triangle[0]) * v;
        return {origin, inside - origin};
    }
    case 0:
        return {origin, RandomPoint(rng, 1.0f)};
    case 1: {
        // Down an axis onto a corner or the middle of an edge: zero components in the direction.
        const VECTOR3 target = Pick(rng, 2) ? corner : (edge.first + edge.second) * 0.5f;
        const int axis = Pick(rng, 3);
        VECTOR3 start = target, dir(0.0f, 0.0f, 0.0f);
        (&start.x)[axis] += 10.0f;
        (&dir.x)[axis] = -Uniform(rng, 0.1f, 3.0f);
        return {start, dir};
    }
    case 2:
        return {origin, (corner - origin) * Uniform(rng, 0.5f, 2.0f)};
    case 3:
        return {origin, (edge.first * (1.0f - along) + edge.second * along) - origin};
    case 4:
        return {origin, (edge.first + edge.second) * 0.5f - origin};
    case 5:  // along an edge, in the planes of the triangles beside it
        return {edge.first - (edge.second - edge.first), edge.second - edge.first};
    case 6:  // from a corner
        return {corner, RandomPoint(rng, 1.0f)};
    default:  // through a corner from far away
        return {corner + RandomPoint(rng, 1.0f) * 40.0f, corner - (corner + RandomPoint(rng, 1.0f) * 40.0f)};
    }
}

// Clones of every block of a set, in order: the same positions and triangles, queried by the plain
// loop.
struct PlainTwin {
    explicit PlainTwin(GeometrySet& source)
    {
        for (int32_t b = 0; b < source.GetRenderBlockCount(); ++b) {
            uint32_t hidden = 0;
            EXPECT_EQ(set.AddOptimizedRenderBlockClone(&source, b, 0, hidden, true), b);
        }
    }
    GeometrySet set;
};

struct Answer {
    bool found = false;
    float t = 0.0f;
    int32_t block = -7;
    VECTOR3 hit{-1.0f, -2.0f, -3.0f}, normal{-4.0f, -5.0f, -6.0f};
};

bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

bool Same(const VECTOR3& a, const VECTOR3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

bool Same(const Answer& a, const Answer& b)
{
    return a.found == b.found && Same(a.t, b.t) && a.block == b.block && Same(a.hit, b.hit) && Same(a.normal, b.normal);
}

std::string Describe(const Answer& a)
{
    std::ostringstream out;
    out.precision(9);
    out << (a.found ? "hit" : "miss") << " t " << a.t << " block " << a.block << " at (" << a.hit.x << ", " << a.hit.y
        << ", " << a.hit.z << ") n (" << a.normal.x << ", " << a.normal.y << ", " << a.normal.z << ")";
    return out.str();
}

// The whole-set query, and with a block given the one-block query.
Answer Query(const GeometrySet& set, const Ray& ray, float limit, int32_t block)
{
    Answer a;
    a.t = limit;
    if (block < 0) a.found = set.RayIntersectNearestTriangle(ray.origin, ray.dir, a.t, &a.block, &a.hit, &a.normal);
    else a.found = set.RayIntersectPolyNearestSub(ray.origin, ray.dir, a.t, block, &a.hit, &a.normal, nullptr);
    return a;
}

// The plain loop's answer against the tree's for many rays and limits (the largest float, a
// moderate one, the distance found, which the later of tied triangles wins, and just below it);
// failures are reported with their seed and ray.
int CompareWithPlainLoop(GeometrySet& set, Rng& rng, int rays, unsigned seed)
{
    PlainTwin twin(set);
    const std::vector<VECTOR3> corners = Corners(set);
    const std::vector<Corners3> triangles = Triangles(set);
    int failures = 0;
    for (int r = 0; r < rays && failures < 5; ++r) {
        const Ray ray = RandomRay(rng, corners, triangles);
        const int32_t block = Pick(rng, 3) == 0 ? Pick(rng, set.GetRenderBlockCount()) : -1;
        std::vector<float> limits = {FLT_MAX, 15.0f};
        // The plain loop's answer without a limit is asked once: it is the first limit's answer too.
        const Answer first = Query(twin.set, ray, FLT_MAX, block);
        if (first.found) limits.insert(limits.end(), {first.t, std::nextafter(first.t, 0.0f)});
        for (float limit : limits) {
            const Answer plain = limit == FLT_MAX ? first : Query(twin.set, ray, limit, block);
            const Answer walked = Query(set, ray, limit, block);
            if (Same(plain, walked)) continue;
            ++failures;
            ADD_FAILURE() << "seed " << seed << " ray " << r << " from (" << ray.origin.x << ", " << ray.origin.y << ", "
                          << ray.origin.z << ") along (" << ray.dir.x << ", " << ray.dir.y << ", " << ray.dir.z
                          << ") limit " << limit << " block " << block << ": plain loop " << Describe(plain)
                          << ", tree " << Describe(walked);
        }
    }
    for (int32_t b = 0; b < set.GetRenderBlockCount(); ++b) {
        EXPECT_TRUE(set.GetRenderBlock(b)->triangleTree.Get()) << "seed " << seed << " block " << b << " has no tree";
        EXPECT_FALSE(twin.set.GetRenderBlock(b)->triangleTree.Get()) << "a clone has no tree";
    }
    return failures;
}

TEST(TriangleTree, TheTreeFindsWhatThePlainLoopFinds)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Rng rng(seed);
        GeometrySet set;
        AddMeshBlock(set, Grid(rng, 12 + Pick(rng, 10), seed % 2 == 0, seed % 3 != 0));
        AddMeshBlock(set, Soup(rng, 150));
        AddMeshBlock(set, FansAndSlivers(rng, 20));
        // A second grid in the same place as the first: equal distances across blocks.
        Rng again(seed);
        AddMeshBlock(set, Grid(again, 12 + Pick(again, 10), seed % 2 == 0, seed % 3 != 0));
        if (CompareWithPlainLoop(set, rng, 300, seed) > 0) return;
    }
}

// Long slivers (one corner near the middle of the opposite edge), and rays aimed just past their
// sharp tips: the plane-then-inside
// test's rounding accepts some hit points outside a needle's exact box, and its padded box must
// still hold them.
TEST(TriangleTree, RaysPastTheTipsOfLongSliversFindWhatThePlainLoopFinds)
{
    for (unsigned seed = 200; seed < 230; ++seed) {
        Rng rng(seed);
        MeshDescription mesh = Named("slivers");
        std::vector<std::pair<VECTOR3, VECTOR3>> tips;  // the sharp corner and the direction it points
        for (int i = 0; i < 40; ++i) {
            const VECTOR3 along = Normalize(RandomPoint(rng, 1.0f)) * Uniform(rng, 40.0f, 100.0f);
            const VECTOR3 a = RandomPoint(rng, 5.0f) - along * 0.5f;
            const VECTOR3 across = Normalize(CrossProduct(along, RandomPoint(rng, 1.0f))) * mtLength(along);
            const VECTOR3 b = a + along;
            const VECTOR3 c = a + along * Uniform(rng, 0.3f, 0.7f) + across * Uniform(rng, 1e-4f, 3e-4f);
            mesh.triangles.push_back({{AddVertex(mesh, a), AddVertex(mesh, b), AddVertex(mesh, c)}});
            tips.emplace_back(a, along * -1.0f);
            tips.emplace_back(b, along);
        }
        GeometrySet set;
        AddMeshBlock(set, mesh);
        const PlainTwin twin(set);
        int failures = 0;
        for (int r = 0; r < 2000 && failures < 5; ++r) {
            const auto& tip = tips[size_t(Pick(rng, int(tips.size())))];
            const VECTOR3 target = tip.first + tip.second * Uniform(rng, -1e-3f, 1e-3f) + RandomPoint(rng, 1e-5f);
            const VECTOR3 origin = target + RandomPoint(rng, 30.0f);
            const Ray ray{origin, target - origin};
            const Answer plain = Query(twin.set, ray, FLT_MAX, -1);
            const Answer walked = Query(set, ray, FLT_MAX, -1);
            if (Same(plain, walked)) continue;
            ++failures;
            ADD_FAILURE() << "seed " << seed << " ray " << r << ": plain loop " << Describe(plain) << ", tree "
                          << Describe(walked);
        }
        if (failures > 0) return;
    }
}

// A flat grid under triangles of other sizes and windings lying in its plane, in one block: a ray
// straight down meets several of them at exactly the same distance, with different normals (they
// are not normalised, and some face down), and the walk meets them in an order of its own.
MeshDescription OverlappingSheets(Rng& rng)
{
    MeshDescription mesh = Grid(rng, 8, false, false);
    const auto corner = [&rng] { return float(Pick(rng, 9) - 4); };
    for (int i = 0; i < 60; ++i) {
        const uint16_t a = AddVertex(mesh, VECTOR3(corner(), 0.0f, corner()));
        const uint16_t b = AddVertex(mesh, VECTOR3(corner(), 0.0f, corner()));
        const uint16_t c = AddVertex(mesh, VECTOR3(corner(), 0.0f, corner()));
        // Cells of the grid interleaved with the sheets, so that index order is no walk order.
        const size_t cell = size_t(Pick(rng, int(mesh.triangles.size())));
        mesh.triangles.insert(mesh.triangles.begin() + std::ptrdiff_t(cell), TRIANGLE{{a, b, c}});
    }
    return mesh;
}

TEST(TriangleTree, TiesGoToTheLaterTriangleAsInThePlainLoop)
{
    for (unsigned seed = 100; seed < 110; ++seed) {
        Rng rng(seed);
        GeometrySet set;
        AddMeshBlock(set, OverlappingSheets(rng));
        const PlainTwin twin(set);
        int failures = 0;
        for (int r = 0; r < 200 && failures < 5; ++r) {
            const Ray ray{VECTOR3(Uniform(rng, -4.5f, 4.5f), 3.0f, Uniform(rng, -4.5f, 4.5f)), VECTOR3(0.0f, -1.0f, 0.0f)};
            const Answer walked = Query(set, ray, FLT_MAX, -1);
            const Answer plain = Query(twin.set, ray, FLT_MAX, -1);
            if (Same(plain, walked)) continue;
            ++failures;
            ADD_FAILURE() << "seed " << seed << " down at (" << ray.origin.x << ", " << ray.origin.z << "): plain loop "
                          << Describe(plain) << ", tree " << Describe(walked);
        }
        ASSERT_TRUE(set.GetRenderBlock(0)->triangleTree.Get());
        if (failures > 0) return;
    }
}

// A walk that counts its visits: the triangles a ray down onto a big grid is tested against.
int VisitedTriangles(const RENDER_BLOCK& block, const Ray& ray)
{
    int visited = 0;
    const float best = FLT_MAX;
    EXPECT_TRUE(block.triangleTree.GetOrBuild(block)->Walk(ray.origin, ray.dir, best, [&](int32_t) { ++visited; }));
    return visited;
}

TEST(TriangleTree, AWalkVisitsFewOfManyTriangles)
{
    Rng rng(3);
    GeometrySet set;
    const int32_t index = AddMeshBlock(set, Grid(rng, 100, true, false));  // 20,000 triangles
    const RENDER_BLOCK& block = *set.GetRenderBlock(index);
    const TriangleTree* tree = block.triangleTree.GetOrBuild(block);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetLooseCount(), 0);
    EXPECT_LT(VisitedTriangles(block, {VECTOR3(10.3f, 5.0f, -20.6f), VECTOR3(0.0f, -1.0f, 0.0f)}), 64);
    EXPECT_LT(VisitedTriangles(block, {VECTOR3(-60.0f, 0.1f, -60.0f), VECTOR3(1.0f, 0.0f, 1.0f)}), 2000)
        << "a ray skimming the grid diagonally";
    // Rays the padding is not worked out for are refused, and the query takes the plain loop.
    const float best = FLT_MAX;
    const auto none = [](int32_t) {};
    EXPECT_FALSE(tree->Walk(VECTOR3(0.0f, NAN, 0.0f), VECTOR3(0.0f, -1.0f, 0.0f), best, none));
    EXPECT_FALSE(tree->Walk(VECTOR3(0.0f, 5.0f, 0.0f), VECTOR3(1e-30f, -1.0f, 0.0f), best, none));
    const float endless = INFINITY;
    EXPECT_FALSE(tree->Walk(VECTOR3(0.0f, 5.0f, 0.0f), VECTOR3(0.0f, -1.0f, 0.0f), endless, none));
    const PlainTwin twin(set);
    const Ray slanted{VECTOR3(0.2f, 5.0f, 0.3f), VECTOR3(1e-30f, -1.0f, 0.0f)};
    const Answer plain = Query(twin.set, slanted, FLT_MAX, -1);
    EXPECT_TRUE(plain.found);
    EXPECT_TRUE(Same(plain, Query(set, slanted, FLT_MAX, -1)));
}

// The downward hit over the point (x, z) of the set's first block, and whether its tree is there
// and fits the block's arrays.
float HeightBelow(const GeometrySet& set, float x, float z)
{
    float t = 100.0f;
    if (!set.RayIntersectPolyNearestSub(VECTOR3(x, 50.0f, z), VECTOR3(0.0f, -1.0f, 0.0f), t, 0, nullptr, nullptr, nullptr))
        return -1000.0f;
    return 50.0f - t;
}

bool HasFittingTree(const GeometrySet& set, int32_t block)
{
    const RENDER_BLOCK* b = set.GetRenderBlock(block);
    return b && b->triangleTree.Get() && b->triangleTree.Get()->Fits(*b);
}

TEST(TriangleTree, TheFirstQueryMakesTheTreeAndEditsDropIt)
{
    Rng rng(11);
    const MeshDescription grid = Grid(rng, 8, false, false);  // y = 0, x and z from -4 to 4

    // Loading costs no tree; the first query makes it, and a copy makes its own.
    MeshFixture fixture;
    MeshDescription named = grid;
    named.material = "materials\\test\\grid.mtl";
    MeshFileDescription file;
    file.meshes = {named};
    fixture.Write("models/test/grid.msh", file);
    MeshFile* loaded = fixture.Load("models\\test\\grid.msh");
    ASSERT_NE(loaded, nullptr);
    GeometrySet& read = *loaded->GetGeometrySet();
    EXPECT_FALSE(read.GetRenderBlock(0)->triangleTree.Get());
    EXPECT_FLOAT_EQ(HeightBelow(read, 1.3f, 2.6f), 0.0f);
    EXPECT_TRUE(HasFittingTree(read, 0));
    GeometrySet copy(read, false);
    EXPECT_FLOAT_EQ(HeightBelow(copy, 1.3f, 2.6f), 0.0f);
    EXPECT_TRUE(HasFittingTree(copy, 0));
    EXPECT_NE(copy.GetRenderBlock(0)->triangleTree.Get(), read.GetRenderBlock(0)->triangleTree.Get());

    // A transform moves the vertices in place: the tree goes, and the next query builds it around
    // their new places.
    GeometrySet set;
    AddMeshBlock(set, grid);
    EXPECT_FLOAT_EQ(HeightBelow(set, 1.3f, 2.6f), 0.0f);
    MATRIX4 shift = MATRIX4::IdentityMatrix;
    shift.SetTranslation(VECTOR3(20.0f, 10.0f, 0.0f));
    set.Transform(shift);
    EXPECT_FALSE(set.GetRenderBlock(0)->triangleTree.Get());
    EXPECT_FLOAT_EQ(HeightBelow(set, 21.3f, 2.6f), 10.0f);
    EXPECT_FLOAT_EQ(HeightBelow(set, 1.3f, 2.6f), -1000.0f);
    shift.SetTranslation(VECTOR3(-20.0f, 0.0f, 0.0f));
    set.Transform(0, shift);
    EXPECT_FLOAT_EQ(HeightBelow(set, 1.3f, 2.6f), 10.0f);
    EXPECT_TRUE(HasFittingTree(set, 0));

    // Every edit drops it: growing (the caller fills the new entries), shrinking (the last row of
    // cells goes, its 16 triangles), cutting a cluster, and removing the block.
    set.ExpandRenderBlock(0, 0, 0, 1);
    EXPECT_FALSE(set.GetRenderBlock(0)->triangleTree.Get());
    EXPECT_FLOAT_EQ(HeightBelow(set, 1.3f, 3.5f), 10.0f);
    set.ShrinkRenderBlock(0, 0, 16, 1);
    EXPECT_FALSE(set.GetRenderBlock(0)->triangleTree.Get());
    EXPECT_FLOAT_EQ(HeightBelow(set, 1.3f, 3.5f), -1000.0f) << "the shrunk row is gone";
    EXPECT_FLOAT_EQ(HeightBelow(set, 1.3f, 2.5f), 10.0f);
    EXPECT_TRUE(HasFittingTree(set, 0));
    set.RemoveRenderBlock(0);
    EXPECT_EQ(set.GetRenderBlockCount(), 0);
    EXPECT_EQ(set.AddRenderBlock(0, 0, 0, RBT_RIGID), 0);
    EXPECT_FALSE(set.GetRenderBlock(0)->triangleTree.Get()) << "the slot is used again without it";
}

// Bone matrices move a skinned block's corners away from its stored positions, which its tree
// bounds: under bone matrices the query tests the skinned corners; without them, the tree.
TEST(TriangleTree, SkinnedBlocksUnderBoneMatricesAreNotWalked)
{
    Rng rng(13);
    MeshDescription skin = Grid(rng, 4, false, false);
    for (VERTEX& v : skin.vertices) {
        v.direction2 = 0;
        v.texcoord2 = 255;
    }
    GeometrySet set;
    const int32_t index = AddMeshBlock(set, skin, RBT_SKINNED);
    const uint32_t map[1] = {0};
    set.GetRenderBlock(index)->SetBoneMap(map, 1);
    MATRIX4 bones[1] = {MATRIX4::IdentityMatrix};
    bones[0].SetTranslation(VECTOR3(5.0f, 3.0f, 0.0f));
    for (int pass = 0; pass < 2; ++pass) {
        float t = 100.0f;
        ASSERT_TRUE(set.RayIntersectPolyNearestSub(VECTOR3(5.3f, 10.0f, 0.6f), VECTOR3(0, -1, 0), t, index, nullptr,
                                                   nullptr, bones));
        EXPECT_FLOAT_EQ(t, 7.0f) << "the grid moved with its bone";
        t = 100.0f;
        ASSERT_TRUE(set.RayIntersectPolyNearestSub(VECTOR3(0.3f, 10.0f, 0.6f), VECTOR3(0, -1, 0), t, index, nullptr,
                                                   nullptr, nullptr));
        EXPECT_FLOAT_EQ(t, 10.0f) << "without bone matrices the stored positions";
        EXPECT_TRUE(HasFittingTree(set, index));
    }
}

// Two grids in one block, the second (5 higher) after the first: the first is a cluster.
MeshDescription TwoGrids(Rng& rng, uint16_t& firstVertices, int32_t& firstTriangles)
{
    MeshDescription two = Grid(rng, 4, false, false);
    const MeshDescription second = Grid(rng, 4, false, false);
    firstVertices = uint16_t(two.vertices.size());
    firstTriangles = int32_t(two.triangles.size());
    for (VERTEX v : second.vertices) {
        v.position.y += 5.0f;
        two.vertices.push_back(v);
    }
    for (TRIANGLE t : second.triangles) {
        for (uint16_t& i : t.v) i = uint16_t(i + firstVertices);
        two.triangles.push_back(t);
    }
    return two;
}

TEST(TriangleTree, CutClustersAndTheGrassBlockGetTreesAndClonesDoNot)
{
    Rng rng(5);
    uint16_t vertices = 0;
    int32_t triangles = 0;
    GeometrySet set;
    AddMeshBlock(set, TwoGrids(rng, vertices, triangles));
    EXPECT_FLOAT_EQ(HeightBelow(set, 0.3f, 0.6f), 5.0f);
    set.DeleteVertexCluster(0, 0, vertices, 0, triangles, 0, 0);
    EXPECT_FALSE(set.GetRenderBlock(0)->triangleTree.Get()) << "the cut moved the arrays in place";
    EXPECT_FLOAT_EQ(HeightBelow(set, 0.3f, 0.6f), 5.0f);
    EXPECT_TRUE(HasFittingTree(set, 0));
    set.DeleteVertexCluster(0, 0, vertices, 0, triangles, 0, 0);
    EXPECT_FLOAT_EQ(HeightBelow(set, 0.3f, 0.6f), -1000.0f) << "nothing is left";

    GeometrySet blade;
    AddMeshBlock(blade, Grid(rng, 2, false, false));
    ASSERT_EQ(blade.AddGrassRenderBlockClone(), 1);
    float t = 100.0f;
    EXPECT_TRUE(blade.RayIntersectPolyNearestSub(VECTOR3(0.3f, 2.0f, 0.6f), VECTOR3(0, -1, 0), t, 1, nullptr, nullptr,
                                                 nullptr));
    EXPECT_TRUE(HasFittingTree(blade, 1));

    GeometrySet source;
    AddMeshBlock(source, Grid(rng, 3, false, false));
    GeometrySet clones;
    uint32_t hidden = 0;
    ASSERT_EQ(clones.AddOptimizedRenderBlockClone(&source, 0, 0, hidden, true), 0);
    t = 100.0f;
    EXPECT_TRUE(clones.RayIntersectPolyNearestSub(VECTOR3(0.3f, 2.0f, 0.6f), VECTOR3(0, -1, 0), t, 0, nullptr, nullptr,
                                                  nullptr));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(clones.GetRenderBlock(0)->triangleTree.Get()) << "borrowed vertices";
}

}  // namespace
}  // namespace tvk::test
