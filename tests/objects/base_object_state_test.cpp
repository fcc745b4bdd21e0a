// A level object's block of the save-state stream: the flag word and the run-time flags, and the
// world membership restored from them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "support/LevelFixture.h"
#include "world/World.h"

using tvk::test::TestObject;

namespace {

// Save leaves the stream's data, flag area and two counts in the members below, and Load builds a
// new reading stream from them. A test can therefore change objects, or a count, between the two
// calls.
class SaveStateTest : public ::testing::Test {
protected:
    // Objects are plain `new`. The tests delete by hand the ones they have taken out of the world.
    TestObject* Spawn(uint32_t id, bool runtime, bool registered)
    {
        auto* object = new TestObject();
        object->SetID(id);
        if (runtime) object->SetFlag(BaseObject::FLAG_RUNTIME);
        world.AddObjectToWorld(object, false);
        if (registered) world.RegisterObjectToAdvanceTime(object);
        return object;
    }

    // Saves the objects in order into one stream; the bytes and the flag area as a save keeps them.
    void Save(const std::vector<BaseObject*>& objects)
    {
        bytes.assign(4096, 0);
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), 0);
        // ASSERT_TRUE leaves only this helper when it fails; the calling test runs on.
        for (BaseObject* object : objects) ASSERT_TRUE(object->SaveState(stream));
        bytes.resize(stream.GetDataSize());
        object_count = stream.GetNumObjects();
        flag_count = stream.GetFlagCursor();
        // The stream is local, so its flag area has to be copied before it goes.
        flags.assign(stream.GetFlagsPtr(), stream.GetFlagsPtr() + stream.GetFlagsSize());
    }

    // Loads the objects from the first `readable` bytes; false at the first object that fails.
    bool Load(const std::vector<BaseObject*>& objects, uint32_t readable)
    {
        scStream stream;
        stream.Initialize(bytes.data(), int(bytes.size()), int(readable));
        stream.SetNumObjects(object_count);
        stream.SetNumFlags(flag_count);
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (!flags.empty()) std::memcpy(stream.GetFlagsPtr(), flags.data(), flags.size());
        for (BaseObject* object : objects)
            if (!object->LoadState(stream)) return false;
        return true;
    }

    // Declared before the world so that it is destroyed after it: members go in reverse order.
    tvk::test::ObjectStatics statics;
    World world{true};
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> flags;
    uint32_t object_count = 0;
    uint32_t flag_count = 0;
};

}  // namespace

TEST_F(SaveStateTest, FlagsAndWorldMembershipComeBack)
{
    TestObject* level = Spawn(1, false, true);
    TestObject* bullet = Spawn(2, true, true);
    TestObject* pickup = Spawn(3, true, false);
    level->SetCrossCells(true);
    Save({level, bullet, pickup});
    // 18 bytes, six an object. The run-time flags are not among them; they travel in the flag
    // area.
    EXPECT_EQ(bytes.size(), 3u * (2 + 4));
    EXPECT_EQ(flag_count, 5u) << "one run-time flag each, an in-world flag for the two run-time objects";

    // Each change here is the opposite of what was saved, so the checks after the load cannot pass
    // on leftover state.
    level->SetCrossCells(false);
    level->SetAimTo(true);
    world.UnregisterObjectFromAdvanceTime(level);
    world.RemoveObjectFromWorld(bullet, true);
    world.RegisterObjectToAdvanceTime(pickup);

    ASSERT_TRUE(Load({level, bullet, pickup}, uint32_t(bytes.size())));
    EXPECT_TRUE(level->GetCrossCells());
    EXPECT_FALSE(level->GetAimTo());
    EXPECT_TRUE(world.IsObjectInAdvanceTime(level));
    EXPECT_GE(world.GetAdvanceList().Find(level), 0);
    EXPECT_TRUE(bullet->IsInWorld()) << "a run-time object saved in the world joins it again";
    EXPECT_GE(world.GetObjectList().Find(bullet), 0);
    EXPECT_TRUE(world.IsObjectInAdvanceTime(bullet));
    // Loading also takes away: the pickup was saved unregistered and registered afterwards, and
    // the load removes it from the list again.
    EXPECT_FALSE(world.IsObjectInAdvanceTime(pickup));
    EXPECT_EQ(world.GetAdvanceList().Find(pickup), -1);
    world.RemoveObjectFromWorld(bullet, true);
    delete bullet;
}

TEST_F(SaveStateTest, TheWorldsListsStayTheTruthAboutMembership)
{
    TestObject* level = Spawn(1, false, false);
    Save({level});
    world.RemoveObjectFromWorld(level, true);
    ASSERT_TRUE(Load({level}, uint32_t(bytes.size())));
    EXPECT_FALSE(level->IsInWorld()) << "a level object does not claim to be in a world it is not in";
    delete level;

    TestObject* other = Spawn(2, false, false);
    // Sets the bit without a list entry. The load must register the object for real, which puts it
    // in slot 0 of the empty list.
    other->SetFlag(BaseObject::FLAG_ADVANCE_TIME);  // a word claiming registration
    Save({other});
    other->ClearFlag(BaseObject::FLAG_ADVANCE_TIME);
    ASSERT_TRUE(Load({other}, uint32_t(bytes.size())));
    EXPECT_EQ(world.GetAdvanceList().Find(other), 0) << "the bit and the list agree";
}

TEST_F(SaveStateTest, AShortStreamFailsAndKeepsWhatWasRead)
{
    TestObject* bullet = Spawn(1, true, false);
    bullet->SetIsFriendly(true);
    Save({bullet});
    bullet->SetIsFriendly(false);
    // One object takes six bytes, so this tries 0 to 5. A partly readable flag word must leave the
    // old flags alone.
    for (uint32_t readable = 0; readable < bytes.size(); ++readable) {
        EXPECT_FALSE(Load({bullet}, readable)) << readable;
        EXPECT_FALSE(bullet->GetIsFriendly()) << readable;
    }
    // The flags end before the in-world flag.
    flag_count = 1;
    // A run-time object needs two flags; with a count of 1 the second read fails, after the flag
    // word has been applied.
    EXPECT_FALSE(Load({bullet}, uint32_t(bytes.size())));
    EXPECT_TRUE(bullet->GetIsFriendly()) << "the flag word was read before the flags ran out";
    EXPECT_TRUE(bullet->IsInWorld());

    // A stream without room for the flag word fails the save.
    scStream full;
    // One byte less than the four-byte flag word.
    uint8_t small[3];
    full.Initialize(small, int(sizeof small), 0);
    EXPECT_FALSE(bullet->SaveState(full));
}
