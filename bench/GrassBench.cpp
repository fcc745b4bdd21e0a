// Billboard grass selection: the quad tree's ClipAndSort and CollectVisible over 200,000 items
// against testing every item against the view triangle and std::sort-ing the survivors far to
// near. Mask-driven grass generation in blades per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "BenchAims.h"
#include "anim/RenderBlock.h"
#include "foundation/math/Vector.h"
#include "materials/GrassQuadTree.h"
#include "materials/surface/GrassScatter.h"
#include "support/GrassFixture.h"

namespace {

constexpr int32_t kBillboards = 200000;
constexpr float kExtent = 2000.0f;
// The view triangle from the origin along +x, 300 units deep; its inside is on the non-positive
// side of every edge.
const VECTOR2 kView[3] = {VECTOR2(0, 0), VECTOR2(300, -150), VECTOR2(300, 150)};
// Also the sort axis: projecting an item onto it gives the distance used for ordering, which here
// is simply its x.
const VECTOR2 kDirection(1.0f, 0.0f);

std::vector<BILLBOARD_GRASS_ITEM> Billboards()
{
    // The fixed seed makes every call return the same items, so both selection cases work on
    // identical data.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coordinate(-kExtent, kExtent);
    std::vector<BILLBOARD_GRASS_ITEM> items(kBillboards);
    for (BILLBOARD_GRASS_ITEM& item : items) {
        item.x = coordinate(rng);
        item.z = coordinate(rng);
    }
    return items;
}

void OursQuadTree(benchmark::State& state)
{
    // The tree is built before the timed loop, so only selection is measured. Its bounds match the
    // range the coordinates are drawn from.
    GrassQuadTree tree;
    tree.Reset(-kExtent, -kExtent, kExtent, kExtent, 8);
    for (const BILLBOARD_GRASS_ITEM& item : Billboards()) tree.Insert(item);
    for (auto _ : state) {
        tree.ClipAndSort(kDirection, kView, 3);
        tree.CollectVisible();
        benchmark::DoNotOptimize(tree.GetItemArray());
    }
    state.counters["items"] = double(tree.GetItemCount());
}

bool InsideView(const BILLBOARD_GRASS_ITEM& item)
{
    // The sign of a cross product tells the side of each edge, with item z paired with the
    // triangle's y. The point (100, 0) gives -15000, -60000 and -15000 and is kept; (400, 0) gives
    // 30000 on the second edge and is rejected. Points exactly on an edge give 0 and count as
    // inside.
    for (int i = 0; i < 3; ++i) {
        const VECTOR2& a = kView[i];
        const VECTOR2& b = kView[(i + 1) % 3];
        if ((item.x - a.x) * (b.y - a.y) - (item.z - a.y) * (b.x - a.x) > 0.0f) return false;
    }
    return true;
}

void PeerTestAndSort(benchmark::State& state)
{
    std::vector<BILLBOARD_GRASS_ITEM> items = Billboards();
    std::vector<BILLBOARD_GRASS_ITEM*> visible;
    // Room for every item up front, and clear() keeps the capacity, so the timed loop never
    // reallocates.
    visible.reserve(items.size());
    for (auto _ : state) {
        visible.clear();
        for (BILLBOARD_GRASS_ITEM& item : items)
            if (InsideView(item)) visible.push_back(&item);
        // Descending projection puts the farthest first. Only pointers move, so items must not be
        // resized while visible is in use.
        std::sort(visible.begin(), visible.end(), [](const BILLBOARD_GRASS_ITEM* a, const BILLBOARD_GRASS_ITEM* b) {
            return a->x * kDirection.x + a->z * kDirection.y > b->x * kDirection.x + b->z * kDirection.y;
        });
        benchmark::DoNotOptimize(visible.data());
    }
    // Every pass selects the same items, so the last one's count stands for all. The triangle
    // covers 45,000 of 16,000,000 square units, so about 560 are expected.
    state.counters["items"] = double(visible.size());
}

void OursGrassGeneration(benchmark::State& state)
{
    RENDER_BLOCK block;
    tvk::test::AddFlatGrid(block, 64, 1.0f);
    tvk::GrassGround ground;
    ground.block = &block;
    ground.box_max = VECTOR3(64.0f, 0.0f, 64.0f);
    tvk::GrassScatterParams params;
    params.density = 8.0f;
    params.min_scale = 0.8f;
    params.max_scale = 1.2f;
    params.seed = 7;
    int64_t blades = 0;
    for (auto _ : state) {
        // A fresh set each pass, its three arrays freed by hand inside the timed loop; the count
        // is read before that.
        GRASS_SET set;
        tvk::ScatterGrass(ground, params, nullptr, nullptr, set);
        blades += set.item_count;
        tvk::FreeGrassArray(set.clusters);
        tvk::FreeGrassArray(set.items);
        tvk::FreeGrassArray(set.colors);
    }
    // kIsRate divides the blades summed over all passes by the elapsed time.
    state.counters["blades_per_second"] = benchmark::Counter(double(blades), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(OursQuadTree)->Name("ours:billboard_select_200k")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerTestAndSort)->Name("peer:billboard_select_200k")->Unit(benchmark::kMicrosecond);
// The name must match the part after "ours:" and "peer:".
TVK_BENCH_AIM("billboard_select_200k", 10.0);
BENCHMARK(OursGrassGeneration)->Name("ours:grass_generation_64x64")->Unit(benchmark::kMillisecond);
