// GrassFixture: grounds, masks and grass chunk files for the grass tests, fuzz seeds and
// benchmarks.
//
// `GroundMesh` is a mesh whose drawn geometry is one block of triangles given by the test (with its
// box as the mesh's bounding volume), so that generators can scatter over it without a mesh file.
// `GrassStatics` puts every class-wide value of the grass back as the program starts with it
// (switches, lists, masks, quad trees, the editor switch) when a test begins and ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "anim/RenderBlock.h"
#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "materials/RenderableObject.h"
#include "scene/Mesh.h"
#include "support/ChunkFileBuilder.h"
#include "support/TestSupport.h"

class GeometrySet;
class GrassCollection;

namespace tvk::test {

// Appends a triangle (vertices not shared) with normal and tangent packed from the face, and the
// second texture pair `uv2` on each vertex.
void AddGroundTriangle(RENDER_BLOCK& block, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& p2,
                       uint32_t uv2 = 0);
// A flat square of side `size` at height 0 from the origin along +x and +z: two triangles facing
// up, each of area size^2 / 2.
void AddFlatSquare(RENDER_BLOCK& block, float size, const VECTOR3& at = VECTOR3(0.0f, 0.0f, 0.0f));
// A flat n x n grid of squares of side `cell` (2 n^2 triangles) from the origin.
void AddFlatGrid(RENDER_BLOCK& block, int n, float cell);

// A TGA image (top row first): type 3 (greyscale) or 2 (true colour), `bpp` bits per pixel.
std::vector<uint8_t> MaskImage(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels, uint8_t type = 3,
                               uint8_t bpp = 8);

class GroundMesh : public Mesh {
public:
    // Takes the block; the mesh's bounding volume spans its vertices.
    GroundMesh(uint32_t id, RENDER_BLOCK&& block);
    ~GroundMesh() override;
    RenderableObject* GetRenderableObject() override { return &m_renderable; }
    RENDER_BLOCK& Block();

private:
    RenderableObject m_renderable;
};

// The level of the grass fuzz targets and their seeds: a ground mesh (id kGrassFuzzMesh) whose
// slots 0 and 1 hold two collections (ids kGrassFuzzCollection and + 1), and its billboard rows.
inline constexpr uint32_t kGrassFuzzMesh = 31;
inline constexpr uint32_t kGrassFuzzCollection = 32;

class GrassFuzzLevel {
public:
    GrassFuzzLevel();
    ~GrassFuzzLevel();
    GrassFuzzLevel(const GrassFuzzLevel&) = delete;
    GrassFuzzLevel& operator=(const GrassFuzzLevel&) = delete;

    // The editor's generators of both slots (generated when generation is on).
    void MakeGenerators();
    GroundMesh& ground() { return *m_ground; }

private:
    std::unique_ptr<GrassCollection> m_collections[2];
    std::unique_ptr<GroundMesh> m_ground;
};

// The seed corpora (fuzz/corpus/<target>/) of "grass_data" (level files holding "GrassDataAll"
// and "GrassDataWii" chunks), "billboard_grass" ("BillboardGrassDataNG") and "grass_mask" (TGA
// files), written by the engine's own savers; call with file roots in place.
std::vector<NamedFile> GrassFuzzSeeds(const std::string& target);

class GrassStatics {
public:
    GrassStatics();
    ~GrassStatics();
    GrassStatics(const GrassStatics&) = delete;
    GrassStatics& operator=(const GrassStatics&) = delete;

private:
    bool m_editor;
};

}  // namespace tvk::test
