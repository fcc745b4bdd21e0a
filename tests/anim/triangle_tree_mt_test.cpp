// Triangle trees made by racing queries: several threads ask a fresh set for nearest triangles at
// once, so that each may find the block without its tree and build one; one tree is kept, and
// every answer is the plain loop's (taken from a clone, which borrows the vertices and has none).
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <random>
#include <thread>
#include <vector>

#include "anim/GeometrySet.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

constexpr int kThreads = 4;
constexpr int kRays = 64;

struct Hit {
    bool found = false;
    // Goes into the query as the farthest distance allowed and comes out as the distance found.
    float t = FLT_MAX;
    int32_t block = -1;
    VECTOR3 point{0.0f, 0.0f, 0.0f};
};

Hit NearestBelow(const GeometrySet& set, const VECTOR3& from)
{
    Hit hit;
    hit.found = set.RayIntersectNearestTriangle(from, VECTOR3(0.1f, -1.0f, 0.05f), hit.t, &hit.block, &hit.point, nullptr);
    return hit;
}

TEST(TriangleTreeThreads, RacingFirstQueriesBuildOneTreeAndAgreeWithThePlainLoop)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> spread(-10.0f, 10.0f), lean(-0.5f, 0.5f);
    MeshDescription tiles;
    tiles.name = "tiles";
    for (int i = 0; i < 2000; ++i) {
        const VECTOR3 at(spread(rng), spread(rng) * 0.2f, spread(rng));
        // 2000 tiles of three vertices make 6000, well within 16-bit indices.
        const uint16_t first = uint16_t(tiles.vertices.size());
        tiles.vertices.push_back(MakeVertex(at));
        tiles.vertices.push_back(MakeVertex(at + VECTOR3(0.0f, lean(rng), 1.0f)));
        tiles.vertices.push_back(MakeVertex(at + VECTOR3(1.0f, lean(rng), 0.0f)));
        tiles.triangles.push_back({{first, uint16_t(first + 1), uint16_t(first + 2)}});
    }
    std::vector<VECTOR3> starts;
    // Tile corners reach at most 2 + 0.5 in height, so each ray starts above all of them.
    for (int r = 0; r < kRays; ++r) starts.emplace_back(spread(rng), 20.0f, spread(rng));

    for (int round = 0; round < 4; ++round) {
        // A set made anew each round, since a tree once built stays and only the first queries can
        // race.
        GeometrySet set;
        AddMeshBlock(set, tiles);
        GeometrySet plain;
        uint32_t hidden = 0;
        ASSERT_EQ(plain.AddOptimizedRenderBlockClone(&set, 0, 0, hidden, true), 0);
        std::vector<Hit> expected;
        // Asked of the clone, so the set itself still has no tree when the threads start.
        for (const VECTOR3& start : starts) expected.push_back(NearestBelow(plain, start));

        // A starting gate: each thread counts itself in and waits for zero. Without it the first
        // thread could finish the tree before the others begin.
        std::atomic<int> waiting{kThreads};
        // Sized before the threads start, so each appends only to its own list and no lock is
        // needed.
        std::vector<std::vector<Hit>> answers(kThreads);
        std::vector<std::thread> threads;
        for (int k = 0; k < kThreads; ++k)
            threads.emplace_back([&, k] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) std::this_thread::yield();
                for (const VECTOR3& start : starts) answers[size_t(k)].push_back(NearestBelow(set, start));
            });
        // Joining comes before any answer is read, which makes the threads' writes visible here.
        for (std::thread& thread : threads) thread.join();

        ASSERT_TRUE(set.GetRenderBlock(0)->triangleTree.Get());
        for (int k = 0; k < kThreads; ++k)
            for (int r = 0; r < kRays; ++r) {
                const Hit& got = answers[size_t(k)][size_t(r)];
                const Hit& want = expected[size_t(r)];
                EXPECT_EQ(got.found, want.found) << "thread " << k << " ray " << r;
                // Exact equality and no tolerance, so that a slightly different hit on a
                // neighbouring tile does not pass.
                EXPECT_EQ(got.t, want.t) << "thread " << k << " ray " << r;
                EXPECT_EQ(got.point.x, want.point.x) << "thread " << k << " ray " << r;
                EXPECT_EQ(got.point.z, want.point.z) << "thread " << k << " ray " << r;
            }
    }
}

}  // namespace
}  // namespace tvk::test
