// The AI point base's save record: its layout, the user found again through its character, and
// what a record from outside may not do (too many locks, an index no entity list holds, a
// transition point that is not one, a record cut short).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "actors/Actor.h"
#include "ai/behaviour/PointFixtures.h"
#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "support/LevelFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Loads a part through a stream whose object table holds `objects` in this order, as the world's
// loader has it once those objects have been read back.
bool LoadWithTable(const SavedPart& part, const std::vector<const scClass*>& objects,
                   const std::function<bool(scStream&)>& load, size_t size = SIZE_MAX)
{
    std::vector<uint8_t> buffer(part.data.begin(), part.data.begin() + std::min(size, part.data.size()));
    scStream stream;
    stream.Initialize(buffer.empty() ? nullptr : buffer.data(), int(buffer.size()), int(buffer.size()));
    for (const scClass* object : objects) stream.AddObject(object);
    stream.SetNumFlags(part.flag_count);
    if (!part.flags.empty()) std::memcpy(stream.GetFlagsPtr(), part.flags.data(), part.flags.size());
    return load(stream) && stream.GetDataSize() == buffer.size();
}

class AIPointStateTest : public ::testing::Test {
protected:
    AIPointStateTest()
    {
        point.SetID(40);
        other.SetID(41);
        // The user: a character the AI drives, whose bot is the host's bot 0.
        actor = new Actor();
        actor->SetID(77);
        actor->setInputType(INPUT_AI);
        host.Add().SetActorPtr(actor);
    }
    ~AIPointStateTest() override { delete actor; }

    // The loaded point's lock keys in order.
    static std::vector<int32_t> Keys(const AIPointBase& p)
    {
        std::vector<int32_t> keys;
        for (int8_t i = 0; i < p.GetLockCount(); ++i) keys.push_back(p.GetLock(i));
        return keys;
    }
    // The fields a load of `part` must leave alone when it fails.
    void ExpectUntouched(const TestPoint& p) const
    {
        EXPECT_TRUE(p.getEnabled());
        EXPECT_EQ(Keys(p), (std::vector<int32_t>{6}));
        EXPECT_FALSE(p.GetLeaveRequest());
        EXPECT_EQ(p.GetUseStage(), 2);
        EXPECT_EQ(p.GetIndex(), -1);
    }
    void PrepareTarget(TestPoint& p)
    {
        p.SetID(40);
        p.SetLock(6);
        p.SetUseStage(2);
    }

    ObjectStatics statics;
    BotHost host;
    Actor* actor = nullptr;
    TestPoint point;
    TestPoint other;
};

TEST_F(AIPointStateTest, AFreePointWritesTheBaseRecordEnabledLocksAndLeaveOnly)
{
    point.setEnabled(false);
    for (int32_t key : {4, 0, 9}) point.SetLock(key);
    point.Activate();
    point.SetIndex(3);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& s) { return point.SaveState(s); }, &saved);
    ASSERT_TRUE(saved);
    const SavedPart expected = PointRecord(point, -1, false, 3, {4, 0, 9}, true);
    EXPECT_EQ(part.data, expected.data);
    EXPECT_EQ(part.flags, expected.flags);
    EXPECT_EQ(part.flag_count, expected.flag_count);
    const std::vector<uint8_t> seed = EncodeSavedPart(part);
    EXPECT_EQ(SyncSeedFile("ai_point_state", "free_locked.bin", seed), seed);

    TestPoint loaded;
    PrepareTarget(loaded);
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_FALSE(loaded.getEnabled());
    EXPECT_EQ(Keys(loaded), (std::vector<int32_t>{4, 0, 9}));
    EXPECT_TRUE(loaded.GetLeaveRequest());
    EXPECT_TRUE(loaded.IsFree());
    EXPECT_EQ(loaded.GetUseStage(), 0) << "no user: the use is reset";
    EXPECT_EQ(loaded.GetIndex(), -1) << "the index is saved with a user only";

    // Every shorter capacity fails the save.
    for (uint32_t capacity = 0; capacity < part.data.size(); ++capacity) {
        std::vector<uint8_t> small(capacity + 1);
        scStream stream;
        stream.Initialize(small.data(), int(capacity), 0);
        EXPECT_FALSE(point.SaveState(stream)) << capacity;
    }
}

TEST_F(AIPointStateTest, AUserIsFoundAgainThroughItsCharacterWithTheWholeUse)
{
    World world(true);
    const PointUse use;
    const SavedPart part = PointRecord(point, 77, true, 1, {2}, false, use);
    const std::vector<uint8_t> seed = EncodeSavedPart(part);
    EXPECT_EQ(SyncSeedFile("ai_point_state", "in_use.bin", seed), seed);

    TestPoint loaded;
    PrepareTarget(loaded);
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_EQ(loaded.GetBot(), host.bots[0].get());
    EXPECT_EQ(loaded.GetController(), nullptr) << "the character has no actor controller here";
    EXPECT_EQ(Keys(loaded), (std::vector<int32_t>{2}));
    EXPECT_EQ(loaded.GetPendingCommands(), 2);
    EXPECT_EQ(loaded.GetRunningCommand(), 4);
    EXPECT_EQ(loaded.GetCommandTimer(), 0.75f);
    EXPECT_EQ(loaded.GetUseStage(), 1);
    EXPECT_EQ(loaded.GetActionState(), 3);
    EXPECT_EQ(loaded.GetIndex(), 7);
    EXPECT_EQ(loaded.GetTransitionPoint(), nullptr);
    EXPECT_TRUE(world.IsObjectInAdvanceTime(&loaded)) << "a point in use is advanced every frame";
    world.UnregisterObjectFromAdvanceTime(&loaded);

    // Saved again, the point writes the record it was read from (after its own base record).
    bool saved = false;
    const SavedPart again = SavePart([&](scStream& s) { return loaded.SaveState(s); }, &saved);
    ASSERT_TRUE(saved);
    const SavedPart expected = PointRecord(loaded, 77, true, 1, {2}, false, use);
    EXPECT_EQ(again.data, expected.data);
    EXPECT_EQ(again.flags, expected.flags);
    EXPECT_EQ(again.flag_count, expected.flag_count);
    // Every shorter capacity fails the save.
    for (uint32_t capacity = 0; capacity < expected.data.size(); ++capacity) {
        std::vector<uint8_t> small(capacity + 1);
        scStream stream;
        stream.Initialize(small.data(), int(capacity), 0);
        EXPECT_FALSE(loaded.SaveState(stream)) << capacity;
    }

    // A transition point saved after this one is not in the stream yet: it is written as none.
    loaded.SetTransitionPoint(&other);
    const SavedPart without = SavePart([&](scStream& s) { return loaded.SaveState(s); }, &saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(without.data, expected.data);
    const SavedPart with = SavePart([&](scStream& s) {
        s.AddObject(&other);
        return loaded.SaveState(s);
    }, &saved);
    EXPECT_TRUE(saved);
    PointUse use_other;
    use_other.transition_slot = 1;
    EXPECT_EQ(with.data, PointRecord(loaded, 77, true, 1, {2}, false, use_other, [&](scStream& s) { s.AddObject(&other); }).data);
}

TEST_F(AIPointStateTest, AUserThatIsNoAIDrivenCharacterIsDroppedAndTheRestStillRead)
{
    TransformObject fake_actor;
    fake_actor.SetID(78);
    fake_actor.SetType(OT_ACTOR);
    Actor player;
    player.SetID(79);
    player.setInputType(INPUT_LOCAL_PLAYER);
    player.SetAIBotIndex(0);
    Actor botless;
    botless.SetID(80);
    botless.setInputType(INPUT_AI);
    for (int32_t user : {78, 79, 80, 12345}) {
        TestPoint loaded;
        PrepareTarget(loaded);
        ASSERT_TRUE(LoadPart(PointRecord(point, user, false, 2, {1, 5}, true),
                             [&](scStream& s) { return loaded.LoadState(s); }))
            << user;
        EXPECT_TRUE(loaded.IsFree()) << user;
        EXPECT_EQ(loaded.GetUseStage(), 0) << user;
        EXPECT_EQ(loaded.GetPendingCommands(), 0) << user;
        EXPECT_EQ(Keys(loaded), (std::vector<int32_t>{1, 5})) << user;
        EXPECT_FALSE(loaded.getEnabled()) << user;
        EXPECT_EQ(loaded.GetIndex(), 7) << user;
    }
}

// A count above the table would have the keys written past it: the load fails before any is read.
TEST_F(AIPointStateTest, ALockCountAboveEightFailsTheLoad)
{
    const std::vector<int32_t> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    TestPoint loaded;
    PrepareTarget(loaded);
    EXPECT_FALSE(LoadPart(PointRecord(point, -1, false, 9, nine, true), [&](scStream& s) { return loaded.LoadState(s); }));
    ExpectUntouched(loaded);
    EXPECT_FALSE(LoadPart(PointRecord(point, -1, false, 255, nine, true), [&](scStream& s) { return loaded.LoadState(s); }));
    ExpectUntouched(loaded);
    const std::vector<int32_t> eight(nine.begin(), nine.end() - 1);
    ASSERT_TRUE(LoadPart(PointRecord(point, -1, true, 8, eight, false), [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_EQ(Keys(loaded), eight);
}

// The index is -1 or a place in an entity list; those hold saved objects, which a stream numbers
// in 16 bits.
TEST_F(AIPointStateTest, TheSavedIndexMustBeNoneOrAPlaceInAnEntityList)
{
    struct Case {
        int32_t index;
        bool ok;
    };
    const Case cases[] = {{-1, true}, {0, true}, {65534, true}, {-2, false}, {65535, false}, {INT32_MIN, false}};
    for (const Case& c : cases) {
        PointUse use;
        use.index = c.index;
        TestPoint loaded;
        PrepareTarget(loaded);
        const bool ok = LoadPart(PointRecord(point, 77, true, 0, {}, false, use), [&](scStream& s) { return loaded.LoadState(s); });
        EXPECT_EQ(ok, c.ok) << c.index;
        EXPECT_EQ(loaded.GetIndex(), c.ok ? c.index : -1) << c.index;
    }
}

TEST_F(AIPointStateTest, TheTransitionPointIsAPointOfTheTableOrNone)
{
    TransformObject thing;
    thing.SetID(42);
    // Table: 1 the other point, 2 a plain object, 3 this point; 4 lies beyond it.
    struct Case {
        uint16_t slot;
        bool ok;
        const AIPointBase* expected;
    };
    const Case cases[] = {{1, true, &other}, {2, true, nullptr}, {0, true, nullptr}, {4, false, nullptr}};
    for (const Case& c : cases) {
        PointUse use;
        use.transition_slot = c.slot;
        const SavedPart part = PointRecord(point, 77, true, 0, {}, false, use, [&](scStream& s) {
            s.AddObject(&other);
            s.AddObject(&thing);
        });
        TestPoint loaded;
        PrepareTarget(loaded);
        loaded.SetTransitionPoint(&loaded);
        const bool ok = LoadWithTable(part, {&other, &thing, &loaded}, [&](scStream& s) { return loaded.LoadState(s); });
        EXPECT_EQ(ok, c.ok) << c.slot;
        EXPECT_EQ(loaded.GetTransitionPoint(), c.ok ? c.expected : &loaded) << c.slot;
    }
    // A slot that was not read back is no object: the load fails.
    PointUse use;
    use.transition_slot = 1;
    const SavedPart unread = PointRecord(point, 77, true, 0, {}, false, use, [&](scStream& s) { s.AddObject(&other); });
    TestPoint loaded;
    PrepareTarget(loaded);
    EXPECT_FALSE(LoadPart(unread, [&](scStream& s) { return loaded.LoadState(s); }));
    ExpectUntouched(loaded);
}

// Every record cut short fails and changes nothing of the point.
TEST_F(AIPointStateTest, EveryShortRecordFailsAndLeavesThePoint)
{
    const SavedPart parts[] = {PointRecord(point, -1, false, 3, {4, 0, 9}, true),
                               PointRecord(point, 77, false, 2, {1, 5}, true)};
    for (const SavedPart& part : parts) {
        for (size_t size = 0; size < part.data.size(); ++size) {
            TestPoint loaded;
            PrepareTarget(loaded);
            EXPECT_FALSE(LoadWithTable(part, {&loaded}, [&](scStream& s) { return loaded.LoadState(s); }, size)) << size;
            ExpectUntouched(loaded);
            EXPECT_TRUE(loaded.IsFree());
        }
        SavedPart no_flags = part;
        no_flags.flag_count -= 1;
        TestPoint loaded;
        PrepareTarget(loaded);
        EXPECT_FALSE(LoadWithTable(no_flags, {&loaded}, [&](scStream& s) { return loaded.LoadState(s); }));
        ExpectUntouched(loaded);
    }
}

}  // namespace
}  // namespace tvk::test
