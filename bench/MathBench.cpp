// Math benchmarks: matrix products, point transforms and the quantised box searches, each against
// a plain C++ loop doing the same arithmetic.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "foundation/math/BoxSearch.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/Transform.h"
#include "support/BoxGroups.h"

namespace {

// The counts are repeated in the benchmark names below (x1024, 1M, 10k_boxes, x64), which are
// plain text, so a changed count needs its names and its aim changed with it.
constexpr int kMatrixCount = 1024;
constexpr int kPointCount = 1 << 20;
// A group holds four boxes, so 2500 groups make the 10,000. The searches are given the group
// count, while the result arrays and the item counts use four times that.
constexpr int kBoxGroups = 2500;  // 10,000 boxes
constexpr int kQueries = 64;

// The fixed seed gives the two sides of a comparison equal inputs: seeds 1 and 2 stand for the
// left and right factors in both product benchmarks. All sixteen elements are random, the last
// column too, so a product that assumed an affine matrix would not do the same work.
std::vector<MATRIX4> RandomMatrices(int count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<MATRIX4> out(static_cast<size_t>(count));
    for (MATRIX4& m : out)
        for (auto& row : m.m)
            for (float& e : row) e = value(rng);
    return out;
}

// Each coordinate lies between -extent and extent. C++ leaves the order of the three draws in the
// constructor call open, so another compiler may deal the same numbers to other axes. Within one
// build the same seed repeats the same points, which is what the comparisons need.
std::vector<VECTOR3> RandomPoints(int count, uint32_t seed, float extent)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-extent, extent);
    std::vector<VECTOR3> out(static_cast<size_t>(count));
    for (VECTOR3& p : out) p = VECTOR3(value(rng), value(rng), value(rng));
    return out;
}

// The plain 4x4 product over float arrays.
void PlainMultiply(const float a[4][4], const float b[4][4], float r[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The sum starts from the k = 0 product rather than from zero, which saves an addition
            // per element. The result must not share storage with a or b, because r[i][j] is
            // written while later elements still read their rows and columns.
            float s = a[i][0] * b[0][j];
            for (int k = 1; k < 4; ++k) s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
}

void MatrixMultiplyOurs(benchmark::State& state)
{
    std::vector<MATRIX4> a = RandomMatrices(kMatrixCount, 1), b = RandomMatrices(kMatrixCount, 2), out(kMatrixCount);
    for (auto _ : state) {
        for (int i = 0; i < kMatrixCount; ++i) mtMultiply(a[i], b[i], out[i]);
        // Handing over the pointer and then clobbering memory makes the stored results count as
        // used. Without the pair the compiler could drop stores, or the whole loop, since nothing
        // reads the results afterwards.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

void MatrixMultiplyPeer(benchmark::State& state)
{
    struct Plain {
        float m[4][4];
    };
    std::vector<MATRIX4> sa = RandomMatrices(kMatrixCount, 1), sb = RandomMatrices(kMatrixCount, 2);
    // The factors are copied into bare float arrays before the timing starts, so the timed loop
    // touches no MATRIX4 and the copying is not charged to it.
    std::vector<Plain> a(kMatrixCount), b(kMatrixCount), out(kMatrixCount);
    for (int i = 0; i < kMatrixCount; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                a[i].m[r][c] = sa[i].m[r][c];
                b[i].m[r][c] = sb[i].m[r][c];
            }
    for (auto _ : state) {
        for (int i = 0; i < kMatrixCount; ++i) PlainMultiply(a[i].m, b[i].m, out[i].m);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrixCount);
}

// Both point benchmarks take their matrix from here, so they transform with the same rotation and
// translation.
MATRIX4 SomeTransform()
{
    MATRIX4 m;
    m.SetRotation(VECTOR3(0.3f, 1.1f, -0.4f));
    m.SetTranslation(VECTOR3(10.0f, -5.0f, 2.0f));
    return m;
}

void TransformPointsOurs(benchmark::State& state)
{
    const MATRIX4 m = SomeTransform();
    std::vector<VECTOR3> src = RandomPoints(kPointCount, 3, 100.0f), dst(kPointCount);
    for (auto _ : state) {
        mtTransformPoints(m, src.data(), dst.data(), kPointCount);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

void TransformPointsPeer(benchmark::State& state)
{
    // A bare point is 12 bytes, so the source and the destination take 12 MiB each. At that size
    // the time depends on memory traffic as well as on arithmetic.
    struct Point {
        float x, y, z;
    };
    const MATRIX4 mm = SomeTransform();
    float m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = mm.m[r][c];
    // Seed and extent must stay equal to those in TransformPointsOurs, or the two would work on
    // different points.
    std::vector<VECTOR3> points = RandomPoints(kPointCount, 3, 100.0f);
    std::vector<Point> src(kPointCount), dst(kPointCount);
    for (int i = 0; i < kPointCount; ++i) src[i] = {points[i].x, points[i].y, points[i].z};
    for (auto _ : state) {
        for (int i = 0; i < kPointCount; ++i) {
            const Point& p = src[i];
            // Points are row vectors with an implied fourth component of 1: x, y and z scale rows
            // 0 to 2, and row 3 is added once as the translation. The point (0, 0, 0) therefore
            // comes out as row 3 itself. The fourth column is not read and there is no divide by
            // w.
            dst[i].x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
            dst[i].y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
            dst[i].z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}

// The world's extent in the box groups (units of 8) and the query points in world units.
constexpr int kGroupExtent = 2000;
// This comes to 16,000, so queries fall between -16,000 and 16,000 on each axis. The factor 8
// turns group units into world units; without it the queries would crowd into the middle eighth of
// each axis.
constexpr float kQueryExtent = 8.0f * kGroupExtent;

using SearchFn = void (*)(const VECTOR3&, const MULTI_BBOX_STRUCT*, int, uintptr_t*);
using BoxSearchFn = void (*)(const VECTOR3&, const VECTOR3&, const MULTI_BBOX_STRUCT*, int, uintptr_t*);

// The search is passed in as a function pointer, so ours and the reference run through the same
// loop with the same arguments for boxes and queries, and the indirect call costs both alike.
void RunPointSearch(benchmark::State& state, SearchFn search)
{
    std::vector<MULTI_BBOX_STRUCT> groups = tvk::test::MakeBoxGroups(kBoxGroups, 4, kGroupExtent, 400);
    std::vector<VECTOR3> queries = RandomPoints(kQueries, 5, kQueryExtent);
    // There is one slot for every box, 10,000 in all, allocated once and reused by each query, so
    // no allocation is timed.
    std::vector<uintptr_t> out(4 * kBoxGroups);
    for (auto _ : state) {
        for (const VECTOR3& q : queries) {
            search(q, groups.data(), kBoxGroups, out.data());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    // An item is one box tested against one query: 64 queries times 10,000 boxes make 640,000
    // items per iteration.
    state.SetItemsProcessed(state.iterations() * kQueries * 4 * kBoxGroups);
}

void RunBoxSearch(benchmark::State& state, BoxSearchFn search)
{
    std::vector<MULTI_BBOX_STRUCT> groups = tvk::test::MakeBoxGroups(kBoxGroups, 4, kGroupExtent, 400);
    std::vector<VECTOR3> queries = RandomPoints(kQueries, 5, kQueryExtent);
    std::vector<uintptr_t> out(4 * kBoxGroups);
    const VECTOR3 size(200.0f, 100.0f, 300.0f);
    for (auto _ : state) {
        for (const VECTOR3& q : queries) {
            // The query point is the low corner of the box, since every component of size is
            // positive. A query at (0, 0, 0) covers 0 to 200 in x, 0 to 100 in y and 0 to 300 in
            // z.
            search(q, q + size, groups.data(), kBoxGroups, out.data());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kQueries * 4 * kBoxGroups);
}

void PointSearchOurs(benchmark::State& state) { RunPointSearch(state, mtFastPointBoxObjectSearch); }
void PointSearchPeer(benchmark::State& state) { RunPointSearch(state, tvk::test::ReferencePointSearch); }
void BoxSearchOurs(benchmark::State& state) { RunBoxSearch(state, mtFastBoxBoxObjectSearch); }
void BoxSearchPeer(benchmark::State& state) { RunBoxSearch(state, tvk::test::ReferenceBoxSearch); }

}  // namespace

BENCHMARK(MatrixMultiplyOurs)->Name("ours:math/mtMultiply_x1024");
BENCHMARK(MatrixMultiplyPeer)->Name("peer:math/mtMultiply_x1024");
// With aggregates only, the report shows the mean, median and spread over the repetitions instead
// of every single run.
BENCHMARK(TransformPointsOurs)->Name("ours:math/mtTransformPoints_1M")->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(TransformPointsPeer)->Name("peer:math/mtTransformPoints_1M")->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PointSearchOurs)->Name("ours:math/point_box_search_10k_boxes_x64");
BENCHMARK(PointSearchPeer)->Name("peer:math/point_box_search_10k_boxes_x64");
BENCHMARK(BoxSearchOurs)->Name("ours:math/box_box_search_10k_boxes_x64");
BENCHMARK(BoxSearchPeer)->Name("peer:math/box_box_search_10k_boxes_x64");
// The text must equal the benchmark names after their ours: and peer: prefixes. The number is the
// peer's time divided by ours, so 1.0 asks for at least equal speed.
TVK_BENCH_AIM("math/mtMultiply_x1024", 1.0);  // no slower than the plain loop
TVK_BENCH_AIM("math/mtTransformPoints_1M", 1.0);  // no slower than the plain loop
TVK_BENCH_AIM("math/box_box_search_10k_boxes_x64", 1.0);  // no slower than the plain loop
TVK_BENCH_AIM("math/point_box_search_10k_boxes_x64", 1.0);  // no slower than the plain loop
