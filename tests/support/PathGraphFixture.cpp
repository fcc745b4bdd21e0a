/*
 * Builds small navigation graphs and ground geometry in memory and turns graphs into bytes. A
 * graph reaches file form by two routes: PathGraphChunkImage assembles the chunk's arrays itself,
 * so a test can choose the version and leave the spacing out, while SavedPathGraphFile runs
 * SavePathGraphChunk and reads back what it wrote. PathGraphRecordV16 derives the shorter record
 * by cutting bytes out of what SaveRecord returns. The seed functions stand on these: records come
 * first, then the same records wrapped as chunks. The mesh functions are separate and supply
 * triangles, a seed position and a ray callback to the graph builder.
 */
#include "support/PathGraphFixture.h"

#include <cmath>

#include "base/ByteOrder.h"
#include "ai/navigation/PathGraphChunk.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "support/ChunkFileBuilder.h"

namespace tvk::test {

namespace {

uint16_t PackedDistance(const VECTOR3& a, const VECTOR3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return AIGraphPoint::PackDistanceWord(std::sqrt(dx * dx + dy * dy + dz * dz));
}

}  // namespace

void MakeLatticeGraph(AIPathGraph& graph, int cols, int rows, float spacing, float radius, const VECTOR3& corner,
                      float height)
{
    // Only the points are emptied here; this function does not clear boundary edges the graph
    // already has.
    std::vector<AIGraphPoint>& points = graph.GetAIGraphPoints();
    points.clear();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // Points go in row by row, so column c of row r has index c + r * cols, which the
            // linking below relies on: with 4 columns, column 1 of row 2 is point 9.
            AIGraphPoint& point = points.emplace_back();
            point.SetPosition({corner.x + float(c) * spacing, height, corner.z + float(r) * spacing});
            point.SetRadius(radius);
        }
    }
    // Adds one direction only; the reverse link comes when the loop reaches the other point. All
    // points must exist first, because the distance is read from both ends. Indices are stored as
    // int16_t, so a lattice may hold at most 32768 points.
    auto link = [&](int a, int b) {
        const uint16_t distance = PackedDistance(points[size_t(a)].GetPosition(), points[size_t(b)].GetPosition());
        points[size_t(a)].AddLink({int16_t(b), distance, 0});
    };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int i = c + r * cols;
            if (c > 0) link(i, i - 1);
            if (c + 1 < cols) link(i, i + 1);
            if (r > 0) link(i, i - cols);
            if (r + 1 < rows) link(i, i + cols);
        }
    }
    // With 4 x 3 points, spacing 2, radius 1 and the corner at zero, the box runs from (-1, 0, -1)
    // to (7, 0, 5). It has no thickness in y.
    graph.SetBoundingBox({corner.x - radius, height, corner.z - radius},
                         {corner.x + float(cols - 1) * spacing + radius, height,
                          corner.z + float(rows - 1) * spacing + radius});
    graph.CreateSquareIndexation();
}

void AddOutlineWall(AIPathGraph& graph, const VECTOR3& start, const VECTOR3& end)
{
    // The ends are not merged with earlier ones, so two walls that meet put their common corner
    // into the boundary points twice.
    graph.GetAIGraphBoundary().push_back({start, end});
    graph.GetAIGraphBoundaryPoints().push_back(start);
    graph.GetAIGraphBoundaryPoints().push_back(end);
}

std::vector<uint8_t> PathGraphChunkImage(uint32_t version, bool with_spacing, float spacing,
                                         const std::vector<uint8_t>& record, const char* chunk_name)
{
    ChunkContent chunk;
    chunk.name = chunk_name;
    chunk.id = 0xFFFFFFFF;
    // The order of the arrays is fixed: version, spacing, record. Without the spacing, the record
    // moves up to second place.
    chunk.arrays.push_back(U32Array(version));
    if (with_spacing) {
        std::vector<uint8_t> bytes(4);
        StoreLEFloat(bytes.data(), spacing);
        chunk.arrays.push_back(bytes);
    }
    chunk.arrays.push_back(record);
    return BuildChunkFile({chunk}).bytes;
}

std::vector<uint8_t> SavedPathGraphFile(const AIPathGraph& graph, float spacing, int* save_result)
{
    // The path is the same for every call, so calls must not overlap.
    const char* path = "maps/navtest/graph.qew";
    FileObject::CreatePathRecursive(path, true);
    {
        // The writer lives in its own block so that it is closed and destroyed before the same
        // path is opened for reading.
        UChunkFile file(path, CFM_WRITE);
        const int result = SavePathGraphChunk(file, graph, spacing, kPathGraphChunkName);
        // A failed save does not stop the function: the file is still closed and read, so a caller
        // who cares must pass save_result.
        if (save_result) *save_result = result;
        file.CloseChunkFile();
    }
    FileObject read(path, FOM_READ);
    // A file that cannot be opened gives an empty vector and no read.
    std::vector<uint8_t> bytes(size_t(read.IsValid() ? read.GetFileSize() : 0));
    if (!bytes.empty()) read.Read(bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

std::vector<uint8_t> PathGraphRecordV16(const AIPathGraph& graph)
{
    // The version-17 record with each point's usage and object-connection bytes left out.
    const std::vector<uint8_t> v17 = graph.SaveRecord();
    // The first 28 bytes are the same in both versions; the points start right after them.
    std::vector<uint8_t> out(v17.begin(), v17.begin() + 28);
    size_t pos = 28;
    for (const AIGraphPoint& point : graph.GetAIGraphPoints()) {
        // The record is walked with sizes computed from the graph, not read from the bytes, so
        // these sums must follow SaveRecord's layout exactly. A point with 2 links has 12 + 1 + 4
        // + 10 + 2 + 4 = 33 bytes to keep; the next 2 are dropped. With one path length, a tail of
        // 4 + 4 = 8 bytes follows.
        const size_t before_usage = 12 + 1 + 4 + 5 * size_t(point.GetLinkCount()) + 2 + 4;
        out.insert(out.end(), v17.begin() + long(pos), v17.begin() + long(pos + before_usage));
        pos += before_usage + 2;
        const size_t tail = 4 + 4 * size_t(point.GetPathLengthCount());
        out.insert(out.end(), v17.begin() + long(pos), v17.begin() + long(pos + tail));
        pos += tail;
    }
    // What follows the last point is copied unchanged, which is right only if pos has landed
    // exactly on the end of the points.
    out.insert(out.end(), v17.begin() + long(pos), v17.end());
    return out;
}

AIPathMesh FlatGroundMesh(float x0, float z0, float x1, float z1, float height, uint32_t id)
{
    AIPathMesh mesh;
    mesh.object_id = id;
    // The corners are not sorted, so x0 < x1 and z0 < z1 are required, both for the box and for
    // the triangles to face up.
    mesh.box_min = {x0, height, z0};
    mesh.box_max = {x1, height, z1};
    const VECTOR3 a{x0, height, z0}, b{x1, height, z0}, c{x1, height, z1}, d{x0, height, z1};
    // Wound so that (b - a) x (c - a) points up.
    mesh.triangles.push_back({a, d, c});
    mesh.triangles.push_back({a, c, b});
    return mesh;
}

void HitHalfWay(std::vector<AIPathGroundRay>& rays)
{
    for (AIPathGroundRay& ray : rays) {
        ray.hit = true;
        ray.fraction = 0.5f;
    }
}

AIPathBuildInput FlatBuildInput(float size)
{
    AIPathBuildInput input;
    input.meshes.push_back(FlatGroundMesh(0.0f, 0.0f, size, size));
    // The seed lies on the diagonal the two triangles share: for size 10 it is (5, 0, 5).
    input.seeds.push_back({0.5f * size, 0.0f, 0.5f * size});
    input.cast_rays = HitHalfWay;
    return input;
}

AIPathMesh TiltedGroundMesh(float size, float degrees, uint32_t id)
{
    const float half = 0.5f * size;
    // The height changes by this much from the centre to either z edge: size 10 at 45 degrees
    // gives half = 5 and rise = 5, so y goes from -5 to 5. The side is measured on the ground
    // plane, so the slope itself is longer. Angles from 0 to below 90 keep box_min under box_max.
    const float rise = half * std::tan(degrees * 3.14159265f / 180.0f);
    AIPathMesh mesh;
    mesh.object_id = id;
    mesh.box_min = {-half, -rise, -half};
    mesh.box_max = {half, rise, half};
    const VECTOR3 a{-half, -rise, -half}, b{half, -rise, -half}, c{half, rise, half}, d{-half, rise, half};
    mesh.triangles.push_back({a, d, c});
    mesh.triangles.push_back({a, c, b});
    return mesh;
}

AIPathVolume BoxVolume(const VECTOR3& centre, const VECTOR3& half_extent, uint32_t mode, float density)
{
    AIPathVolume volume;
    volume.translation = centre;
    volume.half_extent = half_extent;
    volume.mode = mode;
    volume.density = density;
    volume.Init();
    return volume;
}

std::vector<NamedRecord> PathGraphRecordSeeds()
{
    std::vector<NamedRecord> seeds;
    {
        AIPathGraph graph;
        seeds.push_back({"empty", graph.SaveRecord()});
    }
    {
        AIPathGraph graph;
        MakeLatticeGraph(graph, 4, 3, 2.0f, 1.0f);
        AddOutlineWall(graph, {-1.0f, 0.0f, -1.0f}, {7.0f, 0.0f, -1.0f});
        graph.GetAIGraphPoints()[2].AddPathLength(AIGraphPoint::PackGraphPathLength(12.5f, 7));
        // This becomes point 12, after the lattice's 0 to 11. It has no links and lies at z = 9,
        // beyond the box that ends at z = 5.
        AIGraphPoint& lone = graph.GetAIGraphPoints().emplace_back();
        lone.SetPosition({3.0f, 0.0f, 9.0f});
        lone.CreateLinkList();  // an existing but empty list
        seeds.push_back({"lattice", graph.SaveRecord()});
    }
    return seeds;
}

std::vector<NamedRecord> PathGraphChunkSeeds()
{
    std::vector<NamedRecord> seeds;
    for (const NamedRecord& record : PathGraphRecordSeeds())
        seeds.push_back({record.name + ".qew", PathGraphChunkImage(17, true, 0.25f, record.bytes)});
    AIPathGraph graph;
    MakeLatticeGraph(graph, 3, 2, 2.0f, 1.0f);
    // Version number and record layout must change together, so the 16 goes with a record that
    // PathGraphRecordV16 has shortened.
    seeds.push_back({"lattice_v16.qew", PathGraphChunkImage(16, true, 0.5f, PathGraphRecordV16(graph))});
    return seeds;
}

}  // namespace tvk::test
