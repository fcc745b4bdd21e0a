// The decal system: the count and triangle limits, lifetimes, slot banks, pieces sharing a decal
// block and their deletion, the overlap rule, and the "Decals" chunk (round trip and bad input).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "files/UChunkFile.h"
#include "materials/DecalInterface.h"
#include "materials/RenderableObject.h"
#include "support/ChunkFileBuilder.h"
#include "support/DecalFixture.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/MathExpect.h"

namespace tvk::test {
namespace {

// DecalInterface keeps its decals in static state that outlives a fixture, so each test starts and
// ends with a Reset. The Reset also starts the ids at 0 again, which the tests count on when they
// name a decal by number. Unplaced fills the registry without a target object, and Ids reads back
// which decals are left.
class DecalSystem : public ::testing::Test {
protected:
    DecalSystem() { DecalInterface::Reset(); }
    ~DecalSystem() override { DecalInterface::Reset(); }

    // A decal on no object, with its age and triangle total set as a built one would have them.
    static int32_t Unplaced(float age, int32_t triangles = 0, float lifetime = 100.0f)
    {
        // Age and total are written through the same pointer after the insert, so InsertDecal has
        // to register this very object and not a copy. The id 0xFFFFFFFF stands for no object.
        DecalStruct* decal = DownDecal(0.0f, 0.0f, 0.5f, lifetime);
        const int32_t id = DecalInterface::InsertDecal(decal, 0xFFFFFFFFu);
        decal->age = age;
        decal->triangle_total = triangles;
        return id;
    }
    // Sorted, so that a comparison does not depend on the order in which the registry holds its
    // decals.
    static std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < DecalInterface::GetDecalCount(); ++i) ids.push_back(DecalInterface::GetDecalAt(i)->id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // As a member it is constructed before the constructor's Reset runs and destroyed after the
    // destructor's, so it is in place for both.
    ObjectStatics statics;
};

TEST_F(DecalSystem, TheTwoHundredFiftySixthDecalPurgesBackTo255OldestFirst)
{
    // Decal i has age 1000 - i: decal 0 is the oldest.
    for (int32_t i = 0; i < 256; ++i) Unplaced(1000.0f - float(i));
    // A step of 0 leaves the ages as set, and the count limit alone decides. Decal 0 has age 1000
    // and decal 255 has age 745. The ages are far above the default lifetime of 100 and yet 255
    // decals stay: expiry is not a comparison of age with lifetime.
    DecalInterface::AdvanceTimeDecals(0.0f);
    EXPECT_EQ(DecalInterface::GetDecalCount(), 255);
    EXPECT_EQ(DecalInterface::GetDecal(0), nullptr);
    EXPECT_NE(DecalInterface::GetDecal(1), nullptr);
    EXPECT_NE(DecalInterface::GetDecal(255), nullptr);
    // 255 stay as they are.
    DecalInterface::AdvanceTimeDecals(0.0f);
    EXPECT_EQ(DecalInterface::GetDecalCount(), 255);
}

TEST_F(DecalSystem, SixtyFourThousandTrianglesPurgeByLogTrianglesTimesAge)
{
    // The survivors are ids. They equal the positions in the decals list because a Reset before
    // each case restarts the ids at 0.
    struct Case {
        std::vector<std::pair<int32_t, float>> decals;  // triangles, age
        std::vector<int32_t> survivors;
    };
    // The first row sums to exactly 64000 and is purged, the last sums to 63999 and is not. In the
    // third row 76000 falls to 72000 with decal 1 gone, which is still too many, and to 62000 with
    // decal 0 gone, where the purge stops.
    const Case cases[] = {
        // Keys ln(T + 1000) x age: 10.3, 20.7, 34.1: the small old decal goes first, and enough.
        {{{30000, 1.0f}, {30000, 2.0f}, {4000, 4.0f}}, {0, 1}},
        // Keys 10.3, 20.7, 9.3: the larger key of two equal sizes goes.
        {{{30000, 1.0f}, {30000, 2.0f}, {10000, 1.0f}}, {0, 2}},
        // Keys 9.3 x 3, 8.5 x 5, 10.3 x 1: two must go before the sum is below the limit.
        {{{10000, 3.0f}, {4000, 5.0f}, {62000, 1.0f}}, {2}},
        // Below the limit nothing goes.
        {{{30000, 1.0f}, {33999, 9.0f}}, {0, 1}},
    };
    for (const Case& c : cases) {
        DecalInterface::Reset();
        for (const auto& [triangles, age] : c.decals) Unplaced(age, triangles);
        DecalInterface::AdvanceTimeDecals(0.0f);
        EXPECT_EQ(Ids(), c.survivors);
    }
}

TEST_F(DecalSystem, LifetimesExpireAgeAndSurviveGameResetsAsTheirSignSays)
{
    struct Case {
        float lifetime;
        std::vector<float> steps;
        bool alive_after;
        bool survives_game_reset;
    };
    // The steps 0.25 + 0.25 make exactly 0.5 in binary floating point, so the last row meets the
    // limit itself: a decal expires when the time reaches its lifetime, not only when it passes
    // it.
    const Case cases[] = {
        {0.0f, {0.0f}, false, false},         // 0 expires on the first advance
        {-1.0f, {1000.0f, 1e6f}, true, true},  // negative never expires nor ages
        {0.5f, {0.25f}, true, false},
        {0.5f, {0.25f, 0.25f}, false, false},
    };
    for (const Case& c : cases) {
        DecalInterface::Reset();
        const int32_t id = Unplaced(0.0f, 0, c.lifetime);
        for (float step : c.steps) DecalInterface::AdvanceTimeDecals(step);
        DecalStruct* decal = DecalInterface::GetDecal(id);
        EXPECT_EQ(decal != nullptr, c.alive_after) << c.lifetime;
        // This has to be read before DeleteGameDecals, which can delete the decal and leave the
        // pointer dangling.
        if (decal && c.lifetime < 0.0f) {
            EXPECT_EQ(decal->age, 0.0f);
        }
        // Here only a negative lifetime spares a decal. The row with 0.25 of its 0.5 left is still
        // alive at this point and is lost to the reset, not to expiry.
        DecalInterface::DeleteGameDecals();
        EXPECT_EQ(DecalInterface::GetDecal(id) != nullptr, c.survives_game_reset) << c.lifetime;
    }
}

// Adds an object that decals can be cut from. The target belongs to the derived class, so it is
// destroyed before the base destructor calls Reset: decals still lying on it have to be dealt with
// by the target's own destruction.
class DecalPlacing : public DecalSystem {
protected:
    DecalPlacing() : target(40, 40.0f) {}

    // InsertDecal only queues the decal, and the pass that follows does the cutting. On return the
    // decal is no longer pending, but it may have no piece if the overlap rule turned it down.
    int32_t Lay(DecalStruct* decal)
    {
        const int32_t id = DecalInterface::InsertDecal(decal, target.GetID());
        DecalInterface::ProcessDelayedDecals();
        return id;
    }
    // Returns a pointer into the target's own records, or null if the decal has no piece. Adding
    // or deleting a piece can move or change the record, so copy it if the old values are needed
    // later.
    const DecalOffset* PieceOf(int32_t id) const
    {
        for (const DecalOffset& offset : target.drawn.GetDecalInfo().offsets)
            if (offset.decal_id == id) return &offset;
        return nullptr;
    }

    DecalTarget target;
};

TEST_F(DecalPlacing, ADecalIsBuiltAtTheNextGenerationPassIntoADrawnDecalBlock)
{
    const int32_t id = Lay(DownDecal(0.25f, 0.25f, 0.3f));
    DecalStruct* decal = DecalInterface::GetDecal(id);
    ASSERT_TRUE(decal);
    // A pending index of -1 means the decal is not in the waiting list. With kDone as the
    // instance's next block, it shows that one pass finished the whole decal.
    EXPECT_EQ(decal->pending_index, -1);
    EXPECT_EQ(DecalInterface::GetPendingCount(), 0);
    EXPECT_FLOAT_EQ(decal->size, 0.3f);
    ASSERT_EQ(decal->instances.size(), 1u);
    EXPECT_EQ(decal->instances[0]->next_block, DecalRobj::kDone);
    GeometrySet* set = target.drawn.GetDecalGeometrySet();
    ASSERT_TRUE(set);
    // Block 0 is the target's own, and block 1 is the decal block added behind it.
    ASSERT_EQ(target.drawn.GetRenderBlockCount(), 2);
    EXPECT_EQ(target.drawn.GetGeometrySet(1), set);
    EXPECT_EQ(target.drawn.GetMatrixIndex(1), 0);
    const RENDER_BLOCK* block = set->GetRenderBlock(0);
    // The box lies inside one grid cell: its two triangles, clipped to the box's square.
    EXPECT_GT(decal->triangle_total, 0);
    EXPECT_EQ(block->triangleCount, decal->triangle_total);
    EXPECT_EQ(block->decalFlags[0], 1) << "clamp addressing without flag bit 1";
    for (int32_t v = 0; v < block->vertexCount; ++v) {
        // The size 0.3 is a half width, so x may run from -0.05 to 0.55. The extra 0.0001 allows
        // for rounding in the clipping.
        EXPECT_LE(std::fabs(block->vertices[v].position.x - 0.25f), 0.3001f);
        EXPECT_LE(std::fabs(block->vertices[v].position.z - 0.25f), 0.3001f);
    }
    // The decal block is no source of decals itself.
    Lay(DownDecal(3.0f, 3.0f, 0.3f));
    EXPECT_EQ(set->GetRenderBlockCount(), 1);
}

TEST_F(DecalPlacing, AFullSlotBankReusesTheSlotGivenByTheId)
{
    // Ids 0..30 take slots 33..63 of the second bank.
    for (int32_t i = 0; i < 31; ++i) {
        // The centres are 1 apart and the half size is 0.2, so neighbouring boxes do not touch and
        // the overlap rule cannot keep a decal from getting its slot.
        const int32_t id = Lay(DownDecal(-15.0f + float(i), 0.0f, 0.2f));
        ASSERT_TRUE(PieceOf(id));
        EXPECT_EQ(PieceOf(id)->slot, 33 + i);
    }
    // Id 31: the low five bits of -15 x 31 = -465 are 15.
    const int32_t full = Lay(DownDecal(-15.0f, 5.0f, 0.2f));
    // The expected slot is derived from the id, so the id is checked first. Since -465 = -15 x 32
    // + 15, the slot is 47, the one that id 14 received in the loop (33 + 14).
    ASSERT_EQ(full, 31);
    EXPECT_EQ(PieceOf(full)->slot, 32 + 15);
    // Id 32: -480 has low bits 0, which becomes slot 1 of the bank.
    const int32_t zero = Lay(DownDecal(-13.0f, 5.0f, 0.2f));
    // -480 is exactly -15 x 32, so no low bits are left. Slot 33 is also the first one the loop
    // was given: slot 32 itself is not handed out here.
    EXPECT_EQ(PieceOf(zero)->slot, 32 + 1);
    // Flag bit 1 selects the first bank, still free.
    const int32_t wrap = Lay(DownDecal(-11.0f, 5.0f, 0.2f, 100.0f, DecalStruct::kFlagWrap));
    EXPECT_EQ(PieceOf(wrap)->slot, 1);
}

TEST_F(DecalPlacing, DeletingAPieceMidBlockMovesTheLaterPiecesDown)
{
    const int32_t a = Lay(DownDecal(-5.0f, 0.0f, 0.3f));
    const int32_t b = Lay(DownDecal(0.0f, 0.0f, 0.6f));
    const int32_t c = Lay(DownDecal(5.0f, 0.0f, 0.3f));
    GeometrySet* set = target.drawn.GetDecalGeometrySet();
    ASSERT_TRUE(set);
    ASSERT_EQ(set->GetRenderBlockCount(), 1) << "one material, one matrix: one shared block";
    // Copies, not references: the deletion below rewrites the records, and the checks need the
    // values from before it.
    const DecalOffset before_b = *PieceOf(b);
    const DecalOffset before_c = *PieceOf(c);
    // The shift can only be seen if c's piece lies behind b's in the block.
    ASSERT_GT(before_c.first_vertex, before_b.first_vertex);
    // This pointer is used again after b is deleted, so the test needs the block to be edited in
    // place as long as other pieces remain.
    const RENDER_BLOCK* block = set->GetRenderBlock(0);
    const int32_t vertices = block->vertexCount;

    DecalInterface::DeleteDecal(b);
    ASSERT_TRUE(PieceOf(c));
    // If a had 4 vertices and b had 6, c would start at vertex 10 before the deletion and at 10 -
    // 6 = 4 after it.
    EXPECT_EQ(PieceOf(c)->first_vertex, before_c.first_vertex - before_b.vertex_count);
    EXPECT_EQ(PieceOf(c)->first_triangle, before_c.first_triangle - before_b.triangle_count);
    EXPECT_EQ(PieceOf(a)->first_vertex, 0);
    EXPECT_EQ(block->vertexCount, vertices - before_b.vertex_count);
    // Vertex indices count from the start of the block, so moving c's vertices down means lowering
    // the indices in its triangles too. One left as it was could point past the shortened vertex
    // list.
    for (int32_t t = 0; t < block->triangleCount; ++t)
        for (uint16_t v : block->triangles[t].v) EXPECT_LT(v, block->vertexCount);
    // c's triangles still use c's own vertices.
    const DecalOffset& moved = *PieceOf(c);
    for (int32_t t = moved.first_triangle; t < moved.first_triangle + moved.triangle_count; ++t)
        for (uint16_t v : block->triangles[t].v) {
            EXPECT_GE(v, moved.first_vertex);
            EXPECT_LT(v, moved.first_vertex + moved.vertex_count);
        }
    // The last pieces gone, the decal block and set go too.
    DecalInterface::DeleteDecal(a);
    // With c goes the last piece, and the set and block pointers taken above must not be used
    // after this.
    DecalInterface::DeleteDecal(c);
    EXPECT_EQ(target.drawn.GetDecalGeometrySet(), nullptr);
    EXPECT_EQ(target.drawn.GetRenderBlockCount(), 1);
    EXPECT_TRUE(target.drawn.GetDecalInfo().ids.empty());
}

TEST_F(DecalPlacing, ADecalWithinTheOverlapDistanceOfTwoOthersBuildsNothing)
{
    // Sizes 0.5 + 0.5: overlap within 1 x (0.9 - 0.66666 / 1.166666) = 0.329.
    const int32_t first = Lay(DownDecal(0.0f, 0.0f, 0.5f));
    const int32_t second = Lay(DownDecal(0.2f, 0.0f, 0.5f));
    EXPECT_GT(DecalInterface::GetDecal(second)->triangle_total, 0) << "one neighbour: built";
    // The distance to each of the two others is sqrt(0.1 x 0.1 + 0.1 x 0.1) = 0.141, well within
    // 0.329. The decal stays registered, with no triangles and no piece.
    const int32_t third = Lay(DownDecal(0.1f, 0.1f, 0.5f));
    EXPECT_EQ(DecalInterface::GetDecal(third)->triangle_total, 0);
    EXPECT_EQ(PieceOf(third), nullptr);
    EXPECT_GT(DecalInterface::GetDecal(first)->triangle_total, 0);
    // Further away than the overlap distance it is built.
    const int32_t apart = Lay(DownDecal(0.6f, 0.0f, 0.5f));
    EXPECT_GT(DecalInterface::GetDecal(apart)->triangle_total, 0);
}

TEST_F(DecalPlacing, RemovingDecalsAndResettingBlocksLeavesNoRecordBehind)
{
    Lay(DownDecal(0.0f, 0.0f, 0.3f));
    // Inserted without a pass, so RemoveDecals meets one built decal and one still waiting, and
    // has to clear both from the registry.
    const int32_t pending = DecalInterface::InsertDecal(DownDecal(4.0f, 0.0f, 0.3f), target.GetID());
    target.drawn.RemoveDecals();
    EXPECT_EQ(DecalInterface::GetDecalCount(), 0);
    EXPECT_EQ(DecalInterface::GetPendingCount(), 0);
    EXPECT_EQ(DecalInterface::GetDecal(pending), nullptr);
    EXPECT_EQ(target.drawn.GetDecalGeometrySet(), nullptr);
    EXPECT_EQ(target.drawn.GetRenderBlockCount(), 1);

    const int32_t kept = Lay(DownDecal(0.0f, 0.0f, 0.3f));
    target.drawn.RemoveDecals(1);  // a block with no piece cut from it
    EXPECT_NE(DecalInterface::GetDecal(kept), nullptr);
    // Resetting the blocks removes the geometry the decal was cut from, so the decal itself is
    // deleted and not just its piece.
    target.drawn.ResetRenderBlocks();
    EXPECT_EQ(DecalInterface::GetDecal(kept), nullptr);
}

TEST_F(DecalPlacing, ADecalBlockTheObjectDropsTakesItsPiecesRecordsAlong)
{
    const int32_t first = Lay(DownDecal(-3.0f, 0.0f, 0.3f));
    const int32_t second = Lay(DownDecal(3.0f, 0.0f, 0.3f, 100.0f, DecalStruct::kFlagWrap));
    // Flag bit 1 changes only the slot bank: both pieces share the one decal block.
    ASSERT_EQ(target.drawn.GetRenderBlockCount(), 2);
    ASSERT_EQ(target.drawn.GetDecalInfo().offsets.size(), 2u);
    // Index 1 is the decal block, as the count of 2 above makes sure. Dropping it empties the
    // records but leaves both decals registered.
    target.drawn.ReplaceRenderBlock(1, -1, nullptr, -1, -1);
    EXPECT_TRUE(target.drawn.GetDecalInfo().offsets.empty());
    for (int32_t id : {first, second}) {
        DecalStruct* decal = DecalInterface::GetDecal(id);
        ASSERT_TRUE(decal);
        EXPECT_TRUE(decal->instances[0]->offsets.empty()) << "no index into the records is left behind";
        EXPECT_EQ(decal->triangle_total, 0);
    }
    // A later decal's piece is not taken for one of theirs.
    const int32_t third = Lay(DownDecal(0.0f, 6.0f, 0.3f));
    // The records were emptied, so this piece can take a place that one of the first two held. An
    // old index kept in their instances would make the deletions below remove the wrong piece.
    ASSERT_TRUE(PieceOf(third));
    DecalInterface::DeleteDecal(first);
    DecalInterface::DeleteDecal(second);
    EXPECT_TRUE(PieceOf(third)) << "deleting the first two leaves the third's piece";
    EXPECT_GT(DecalInterface::GetDecal(third)->triangle_total, 0);
}

TEST_F(DecalPlacing, AnObjectGoingAwayTakesItsLoadedDecalsBeforeTheyAreBuilt)
{
    // A loaded decal brings its instances; the object lists it all the same.
    auto* other = new DecalTarget(2, 2.0f);
    auto* decal = DownDecal(0.0f, 0.0f, 0.3f);
    // InsertDecal keeps an id that is already set and returns it. The object comes from the
    // instance, which is why the call names none.
    decal->id = 40;
    auto* instance = new DecalRobj();
    instance->object = &other->drawn;
    decal->instances.push_back(instance);
    EXPECT_EQ(DecalInterface::InsertDecal(decal, 0xFFFFFFFFu), 40);
    delete other;
    EXPECT_EQ(DecalInterface::GetDecal(40), nullptr);
    // The pass would follow the instance's pointer to the deleted object if the decal were still
    // waiting. Running through without a crash is the check.
    DecalInterface::ProcessDelayedDecals();
}

// ---- The "Decals" chunk

class DecalChunk : public DecalPlacing {
protected:
    // Adoption runs even when the read fails, so decals completed before the bad data still reach
    // the registry. The result tells only whether the read succeeded.
    bool Load(const std::vector<uint8_t>& image)
    {
        UChunkFile file("decals.chk", image.data(), uint32_t(image.size()));
        const bool read = DecalInterface::LoadDecals(&file, 0, nullptr);
        DecalInterface::AdoptLoadedDecals();
        return read;
    }
};

TEST_F(DecalChunk, ASavedDecalLoadsWithItsIdVectorsAndLifetimeAndIsRebuilt)
{
    FileRoots roots;
    DecalStruct* laid = DownDecal(1.0f, 2.0f, 0.4f, 33.5f);
    // An axis differing from the one DownDecal sets shows that the saved vector is loaded, not
    // rebuilt from the size.
    laid->first_axis = VECTOR3(0.3f, 0.0f, 0.1f);
    const int32_t id = Lay(laid);
    Lay(DownDecal(-6.0f, 2.0f, 0.4f, -1.0f));
    {
        UChunkFile file("decals.chk", CFM_WRITE);
        ASSERT_TRUE(DecalInterface::SaveDecals(&file, 0, nullptr));
        ASSERT_TRUE(file.CloseChunkFile());
    }
    // The live decals have to go first: a loaded decal whose id is taken is deleted, and the
    // checks would then see the old ones.
    target.drawn.RemoveDecals();
    ASSERT_EQ(DecalInterface::GetDecalCount(), 0);
    {
        UChunkFile file("decals.chk", CFM_READ);
        ASSERT_TRUE(DecalInterface::LoadDecals(&file, 0, nullptr));
    }
    EXPECT_EQ(DecalInterface::GetDecalCount(), 0) << "loaded decals wait for the main thread";
    DecalInterface::AdoptLoadedDecals();
    ASSERT_EQ(DecalInterface::GetDecalCount(), 2);
    DecalStruct* loaded = DecalInterface::GetDecal(id);
    ASSERT_TRUE(loaded);
    ExpectExact(loaded->centre, VECTOR3(1.0f, 0.0f, 2.0f));
    ExpectExact(loaded->first_axis, VECTOR3(0.3f, 0.0f, 0.1f));
    ExpectExact(loaded->second_axis, VECTOR3(0.0f, 0.0f, 0.4f));
    ExpectExact(loaded->depth, VECTOR3(0.0f, 0.4f, 0.0f));
    EXPECT_EQ(loaded->lifetime, 33.5f);
    EXPECT_EQ(loaded->age, 0.0f);
    // The instance is already tied to its object after adoption, but there are no triangles until
    // the generation pass below.
    ASSERT_EQ(loaded->instances.size(), 1u);
    EXPECT_EQ(loaded->instances[0]->object, &target.drawn);
    DecalInterface::ProcessDelayedDecals();
    EXPECT_GT(loaded->triangle_total, 0);
    EXPECT_NE(target.drawn.GetDecalGeometrySet(), nullptr);
}

TEST_F(DecalChunk, BadCountsNamesAndEntriesAreCheckedBeforeTheyAreRead)
{
    SavedDecal good;
    good.id = 4;
    good.objects = {int32_t(target.GetID())};
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        std::vector<int32_t> ids;
    };
    // A material name length far beyond its array: nothing is allocated for it, the read stops.
    ChunkContent long_name{DecalInterface::kChunkName, 0xFFFFFFFFu, {}};
    // The name length claims 0x7FFFFFFF bytes while the array behind it holds 8. The decal must
    // not be registered with what was read up to there.
    long_name.arrays = {U32Array(1), U32Array(9), std::vector<uint8_t>(12, 0), std::vector<uint8_t>(12, 0),
                        std::vector<uint8_t>(12, 0), std::vector<uint8_t>(12, 0), U32Array(0),
                        U32Array(0x7FFFFFFF), std::vector<uint8_t>(8, 'a'), U32Array(0)};
    ChunkContent short_entry{DecalInterface::kChunkName, 0xFFFFFFFFu, {}};
    short_entry.arrays = {U32Array(1), U32Array(9), std::vector<uint8_t>(12, 0), std::vector<uint8_t>(12, 0),
                          std::vector<uint8_t>(12, 0), std::vector<uint8_t>(12, 0), U32Array(0),
                          U32Array(0xFFFFFFFF), U32Array(2), std::vector<uint8_t>(2, 1)};
    SavedDecal not_finite = good;
    not_finite.id = 5;
    not_finite.centre = VECTOR3(std::nanf(""), 0.0f, 0.0f);
    SavedDecal negative = good;
    negative.id = -7;
    SavedDecal unknown_object = good;
    unknown_object.id = 6;
    unknown_object.objects = {123456};
    // In the rows with two decals the bad one comes first, so finding id 4 shows that the loader
    // skips it and reads on.
    const Case cases[] = {
        {"a name longer than its array", BuildChunkFile({long_name}).bytes, {}},
        {"an instance entry of two bytes", BuildChunkFile({short_entry}).bytes, {}},
        {"a count beyond the decals present", DecalsChunkImage({good}, 1000000), {4}},
        {"a decal with a value that is no number is skipped", DecalsChunkImage({not_finite, good}), {4}},
        {"a negative id other than -1 is skipped", DecalsChunkImage({negative, good}), {4}},
        {"an entry naming no object leaves the decal without instances", DecalsChunkImage({unknown_object}), {6}},
    };
    for (const Case& c : cases) {
        // Several rows use id 4, and without the Reset a later one would find it taken.
        DecalInterface::Reset();
        Load(c.image);
        EXPECT_EQ(Ids(), c.ids) << c.what;
    }
}

TEST_F(DecalChunk, ALoadedDecalWhoseIdIsTakenIsDeletedByTheLoader)
{
    const int32_t id = Lay(DownDecal(0.0f, 0.0f, 0.3f));
    // Kept to compare pointers: an equal id alone would not show that the live decal stayed and
    // the loaded one was dropped.
    DecalStruct* live = DecalInterface::GetDecal(id);
    SavedDecal same;
    same.id = id;
    same.objects = {int32_t(target.GetID())};
    Load(DecalsChunkImage({same}));
    EXPECT_EQ(DecalInterface::GetDecalCount(), 1);
    EXPECT_EQ(DecalInterface::GetDecal(id), live);
    EXPECT_EQ(DecalInterface::GetPendingCount(), 0);
}

TEST_F(DecalChunk, TheFuzzSeedsAreTheBuildersAndLoad)
{
    std::vector<NamedFile> files;
    for (const NamedInput& seed : DecalFuzzSeeds()) {
        files.push_back({seed.name, seed.bytes});
        // Seeds may share ids, so each one is loaded into an empty registry.
        DecalInterface::Reset();
        EXPECT_TRUE(Load(seed.bytes)) << seed.name;
    }
    EXPECT_EQ(SyncFuzzSeeds("decals", files), std::vector<std::string>{});
}

}  // namespace
}  // namespace tvk::test
