// Benchmarks of meshes: a mesh file of 60,000 triangles loaded at once through the mesh reader
// (every array checked and decoded into render blocks) against a plain read of its arrays into
// memory, and the nearest-triangle ray query over it against a plain ray-triangle loop (Moller-
// Trumbore) over the same triangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchScope.h"
#include "anim/MeshFile.h"
#include "files/UChunkFile.h"
#include "platform/Roots.h"
#include "support/MeshFixture.h"

namespace {

// The grid has 151 x 201 = 30,351 vertices. Triangle indices are 16 bits wide, so a larger grid
// must stay within 65,536 vertices or the indices wrap.
constexpr int kQuadsX = 150, kQuadsZ = 200;  // 60,000 triangles
constexpr int kMeshRays = 16;
constexpr const char* kPath = "models/bench/grid.msh";

tvk::MeshFileDescription Grid()
{
    tvk::MeshDescription grid;
    grid.name = "grid";
    grid.material = "materials\\bench\\grid.mtl";
    for (int z = 0; z <= kQuadsZ; ++z)
        for (int x = 0; x <= kQuadsX; ++x) {
            // A gentle wave so that rays meet the surface at different heights.
            const float y = 0.5f * std::sin(float(x) * 0.3f) * std::cos(float(z) * 0.2f);
            // The last two arguments are narrowed to 16 bits; they reach 2400 in x and 3200 in z,
            // well inside the range.
            grid.vertices.push_back(tvk::test::MakeVertex(VECTOR3(float(x), y, float(z)), VECTOR3(0, 1, 0),
                                                          int16_t(x * 16), int16_t(z * 16)));
        }
    // This relies on the vertices having been pushed row by row along x. The last one, at(150,
    // 200), is 200 * 151 + 150 = 30,350.
    const auto at = [](int x, int z) { return uint16_t(z * (kQuadsX + 1) + x); };
    for (int z = 0; z < kQuadsZ; ++z)
        for (int x = 0; x < kQuadsX; ++x) {
            // The two triangles split the quad along the diagonal from (x, z) to (x + 1, z + 1).
            // Both wind the same way, with the cross product of their edges pointing towards +y
            // like the vertex normals.
            grid.triangles.push_back({{at(x, z), at(x, z + 1), at(x + 1, z + 1)}});
            grid.triangles.push_back({{at(x, z), at(x + 1, z + 1), at(x + 1, z)}});
            grid.edges.push_back({{at(x, z), at(x + 1, z)}});
            grid.edges.push_back({{at(x, z), at(x, z + 1)}});
        }
    tvk::MeshFileDescription file;
    file.meshes = {grid};
    return file;
}

// Writes the grid file, loads it once, and copies the positions and indices out of the loaded
// render block. The plain ray loop thus runs over the same decoded triangles as the mesh query.
struct GridFile {
    GridFile()
    {
        fixture.Write(kPath, Grid());
        // The root is remembered while it still points at the folder just written, so that the
        // loading benchmarks can return to it later.
        folder = tvk::platform::DataRoot();
        mesh = new MeshFile(1, false, false);
        mesh->GetGeometrySet()->LoadMesh(kPath, 0, mesh);
        const RENDER_BLOCK& block = *mesh->GetGeometrySet()->GetRenderBlock(0);
        for (int32_t v = 0; v < block.vertexCount; ++v) positions.push_back(block.vertices[v].position);
        for (int32_t t = 0; t < block.triangleCount; ++t)
            for (uint16_t i : block.triangles[t].v) indices.push_back(i);
        // The last ray starts at about x = 140.3, z = 171.7, still inside the 150 x 200 grid, so
        // every ray has surface below it. The wave stays within 0.5 of y = 0, which puts the hits
        // 9.5 to 10.5 below the start.
        for (int r = 0; r < kMeshRays; ++r)
            starts.emplace_back(3.23f + 9.137f * float(r), 10.0f, 5.61f + 11.071f * float(r));
    }
    // This runs before the members are destroyed, so the mesh data is released while the fixture
    // is still alive.
    ~GridFile() { delete mesh->GetGeometrySet(); }

    tvk::test::MeshFixture fixture;
    std::string folder;  // the data root the file was written into
    MeshFile* mesh = nullptr;
    std::vector<VECTOR3> positions;
    std::vector<uint16_t> indices;
    std::vector<VECTOR3> starts;
};

// The grid is built on the first call and shared by all the benchmarks here. Each calls this
// before its timing loop, so the building is not measured.
GridFile& File()
{
    static GridFile file;
    return file;
}

void BM_LoadMesh(benchmark::State& state)
{
    // Other benchmarks point the roots elsewhere between runs.
    tvk::bench::RootsScope roots(File().folder, "");
    for (auto _ : state) {
        auto* mesh = new MeshFile(1, false, false);
        if (!mesh->GetGeometrySet()->LoadMesh(kPath, 0, mesh)) state.SkipWithError("the mesh did not load");
        benchmark::DoNotOptimize(mesh->GetGeometrySet()->GetRenderBlock(0));
        // Freeing the mesh belongs to the measured time, as freeing the buffers does in the peer.
        delete mesh->GetGeometrySet();
    }
}

void BM_ReadMeshArrays(benchmark::State& state)
{
    tvk::bench::RootsScope roots(File().folder, "");
    for (auto _ : state) {
        UChunkFile file(kPath, CFM_READ);
        std::vector<std::vector<uint8_t>> arrays;
        for (const char* chunk : {"header", "mesh"}) {
            if (!file.OpenChunk(chunk, UChunkFile::kAnyId, COT_NAME)) state.SkipWithError("a chunk is missing");
            while (!file.IsArraysFinished()) {
                // The buffer is sized from the current array's length before GetNextArray fills
                // it. Allocation is part of the peer's time.
                arrays.emplace_back(size_t(file.GetCurrentArrayLength()));
                file.GetNextArray(arrays.back().data(), int(arrays.back().size()));
            }
        }
        benchmark::DoNotOptimize(arrays.data());
    }
}

void BM_RayNearestTriangle(benchmark::State& state)
{
    GridFile& file = File();
    const GeometrySet& set = *file.mesh->GetGeometrySet();
    for (auto _ : state) {
        for (const VECTOR3& start : file.starts) {
            float t = 100.0f;
            int32_t block = -1;
            VECTOR3 hit, normal;
            if (!set.RayIntersectNearestTriangle(start, VECTOR3(0.0f, -1.0f, 0.0f), t, &block, &hit, &normal))
                state.SkipWithError("a ray missed");
            benchmark::DoNotOptimize(t);
        }
    }
}

// The plain loop: the nearest hit of the ray over every triangle, both sides.
bool PlainNearest(const std::vector<VECTOR3>& p, const std::vector<uint16_t>& indices, const VECTOR3& o,
                  const VECTOR3& d, float& t)
{
    bool found = false;
    // The bound i + 2 keeps a whole index triple in range and also covers an empty list.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const VECTOR3& a = p[indices[i]];
        const VECTOR3 e1 = p[indices[i + 1]] - a, e2 = p[indices[i + 2]] - a;
        const VECTOR3 h = CrossProduct(d, e2);
        const float det = mtDot(e1, h);
        // The determinant is near zero when the ray runs parallel to the triangle or the triangle
        // has no area, and dividing by it would blow up. Taking the absolute value keeps triangles
        // facing either way.
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1.0f / det;
        const VECTOR3 s = o - a;
        const float u = inv * mtDot(s, h);
        if (u < 0.0f || u > 1.0f) continue;
        const VECTOR3 q = CrossProduct(s, e1);
        const float v = inv * mtDot(d, q);
        // With u and v as the weights of the second and third corners, the hit is inside when
        // neither is negative and their sum is at most 1.
        if (v < 0.0f || u + v > 1.0f) continue;
        const float tt = inv * mtDot(e2, q);
        // On entry t is the ray's reach, and afterwards the nearest hit so far. A hit at 9.6
        // lowers it from 100 to 9.6, and a later one at 10.2 is passed over. Hits behind the start
        // are dropped.
        if (tt < 0.0f || tt > t) continue;
        t = tt;
        found = true;
    }
    return found;
}

void BM_PlainRayTriangles(benchmark::State& state)
{
    GridFile& file = File();
    for (auto _ : state) {
        for (const VECTOR3& start : file.starts) {
            // The reach must be reset for each ray, or the previous ray's hit distance would cut
            // off a deeper hit of this one.
            float t = 100.0f;
            if (!PlainNearest(file.positions, file.indices, start, VECTOR3(0.0f, -1.0f, 0.0f), t))
                state.SkipWithError("a ray missed");
            benchmark::DoNotOptimize(t);
        }
    }
}

BENCHMARK(BM_LoadMesh)->Name("ours:load a 60,000-triangle mesh file")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMeshArrays)->Name("peer:load a 60,000-triangle mesh file")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayNearestTriangle)->Name("ours:16 nearest-triangle rays over 60,000 triangles")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRayTriangles)->Name("peer:16 nearest-triangle rays over 60,000 triangles")->Unit(benchmark::kMillisecond);

}  // namespace

TVK_BENCH_AIM("load a 60,000-triangle mesh file", 0.667);  // within 1.5x of reading the arrays alone
// Here the aim is above 1: ours has to finish in half the time of the plain loop, which makes 16 x
// 60,000 = 960,000 triangle tests per iteration.
TVK_BENCH_AIM("16 nearest-triangle rays over 60,000 triangles", 2.0);  // twice a plain loop over all triangles
