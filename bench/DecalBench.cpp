// Benchmark of the decal builder's static path: one decal on a block of 50,562 triangles, with
// the rejection in object space before any clipping, against the obvious way of clipping every
// triangle of the block against the box's six planes.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchAims.h"
#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/DecalInterface.h"
#include "support/DecalFixture.h"

namespace {

constexpr int32_t kDecalGridCells = 159;  // 2 x 159 x 159 = 50,562 triangles
const VECTOR3 kDecalCentre(0.3f, 0.0f, -0.2f);
const VECTOR3 kDecalDepth(0.0f, 0.4f, 0.0f);
const VECTOR3 kDecalFirst(0.4f, 0.0f, 0.0f);
const VECTOR3 kDecalSecond(0.0f, 0.0f, 0.4f);

GeometrySet& DecalGrid()
{
    static GeometrySet* set = tvk::test::GridSet(kDecalGridCells, float(kDecalGridCells));
    return *set;
}

void BM_DecalStatic(benchmark::State& state)
{
    const RENDER_BLOCK& block = *DecalGrid().GetRenderBlock(0);
    DecalPiece piece;
    for (auto _ : state) {
        DecalInterface::CollectStaticTriangles(piece, block, MATRIX4::IdentityMatrix, kDecalCentre, kDecalDepth,
                                               kDecalSecond, kDecalFirst);
        if (piece.TriangleCount() == 0) state.SkipWithError("the decal took nothing");
        benchmark::DoNotOptimize(piece.vertices.data());
    }
}

// Every triangle clipped as a polygon against the six planes, in world space.
void BM_DecalClipAll(benchmark::State& state)
{
    const RENDER_BLOCK& block = *DecalGrid().GetRenderBlock(0);
    const VECTOR3 normals[6] = {kDecalFirst, kDecalSecond, kDecalDepth, kDecalFirst * -1.0f, kDecalSecond * -1.0f,
                                kDecalDepth * -1.0f};
    float offsets[6];
    for (int p = 0; p < 6; ++p) offsets[p] = mtLengthSq(normals[p]) + mtDot(normals[p], kDecalCentre);
    std::vector<VECTOR3> out;
    for (auto _ : state) {
        out.clear();
        for (int32_t t = 0; t < block.triangleCount; ++t) {
            VECTOR3 polygon[9], next[9];
            int n = 3;
            for (int c = 0; c < 3; ++c) polygon[c] = block.vertices[block.triangles[t].v[c]].position;
            for (int p = 0; p < 6 && n > 0; ++p) {
                int m = 0;
                for (int i = 0; i < n; ++i) {
                    const VECTOR3& a = polygon[i];
                    const VECTOR3& b = polygon[(i + 1) % n];
                    const float da = mtDot(normals[p], a) - offsets[p];
                    const float db = mtDot(normals[p], b) - offsets[p];
                    if (da <= 0.0f) next[m++] = a;
                    if ((da <= 0.0f) != (db <= 0.0f)) next[m++] = a + (b - a) * (da / (da - db));
                }
                n = m;
                for (int i = 0; i < n; ++i) polygon[i] = next[i];
            }
            for (int i = 0; i < n; ++i) out.push_back(polygon[i]);
        }
        if (out.empty()) state.SkipWithError("the decal took nothing");
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_DecalStatic)->Name("ours:one decal on a 50,000-triangle static block")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecalClipAll)->Name("peer:one decal on a 50,000-triangle static block")->Unit(benchmark::kMicrosecond);

}  // namespace

TVK_BENCH_AIM("one decal on a 50,000-triangle static block", 5.0);  // at least 5x faster than clipping every triangle
