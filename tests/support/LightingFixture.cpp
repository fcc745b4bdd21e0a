/*
 * The meshes and the seed files are two halves of one setup, matched by object ids and by the CRCs
 * of child names, so changing an id, a name or a block count in one means changing the other. A
 * mesh that stands alone is addressed by its id, a mesh in a prefab by the prefab's id and the CRC
 * of its own name. Lighting reaches a LightingMesh through its setters unchecked, and
 * CheckLightingData later drops what does not fit the geometry.
 */
#include "support/LightingFixture.h"

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "foundation/CRC32.h"
#include "materials/StaticLightingContainer.h"
#include "objects/ObjectTypes.h"
#include "objects/PrefabPosition.h"
#include "platform/gfx/DdsFile.h"
#include "support/MeshFixture.h"

namespace tvk::test {

// A null name leaves the mesh unnamed, and each block is the same unit quad. The renderable object
// is given a pointer back to this mesh, so the mesh must stay at its address.
LightingMesh::LightingMesh(uint32_t id, const char* name, int32_t blocks)
{
    SetID(id);
    SetType(OT_MESH);
    if (name) SetName(name);
    auto* set = new GeometrySet();
    for (int32_t b = 0; b < blocks; ++b) AddMeshBlock(*set, QuadMesh("quad", 1.0f));
    drawn.SetGeometrySet(set);
    drawn.SetOwner(this);
}

// The platform indexes arrays of two, so it must be 0 or 1, and count must be the number of
// entries in info. Neither is checked here, and earlier records for the platform are freed.
void LightingMesh::SetStaticLightingInfo(int32_t platform, std::unique_ptr<STATIC_LIGHTING_INFO[]> info, int32_t count)
{
    records[platform] = std::move(info);
    counts[platform] = count;
}

void LightingMesh::CheckLightingData()
{
    const GeometrySet* geometry = drawn.GetGeometrySet();
    const int32_t blocks = geometry->GetRenderBlockCount();
    // Records are dropped as a whole, never trimmed: a mesh of two blocks given three records for
    // a platform loses all three, while the other platform keeps its own.
    for (int p = 0; p < 2; ++p)
        if (records[p] && counts[p] != blocks) {
            records[p].reset();
            counts[p] = 0;
        }
    if (!vertex) return;
    bool matches = vertex->GetBlockCount() == blocks;
    // The block count is compared first and the loop runs only while all still matches, so blocks
    // are not indexed past the end of the shorter side. A single block with the wrong number of
    // colors discards the vertex lighting of the whole mesh.
    for (int32_t b = 0; matches && b < blocks; ++b)
        matches = int32_t(vertex->blocks[size_t(b)].colors.size()) == geometry->GetRenderBlock(b)->vertexCount;
    if (!matches) vertex.reset();
}

// The number of indices sets the number of records. It is not compared with the mesh's blocks, so
// a test can make a mismatch for CheckLightingData to drop.
void LightingMesh::Light(int32_t platform, std::vector<int32_t> indices)
{
    auto info = std::make_unique<STATIC_LIGHTING_INFO[]>(indices.size());
    for (size_t b = 0; b < indices.size(); ++b) {
        info[b].lightmap_index = indices[b];
        // The block number is part of the marker, so block 1 holds 0xA0000001 and records that
        // were swapped or mixed up can be told apart.
        info[b].words[0] = 0xA0000000u + uint32_t(b);
        info[b].words[6] = 0x0BADF00Du;
    }
    SetStaticLightingInfo(platform, std::move(info), int32_t(indices.size()));
}

std::vector<int32_t> LightingMesh::Indices(int32_t platform) const
{
    std::vector<int32_t> out;
    for (int32_t b = 0; records[platform] && b < counts[platform]; ++b) out.push_back(records[platform][b].lightmap_index);
    return out;
}

// DXT1 stores each 4 x 4 block in 8 bytes, so 8 x 8 texels take 32 bytes. The bytes rise by 13 and
// wrap at 256: with seed 1 they start 1, 14, 27, and byte 20 is 261 - 256 = 5.
std::vector<uint8_t> Dxt1Lightmap(uint8_t seed)
{
    std::vector<uint8_t> texels(size_t(gfx::FormatLevelSize(gfx::Format::DXT1, 8, 8)));
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 13 + seed);
    const uint8_t* levels[1] = {texels.data()};
    return gfx::WriteDds(gfx::Format::DXT1, 8, 8, 1, 1, levels);
}

std::vector<std::unique_ptr<BaseObject>> AddLightingFuzzMeshes()
{
    std::vector<std::unique_ptr<BaseObject>> objects;
    objects.push_back(std::make_unique<LightingMesh>(1, "wall", 2));
    objects.push_back(std::make_unique<LightingMesh>(2, "floor", 1));
    auto prefab = std::make_unique<PrefabPosition>();
    prefab->SetID(4);
    // The link runs both ways: the child gets a pointer to the prefab, and the prefab lists the
    // child's id, here 3 and 5. Moving the unique_ptrs into the vector does not move the objects,
    // so the owner pointers stay good.
    for (auto [id, name] : {std::pair<uint32_t, const char*>{3, "left"}, {5, "right"}}) {
        auto mesh = std::make_unique<LightingMesh>(id, name, 1);
        mesh->SetOwner(prefab.get());
        prefab->GetChildList().Add(id);
        objects.push_back(std::move(mesh));
    }
    objects.push_back(std::move(prefab));
    return objects;
}

namespace {

std::vector<uint8_t> Bytes32(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> out;
    for (uint32_t value : values) {
        const std::vector<uint8_t> one = U32Array(value);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// The owner, the block count and one records array of the given lightmap indices.
void AddRecords(ChunkContent& chunk, uint32_t id, uint32_t crc, std::initializer_list<int32_t> indices)
{
    chunk.arrays.push_back(Bytes32({id, crc}));
    chunk.arrays.push_back(U32Array(uint32_t(indices.size())));
    std::vector<uint8_t> records;
    for (int32_t index : indices) {
        const std::vector<uint8_t> record = Bytes32({uint32_t(index), 0, 0, 0x3F800000u, 0, 0, 0, 7});
        records.insert(records.end(), record.begin(), record.end());
    }
    chunk.arrays.push_back(records);
}

// The id is what marks the end: a mesh outside a prefab also has 0xFFFFFFFF as its second word.
void AddEnd(ChunkContent& chunk) { chunk.arrays.push_back(Bytes32({0xFFFFFFFFu, 0xFFFFFFFFu})); }

// One block's vertex lighting of four vertices.
void AddVertexRecord(ChunkContent& chunk, uint32_t id)
{
    chunk.arrays.push_back(Bytes32({id, 0xFFFFFFFFu}));
    chunk.arrays.push_back(U32Array(1));
    chunk.arrays.push_back(U32Array(4));
    chunk.arrays.push_back({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0});
    chunk.arrays.push_back({1, 2, 3, 4});
}

}  // namespace

std::vector<NamedFile> StaticLightingFuzzSeeds()
{
    const uint32_t left = CalcStringCRC32("left"), right = CalcStringCRC32("right");
    const std::vector<uint8_t> lightmap = Dxt1Lightmap(1);

    ChunkContent magic{"Magic", 0, {U32Array(StaticLightingContainer::LIGHTING_MAGIC)}};
    ChunkContent count{"Lightmaps", 0, {U32Array(2)}};
    ChunkContent records{"StaticLightingInfo", 0, {}};
    // The record counts follow AddLightingFuzzMeshes: two for mesh 1, and one each for "left" and
    // "right", both addressed through prefab 4.
    AddRecords(records, 1, 0xFFFFFFFFu, {0, -1});
    AddRecords(records, 4, left, {1});
    AddRecords(records, 4, right, {-1});
    AddEnd(records);
    ChunkContent vertex{"VertexLighting", 0, {}};
    AddVertexRecord(vertex, 2);
    AddEnd(vertex);

    // Two lightmaps are announced, each with a size and its bytes; the second has size 0 and an
    // empty array.
    ChunkContent level_lightmaps{"Lightmaps", 0, {U32Array(2), U32Array(uint32_t(lightmap.size())), lightmap, U32Array(0), {}}};
    ChunkContent level_ao{"AmbientOcclusionMaps", 0, {U32Array(1), U32Array(2), U32Array(2), {9, 8, 7, 6}}};
    // The level file reuses the arrays built above and differs only in the chunk names.
    ChunkContent level_records = records;
    level_records.name = "StaticLightingInfos";
    ChunkContent wii_vertex = vertex;
    wii_vertex.name = "VertexLightingWii";

    ChunkContent damaged = records;
    // Index 1 is the block count of the first owner, mesh 1. It now claims 0xFFFFFFFF records,
    // while the array after it still holds two.
    damaged.arrays[1] = U32Array(0xFFFFFFFFu);
    return {
        {"lgt_set.bin", BuildChunkFile({magic, count, records, vertex}).bytes},
        {"level_chunks.bin", BuildChunkFile({level_lightmaps, level_ao, level_records, wii_vertex}).bytes},
        {"damaged_count.bin", BuildChunkFile({magic, damaged}).bytes},
    };
}

}  // namespace tvk::test
