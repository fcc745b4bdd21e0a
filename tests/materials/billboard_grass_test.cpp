// Billboard grass: generation over a ground mesh (full and update mode), the scale value, the
// quad-tree copies, and the "BillboardGrassDataNG" / "BillboardGrassDataWii" chunk bodies.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <vector>

#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/Vector.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassCollection.h"
#include "materials/surface/GrassChunkIO.h"
#include "support/FileRoots.h"
#include "support/GrassFixture.h"
#include "support/LevelFixture.h"

namespace tvk::test {
namespace {

// The ID of the fixture's ground mesh. A saved chunk names the mesh its items belong to by ID, so
// a second ground in the same test needs another one, and the hand-written body further down must
// use this same value to reach the fixture's generator.
constexpr uint32_t kBillboardMesh = 920;
constexpr uint32_t kBillboardCollection = 921;

RENDER_BLOCK Field()
{
    RENDER_BLOCK block;
    AddFlatGrid(block, 4, 5.0f);
    return block;
}

// A triangle for clipping, large enough to hold all the test grass. Its slanted side is the line
// where the two coordinates add up to 4000, so a field near the origin lies well inside and
// clipping drops nothing.
const VECTOR2 kWholeWorld[3] = {VECTOR2(-5000, -5000), VECTOR2(9000, -5000), VECTOR2(-5000, 9000)};

// A ground mesh with a generator whose slot 0 uses one collection, in editor mode with generation
// switched on, since full generation gives nothing without both. The collection and ground are
// declared before the generator, which points to them and so must be destroyed first.
class BillboardGrassTest : public testing::Test {
protected:
    BillboardGrassTest() : ground(kBillboardMesh, Field()), generator(&ground)
    {
        g_is_editor_version = true;
        BillboardGrassGenerator::SetGrassGenerationEnabled(true);
        collection.SetID(kBillboardCollection);
        // The scales and density are set before the collection goes into a slot, so no generator
        // is using it while they change. Later changes regenerate the slot through the callback.
        collection.SetMinScale(0.5f);
        collection.SetMaxScale(1.5f);
        collection.SetNGDensity(0.5f);
        generator.SetGrassCollection(0, &collection);
    }

    // Counts the items the tree gives for the whole field. The order is fixed: clipping picks the
    // items, RenderNG fills the renderable list, and only then is the count right. Tests that read
    // GetRenderableItemArrayNG call this first for the same reason.
    int32_t TreeItems()
    {
        BillboardGrassGenerator::ClipAndSortNG(VECTOR2(1, 0), kWholeWorld, 3);
        BillboardGrassGenerator::RenderNG();
        return BillboardGrassGenerator::GetRenderableItemCountNG();
    }

    FileRoots roots;
    ObjectStatics objects;
    GrassStatics statics;
    GrassCollection collection;
    GroundMesh ground;
    BillboardGrassGenerator generator;
};

TEST_F(BillboardGrassTest, ScaleValuesAreFixedPointAndSaturateAtSixteenBits)
{
    struct Case {
        float s0, s1, f;
        uint8_t mask;
        int16_t expected;
    };
    // The scale is mixed between s0 and s1 by f, multiplied by mask / 256 and stored with 4096 as
    // 1.0. The second case mixes to 1.0, and 128 / 256 of 4096 is 2048. A scale of 10 would give
    // 40800, above the 32767 that 16 bits hold, so it stops at the limit instead of wrapping to a
    // negative size.
    const Case cases[] = {
        {1.0f, 1.0f, 0.0f, 255, int16_t(4096 * 255 / 256)},
        {0.5f, 1.5f, 0.5f, 128, 2048},
        {10.0f, 10.0f, 0.0f, 255, INT16_MAX},
        {-10.0f, -10.0f, 0.0f, 255, INT16_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BillboardGrassGenerator::ScaleValue(c.s0, c.s1, c.f, c.mask), c.expected) << c.s0 << " " << c.f;
}

TEST_F(BillboardGrassTest, FullGenerationFillsTheSlotAndTheTreeAndRepeatsItself)
{
    generator.GenerateNG(0, false);
    const int32_t count = generator.GetGrassItemCountNG(0);
    ASSERT_GT(count, 0);
    EXPECT_EQ(TreeItems(), count);
    // The items are copied, because the second generation rewrites the slot they come from.
    std::vector<BILLBOARD_GRASS_ITEM> first;
    for (int32_t i = 0; i < count; ++i) first.push_back(generator.GetGrassItemNG(0, i));
    for (const BILLBOARD_GRASS_ITEM& item : first) {
        EXPECT_EQ(item.color, 0xFFFF);
        EXPECT_EQ(item.collection, &collection);
        // The smallest scale is 0.5 at full mask: 0.5 * 255 / 256 * 4096 = 2040, less 1 for
        // rounding.
        EXPECT_GE(item.scale, int16_t(0.5f * 255 / 256 * 4096) - 1);
    }
    generator.GenerateNG(0, false);
    ASSERT_EQ(generator.GetGrassItemCountNG(0), count);
    EXPECT_EQ(TreeItems(), count) << "the old copies left the tree";
    // Equal positions and scales at equal indices show that generation repeats its random choices.
    // Update mode depends on this, as it matches new samples to old items by their order.
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(generator.GetGrassItemNG(0, i).x, first[size_t(i)].x);
        EXPECT_EQ(generator.GetGrassItemNG(0, i).scale, first[size_t(i)].scale);
    }
    // Nothing without generation switched on, or outside the editor.
    BillboardGrassGenerator::SetGrassGenerationEnabled(false);
    generator.GenerateNG(1, false);
    EXPECT_EQ(generator.GetGrassItemCountNG(1), 0);
}

TEST_F(BillboardGrassTest, UpdateModeChangesOnlyScalesAndStopsAtTheEndOfTheList)
{
    generator.GenerateNG(0, false);
    const int32_t count = generator.GetGrassItemCountNG(0);
    ASSERT_GT(count, 0);
    std::vector<BILLBOARD_GRASS_ITEM> before;
    for (int32_t i = 0; i < count; ++i) before.push_back(generator.GetGrassItemNG(0, i));

    collection.SetMinScale(1.0f);  // the callback regenerates the slot in update mode
    ASSERT_EQ(generator.GetGrassItemCountNG(0), count);
    int32_t changed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const BILLBOARD_GRASS_ITEM& now = generator.GetGrassItemNG(0, i);
        EXPECT_EQ(now.x, before[size_t(i)].x);
        EXPECT_EQ(now.y, before[size_t(i)].y);
        EXPECT_EQ(now.z, before[size_t(i)].z);
        EXPECT_EQ(now.color, before[size_t(i)].color);
        changed += now.scale != before[size_t(i)].scale;
    }
    // Raising the minimum from 0.5 to 1.0 moves the whole range, so each item has to get a new
    // scale while its place and colour stay.
    EXPECT_EQ(changed, count);
    // The tree's copies carry the new scales.
    ASSERT_EQ(TreeItems(), count);
    // The lowest new scale is 1.0 * 255 / 256 * 4096 = 4080. A copy left from the old range, which
    // starts at 2040, would fall below 4000.
    for (int32_t i = 0; i < count; ++i) EXPECT_GE(BillboardGrassGenerator::GetRenderableItemArrayNG()[i]->scale, 4000);

    // A denser update meets more samples than the list holds: the list keeps its length.
    GrassCollection::SetUpdateEnabled(false);
    collection.SetNGDensity(4.0f);
    GrassCollection::SetUpdateEnabled(true);
    generator.GenerateNG(0, true);
    EXPECT_EQ(generator.GetGrassItemCountNG(0), count);
    EXPECT_EQ(TreeItems(), count);
}

using ChunkWriter = std::function<void(UChunkFile&)>;

// Wraps the body from the writer in a chunk with the name the loader looks for. The folder is made
// first, and the chunk is closed before the file. An ASSERT returns only from this helper, so a
// failure is recorded but the calling test goes on.
void WriteBillboardChunk(const char* path, const ChunkWriter& write)
{
    FileObject::CreatePathRecursive(path, true);
    UChunkFile file(path, CFM_WRITE);
    file.CreateChunk("BillboardGrassDataNG", 0);
    write(file);
    file.CloseChunk();
    ASSERT_TRUE(file.CloseChunkFile());
}

// The loader expects a file whose chunk is already open and reads the body from there. The chunk
// is found by name, whatever its ID.
void LoadBillboardChunk(const char* path)
{
    UChunkFile file(path, CFM_READ);
    ASSERT_TRUE(file.OpenChunk("BillboardGrassDataNG", UChunkFile::kAnyId, COT_NAME));
    BillboardGrassGenerator::LoadGrassDataNG(&file, 0);
}

TEST_F(BillboardGrassTest, SavedItemsLoadIntoTheGamesTreeAndTheEditorsLists)
{
    generator.GenerateNG(0, false);
    const int32_t count = generator.GetGrassItemCountNG(0);
    ASSERT_GT(count, 0);
    std::vector<BILLBOARD_GRASS_ITEM> saved;
    for (int32_t i = 0; i < count; ++i) saved.push_back(generator.GetGrassItemNG(0, i));
    WriteBillboardChunk("maps/bb.qew", [](UChunkFile& f) { BillboardGrassGenerator::SaveGrassDataNG(&f, 0); });

    g_is_editor_version = false;
    // A second generator for the same ground, so the chunk's mesh ID matches two of them.
    // TreeItems equal to count shows that the items were loaded once and not once for each
    // generator.
    BillboardGrassGenerator game(&ground);  // listed after the editor's: the first one receives
    game.SetGrassCollection(0, &collection);
    LoadBillboardChunk("maps/bb.qew");
    float min_x, min_z, max_x, max_z;
    ASSERT_TRUE(BillboardGrassGenerator::GetQuadTreeNG().GetRootRect(min_x, min_z, max_x, max_z));
    // The game builds a tree of depth 5 and the editor one of depth 8, so the depth also shows
    // which mode the load ran in.
    EXPECT_EQ(BillboardGrassGenerator::GetQuadTreeNG().GetDepth(), 5);
    EXPECT_GE(max_x, min_x);
    EXPECT_EQ(TreeItems(), count);

    g_is_editor_version = true;
    // The tree still holds the items of the game's load, so it is emptied before the editor reads
    // the same chunk.
    BillboardGrassGenerator::CleanupGrassQuadTreeNG();
    LoadBillboardChunk("maps/bb.qew");
    EXPECT_EQ(BillboardGrassGenerator::GetQuadTreeNG().GetDepth(), 8);
    // An equal count means the load replaces the slot's list; adding to items already there would
    // give more. The checks by index show that the saved order is kept too.
    ASSERT_EQ(generator.GetGrassItemCountNG(0), count);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(generator.GetGrassItemNG(0, i).x, saved[size_t(i)].x);
        EXPECT_EQ(generator.GetGrassItemNG(0, i).scale, saved[size_t(i)].scale);
        EXPECT_EQ(generator.GetGrassItemNG(0, i).collection, &collection);
    }
}

TEST_F(BillboardGrassTest, TheGameMakesTheGeneratorOfAMeshThatHasNoneYetAndFillsTheTree)
{
    // In the editor a second ground's slot makes its generator and generates it; the level is saved.
    GroundMesh meadow(kBillboardMesh + 10, Field());
    meadow.SetBillboardGrassGenerator(0, "", &collection);
    ASSERT_NE(meadow.GetBillboardGrassGenerator(), nullptr);
    const int32_t count = meadow.GetBillboardGrassGenerator()->GetGrassItemCountNG(0);
    ASSERT_GT(count, 0);
    WriteBillboardChunk("maps/meadow.qew", [](UChunkFile& f) { BillboardGrassGenerator::SaveGrassDataNG(&f, 0); });
    // A null collection empties the slot, and with its only slot empty the mesh drops its
    // generator. That gives the state the game starts from below.
    meadow.SetBillboardGrassGenerator(0, nullptr, nullptr);
    ASSERT_EQ(meadow.GetBillboardGrassGenerator(), nullptr);

    // The game reads the chunk while the ground's mesh file is still loading: its slot knows the
    // collection, but the mesh has made no generator yet.
    g_is_editor_version = false;
    BillboardGrassGenerator::CleanupGrassQuadTreeNG();
    // This only notes the collection in the mesh's slot and makes no generator, so the one found
    // after the load was made by the loader.
    meadow.SetGrassCollection(0, &collection);
    LoadBillboardChunk("maps/meadow.qew");
    ASSERT_NE(meadow.GetBillboardGrassGenerator(), nullptr);
    EXPECT_EQ(meadow.GetBillboardGrassGenerator()->GetGrassCollection(0), &collection);
    // The stored count is taken from the tree itself, without clipping, so a wrong count here
    // points to the load and not to the view.
    EXPECT_EQ(BillboardGrassGenerator::GetQuadTreeNG().GetStoredItemCount(), count);
    ASSERT_EQ(TreeItems(), count);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(BillboardGrassGenerator::GetRenderableItemArrayNG()[i]->collection, &collection);

    // Once its mesh file is there the mesh builds its slot again; the loaded items stay.
    meadow.SetBillboardGrassGenerator(0, nullptr, nullptr);
    meadow.SetBillboardGrassGenerator(0, "", &collection);
    // Outside the editor, setting up the slot neither generates new grass nor clears the tree. If
    // it did either, the loaded items would be doubled or lost.
    EXPECT_EQ(TreeItems(), count);
}

TEST_F(BillboardGrassTest, NoItemsSaveTheInvertedQuadAndLoadAnEmptyTree)
{
    WriteBillboardChunk("maps/none.qew", [](UChunkFile& f) { BillboardGrassGenerator::SaveGrassDataNG(&f, 0); });
    g_is_editor_version = false;
    LoadBillboardChunk("maps/none.qew");
    float min_x, min_z, max_x, max_z;
    ASSERT_TRUE(BillboardGrassGenerator::GetQuadTreeNG().GetRootRect(min_x, min_z, max_x, max_z));
    // With no items the bounds keep their starting values, the minimum at FLT_MAX and the maximum
    // at -FLT_MAX, and are saved like that. The loader still makes a root from them, so a tree
    // exists but holds nothing.
    EXPECT_EQ(min_x, FLT_MAX);
    EXPECT_EQ(max_z, -FLT_MAX);
    EXPECT_EQ(TreeItems(), 0);
}

TEST_F(BillboardGrassTest, BadSlotCountsAndItemArraysAreSkipped)
{
    // Slot 0: an item array one byte short of its count; slot 1: two good items.
    const auto body = [](int32_t slots, size_t first_bytes) {
        // The returned writer runs after this call has ended, so it captures both values by copy.
        return [slots, first_bytes](UChunkFile& f) {
            // The body is four bounds, the number of generators, then for each its mesh ID and
            // slot count, and for each slot an item count followed by a byte array. Two items take
            // 32 bytes, so 31 does not fit the count of 2.
            for (float bound : {0.0f, 0.0f, 10.0f, 10.0f}) WriteGrassF32(&f, bound);
            WriteGrassI32(&f, 1);
            WriteGrassI32(&f, int32_t(kBillboardMesh));
            WriteGrassI32(&f, slots);
            WriteGrassI32(&f, 2);
            std::vector<uint8_t> bytes(first_bytes, 0);
            f.WriteArray(bytes.data(), int(bytes.size()));
            WriteGrassI32(&f, 2);
            bytes.assign(32, 0);
            f.WriteArray(bytes.data(), int(bytes.size()));
        };
    };
    generator.SetGrassCollection(1, &collection);
    g_is_editor_version = true;
    WriteBillboardChunk("maps/bad.qew", body(2, 31));
    LoadBillboardChunk("maps/bad.qew");
    // The short array is dropped whole, without keeping the one item that would fit, and the
    // reader still moves past it, so slot 1 loads its two items.
    EXPECT_EQ(generator.GetGrassItemCountNG(0), 0);
    EXPECT_EQ(generator.GetGrassItemCountNG(1), 2);

    // Emptied so that nothing from the first load can be counted in the last check.
    BillboardGrassGenerator::CleanupGrassQuadTreeNG();
    // The arrays are both good this time, so the slot count of 9 is the only thing wrong, and the
    // loader must refuse the body before it takes any item.
    WriteBillboardChunk("maps/many.qew", body(9, 32));
    LoadBillboardChunk("maps/many.qew");
    EXPECT_EQ(TreeItems(), 0) << "more than 8 slots is no generator body";
}

}  // namespace
}  // namespace tvk::test
