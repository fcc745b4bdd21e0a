// The path finder on a builder-like graph: 16,000 points half a metre apart, 1,000 queries
// between points at most 40 m apart (fixed seed). Ours runs the game's backward uniform-cost
// search with its ring open list; the peer is a plain A* (binary heap, Euclidean heuristic) over
// the same links. Counters: the points each search reached (ours) or expanded (peer), and the
// searches that overflowed the open list.
//
// The point lookup on the same graph: 10,000 positions anywhere over it (fixed seed). Ours is
// `FindPoint` through the graph's 2 m squares in its fixed order of neighbours; the peer keeps the
// same points in 2 m buckets and scans the nine buckets round a position for the nearest unlocked
// point whose patch (grown by a metre, as ours accepts) holds it, measured to the patch's ground
// under the position. It makes no line tests: this graph has no outline, and ours line-tests only
// a nearest candidate outside its patch. Counter: the positions found.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "BenchAims.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "support/PathGraphFixture.h"

namespace navigation_bench {

constexpr int kCols = 128;
constexpr int kRows = 125;
constexpr float kSpacing = 0.5f;
constexpr int kQueries = 1000;
constexpr float kMaxQueryDistance = 40.0f;
constexpr int kPointQueries = 10000;

struct NavBenchGraph {
    NavBenchGraph()
    {
        tvk::test::MakeLatticeGraph(graph, kCols, kRows, kSpacing, 0.5f * kSpacing);
        std::mt19937 rnd(149);
        std::uniform_int_distribution<int> any(0, graph.GetPointCount() - 1);
        while (int(queries.size()) < kQueries) {
            const int a = any(rnd);
            const int b = any(rnd);
            const VECTOR3 d = graph.GetPoint(a).GetPosition() - graph.GetPoint(b).GetPosition();
            if (mtDot(d, d) <= kMaxQueryDistance * kMaxQueryDistance) queries.emplace_back(a, b);
        }
    }
    AIPathGraph graph;
    std::vector<std::pair<int, int>> queries;
};

NavBenchGraph& SharedGraph()
{
    static NavBenchGraph shared;
    return shared;
}

void OursFindPath(benchmark::State& state)
{
    NavBenchGraph& g = SharedGraph();
    AIPathFinder finder(&g.graph);
    AIPathResult result;
    int64_t overflows = 0;
    int64_t reached = 0;
    for (auto _ : state) {
        for (const auto& [from, to] : g.queries) {
            finder.FindPath(from, to, 0.5f, 0, result, 1);
            overflows += result.result == AIPFR_LOW_STACK_OVERFLOW;
        }
        benchmark::DoNotOptimize(result.nodes.GetCount());
    }
    // Outside the timing: how much of the graph one pass of the queries touched.
    for (const auto& [from, to] : g.queries) {
        finder.FindPath(from, to, 0.5f, 0, result, 1);
        for (const AIGraphPoint& p : g.graph.GetAIGraphPoints()) reached += p.GetSearchId() == finder.GetSearchId();
    }
    state.counters["points_per_query"] = double(reached) / kQueries;
    state.counters["overflows_per_pass"] = double(overflows) / double(state.iterations());
}

// The plain A* of the peer: distances in floats, a binary heap of (f, point).
int PeerAStar(const AIPathGraph& graph, int start, int goal, std::vector<float>& dist, std::vector<int>& parent,
              int64_t& expanded)
{
    std::fill(dist.begin(), dist.end(), INFINITY);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const VECTOR3& target = graph.GetPoint(goal).GetPosition();
    auto h = [&](int i) { return std::sqrt(mtDistanceSq(graph.GetPoint(i).GetPosition(), target)); };
    dist[size_t(start)] = 0.0f;
    open.emplace(h(start), start);
    while (!open.empty()) {
        const auto [f, p] = open.top();
        open.pop();
        if (p == goal) return 0;
        if (f - h(p) > dist[size_t(p)] + 1e-4f) continue;
        ++expanded;
        const AIGraphPoint& point = graph.GetPoint(p);
        for (int i = 0; i < point.GetLinkCount(); ++i) {
            const AIGraphLink& link = point.GetLink(i);
            const float n = dist[size_t(p)] + 0.1f * float(link.distance);
            if (n < dist[size_t(link.target)]) {
                dist[size_t(link.target)] = n;
                parent[size_t(link.target)] = p;
                open.emplace(n + h(link.target), link.target);
            }
        }
    }
    return -1;
}

void PeerAStarFindPath(benchmark::State& state)
{
    NavBenchGraph& g = SharedGraph();
    std::vector<float> dist(size_t(g.graph.GetPointCount()));
    std::vector<int> parent(size_t(g.graph.GetPointCount()), -1);
    std::vector<int> path;
    int64_t expanded = 0;
    for (auto _ : state) {
        for (const auto& [from, to] : g.queries) {
            if (PeerAStar(g.graph, from, to, dist, parent, expanded) != 0) continue;
            // The node list, as ours builds one.
            path.clear();
            for (int h = to; h != from; h = parent[size_t(h)]) path.push_back(h);
            path.push_back(from);
        }
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["points_per_query"] = double(expanded) / double(state.iterations()) / kQueries;
}

// Positions anywhere over the lattice, on its plane.
const std::vector<VECTOR3>& PointQueries()
{
    static const std::vector<VECTOR3> positions = [] {
        std::mt19937 rnd(151);
        std::uniform_real_distribution<float> x(0.0f, (kCols - 1) * kSpacing);
        std::uniform_real_distribution<float> z(0.0f, (kRows - 1) * kSpacing);
        std::vector<VECTOR3> out;
        for (int i = 0; i < kPointQueries; ++i) out.emplace_back(x(rnd), 0.0f, z(rnd));
        return out;
    }();
    return positions;
}

void OursFindPoint(benchmark::State& state)
{
    NavBenchGraph& g = SharedGraph();
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const VECTOR3& position : PointQueries()) {
            int index = -1;
            found += g.graph.FindPoint(position, index);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// The peer's buckets: the points' indices by 2 m cell, row-major over the graph's box.
struct PointBuckets {
    explicit PointBuckets(const AIPathGraph& graph)
    {
        for (const AIGraphPoint& p : graph.GetAIGraphPoints()) {
            origin_x = std::min(origin_x, p.GetPosition().x);
            origin_z = std::min(origin_z, p.GetPosition().z);
        }
        cols = rows = 1;
        for (const AIGraphPoint& p : graph.GetAIGraphPoints()) {
            cols = std::max(cols, Cell(p.GetPosition().x, origin_x) + 1);
            rows = std::max(rows, Cell(p.GetPosition().z, origin_z) + 1);
        }
        cells.resize(size_t(cols) * size_t(rows));
        for (int i = 0; i < graph.GetPointCount(); ++i) {
            const VECTOR3& p = graph.GetPoint(i).GetPosition();
            cells[size_t(Cell(p.z, origin_z)) * size_t(cols) + size_t(Cell(p.x, origin_x))].push_back(i);
        }
    }
    static int Cell(float v, float origin) { return int((v - origin) * 0.5f); }

    int Nearest(const AIPathGraph& graph, const VECTOR3& q) const
    {
        const int col = Cell(q.x, origin_x), row = Cell(q.z, origin_z);
        int best = -1;
        float best_d = 10000.0f;
        for (int r = std::max(row - 1, 0); r <= std::min(row + 1, rows - 1); ++r)
            for (int c = std::max(col - 1, 0); c <= std::min(col + 1, cols - 1); ++c)
                for (int i : cells[size_t(r) * size_t(cols) + size_t(c)]) {
                    const AIGraphPoint& point = graph.GetPoint(i);
                    if (point.IsLocked()) continue;
                    const VECTOR3& p = point.GetPosition();
                    const float reach = point.GetRadius() + 1.0f;
                    if (std::fabs(p.x - q.x) >= reach || std::fabs(p.z - q.z) >= reach) continue;
                    // The ground of the point's patch under the position, as ours measures.
                    const VECTOR3 ground(p.x, point.GetHeightAt(q.x, q.z), p.z);
                    if (std::fabs(ground.y - q.y) > 2.0f) continue;
                    const float d = mtDistanceSq(ground, q);
                    if (d < best_d) {
                        best_d = d;
                        best = i;
                    }
                }
        return best;
    }

    float origin_x = INFINITY, origin_z = INFINITY;
    int cols = 0, rows = 0;
    std::vector<std::vector<int>> cells;
};

void PeerBucketFindPoint(benchmark::State& state)
{
    NavBenchGraph& g = SharedGraph();
    const PointBuckets buckets(g.graph);
    int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const VECTOR3& position : PointQueries()) found += buckets.Nearest(g.graph, position) >= 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

}  // namespace navigation_bench

BENCHMARK(navigation_bench::OursFindPath)->Name("ours:navigation/find_path_16000_points_1000_queries")->Unit(benchmark::kMillisecond);
BENCHMARK(navigation_bench::PeerAStarFindPath)->Name("peer:navigation/find_path_16000_points_1000_queries")->Unit(benchmark::kMillisecond);
TVK_BENCH_AIM("navigation/find_path_16000_points_1000_queries", 1.0 / 3.0);  // within 3x of a plain A*
BENCHMARK(navigation_bench::OursFindPoint)->Name("ours:navigation/find_point_16000_points_10000_queries")->Unit(benchmark::kMillisecond);
BENCHMARK(navigation_bench::PeerBucketFindPoint)->Name("peer:navigation/find_point_16000_points_10000_queries")->Unit(benchmark::kMillisecond);
TVK_BENCH_AIM("navigation/find_point_16000_points_10000_queries", 1.0 / 1.5);  // within 1.5x of a bucket scan
