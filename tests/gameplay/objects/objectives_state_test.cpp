// The objectives' save block: round trips with texts, targets and sub-targets, the values that do
// not fit the block (clamped, not failing the checkpoint), ids that name no transform object,
// counts beyond what the stream holds, truncated blocks, and the fuzz corpus.
#include <gtest/gtest.h>

#include "foundation/scStream.h"
#include "gameplay/objects/ObjectivesFixture.h"
#include "objects/BaseObject.h"
#include "support/LevelFixture.h"

namespace tvk::test {
namespace {

// Saves an objectives manager into a memory block and loads the block into another manager, whole
// or after the test has cut or edited it. A saved part holds the bytes and, apart from them, the
// strings that the bytes refer to by index. Targets are saved as ids and looked up among the live
// objects on loading, so the world must outlive the load wherever a target is expected back. The
// broken blocks must make LoadState return false.
SavedPart SaveManager(GameObjectivesManager& manager, bool* ok = nullptr)
{
    return SavePart([&](scStream& stream) { return manager.SaveState(stream); }, ok);
}

// The bytes are passed apart from the part, so a test can load a shortened or edited copy together
// with the strings of the original save.
bool LoadManager(GameObjectivesManager& manager, const SavedPart& part, const std::vector<uint8_t>& data)
{
    return LoadPart(part, data, [&](scStream& stream) { return manager.LoadState(stream); });
}

TEST(ObjectivesState, AMissionComesBackWhole)
{
    ConsoleLines console;
    ObjectivesWorld w;
    BuildMission(w);
    bool ok = false;
    const SavedPart part = SaveManager(w.manager, &ok);
    ASSERT_TRUE(ok);

    // A second manager is filled while the world stays alive. The saved ids can then resolve to
    // the same objects, which is why the pointers below can be compared with w.Object.
    GameObjectivesManager loaded;
    ASSERT_TRUE(LoadManager(loaded, part, part.data));
    ASSERT_EQ(loaded.GetCount(), 3);
    GameObjective* plate = loaded.Get(500001);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(loaded.GetPrimaryObjective(), plate);
    EXPECT_EQ(loaded.GetPrimaryChallenge(), nullptr) << "not saved";
    EXPECT_EQ(plate->GetState(), GameObjective::STATE_ACTIVE);
    EXPECT_EQ(plate->GetPriority(), 3);
    EXPECT_EQ(plate->GetTargetObject(), w.Object(0));
    EXPECT_STREQ(plate->GetStartScreenScript(), "objectives:Get(500002).Active = true");
    EXPECT_EQ(plate->GetEndScreenScript(), nullptr);

    GameObjective* clearing = loaded.Get(500002);
    EXPECT_EQ(clearing->GetDetailsTextID(), 600002);
    EXPECT_EQ(clearing->GetProgress(), 2);
    EXPECT_EQ(clearing->GetAltTextID(), 700002);
    EXPECT_STREQ(clearing->GetEndScreenScript(), "game:SetAttribute('x')");
    int count = 0;
    // The empty first slot is saved and restored as a slot, so the count is 2 although one target
    // is left, and the remaining object keeps its position.
    const GameObjective::Target* slots = clearing->GetSubTargetArray(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(slots[0].Get(), nullptr);
    EXPECT_EQ(slots[1].Get(), w.Object(2));

    GameObjective* challenge = loaded.Get(500003);
    EXPECT_TRUE(challenge->IsChallenge());
    EXPECT_TRUE(challenge->GetCompleted());
    EXPECT_EQ(challenge->GetChallengeReward(), 0) << "not saved";
}

// The objective is saved without a start script, so loading leaves the text already set on the
// listed objective. Its state does come from the block, and the pointer stays the same, so code
// holding the objective from before the load can go on using it.
TEST(ObjectivesState, LoadingReusesAListedObjectiveAndKeepsTextsForIndexZero)
{
    ConsoleLines console;
    ObjectivesWorld w;
    w.manager.Add(1)->SetActive(true);
    const SavedPart part = SaveManager(w.manager);
    GameObjectivesManager loaded;
    GameObjective* listed = loaded.Add(1);
    listed->SetStartScreenScript("kept");
    ASSERT_TRUE(LoadManager(loaded, part, part.data));
    EXPECT_EQ(loaded.Get(1), listed);
    EXPECT_TRUE(listed->GetActive());
    EXPECT_STREQ(listed->GetStartScreenScript(), "kept");
}

TEST(ObjectivesState, ValuesBeyondTheBlockAreClampedNotFailed)
{
    struct Case {
        int priority, progress;
        int saved_priority, saved_progress;
    };
    // A saved priority is held to 0 through 65535 and a saved progress to 0 through 255. So -5
    // becomes 0 and 300 becomes 255, while the last row shows that both upper limits pass
    // unchanged.
    const Case cases[] = {
        {-5, 300, 0, 255},
        {70000, -1, 65535, 0},
        {65535, 255, 65535, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        ConsoleLines console;
        ObjectivesWorld w;
        GameObjective* o = w.manager.Add(1);
        o->SetPriority(c.priority);
        o->SetProgressValue(c.progress);
        bool ok = false;
        const SavedPart part = SaveManager(w.manager, &ok);
        ASSERT_TRUE(ok);
        GameObjectivesManager loaded;
        ASSERT_TRUE(LoadManager(loaded, part, part.data));
        EXPECT_EQ(loaded.Get(1)->GetPriority(), c.saved_priority);
        EXPECT_EQ(loaded.Get(1)->GetProgress(), c.saved_progress);
    }
}

TEST(ObjectivesState, ASavedIdResolvesOnlyToATransformObject)
{
    ConsoleLines console;
    ObjectivesWorld w;
    GameObjective* o = w.manager.Add(1);
    o->SetTargetObject(w.Object(0));
    o->AddSubTargetObject(w.Object(1));
    const SavedPart part = SaveManager(w.manager);
    // The ids now belong to objects that are not transform objects, or to none.
    w.objects[0].reset();
    w.objects[1].reset();
    // Takes over the id of the first object, which must be gone by then. The target's id now finds
    // an object of the wrong type and the sub-target's id finds nothing; both must load as no
    // target without failing the load.
    TestObject plain;
    plain.SetID(ObjectivesWorld::kFirstId);
    GameObjectivesManager loaded;
    ASSERT_TRUE(LoadManager(loaded, part, part.data));
    EXPECT_EQ(loaded.Get(1)->GetTargetObject(), nullptr);
    EXPECT_EQ(loaded.Get(1)->GetActiveSubTargetCount(), 0);
}

TEST(ObjectivesState, TruncatedBlocksFailAndAnObjectiveKeepsItsState)
{
    ConsoleLines console;
    ObjectivesWorld w;
    BuildMission(w);
    const SavedPart part = SaveManager(w.manager);
    // Tries each length from an empty block to one byte short, so a cut falls inside every field
    // and between fields.
    for (size_t cut = 0; cut < part.data.size(); ++cut) {
        SCOPED_TRACE(cut);
        GameObjectivesManager loaded;
        // This id is also in the saved mission, so the load may reach and overwrite this objective
        // before it fails. The priority of 77 shows whether that happened.
        GameObjective* earlier = loaded.Add(500002);
        earlier->SetPriority(77);
        // The saved primary objective is 500001, so choosing another one here makes a change by a
        // failed load visible.
        loaded.SetPrimaryObjective(500002);
        const std::vector<uint8_t> data(part.data.begin(), part.data.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(LoadManager(loaded, part, data));
        EXPECT_EQ(loaded.GetPrimaryObjective(), earlier) << "the primary objective is not changed";
        // Either the old priority is still there or it has become 0. A value put together from
        // half-read bytes would match neither.
        EXPECT_TRUE(earlier->GetPriority() == 77 || earlier->GetPriority() == 0);
    }
}

TEST(ObjectivesState, ASubTargetCountBeyondTheStreamFails)
{
    ConsoleLines console;
    ObjectivesWorld w;
    GameObjective* o = w.manager.Add(1);
    o->AddSubTargetObject(w.Object(0));
    SavedPart part = SaveManager(w.manager);
    // The count is the last field before the one slot.
    const size_t at = part.data.size() - 8;
    // The count and the slot take four bytes each, so the count starts eight bytes before the end.
    // 2 is one more than the stream holds, 0x40000000 times four bytes wraps to 0 in 32 bits,
    // 0x7FFFFFFF is the largest signed value, and 0xFFFFFFFF reads as -1 when signed.
    for (uint32_t count : {2u, 0x40000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> data = part.data;
        // Writes the count with its lowest byte first: 0x40000000 becomes 00 00 00 40.
        for (int b = 0; b < 4; ++b) data[at + size_t(b)] = uint8_t(count >> (8 * b));
        GameObjectivesManager loaded;
        EXPECT_FALSE(LoadManager(loaded, part, data));
    }
}

TEST(ObjectivesState, AStringIndexTheStreamDoesNotHoldFails)
{
    ConsoleLines console;
    ObjectivesWorld w;
    w.manager.Add(1)->SetStartScreenScript("text");
    SavedPart part = SaveManager(w.manager);
    // The bytes still carry the index of the start script, but no string is left for it to name.
    // The load must fail instead of dropping the text.
    part.strings.clear();
    GameObjectivesManager loaded;
    EXPECT_FALSE(LoadManager(loaded, part, part.data));
}

TEST(ObjectivesState, ASaveWithoutRoomFails)
{
    ConsoleLines console;
    ObjectivesWorld w;
    BuildMission(w);
    const SavedPart part = SaveManager(w.manager);
    for (size_t room = 0; room < part.data.size(); ++room) {
        // One byte more than the stream is told about, so data() points to real storage even when
        // the room is 0.
        std::vector<uint8_t> buffer(room + 1);
        scStream stream;
        stream.Initialize(buffer.data(), int(room), 0);
        // The largest room tried is one byte short of the block, so running out at the very last
        // field must be reported too.
        EXPECT_FALSE(w.manager.SaveState(stream)) << room;
    }
}

TEST(ObjectivesStateCorpus, TheFuzzCorpusHoldsTheSavedListsAndEachLoads)
{
    ConsoleLines console;
    for (const NamedInput& input : ObjectivesSaveSeeds()) {
        // The stored seed must equal the bytes built now. A change to the saved format therefore
        // shows up here as a difference from the corpus.
        EXPECT_EQ(SyncSeedFile("objectives_state", input.name, input.bytes), input.bytes) << input.name;
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(input.bytes.data(), input.bytes.size(), part)) << input.name;
        // A new manager for each seed, so no objective from one input is reused by the next.
        GameObjectivesManager loaded;
        EXPECT_TRUE(LoadPart(part, [&](scStream& stream) { return loaded.LoadState(stream); })) << input.name;
    }
}

}  // namespace
}  // namespace tvk::test
