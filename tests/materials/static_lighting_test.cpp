// The static lighting set of a level: the file set written by the editor and read back for both
// platforms, the level file's lighting chunks, and the damaged input both load paths refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "files/FileObject.h"
#include "files/ReadWholeFile.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "base/ByteOrder.h"
#include "materials/StaticLightingContainer.h"
#include "materials/StaticLightingIO.h"
#include "objects/PrefabPosition.h"
#include "platform/PathResolver.h"
#include "support/LightingFixture.h"
#include "support/MeshFixture.h"

namespace {

using tvk::test::Dxt1Lightmap;
using tvk::test::LightingMesh;
using tvk::test::MaterialFixture;

// Drives StaticLightingContainer in both directions: small meshes are given lighting, one
// container saves it, the meshes' records are cleared, and a second container loads the set and
// puts the records back on the meshes. Some tests also open the written chunks with the tvk read
// functions, so a mistake made alike by save and load still shows. Level files are put together by
// hand with the write functions, which allows lists that save would not write. Load is given no
// list of meshes, so they must exist while it runs, and after writing files a test calls Refresh
// before it reads them.
constexpr const char* kFolder = "maps\\lit\\lighting_ng\\";
constexpr const char* kWiiFolder = "maps\\lit\\lighting_wii\\";

// A file that cannot be opened and a file of no bytes both come back as an empty vector, so
// callers compare the size or the whole contents before they index into the result.
std::vector<uint8_t> ReadBytes(const std::string& name)
{
    FileObject file(name.c_str(), FOM_READ);
    if (!file.IsValid()) return {};
    return tvk::ReadWholeFile(file);
}

// Answers by opening the file for reading, so the backslash names used in these tests go through
// FileObject's own path handling.
bool Exists(const std::string& name) { return FileObject(name.c_str(), FOM_READ).IsValid(); }

// The owners of a chunk's record list, in file order (the records themselves skipped).
std::vector<LIGHTING_OWNER> OwnersIn(const char* path, const char* chunk, bool vertex)
{
    // An absent chunk and a chunk holding only the end owner both give an empty list. Tests that
    // care about the difference open the chunk themselves.
    std::vector<LIGHTING_OWNER> owners;
    UChunkFile file(path, CFM_READ);
    if (!file.OpenChunk(chunk, UChunkFile::kAnyId, COT_NAME)) return owners;
    LIGHTING_OWNER owner;
    // The end owner closes the list and is not returned. An owner is added before its records are
    // read, so one whose records fail is still the last entry of the result.
    while (tvk::ReadLightingOwner(file, owner) && !owner.IsEnd()) {
        owners.push_back(owner);
        std::unique_ptr<STATIC_LIGHTING_INFO[]> records;
        std::unique_ptr<VERTEX_LIGHTING_DATA> data;
        uint32_t count = 0;
        // The records must be read even though they are thrown away, because the next owner
        // follows directly after them in the chunk. The two kinds of chunk hold different records,
        // hence the choice by the flag.
        if (vertex ? !tvk::ReadVertexLightingRecord(file, false, data) : !tvk::ReadLightingRecords(file, records, count)) break;
    }
    return owners;
}

// Holds what the save and load tests share: the material fixture, the list handed to save and the
// error buffer. The tests run as the editor does, since save is the editor's side of the format.
class StaticLightingTest : public ::testing::Test {
protected:
    // The switch is a global, so TearDown puts it back to false. GoogleTest calls TearDown after a
    // failed ASSERT too, so later tests do not inherit the editor setting.
    void SetUp() override { g_is_editor_version = true; }
    void TearDown() override { g_is_editor_version = false; }
    // Makes the path lookup forget what it knew of the folders. It belongs between writing or
    // removing files and opening them again.
    void Refresh() { tvk::platform::PathResolver::Invalidate(); }

    MaterialFixture fixture;
    // Borrowed pointers to meshes on the stack of the test body. They dangle once the body
    // returns, so TearDown must not follow them.
    std::vector<BaseObject*> objects;
    // Zeroed, so that printing it after a failed save is valid even when save wrote no message.
    char errors[256] = {};
};

TEST_F(StaticLightingTest, PcSetRoundTripsLightmapsMapsAndRecords)
{
    // The last argument is the number of render blocks, and each mesh gets one lightmap index per
    // block. The third mesh names lightmap 0, which exists, so only its flag can keep it out of
    // the file.
    LightingMesh lit(7101, "wall", 3), unlit(7102, "floor", 2), opted_out(7103, "roof", 1);
    lit.Light(SLC_PLATFORM_PC, {1, -1, 0});
    unlit.Light(SLC_PLATFORM_PC, {-1, -1});
    opted_out.Light(SLC_PLATFORM_PC, {0});
    opted_out.drawn.SetLightingFlag(RenderableObject::LIGHTING_FLAG_NO_STATIC_LIGHTING);
    objects = {&lit, &unlit, &opted_out};

    StaticLightingContainer saved(SLC_PLATFORM_PC);
    // The two lightmaps are built from different seeds, so a load that swapped them would fail the
    // byte comparisons.
    const std::vector<uint8_t> first = Dxt1Lightmap(1), second = Dxt1Lightmap(2);
    // The return value is the new lightmap's index. Both calls pass the same name, yet the files
    // end up apart because save names them after the set and the index: lit_lightmap0.dds and
    // lit_lightmap1.dds.
    ASSERT_EQ(saved.createLightmap("Lightmap.dds", first.data(), uint32_t(first.size())), 0);
    ASSERT_EQ(saved.createLightmap("Lightmap.dds", second.data(), uint32_t(second.size())), 1);
    const uint8_t occlusion[6] = {1, 2, 3, 4, 5, 6};
    saved.createAmbOcclusionMap(occlusion, 3, 2);
    // The null map still takes slot 1, which keeps the occlusion maps in step with the lightmaps.
    // Saving writes no file for it, and loading gives back two maps, the second with null data.
    saved.createAmbOcclusionMap(nullptr, 0, 0);
    ASSERT_TRUE(saved.save(kFolder, "lit", objects, errors, sizeof errors)) << errors;
    Refresh();

    EXPECT_EQ(ReadBytes(std::string(kFolder) + "lit_lightmap0.dds"), first);
    EXPECT_EQ(ReadBytes(std::string(kFolder) + "lit_lightmap1.dds"), second);
    const std::vector<uint8_t> ao = ReadBytes(std::string(kFolder) + "lit_lightmap0.ao");
    // Three 32-bit values (magic, width, height) make 12 bytes, then one byte per texel: 3 x 2 =
    // 6. The ASSERT has to come before the magic is read from the buffer.
    ASSERT_EQ(ao.size(), 12u + 6u);
    EXPECT_EQ(tvk::LoadLE32(ao.data()), StaticLightingContainer::AO_MAGIC);
    EXPECT_FALSE(Exists(std::string(kFolder) + "lit_lightmap1.ao")) << "an empty map writes no file";
    // A mesh whose blocks all have -1, and one that opts out of static lighting, are not written.
    const std::vector<LIGHTING_OWNER> owners = OwnersIn("maps\\lit\\lighting_ng\\lit.lgt", "StaticLightingInfo", false);
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0].id, 7101u);
    // The mesh is called "wall" but belongs to no prefab placement, so its name gives no checksum
    // and the field stays all ones.
    EXPECT_EQ(owners[0].crc, 0xFFFFFFFFu);

    lit.Light(SLC_PLATFORM_PC, {});
    // With the records gone, the indices compared further down can only have come from the file.
    lit.records[SLC_PLATFORM_PC].reset();
    StaticLightingContainer loaded(SLC_PLATFORM_PC);
    loaded.load(kFolder, "lit");
    ASSERT_EQ(loaded.getLightmapCount(), 2);
    ASSERT_NE(loaded.getLightmap(1), nullptr);
    std::unique_ptr<uint8_t[]> copy;
    uint32_t size = 0;
    loaded.getLightmapData(1, copy, size);
    // Must stop the test on a mismatch, as memcmp reads this many bytes from both buffers.
    ASSERT_EQ(size, second.size());
    EXPECT_EQ(std::memcmp(copy.get(), second.data(), size), 0);
    ASSERT_EQ(loaded.getAmbOcclusionMapCount(), 2);
    EXPECT_EQ(loaded.getAmbOcclusionMap(0).width, 3u);
    // The last of the 3 x 2 bytes, so the whole map was read and not just its start.
    EXPECT_EQ(loaded.getAmbOcclusionMap(0).data[5], 6);
    EXPECT_EQ(loaded.getAmbOcclusionMap(1).data, nullptr);
    EXPECT_EQ(lit.Indices(SLC_PLATFORM_PC), (std::vector<int32_t>{1, -1, 0}));
    // Checks that the record's other words survive as well as the index. They are compared as
    // integers, so the exact bit patterns count.
    EXPECT_EQ(lit.records[SLC_PLATFORM_PC][2].words[0], 0xA0000002u);
    EXPECT_EQ(lit.records[SLC_PLATFORM_PC][2].words[6], 0x0BADF00Du);
    EXPECT_EQ(lit.records[SLC_PLATFORM_PC][2].words[2], STATIC_LIGHTING_INFO::kOneBits);
}

TEST_F(StaticLightingTest, WiiSetRoundTripsLightmapsAndBigEndianVertexLighting)
{
    // One mesh for each way of lighting on the Wii: the first is set to use a lightmap and gets
    // index records, the second keeps type 0 and gets colours per vertex.
    LightingMesh mapped(7111, "mapped", 1), vertex_lit(7112, "painted", 2);
    mapped.drawn.SetWiiLightingType(RenderableObject::WII_TYPE_LIGHTMAPPED);
    mapped.Light(SLC_PLATFORM_WII, {0});
    vertex_lit.drawn.SetWiiLightingType(0);
    auto data = std::make_unique<VERTEX_LIGHTING_DATA>();
    // One entry per render block, each holding a 16-bit colour and a byte for every vertex of that
    // block.
    data->blocks.resize(2);
    for (size_t b = 0; b < 2; ++b)
        for (int v = 0; v < vertex_lit.drawn.GetGeometrySet()->GetRenderBlock(int32_t(b))->vertexCount; ++v) {
            // The values differ by vertex and by block, and the two bytes of the first colour
            // differ from each other. Block 1, vertex 2 gets 0x1234 + 0x0202 + 0x1000 = 0x2436 and
            // the byte 12.
            data->blocks[b].colors.push_back(uint16_t(0x1234 + 0x0101 * v + 0x1000 * b));
            data->blocks[b].bytes.push_back(uint8_t(v + 10 * b));
        }
    // Copied before the move on the next line hands the data to the mesh.
    const VERTEX_LIGHTING_DATA expected = *data;
    vertex_lit.SetVertexLightingData(std::move(data));
    objects = {&mapped, &vertex_lit};

    StaticLightingContainer saved(SLC_PLATFORM_WII);
    const std::vector<uint8_t> lightmap = Dxt1Lightmap(9);
    ASSERT_EQ(saved.createLightmap("Lightmap.dds", lightmap.data(), uint32_t(lightmap.size())), 0);
    ASSERT_TRUE(saved.save(kWiiFolder, "lit", objects, errors, sizeof errors)) << errors;
    Refresh();
    ASSERT_TRUE(Exists(std::string(kWiiFolder) + "lit_lightmap0.wit"));
    EXPECT_FALSE(Exists(std::string(kWiiFolder) + "lit_lightmap0.dds"));

    // The 16-bit values are stored high byte first.
    {
        UChunkFile file("maps\\lit\\lighting_wii\\lit.lgt", CFM_READ);
        ASSERT_TRUE(file.OpenChunk("VertexLighting", UChunkFile::kAnyId, COT_NAME));
        LIGHTING_OWNER owner;
        uint32_t blocks = 0, vertices = 0;
        // The reads follow the order on disk: owner, block count, then the first block's vertex
        // count and its colours. Changing one of them shifts all that come after.
        ASSERT_TRUE(tvk::ReadLightingOwner(file, owner));
        // The lightmapped mesh comes first in the list given to save, so finding 7112 here shows
        // that it was left out of this chunk.
        EXPECT_EQ(owner.id, 7112u);
        ASSERT_TRUE(tvk::ReadLightingU32(file, blocks) && tvk::ReadLightingU32(file, vertices));
        std::vector<uint8_t> colours(size_t(vertices) * 2);
        // Fetched as plain bytes instead of through ReadVertexLightingRecord, so the stored order
        // can be seen. The first colour, 0x1234, must lie in the file as 0x12, 0x34.
        ASSERT_TRUE(file.GetNextArray(colours.data(), int(colours.size())));
        EXPECT_EQ(colours[0], 0x12);
        EXPECT_EQ(colours[1], 0x34);
    }

    // Both kinds of lighting are cleared, so the checks after the load cannot pass on what the
    // meshes already held.
    mapped.records[SLC_PLATFORM_WII].reset();
    vertex_lit.vertex.reset();
    StaticLightingContainer loaded(SLC_PLATFORM_WII);
    loaded.load(kWiiFolder, "lit");
    ASSERT_EQ(loaded.getLightmapCount(), 1);
    ASSERT_NE(loaded.getLightmap(0), nullptr);
    std::unique_ptr<uint8_t[]> copy;
    uint32_t size = 0;
    loaded.getLightmapData(0, copy, size);
    ASSERT_EQ(size, lightmap.size()) << "the Wii tiling converts back to the same DDS";
    EXPECT_EQ(std::memcmp(copy.get(), lightmap.data(), size), 0);
    EXPECT_EQ(mapped.Indices(SLC_PLATFORM_WII), (std::vector<int32_t>{0}));
    // Records are kept per platform: loading the Wii set leaves the PC slot empty.
    EXPECT_TRUE(mapped.Indices(SLC_PLATFORM_PC).empty());
    ASSERT_NE(vertex_lit.vertex, nullptr);
    ASSERT_EQ(vertex_lit.vertex->GetBlockCount(), 2);
    for (size_t b = 0; b < 2; ++b) {
        // Compared as 16-bit values in memory, so the load must have turned the file's byte order
        // back.
        EXPECT_EQ(vertex_lit.vertex->blocks[b].colors, expected.blocks[b].colors);
        EXPECT_EQ(vertex_lit.vertex->blocks[b].bytes, expected.blocks[b].bytes) << "kept in the editor";
    }
}

TEST_F(StaticLightingTest, WithoutLightmapsOnlyTheEndOwnerIsWritten)
{
    // Both blocks have index -1, so the mesh gives save nothing to write. Save must still succeed
    // and leave a file that can be loaded.
    LightingMesh unlit(7121, "plain", 2);
    unlit.Light(SLC_PLATFORM_PC, {-1, -1});
    objects = {&unlit};
    StaticLightingContainer saved(SLC_PLATFORM_PC);
    ASSERT_TRUE(saved.save(kFolder, "bare", objects, errors, sizeof errors));
    Refresh();

    UChunkFile file("maps\\lit\\lighting_ng\\bare.lgt", CFM_READ);
    ASSERT_TRUE(file.IsValid());
    EXPECT_TRUE(file.OpenChunk("Magic", UChunkFile::kAnyId, COT_NAME));
    // Each chunk that opens is closed before the next name is tried, so that all the lookups start
    // from the top level of the file.
    file.CloseChunk();
    // With no lightmaps the chunk is left out altogether, while the record chunk is written even
    // when it holds just the end owner.
    EXPECT_FALSE(file.OpenChunk("Lightmaps", UChunkFile::kAnyId, COT_NAME));
    ASSERT_TRUE(file.OpenChunk("StaticLightingInfo", UChunkFile::kAnyId, COT_NAME));
    LIGHTING_OWNER owner;
    ASSERT_TRUE(tvk::ReadLightingOwner(file, owner));
    EXPECT_TRUE(owner.IsEnd());
    // Nothing may follow the end owner inside the chunk.
    EXPECT_TRUE(file.IsArraysFinished());
    file.CloseChunk();
    EXPECT_FALSE(file.OpenChunk("VertexLighting", UChunkFile::kAnyId, COT_NAME)) << "PC files hold none";
    EXPECT_FALSE(Exists(std::string(kFolder) + "bare_lightmap0.dds"));
}

TEST_F(StaticLightingTest, PrefabMeshesAreToldApartByTheirNames)
{
    PrefabPosition prefab;
    prefab.SetID(7130);
    // The three meshes share one placement. Two have names to tell them apart, the third has none.
    LightingMesh left(7131, "left", 1), right(7132, "right", 1), nameless(7133, nullptr, 1);
    for (LightingMesh* child : {&left, &right, &nameless}) {
        // The link is made both ways: the mesh gets its owner, and the placement's child list gets
        // the mesh's ID.
        child->SetOwner(&prefab);
        prefab.GetChildList().Add(child->GetID());
    }
    left.Light(SLC_PLATFORM_PC, {0});
    right.Light(SLC_PLATFORM_PC, {1});
    nameless.Light(SLC_PLATFORM_PC, {1});
    objects = {&left, &right, &nameless};
    StaticLightingContainer saved(SLC_PLATFORM_PC);
    const std::vector<uint8_t> lightmap = Dxt1Lightmap(3);
    // Two lightmaps are needed because the records use indices 0 and 1, and a record naming a
    // lightmap that is not loaded is dropped. Their contents may be equal, as this test compares
    // only indices.
    for (int i = 0; i < 2; ++i) saved.createLightmap("Lightmap.dds", lightmap.data(), uint32_t(lightmap.size()));
    ASSERT_TRUE(saved.save(kFolder, "prefab", objects, errors, sizeof errors));
    Refresh();

    const std::vector<LIGHTING_OWNER> owners = OwnersIn("maps\\lit\\lighting_ng\\prefab.lgt", "StaticLightingInfo", false);
    ASSERT_EQ(owners.size(), 3u);
    for (const LIGHTING_OWNER& owner : owners) EXPECT_EQ(owner.id, 7130u) << "the placement's id";
    // Only the difference is asserted, so the test does not depend on how the checksum is worked
    // out from the name.
    EXPECT_NE(owners[0].crc, owners[1].crc);
    EXPECT_EQ(owners[2].crc, 0xFFFFFFFFu);

    for (LightingMesh* child : {&left, &right, &nameless}) child->records[SLC_PLATFORM_PC].reset();
    StaticLightingContainer loaded(SLC_PLATFORM_PC);
    loaded.load(kFolder, "prefab");
    // All three owners carry the ID 7130, so the checksum alone decides which child gets index 0
    // and which gets index 1.
    EXPECT_EQ(left.Indices(SLC_PLATFORM_PC), (std::vector<int32_t>{0}));
    EXPECT_EQ(right.Indices(SLC_PLATFORM_PC), (std::vector<int32_t>{1}));
    EXPECT_TRUE(nameless.Indices(SLC_PLATFORM_PC).empty()) << "its record went to the placement, no mesh";
    // Undoes the links while the placement and all three meshes are alive. Locals are destroyed in
    // reverse order, so the meshes go before the placement.
    for (LightingMesh* child : {&left, &right, &nameless}) child->SetOwner(nullptr);
}

TEST_F(StaticLightingTest, MissingLightmapsAreFoundUnderTheOlderNameOrKeepTheirIndex)
{
    LightingMesh mesh(7141, "wall", 5);
    // One block for each lightmap, so the mesh depends on all five having loaded.
    mesh.Light(SLC_PLATFORM_PC, {0, 1, 2, 3, 4});
    objects = {&mesh};
    StaticLightingContainer saved(SLC_PLATFORM_PC);
    std::vector<std::vector<uint8_t>> lightmaps;
    for (int i = 0; i < 5; ++i) {
        lightmaps.push_back(Dxt1Lightmap(uint8_t(20 + i)));
        saved.createLightmap("Lightmap.dds", lightmaps.back().data(), uint32_t(lightmaps.back().size()));
    }
    ASSERT_TRUE(saved.save(kFolder, "old", objects, errors, sizeof errors));
    // Lightmap 3 only under the older name, lightmap 4 nowhere.
    for (int i : {3, 4}) {
        const std::string name = "maps/lit/lighting_ng/old_lightmap" + std::to_string(i) + ".dds";
        // The result is asserted because a name that did not match would leave the file in place,
        // and the test would then pass without trying the fallback.
        ASSERT_EQ(std::remove((fixture.harness.roots.user().path() / name).c_str()), 0) << name;
    }
    const std::string older(lightmaps[3].begin(), lightmaps[3].end());
    // The older name has no set name in front: lightmap3.dds instead of old_lightmap3.dds.
    fixture.write("maps/lit/lighting_ng/lightmap3.dds", older);
    Refresh();

    mesh.records[SLC_PLATFORM_PC].reset();
    StaticLightingContainer loaded(SLC_PLATFORM_PC);
    loaded.load(kFolder, "old");
    // The count stays 5 though only four can be loaded. Closing the gap would shift the indices
    // that records refer to.
    ASSERT_EQ(loaded.getLightmapCount(), 5);
    std::unique_ptr<uint8_t[]> copy;
    uint32_t size = 0;
    loaded.getLightmapData(3, copy, size);
    ASSERT_EQ(size, lightmaps[3].size());
    EXPECT_EQ(std::memcmp(copy.get(), lightmaps[3].data(), size), 0);
    EXPECT_EQ(loaded.getLightmap(4), nullptr) << "a missing file keeps its index";
    // Blocks 0 to 3 name lightmaps that did load, yet nothing is kept: one bad index drops the
    // mesh's whole list, not just its own block.
    EXPECT_TRUE(mesh.Indices(SLC_PLATFORM_PC).empty()) << "a record naming a lightmap that did not load is dropped";
}

// ---- Damaged input --------------------------------------------------------------------------------

// Writes a level file holding only the PC lighting chunks: the lightmaps' sizes and bytes, then the
// given record lists (owner, count, records array as written).
void WriteLevelLighting(const char* path, const std::vector<std::vector<uint8_t>>& lightmaps,
                        const std::function<void(UChunkFile&)>& records)
{
    // The folder has to exist before the chunk file is opened for writing.
    FileObject::CreatePathRecursive(path, true);
    UChunkFile file(path, CFM_WRITE);
    file.CreateChunk("Lightmaps", 0);
    tvk::WriteLightingU32(file, uint32_t(lightmaps.size()));
    for (const std::vector<uint8_t>& bytes : lightmaps) {
        // An empty vector is written as size 0 with an empty array, which is how the tests make a
        // lightmap entry that holds nothing.
        tvk::WriteLightingU32(file, uint32_t(bytes.size()));
        file.WriteArray(bytes.data(), int(bytes.size()));
    }
    file.CloseChunk();
    // Level files use the plural name; the .lgt files of a set call the same list
    // "StaticLightingInfo".
    file.CreateChunk("StaticLightingInfos", 0);
    // The callback writes owners and records into the open chunk and must leave out the end owner,
    // which is added on the next line for every caller.
    records(file);
    tvk::WriteLightingOwner(file, LIGHTING_OWNER());
    file.CloseChunk();
    // ASSERT needs a function returning void, and on failure it leaves only this helper; the
    // calling test goes on.
    ASSERT_TRUE(file.CloseChunkFile());
}

// Gives one record per index with every other field at its default, for tests in which only the
// index matters.
std::vector<STATIC_LIGHTING_INFO> Records(std::initializer_list<int32_t> indices)
{
    std::vector<STATIC_LIGHTING_INFO> out;
    for (int32_t index : indices) {
        STATIC_LIGHTING_INFO record;
        record.lightmap_index = index;
        out.push_back(record);
    }
    return out;
}

TEST_F(StaticLightingTest, LevelChunksKeepOnlyRecordsNamingLoadedLightmaps)
{
    struct Case {
        const char* what;
        std::vector<int32_t> indices;
        bool kept;
    };
    // The file holds two lightmaps, the second empty, so 0 is the only index that names a loaded
    // one: 1 is the empty entry and 2 is past the end. In three cases one block is fine and the
    // other decides. A list of all -1 is kept on loading, although save does not write one.
    const Case cases[] = {
        {"none and a loaded lightmap", {-1, 0}, true},
        {"a later block past the count", {0, 2}, false},
        {"a later block on the empty entry", {0, 1}, false},
        {"an index below -1", {-2, 0}, false},
        {"all -1", {-1, -1}, true},
    };
    const std::vector<uint8_t> lightmap = Dxt1Lightmap(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new mesh for each case, so no records are left from the case before.
        LightingMesh mesh(7151, "wall", 2);
        WriteLevelLighting("maps\\lit\\level.qew", {lightmap, {}}, [&](UChunkFile& file) {
            tvk::WriteLightingOwner(file, {7151, 0xFFFFFFFFu});
            std::vector<STATIC_LIGHTING_INFO> records;
            for (int32_t index : c.indices) records.push_back(Records({index})[0]);
            tvk::WriteLightingRecords(file, records.data(), uint32_t(records.size()));
        });
        Refresh();
        UChunkFile level("maps\\lit\\level.qew", CFM_READ);
        StaticLightingContainer container(SLC_PLATFORM_PC);
        container.load(&level, StaticLightingContainer::FIRST_LIGHTING_VERSION);
        ASSERT_EQ(container.getLightmapCount(), 2);
        EXPECT_EQ(container.getLightmap(1), nullptr) << "an empty lightmap keeps its index";
        EXPECT_EQ(!mesh.Indices(SLC_PLATFORM_PC).empty(), c.kept);

        // Opened again so that this read starts at the beginning of the file. The chunks are
        // present, so the version number alone must keep them from being read.
        UChunkFile older("maps\\lit\\level.qew", CFM_READ);
        StaticLightingContainer ignored(SLC_PLATFORM_PC);
        ignored.load(&older, StaticLightingContainer::FIRST_LIGHTING_VERSION - 1);
        EXPECT_EQ(ignored.getLightmapCount(), 0) << "older level files carry no lighting";
    }
}

TEST_F(StaticLightingTest, CountsThatDisagreeWithTheirArraysStopTheReadBeforeAnyAllocation)
{
    struct Case {
        const char* what;
        std::function<void(UChunkFile&)> write;
    };
    // Declared before the cases because their lambdas hold a reference to it.
    const STATIC_LIGHTING_INFO one;
    // A list is a 32-bit count followed by an array of records. The cases disagree in three ways:
    // a count of 0xFFFFFFFF before one record, a count of 1 with the next owner where the records
    // should be, and a count of 0 before one record.
    const Case cases[] = {
        {"a block count larger than the records",
         [&](UChunkFile& file) {
             tvk::WriteLightingU32(file, 0xFFFFFFFFu);
             file.WriteArray(&one, sizeof one);
         }},
        {"a block count with no records", [&](UChunkFile& file) { tvk::WriteLightingU32(file, 1); }},
        {"a block count smaller than the records",
         [&](UChunkFile& file) {
             tvk::WriteLightingU32(file, 0);
             file.WriteArray(&one, sizeof one);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LightingMesh damaged(7161, "wall", 1), after(7162, "floor", 1);
        WriteLevelLighting("maps\\lit\\damaged.qew", {}, [&](UChunkFile& file) {
            tvk::WriteLightingOwner(file, {7161, 0xFFFFFFFFu});
            c.write(file);
            tvk::WriteLightingOwner(file, {7162, 0xFFFFFFFFu});
            // A single -1 is a valid list that needs no lightmap, so this mesh would get its
            // record if reading went on past the damage.
            const std::vector<STATIC_LIGHTING_INFO> records = Records({-1});
            tvk::WriteLightingRecords(file, records.data(), 1);
        });
        Refresh();
        UChunkFile level("maps\\lit\\damaged.qew", CFM_READ);
        StaticLightingContainer container(SLC_PLATFORM_PC);
        container.load(&level, StaticLightingContainer::FIRST_LIGHTING_VERSION);
        EXPECT_TRUE(damaged.Indices(SLC_PLATFORM_PC).empty());
        EXPECT_TRUE(after.Indices(SLC_PLATFORM_PC).empty()) << "the list stops where it breaks";
    }

    // Vertex lighting: a block count larger than the arrays that follow, and a vertex count
    // larger than its colours.
    for (const uint32_t blocks : {0xFFFFFFFFu, 1u}) {
        SCOPED_TRACE(blocks);
        FileObject::CreatePathRecursive("maps\\lit\\vertex.bin", true);
        UChunkFile file("maps\\lit\\vertex.bin", CFM_WRITE);
        file.CreateChunk("VertexLighting", 0);
        tvk::WriteLightingU32(file, blocks);
        tvk::WriteLightingU32(file, 0xFFFFFFFFu);
        const uint8_t colours[4] = {};
        file.WriteArray(colours, sizeof colours);
        file.WriteArray(colours, 2);
        file.CloseChunk();
        ASSERT_TRUE(file.CloseChunkFile());
        Refresh();
        UChunkFile read("maps\\lit\\vertex.bin", CFM_READ);
        ASSERT_TRUE(read.OpenChunk("VertexLighting", UChunkFile::kAnyId, COT_NAME));
        std::unique_ptr<VERTEX_LIGHTING_DATA> data;
        // The read must report the failure and also leave the pointer null, so that a caller
        // cannot pick up half-read data.
        EXPECT_FALSE(tvk::ReadVertexLightingRecord(read, true, data));
        EXPECT_EQ(data, nullptr);
    }
}

// Works on bytes in memory only, so it needs no fixture. A file is accepted when its magic matches
// and its length is 12 + width x height: 18 bytes for a 3 x 2 map, and just the header for an
// empty one.
TEST(StaticLightingFiles, AmbientOcclusionFilesAreUsedOnlyWhenTheirSizeIsTheHeaders)
{
    struct Case {
        const char* what;
        uint32_t magic, width, height;
        size_t bytes;
        bool used;
    };
    const Case cases[] = {
        {"exact", StaticLightingContainer::AO_MAGIC, 3, 2, 6, true},
        {"empty map", StaticLightingContainer::AO_MAGIC, 0, 0, 0, true},
        {"short", StaticLightingContainer::AO_MAGIC, 3, 2, 5, false},
        {"long", StaticLightingContainer::AO_MAGIC, 3, 2, 7, false},
        {"huge header", StaticLightingContainer::AO_MAGIC, 0xFFFFFFFFu, 0xFFFFFFFFu, 6, false},
        {"other magic", 0x12345678u, 3, 2, 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The texels are all 7; the three header words are then written over the first 12 bytes.
        std::vector<uint8_t> file(12 + c.bytes, 7);
        tvk::StoreLE32(file.data(), c.magic);
        tvk::StoreLE32(file.data() + 4, c.width);
        tvk::StoreLE32(file.data() + 8, c.height);
        AO_MAP map;
        EXPECT_EQ(tvk::ParseAOFile(file, map), c.used);
        if (c.used) {
            // Writing the parsed map must give the same bytes again, so parser and writer agree on
            // the layout.
            EXPECT_EQ(tvk::AOFileBytes(map), file);
        }
    }
    AO_MAP map;
    EXPECT_FALSE(tvk::ParseAOFile({0x4B, 0xC6, 0xFA}, map)) << "shorter than its header";
}

// ---- Fuzz seeds ----------------------------------------------------------------------------------

TEST_F(StaticLightingTest, FuzzSeedsAreTheBuildersAndLoadAsBuilt)
{
    const std::vector<tvk::test::NamedFile> seeds = tvk::test::StaticLightingFuzzSeeds();
    // The result is a list of names, and it must be empty for the stored seeds to count as equal
    // to the built ones.
    EXPECT_EQ(tvk::test::SyncFuzzSeeds("static_lighting", seeds), std::vector<std::string>{});
    // Made before the load, which has to find these meshes to give them records. The vector owns
    // them until the test ends.
    const std::vector<std::unique_ptr<BaseObject>> meshes = tvk::test::AddLightingFuzzMeshes();
    // The cast is unchecked, so it may only be used for entries that really are a LightingMesh.
    auto mesh = [&](size_t i) { return static_cast<LightingMesh*>(meshes[i].get()); };

    // The level file's chunks: two lightmaps (the second empty), records of the wall and the
    // placement's meshes, vertex lighting only on the Wii.
    UChunkFile level("level.qew", seeds[1].bytes.data(), uint32_t(seeds[1].bytes.size()));
    StaticLightingContainer pc(SLC_PLATFORM_PC);
    pc.load(&level, StaticLightingContainer::FIRST_LIGHTING_VERSION);
    EXPECT_EQ(pc.getLightmapCount(), 2);
    EXPECT_EQ(pc.getAmbOcclusionMapCount(), 1);
    EXPECT_EQ(mesh(0)->Indices(SLC_PLATFORM_PC), (std::vector<int32_t>{0, -1}));
    EXPECT_TRUE(mesh(2)->Indices(SLC_PLATFORM_PC).empty()) << "lightmap 1 is empty";
    EXPECT_EQ(mesh(3)->Indices(SLC_PLATFORM_PC), (std::vector<int32_t>{-1}));
    // Mesh 1 is the one with vertex lighting, and a PC container must leave it alone.
    EXPECT_EQ(mesh(1)->vertex, nullptr);
}

}  // namespace
