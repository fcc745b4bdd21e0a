/*
 * Builds grass test scenes and turns them into seed files. Triangles are appended to a render
 * block, which a GroundMesh takes over and wraps as a drawable mesh. A fuzz level adds two
 * collections to such a ground, and its generators register in class-wide lists that the engine's
 * savers write out. Because of those lists and switches, seeds are made with a GrassStatics alive
 * around the level, and the level is destroyed first.
 */
#include "support/GrassFixture.h"

#include <algorithm>

#include "anim/GeometrySet.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/PackedFormats.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassCollection.h"
#include "materials/GrassGenerator.h"

namespace tvk::test {

// The winding sets the normal, (p1 - p0) x (p2 - p0). Indices are 16 bits wide, so a block can
// address 65536 vertices; a flat grid uses 6 n^2, which fits up to n = 104 (64896).
void AddGroundTriangle(RENDER_BLOCK& block, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& p2, uint32_t uv2)
{
    const int32_t first = block.vertexCount;
    block.SetVertexCount(first + 3);
    const int32_t t = block.triangleCount;
    block.SetTriangleCount(t + 1);
    const VECTOR3 normal = Normalize(CrossProduct(p1 - p0, p2 - p0));
    const VECTOR3 tangent = Normalize(p1 - p0);
    const VECTOR3 points[3] = {p0, p1, p2};
    for (int k = 0; k < 3; ++k) {
        VERTEX& v = block.vertices[first + k];
        v.position = points[k];
        v.normal = VECTOR32DWORD(normal);
        v.tangent = VECTOR32DWORD(tangent);
        v.texcoord2 = uv2;
        block.triangles[t].v[k] = uint16_t(first + k);
    }
}

void AddFlatSquare(RENDER_BLOCK& block, float size, const VECTOR3& at)
{
    // Both triangles are wound so that the cross product points to +y: for the first, (0, 0, size)
    // x (size, 0, 0) = (0, size^2, 0).
    const VECTOR3 a = at, b = at + VECTOR3(0, 0, size), c = at + VECTOR3(size, 0, 0), d = at + VECTOR3(size, 0, size);
    AddGroundTriangle(block, a, b, c);
    AddGroundTriangle(block, c, b, d);
}

void AddFlatGrid(RENDER_BLOCK& block, int n, float cell)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) AddFlatSquare(block, cell, VECTOR3(float(i) * cell, 0.0f, float(j) * cell));
}

// Writes the 18-byte TGA header with no image id or colour map, then the pixels uncompressed. The
// caller must supply width * height * bpp / 8 bytes; nothing here checks it. Sizes are stored low
// byte first, so a width of 300 becomes 0x2C, 0x01.
std::vector<uint8_t> MaskImage(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels, uint8_t type,
                               uint8_t bpp)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = type;
    bytes[12] = uint8_t(width & 0xFF);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height & 0xFF);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = bpp;
    bytes[17] = 0x20;  // top row first
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

GroundMesh::GroundMesh(uint32_t id, RENDER_BLOCK&& block)
{
    SetID(id);
    auto* set = new GeometrySet();
    set->InitRenderBlockStruct(1);
    RENDER_BLOCK& own = *set->GetRenderBlock(0);
    own = std::move(block);
    // Starts inside out so that the first vertex sets both corners; a block without vertices keeps
    // this inverted box.
    BOUNDING_VOLUME box(VECTOR3(1e30f, 1e30f, 1e30f), VECTOR3(-1e30f, -1e30f, -1e30f));
    for (int32_t i = 0; i < own.vertexCount; ++i) {
        const VECTOR3& p = own.vertices[i].position;
        box.min = VECTOR3(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
        box.max = VECTOR3(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
    }
    m_renderable.SetGeometrySet(set);
    m_renderable.InitializeMatrixArrays(1, 0);
    m_renderable.SetOwner(this);
    *GetBoundingVolume() = box;
}

// Grass is released here, while m_renderable and the GetRenderableObject override still exist; by
// the time the Mesh destructor runs, both are gone.
GroundMesh::~GroundMesh() { ReleaseGrass(); }

RENDER_BLOCK& GroundMesh::Block() { return *m_renderable.GetGeometrySet()->GetRenderBlock(0); }

namespace {

// Runs at both ends of a GrassStatics, so leftovers from code that ran without one are cleared as
// well.
void ResetGrass()
{
    GrassGenerator::DestroyGrassGeneratorList();
    GRASS_MASK::DestroyGrassMaskList();
    GrassGenerator::ResetStatics();
    GrassCollection::ResetStatics();
    BillboardGrassGenerator::CleanupGrassQuadTreeNG();
    BillboardGrassGenerator::CleanupGrassQuadTreeWii();
    BillboardGrassGenerator::SetGrassGenerationEnabled(false);
}

}  // namespace

// The editor switch is only remembered here, not changed; the destructor puts the remembered value
// back.
GrassStatics::GrassStatics() : m_editor(g_is_editor_version) { ResetGrass(); }

GrassStatics::~GrassStatics()
{
    ResetGrass();
    g_is_editor_version = m_editor;
}

GrassFuzzLevel::GrassFuzzLevel()
{
    RENDER_BLOCK block;
    // 3 x 3 squares of side 4 give 18 triangles over a 12 x 12 area.
    AddFlatGrid(block, 3, 4.0f);
    m_ground = std::make_unique<GroundMesh>(kGrassFuzzMesh, std::move(block));
    // The slots differ on purpose: densities 1 and 2, Wii densities 0 and 0.5.
    for (int i = 0; i < 2; ++i) {
        m_collections[i] = std::make_unique<GrassCollection>();
        m_collections[i]->SetID(kGrassFuzzCollection + uint32_t(i));
        m_collections[i]->SetDensity(1.0f + float(i));
        m_collections[i]->SetWiiDensity(i == 0 ? 0.0f : 0.5f);
        m_collections[i]->SetNGDensity(0.25f);
        m_ground->SetGrassCollection(i, m_collections[i].get());
        m_ground->SetBillboardGrassGenerator(i, "", m_collections[i].get());
    }
}

GrassFuzzLevel::~GrassFuzzLevel()
{
    // The ground holds plain pointers to the collections, so it goes first.
    m_ground.reset();
    for (auto& c : m_collections) c.reset();
}

// Until this is called, the level has only its collections and billboard generators.
void GrassFuzzLevel::MakeGenerators()
{
    for (int i = 0; i < 2; ++i)
        m_ground->SetGrassGenerator(i, new GrassGenerator(m_ground.get(), nullptr, m_collections[i].get(), ""));
}

namespace {

using ChunkSaver = void (*)(UChunkFile*, uint32_t);

// The savers write to a chunk file, so the bytes take a trip through disk and come back as a
// vector, empty if the file cannot be opened.
std::vector<uint8_t> SavedChunks(const std::vector<std::pair<const char*, ChunkSaver>>& chunks)
{
    const char* path = "maps/fuzzseed/grass.qew";
    FileObject::CreatePathRecursive(path, true);
    {
        // The enclosing block destroys the writer before the same path is opened for reading.
        UChunkFile file(path, CFM_WRITE);
        for (const auto& [name, save] : chunks) {
            file.CreateChunk(name, 0);
            save(&file, 0);
            file.CloseChunk();
        }
        file.CloseChunkFile();
    }
    FileObject read(path, FOM_READ);
    std::vector<uint8_t> bytes(size_t(read.IsValid() ? read.GetFileSize() : 0));
    if (!bytes.empty()) read.Read(bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

}  // namespace

std::vector<NamedFile> GrassFuzzSeeds(const std::string& target)
{
    // Masks are plain images and need no level. Further down, a target other than "grass_data"
    // gets the billboard seed.
    if (target == "grass_mask")
        return {{"grey.tga", MaskImage(2, 2, {0, 84, 85, 255})}, {"colour.tga", MaskImage(1, 1, {1, 2, 3}, 2, 24)}};
    std::vector<NamedFile> seeds;
    GrassStatics statics;
    const bool editor = g_is_editor_version;
    // The switches must be on before the level is built, since generators produce grass only when
    // generation is enabled.
    g_is_editor_version = true;
    GrassGenerator::SetGrassGenerationEnabled(true);
    BillboardGrassGenerator::SetGrassGenerationEnabled(true);
    {
        GrassFuzzLevel level;
        level.MakeGenerators();
        if (target == "grass_data") {
            seeds.push_back({"generated.qew", SavedChunks({{"GrassDataAll", &GrassGenerator::SaveGrassDataAll},
                                                           {"GrassDataWii", &GrassGenerator::SaveGrassDataWii}})});
        } else {
            seeds.push_back({"generated.qew", SavedChunks({{"BillboardGrassDataNG", &BillboardGrassGenerator::SaveGrassDataNG}})});
        }
    }
    g_is_editor_version = editor;
    return seeds;
}

}  // namespace tvk::test
