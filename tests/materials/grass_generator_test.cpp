// Mask-driven grass generators over a ground mesh: the memory count, activation of the platform
// sets, the updates that follow the collection, and the "GrassDataAll" / "GrassDataWii" chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "materials/GrassCollection.h"
#include "materials/GrassGenerator.h"
#include "materials/surface/GrassChunkIO.h"
#include "support/FileRoots.h"
#include "support/GrassFixture.h"
#include "support/LevelFixture.h"

namespace tvk::test {
namespace {

// Saved records name their mesh and collection by these ids, so the ids used here must match those
// given to the fixture's objects.
constexpr uint32_t kCollectionId = 810;
constexpr uint32_t kMeshId = 811;

RENDER_BLOCK Meadow()
{
    RENDER_BLOCK block;
    AddFlatGrid(block, 4, 4.0f);
    return block;
}

class GrassGeneratorTest : public testing::Test {
protected:
    // Density 2 is set without a Wii density, and the Wii set then shares the main arrays. Tests
    // that need two separate sets call SetWiiDensity before Make.
    GrassGeneratorTest() : ground(kMeshId, Meadow())
    {
        collection.SetID(kCollectionId);
        collection.SetMinScale(0.5f);
        collection.SetMaxScale(1.5f);
        collection.SetDensity(2.0f);
    }

    // A generator of the ground's slot 0, generated now when `generate`.
    GrassGenerator* Make(bool generate = true)
    {
        // Set before the constructor, which generates at once when the switch is on. The switch is
        // static and keeps this value after Make returns.
        GrassGenerator::SetGrassGenerationEnabled(generate);
        auto* generator = new GrassGenerator(&ground, nullptr, &collection, "");
        ground.SetGrassGenerator(0, generator);
        // Loading picks the slot by the collection a record names, so the slot needs its
        // collection as well as its generator.
        ground.SetGrassCollection(0, &collection);
        return generator;
    }

    FileRoots roots;
    ObjectStatics objects;
    GrassStatics statics;
    GrassCollection collection;
    GroundMesh ground;
};

// The sizes are spelled out so that the expected count does not depend on the code under test: 64
// is the 16 floats of an item. 10 clusters, 100 items and 100 colours would make 360 + 6400 + 400
// = 7160.
int32_t Bytes(const GRASS_SET& set) { return 36 * set.cluster_count + 64 * set.item_count + 4 * set.color_count; }

TEST_F(GrassGeneratorTest, GeneratingAgainFreesTheSetsArraysAndKeepsTheCountTrue)
{
    collection.SetWiiDensity(1.0f);
    GrassGenerator* g = Make();
    ASSERT_GT(g->GetAllSet().item_count, 0);
    ASSERT_FALSE(g->SharesWiiArrays());
    const int32_t counted = GrassGenerator::GetTotalMemoryAllocated();
    EXPECT_EQ(counted, Bytes(g->GetAllSet()) + Bytes(g->GetWiiSet()));
    // Both sets are made again from the same inputs, so they come out at the same size. Arrays
    // that were not released, or were counted twice, would show as a different total.
    g->GenerateAll();
    g->GenerateWii();
    EXPECT_EQ(GrassGenerator::GetTotalMemoryAllocated(), counted);
    // Clearing the slot destroys the generator, which has to take its arrays out of the total.
    ground.SetGrassGenerator(0, nullptr);
    EXPECT_EQ(GrassGenerator::GetTotalMemoryAllocated(), 0);
}

TEST_F(GrassGeneratorTest, EqualDensitiesShareTheArraysWhichAreCountedAndFreedOnce)
{
    GrassGenerator* g = Make();
    ASSERT_TRUE(g->SharesWiiArrays());
    EXPECT_EQ(g->GetWiiSet().items, g->GetAllSet().items);
    EXPECT_EQ(GrassGenerator::GetTotalMemoryAllocated(), Bytes(g->GetAllSet()));
    // The main set gets new arrays while the Wii set still uses the old ones, so the old ones must
    // not be freed here and both count. GenerateWii then lets go of them and shares again.
    g->GenerateAll();  // the Wii set keeps the earlier arrays
    EXPECT_NE(g->GetWiiSet().items, g->GetAllSet().items);
    EXPECT_EQ(GrassGenerator::GetTotalMemoryAllocated(), Bytes(g->GetAllSet()) + Bytes(g->GetWiiSet()));
    g->GenerateWii();
    EXPECT_EQ(g->GetWiiSet().items, g->GetAllSet().items);
    EXPECT_EQ(GrassGenerator::GetTotalMemoryAllocated(), Bytes(g->GetAllSet()));
}

TEST_F(GrassGeneratorTest, ActivationSwitchesSetsWithoutRegenerating)
{
    collection.SetWiiDensity(0.5f);
    GrassGenerator* g = Make();
    const GRASS_ITEM* all_items = g->GetAllSet().items;
    EXPECT_EQ(g->GetActiveSet().items, all_items);
    // This platform's set holds no blades, so the count is 0 while the main set keeps its arrays.
    // Switching back must return the same pointer, which shows that nothing was generated again.
    GrassGenerator::ActivateGrassDataPS2();
    EXPECT_TRUE(g->GetActiveSet().empty);
    EXPECT_EQ(g->GetItemCount(), 0);
    GrassGenerator::ActivateGrassDataWii();
    EXPECT_EQ(g->GetActiveSet().items, g->GetWiiSet().items);
    GrassGenerator::ActivateGrassDataAll();
    EXPECT_EQ(g->GetActiveSet().items, all_items);
}

TEST_F(GrassGeneratorTest, UpdateScaleRemapsEveryScaleAndAnEmptyOldRangeTakesTheNewMinimum)
{
    // Minimum and maximum are equal here, so the old range has width 0 and a scale's place within
    // it cannot be worked out by division.
    collection.SetMinScale(0.0f);
    collection.SetMaxScale(0.0f);
    GrassGenerator* g = Make();
    ASSERT_EQ(g->GetMinScale(), g->GetMaxScale()) << "an empty stored range";
    ASSERT_GT(g->GetItemCount(), 0);
    collection.SetMinScale(2.0f);  // runs UpdateScale
    // The generator stores the collection's minimum times 0.9997, so 2 becomes 1.9994.
    const float minimum = 2.0f * 0.9997f;
    ASSERT_EQ(g->GetMinScale(), minimum);
    // A reference to the generator's own set, so the loops below read the scales as they stand
    // after each remap.
    const GRASS_SET& set = g->GetAllSet();
    for (int32_t i = 3; i < set.item_count; i += 4)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(set.items[i].f[12 + k], minimum);

    // An unchanged range leaves the scales as they were.
    collection.SetMaxScale(3.0f);
    std::vector<float> before;
    // The end pointer is one past the fourth float, so four scales are added per group, in the
    // order the last loop reads them.
    for (int32_t i = 3; i < set.item_count; i += 4) before.insert(before.end(), &set.items[i].f[12], &set.items[i].f[16]);
    collection.SetMinScale(2.0f);
    size_t n = 0;
    for (int32_t i = 3; i < set.item_count; i += 4)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(set.items[i].f[12 + k], before[n++]);
}

// ---- Chunks

using ChunkWriter = std::function<void(UChunkFile&)>;

// The callback writes the chunk's content between opening and closing it. The function returns
// void because ASSERT needs that, and a failure leaves this helper but not the calling test.
void WriteChunk(const char* path, const char* chunk, const ChunkWriter& write)
{
    FileObject::CreatePathRecursive(path, true);
    UChunkFile file(path, CFM_WRITE);
    file.CreateChunk(chunk, 0);
    write(file);
    file.CloseChunk();
    ASSERT_TRUE(file.CloseChunkFile());
}

void LoadChunk(const char* path, const char* chunk, bool wii)
{
    UChunkFile file(path, CFM_READ);
    ASSERT_TRUE(file.OpenChunk(chunk, UChunkFile::kAnyId, COT_NAME));
    if (wii) GrassGenerator::LoadGrassDataWii(&file, 0);
    else GrassGenerator::LoadGrassDataAll(&file, 0);
}

TEST_F(GrassGeneratorTest, SavedSetsLoadBackIntoTheGameAndTheEditor)
{
    collection.SetWiiDensity(0.5f);
    GrassGenerator* made = Make();
    WriteChunk("maps/grass.qew", "GrassDataAll", [](UChunkFile& f) { GrassGenerator::SaveGrassDataAll(&f, 0); });
    const GRASS_SET saved = made->GetAllSet();
    // The GRASS_SET copy above shares the generator's arrays, which are gone once the slot is
    // cleared. Items and clusters are therefore copied here, and afterwards just the box is read
    // from `saved`.
    std::vector<GRASS_ITEM> items(saved.items, saved.items + saved.item_count);
    std::vector<GRASS_CLUSTER> clusters(saved.clusters, saved.clusters + saved.cluster_count);
    ground.SetGrassGenerator(0, nullptr);
    ASSERT_EQ(GrassGenerator::GetGeneratorCount(), 0);

    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "editor" : "game");
        g_is_editor_version = editor;
        // In the editor the generator already exists, without grass, and loading fills it. In the
        // game the slot is empty and loading creates one. The count of 1 below holds for both, so
        // the editor must not end up with a second.
        if (editor) Make(false);
        LoadChunk("maps/grass.qew", "GrassDataAll", false);
        GrassGenerator* g = ground.GetGrassGenerator(0);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(GrassGenerator::GetGeneratorCount(), 1);
        const GRASS_SET& set = g->GetAllSet();
        EXPECT_FALSE(set.empty);
        ASSERT_EQ(set.item_count, int32_t(items.size()));
        ASSERT_EQ(set.cluster_count, int32_t(clusters.size()));
        EXPECT_EQ(g->GetActiveSet().items, set.items);
        EXPECT_EQ(std::memcmp(set.box, saved.box, sizeof(set.box)), 0);
        for (size_t c = 0; c < clusters.size(); ++c) {
            EXPECT_EQ(set.clusters[c].first_item, clusters[c].first_item);
            EXPECT_EQ(set.clusters[c].item_count, clusters[c].item_count);
            // The owner is a pointer in memory, so loading has to set it to the new generator.
            EXPECT_EQ(set.clusters[c].owner, g);
        }
        for (size_t i = 0; i < items.size(); ++i) {
            // Scales and positions come back exactly, the nine axis values only within 0.0011. A
            // group of four takes 152 bytes in a record against 256 in memory.
            for (int f = 12; f < 16; ++f) EXPECT_EQ(set.items[i].f[f], items[i].f[f]);
            for (int f : {3, 7, 11}) EXPECT_EQ(set.items[i].f[f], items[i].f[f]);
            for (int f : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(set.items[i].f[f], items[i].f[f], 0.0011f);
        }
        ground.SetGrassGenerator(0, nullptr);
    }
}

// One record with the given counts and arrays (the box always whole).
ChunkWriter Record(int32_t clusters, int32_t items, int32_t colours, const std::vector<uint8_t>& cluster_bytes,
                   int32_t item_bytes, uint32_t collection_id = kCollectionId)
{
    return [=](UChunkFile& f) {
        WriteGrassI32(&f, int32_t(kMeshId));
        WriteGrassI32(&f, int32_t(collection_id));
        WriteGrassI32(&f, clusters);
        WriteGrassI32(&f, items);
        WriteGrassI32(&f, colours);
        f.WriteArray(cluster_bytes.data(), int(cluster_bytes.size()));
        std::vector<uint8_t> groups(size_t(item_bytes), 0);
        f.WriteArray(groups.data(), int(groups.size()));
        std::vector<uint8_t> box(24, 0);
        f.WriteArray(box.data(), 24);
    };
}

// A stored cluster is 32 bytes, with the first item at offset 0 and the count at 4, both
// little-endian. The rest stays zero.
std::vector<uint8_t> Cluster(int32_t first, int32_t count)
{
    std::vector<uint8_t> bytes(32, 0);
    StoreLE32(bytes.data(), uint32_t(first));
    StoreLE32(bytes.data() + 4, uint32_t(count));
    return bytes;
}

TEST_F(GrassGeneratorTest, RecordsThatDoNotFitAreSkippedAndTheNextOneIsRead)
{
    struct Case {
        const char* what;
        ChunkWriter bad;
    };
    // Cluster(2, 4) reaches items 2 to 5 where there are 4. The 52-item case has matching counts
    // and 13 whole groups, so the limit of 48 per cluster is what turns it down.
    const Case cases[] = {
        {"items not a multiple of 4", Record(0, 6, 6, {}, 152)},
        {"colours unlike items", Record(0, 4, 8, {}, 152)},
        {"a cluster array of the wrong length", Record(1, 4, 4, std::vector<uint8_t>(31, 0), 152)},
        {"an item array of the wrong length", Record(1, 4, 4, Cluster(0, 4), 150)},
        {"a cluster past the items", Record(1, 4, 4, Cluster(2, 4), 152)},
        {"a cluster of more than 48 items", Record(1, 52, 52, Cluster(0, 52), 152 * 13)},
        {"a negative cluster count", Record(-1, 4, 4, {}, 152)},
    };
    g_is_editor_version = false;
    GrassCollection other;
    other.SetID(kCollectionId + 5);
    ground.SetGrassCollection(0, &collection);
    ground.SetGrassCollection(1, &other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad record for slot 0, then a good one with 8 items for slot 1.
        WriteChunk("maps/bad.qew", "GrassDataAll", [&](UChunkFile& f) {
            // The count of 2 covers the bad record as well. The good one is found only if the
            // loader steps past the arrays of the record it rejects.
            WriteGrassI32(&f, 2);
            c.bad(f);
            std::vector<uint8_t> two = Cluster(0, 4);
            const std::vector<uint8_t> second = Cluster(4, 4);
            two.insert(two.end(), second.begin(), second.end());
            Record(2, 8, 8, two, 2 * 152, kCollectionId + 5)(f);
        });
        LoadChunk("maps/bad.qew", "GrassDataAll", false);
        EXPECT_EQ(ground.GetGrassGenerator(0), nullptr);
        GrassGenerator* g = ground.GetGrassGenerator(1);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetAllSet().item_count, 8);
        EXPECT_EQ(g->GetAllSet().cluster_count, 2);
        // Clears the slot so that the next case cannot pass on a generator left from this one.
        ground.SetGrassGenerator(1, nullptr);
    }
}

TEST_F(GrassGeneratorTest, AnEmptyListSavesACountOfZeroAndLoadingItChangesNothing)
{
    WriteChunk("maps/none.qew", "GrassDataWii", [](UChunkFile& f) { GrassGenerator::SaveGrassDataWii(&f, 0); });
    UChunkFile file("maps/none.qew", CFM_READ);
    ASSERT_TRUE(file.OpenChunk("GrassDataWii", UChunkFile::kAnyId, COT_NAME));
    // The single array is the record count of 0, written even when there are no generators.
    EXPECT_EQ(file.GetArraysCountInChunk(), 1);
    g_is_editor_version = false;
    GrassGenerator::LoadGrassDataWii(&file, 0);
    EXPECT_EQ(GrassGenerator::GetGeneratorCount(), 0);
}

TEST_F(GrassGeneratorTest, FuzzSeedsAreTheBuilders)
{
    for (const char* target : {"grass_data", "billboard_grass", "grass_mask"})
        EXPECT_EQ(SyncFuzzSeeds(target, GrassFuzzSeeds(target)), std::vector<std::string>{}) << target;
}

}  // namespace
}  // namespace tvk::test
