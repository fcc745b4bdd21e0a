// PathGraphFixture: small path graphs and their chunk files, for tests, fuzz seeds and benchmarks.
#pragma once

#include <string>
#include <vector>

#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphBuilder.h"
#include "base/Types.h"

namespace tvk::test {

// A lattice of cols x rows points `spacing` apart on the plane y = height, starting at `corner`,
// each of radius `radius` and linked both ways to its four neighbours (link byte 0, packed
// distances); the bounding box is the lattice grown by the radius, and the square indexation is
// built. No outline.
void MakeLatticeGraph(AIPathGraph& graph, int cols, int rows, float spacing, float radius,
                      const VECTOR3& corner = VECTOR3(0.0f), float height = 0.0f);

// Adds a boundary edge with both ends as boundary points (before the square indexation).
void AddOutlineWall(AIPathGraph& graph, const VECTOR3& start, const VECTOR3& end);

// A chunk file (the image) holding one graph chunk of the given arrays: the version, the spacing
// when `with_spacing`, and the record.
std::vector<uint8_t> PathGraphChunkImage(uint32_t version, bool with_spacing, float spacing,
                                         const std::vector<uint8_t>& record,
                                         const char* chunk_name = "AIPathGraph");

// The chunk file the engine's writer makes of the graph's chunk (written below the user root and
// read back whole).
std::vector<uint8_t> SavedPathGraphFile(const AIPathGraph& graph, float spacing, int* save_result = nullptr);

// The graph record as a version-16 record (no usage and object-connection bytes): the same graph
// written the older way.
std::vector<uint8_t> PathGraphRecordV16(const AIPathGraph& graph);

// A flat rectangle of walkable ground (two upward-facing triangles) from (x0, z0) to (x1, z1).
AIPathMesh FlatGroundMesh(float x0, float z0, float x1, float z1, float height = 0.0f, uint32_t id = 1);
// A ground cast for the builder: every ray hits half-way down, where the triangles put the ground.
void HitHalfWay(std::vector<AIPathGroundRay>& rays);
// The builder's input for a flat square of ground from (0, 0) to (size, size), seeded at its
// middle, whose ground rays hit (the spacing is the facade's or the caller's).
AIPathBuildInput FlatBuildInput(float size);
// A square slope of side `size` centred on the origin, tilted by `degrees` about the x axis.
AIPathMesh TiltedGroundMesh(float size, float degrees, uint32_t id = 2);
// An axis-aligned path-collision volume (initialised).
AIPathVolume BoxVolume(const VECTOR3& centre, const VECTOR3& half_extent, uint32_t mode, float density = 0.0f);

struct NamedRecord {
    std::string name;
    std::vector<uint8_t> bytes;
};
// Records of a few graphs (well formed).
std::vector<NamedRecord> PathGraphRecordSeeds();
// The seeds of the graph-chunk fuzz target (fuzz/corpus/path_graph/): level files holding those
// records as version-17 and version-16 chunks.
std::vector<NamedRecord> PathGraphChunkSeeds();

}  // namespace tvk::test
