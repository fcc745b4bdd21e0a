// The world's teardown and its in-place reset: what a reset keeps and deletes, the destruction
// entry point with and without the internal-reset switch, and the teardown's order.
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/BaseObject.h"
#include "objects/TransformObject.h"
#include "support/LevelFixture.h"
#include "support/WorldFakes.h"
#include "world/InternalReset.h"
#include "world/World.h"

using tvk::test::RecordingGameFlow;
using tvk::test::RecordingWorldSeam;
using tvk::test::TestObject;
using tvk::test::WorldTrace;

namespace {

class WorldResetTest : public ::testing::Test {
protected:
    // A world made with new is deleted here if the test has not done so. Once it is gone g_world
    // must be null, since deleting null does nothing and a stale pointer would be deleted twice.
    ~WorldResetTest() override { delete g_world; }

    TestObject* Place(World& world, uint32_t id, bool runtime = false)
    {
        auto* object = new TestObject();
        object->SetID(id);
        if (runtime) object->SetFlag(BaseObject::FLAG_RUNTIME);
        world.AddObjectToWorld(object, false);
        world.RegisterObjectToAdvanceTime(object);
        return object;
    }

    tvk::test::ObjectStatics statics;
    WorldTrace trace;
    RecordingWorldSeam seam{trace};
    RecordingGameFlow flow{trace};
};

}  // namespace

TEST_F(WorldResetTest, AResetKeepsTheLevelsObjectsAndDeletesRunTimePrecachedAndBinnedOnes)
{
    World* world = new World(true);
    TestObject* level = Place(*world, 1);
    Place(*world, 2, true);  // made at run time: its Reset bins it
    auto* precached = new TestObject();
    precached->SetID(3);
    world->AddToPrecachedList(precached);
    TestObject* binned = Place(*world, 4);
    world->AddToResetBin(binned);
    // Deleting this one bins another: the same reset deletes both.
    TestObject* chain = Place(*world, 5);
    TestObject* follower = Place(*world, 6);
    chain->on_destructor = [&](TestObject&) { world->AddToResetBin(follower); };
    world->AddToResetBin(chain);

    BaseObject::ResetIDGenerator();  // as a level load leaves it
    // The generator starts over while ids 1 to 6 are in use. Initialize has to lift the counter to
    // 6, so that the next generated id collides with no object; the reset below brings the counter
    // back to that 6.
    world->Initialize(nullptr, 42);
    auto* later = new TestObject();
    later->GenerateID();
    EXPECT_GT(later->GetID(), 6u);
    world->AddObjectToWorld(later, false);

    trace.clear();
    world->Reset();
    // Seven objects were made. The run-time, precached, binned, chain and follower ones go, which
    // leaves 7 - 5 = 2.
    EXPECT_EQ(TestObject::s_live, 2) << "the level object and the one made after Initialize stay";
    EXPECT_EQ(BaseObject::GetObjectFromID(1), level);
    EXPECT_TRUE(level->IsInWorld());
    EXPECT_FALSE(world->IsObjectInAdvanceTime(level)) << "objects leave the per-frame pass on reset";
    EXPECT_EQ(world->GetPrecachedList().GetCount(), 0);
    EXPECT_EQ(world->GetResetBin().GetCount(), 0);
    EXPECT_FALSE(world->GetInitialized());
    EXPECT_EQ(BaseObject::GetLastObjectID(), 6u) << "the id counter returns to its value at Initialize";
    EXPECT_EQ(TransformObject::GetMatrixBackupCount(), 0);
    EXPECT_EQ(trace, (WorldTrace{"reset begin", "reset end"}));
}

TEST_F(WorldResetTest, DestroyingTheWorldDeletesItOrResetsItInPlace)
{
    // No world: the rules hear of it and the sounds are muted and unmuted.
    World::DestroyWorld();
    EXPECT_EQ(trace, (WorldTrace{"rules OnWorldDestructionBegin", "mute", "unmute"}));

    World* world = new World(true);
    Place(*world, 1);
    Place(*world, 2, true);
    trace.clear();
    // With the switch set the same call stops after the reset: the run-time object is deleted, the
    // world and its level object stay.
    g_world_internal_reset = true;
    World::DestroyWorld();
    EXPECT_EQ(g_world, world) << "an internal reset keeps the world";
    EXPECT_EQ(TestObject::s_live, 1);
    EXPECT_EQ(trace, (WorldTrace{"rules OnWorldDestructionBegin", "mute", "reset begin internal", "reset end internal",
                                 "unmute"}));

    trace.clear();
    // The switch is global and has to be off again, for the call below to delete the world and for
    // later tests.
    g_world_internal_reset = false;
    World::DestroyWorld();
    EXPECT_EQ(g_world, nullptr);
    EXPECT_EQ(BaseObject::GetWorld(), nullptr);
    EXPECT_EQ(TestObject::s_live, 0);
    EXPECT_EQ(BaseObject::EnumObjectCount(), 0);
    EXPECT_FALSE(World::IsDestructing());
    // The reset runs before the level's definitions and resources are released, and the sounds
    // stay muted from before the reset until after the last step.
    EXPECT_EQ(trace, (WorldTrace{"rules OnWorldDestructionBegin", "mute", "reset begin", "reset end",
                                 "load counters reset", "release level definitions", "release level resources",
                                 "textures destroyed", "destroyed full", "rules world destroy", "unmute"}));
}

TEST_F(WorldResetTest, ALightWorldNeitherResetsNorReleasesTheLevel)
{
    {
        World light(false);
        Place(light, 1);
        // Cleared before the scope ends, so the trace holds just what the light world's
        // destruction writes. The object is still deleted with it, though no reset runs.
        trace.clear();
    }
    EXPECT_EQ(TestObject::s_live, 0);
    EXPECT_EQ(trace, (WorldTrace{"load counters reset", "destroyed light", "rules world destroy"}));
}

TEST_F(WorldResetTest, TheDestructorFlagIsSetWhileObjectsAreDeleted)
{
    World* world = new World(true);
    bool destructing = false;
    // The lambda refers to a local of the test. It runs inside the delete below, while that local
    // is still alive, and reads the flag in the middle of the teardown.
    Place(*world, 1)->on_destructor = [&](TestObject&) { destructing = World::IsDestructing(); };
    delete world;
    EXPECT_TRUE(destructing);
    EXPECT_FALSE(World::IsDestructing());
}
