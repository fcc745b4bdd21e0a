/*
 * Drives a mesh manager against a real loader and files written by the test harness. Meshes are
 * registered under a normalised name, gain a user with each load request, and are loaded, unloaded
 * or destroyed either in the call or by jobs that run as frames advance. The tests follow both the
 * manager's registry (getCount, get) and the static live counters, because a mesh can leave the
 * registry before its object is deleted. The manager works on the harness's loader, so it is
 * created after the harness and released before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "files/FileObject.h"
#include "files/MeshFileManager.h"
#include "support/ManagerHarness.h"
#include "support/TestResourceKinds.h"

namespace {

using tvk::test::TestGeometrySet;
using tvk::test::TestMeshFile;
using Meshes = tvk::BasicMeshFileManager<TestMeshFile>;
using State = ResourceOwner::State;

constexpr uint32_t kMeshNoStream = ResourceLoader::INVALID_GROUP_ID;

class MeshFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is static and would otherwise carry unloads over from the test before.
        TestMeshFile::s_unloads = 0;
        harness = std::make_unique<tvk::test::ManagerHarness>();
        meshes = std::make_unique<Meshes>(*harness->loader);
        harness->write("actors/hero.msh");
    }
    void TearDown() override
    {
        // Jobs may still refer to meshes of the manager, so they are run out before it goes. The
        // live counters are read last, when neither the manager nor the loader can hold a mesh any
        // more.
        harness->loader->waitForCompleteAllJobs();
        meshes.reset();
        harness.reset();
        EXPECT_EQ(TestMeshFile::s_live, 0);
        EXPECT_EQ(TestGeometrySet::s_live, 0);
    }

    ResourceLoader& loader() { return *harness->loader; }
    // Loads within the call, at level 1, which is the level destroyLevel(1) removes later. Each
    // call adds a user, even when the mesh is loaded already.
    TestMeshFile* loaded(const char* name)
    {
        TestMeshFile* mesh = meshes->createAndLoad(name, 1);
        EXPECT_NE(mesh, nullptr);
        return mesh;
    }

    std::unique_ptr<tvk::test::ManagerHarness> harness;
    std::unique_ptr<Meshes> meshes;
};

TEST_F(MeshFileManagerTest, EquivalentNamesGiveOneMeshFile)
{
    TestMeshFile* hero = loaded("actors/hero");
    EXPECT_STREQ(hero->GetFileName(), "actors\\hero.msh");
    EXPECT_STREQ(hero->GetBaseFileName(), "actors/hero");
    // The spellings differ in case, slash direction and a missing extension. create() must hand
    // back the registered mesh too, or one file would be held by two objects.
    for (const char* name : {"ACTORS\\HERO.MSH", "Actors/Hero", "actors\\hero.Msh"}) {
        EXPECT_EQ(meshes->get(name), hero) << name;
        EXPECT_EQ(meshes->create(name, 1), hero) << name;
    }
    EXPECT_EQ(meshes->getCount(), 1);
}

TEST_F(MeshFileManagerTest, NoneMshInAnyCaseIsNoMeshAndCreatesNothing)
{
    // The file exists, so a null result comes from the name and not from a failed load.
    harness->write("none.msh");
    for (const char* name : {"none.msh", "NONE.MSH", "None.Msh"}) {
        EXPECT_EQ(meshes->get(name), nullptr);
        EXPECT_EQ(meshes->create(name, 1), nullptr);
        EXPECT_EQ(meshes->createAndLoad(name, 1), nullptr);
        EXPECT_EQ(meshes->loadAsync(name, 1, 0), nullptr);
    }
    EXPECT_EQ(meshes->getCount(), 0);
    EXPECT_EQ(TestMeshFile::s_live, 0);
}

TEST_F(MeshFileManagerTest, AMeshThatCannotBeLoadedIsNotKept)
{
    EXPECT_EQ(meshes->createAndLoad("actors/ghost", 1), nullptr);
    EXPECT_EQ(meshes->loadAsync("actors/ghost", 1, 0), nullptr);
    // The hero file exists, so only the unknown group can make this fail. The mesh made for the
    // request has to go again, as the count of 0 below shows.
    EXPECT_EQ(meshes->loadAsync("actors/hero", 1, 99), nullptr) << "no such group";
    std::string too_long(256, 'a');
    harness->write(too_long.substr(0, 200) + ".msh");
    EXPECT_EQ(meshes->createAndLoad(too_long.c_str(), 1), nullptr);
    EXPECT_EQ(meshes->getCount(), 0);
    EXPECT_EQ(TestMeshFile::s_live, 0);
}

TEST_F(MeshFileManagerTest, AMeshUsedTwiceNeedsTwoUnloadsUnlessForced)
{
    struct Case {
        bool force;
        int unloads_before_job;
    };
    // With two users, an unforced unload first only lowers the count to 1 and the second one
    // queues the job. A forced unload drops both users at once, so a single call is enough.
    for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
        SCOPED_TRACE(c.force ? "forced" : "not forced");
        TestMeshFile* hero = loaded("actors/hero");
        EXPECT_EQ(loaded("actors/hero"), hero);
        ASSERT_EQ(hero->GetUseCount(), 2);
        // Runs one time less than the number of unloads needed: once for the unforced case, not at
        // all for the forced one.
        for (int i = 1; i < c.unloads_before_job; ++i) {
            EXPECT_TRUE(meshes->unload(hero, c.force));
            EXPECT_EQ(hero->state(), State::Loaded);
            EXPECT_EQ(loader().getUnloadJobCount(), 0);
        }
        EXPECT_TRUE(meshes->unload(hero, c.force));
        EXPECT_EQ(hero->state(), State::Unloading);
        EXPECT_EQ(hero->GetUseCount(), 0);
        EXPECT_EQ(loader().getUnloadJobCount(), 1);
        EXPECT_FALSE(meshes->unload(hero, true)) << "only a loaded mesh unloads";

        // The job sits out its whole delay and runs in the frame after it. Until then the mesh
        // stays in the Unloading state.
        harness->frames(Meshes::kUnloadDelay);
        EXPECT_EQ(TestMeshFile::s_unloads, 0);
        harness->frame();
        EXPECT_EQ(hero->state(), State::Empty);
        // The next case must start from a new mesh, and its zero check needs the static counter
        // cleared.
        meshes->destroy(hero);
        TestMeshFile::s_unloads = 0;
    }
}

TEST_F(MeshFileManagerTest, AnAsynchronousLoadAddsAUserAndQueuesTheLoadOnlyForAnEmptyMesh)
{
    // A temporary group is deleted when it finishes, so its disappearance is what the wait below
    // looks for.
    const uint32_t group = loader().createLoadGroup(kMeshNoStream, kMeshNoStream, true);
    TestMeshFile* hero = meshes->loadAsync("Actors/Hero", 1, group);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->isLoading());
    EXPECT_EQ(hero->GetUseCount(), 1);
    EXPECT_EQ(meshes->loadAsync("actors/hero.msh", 1, group), hero);
    EXPECT_EQ(hero->GetUseCount(), 2);
    // The answer only tells whether a load was queued. The user is added all the same, so the
    // count rises to 3 and a caller has to balance this call as well.
    EXPECT_FALSE(meshes->loadAsync(hero, group)) << "already loading";
    EXPECT_EQ(hero->GetUseCount(), 3);
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    EXPECT_EQ(hero->state(), State::Loaded);
    EXPECT_NE(hero->GetGeometrySet(), nullptr);

    TestMeshFile* created = meshes->create("actors/hero2", 1);
    // create() needs no file. It is enough that the file is there before the load is queued in
    // group 0.
    harness->write("actors/hero2.msh");
    EXPECT_TRUE(meshes->loadAsync(created, 0));
    ASSERT_TRUE(harness->frameUntil([&] { return created->state() == State::Loaded; }));
}

TEST_F(MeshFileManagerTest, DestroyAsyncQueuesADestroyJobThatRunsAfterTenFrames)
{
    TestMeshFile* hero = loaded("actors/hero");
    EXPECT_TRUE(meshes->destroyAsync(hero));
    // The name is given up at once but the object lives until its job runs, so the pointer may
    // still be passed here, before any frame has advanced.
    EXPECT_FALSE(meshes->destroyAsync(hero)) << "no longer registered";
    EXPECT_EQ(meshes->get("actors/hero"), nullptr);
    harness->frames(Meshes::kDestroyDelay);
    EXPECT_EQ(TestMeshFile::s_live, 1);
    harness->frame();
    EXPECT_EQ(TestMeshFile::s_live, 0);
    EXPECT_EQ(TestGeometrySet::s_live, 0);
}

TEST_F(MeshFileManagerTest, DestroyingByNameByLevelAndAllDeletesThroughTheGeometrySet)
{
    for (const char* name : {"a.msh", "b.msh", "c.msh"}) harness->write(name);
    meshes->createAndLoad("a", 1);
    meshes->createAndLoad("b", 2);
    // The levels are a1, b2, c1 and d2. Destroying "A.MSH" leaves three, destroyLevel(1) then
    // takes c, and b and d stay for destroyAll.
    meshes->create("c", 1);  // never loaded: no geometry set yet
    meshes->create("d", 2);
    meshes->destroy("A.MSH");
    EXPECT_EQ(meshes->getCount(), 3);
    meshes->destroyLevel(1);
    EXPECT_EQ(meshes->getCount(), 2);
    EXPECT_NE(meshes->get("b"), nullptr);
    EXPECT_EQ(TestMeshFile::s_live, 2);
    meshes->destroyAll();
    EXPECT_EQ(meshes->getCount(), 0);
    EXPECT_EQ(TestMeshFile::s_live, 0);
}

TEST_F(MeshFileManagerTest, DestroyingAMeshWhoseJobsAreStillPendingLeavesNoJobBehind)
{
    struct Case {
        const char* how;
        // Leaves a job of the mesh pending in the group, then destroys the mesh.
        std::function<void(uint32_t group)> run;
    };
    const Case cases[] = {
        {"unload queued, destroyLevel",
         [this](uint32_t) {
             TestMeshFile* hero = loaded("actors/hero");
             EXPECT_TRUE(meshes->unload(hero, true));
             meshes->destroyLevel(1);
         }},
        {"load queued, destroyAll",
         [this](uint32_t group) {
             EXPECT_NE(meshes->loadAsync("actors/hero", 1, group), nullptr);
             meshes->destroyAll();
         }},
        {"load in flight, destroy",
         [this](uint32_t group) {
             TestMeshFile* hero = meshes->loadAsync("actors/hero", 1, group);
             ASSERT_NE(hero, nullptr);
             // An empty queue means that the load has been taken out of the group, so destroy()
             // meets a job that is no longer waiting there.
             ASSERT_TRUE(harness->frameUntil([&] { return loader().getQueuedJobCount(group) == 0; }));
             meshes->destroy(hero);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case gets its own temporary group. The unload case ignores it, as unload jobs wait
        // in a list of their own.
        c.run(loader().createLoadGroup(kMeshNoStream, kMeshNoStream, true));
        EXPECT_EQ(meshes->getCount(), 0);
        EXPECT_EQ(TestMeshFile::s_live, 0);
        // The loader goes on without touching the deleted mesh.
        harness->frames(Meshes::kUnloadDelay + 2);
        loader().waitForCompleteAllJobs();
        // More frames than the unload delay have passed, so a queued unload left behind would have
        // run and been counted by now.
        EXPECT_EQ(TestMeshFile::s_unloads, 0);
        EXPECT_EQ(loader().getUnloadJobCount(), 0);
        EXPECT_EQ(TestGeometrySet::s_live, 0);
    }
}

TEST_F(MeshFileManagerTest, StreamCreationForOtherPlatformsChecksTheirMeshFiles)
{
    struct Case {
        uint32_t platform;
        const char* file;
    };
    // These switches are global and must be put back below, or later tests would check the wrong
    // files.
    g_is_creating_stream = true;
    for (const Case& c : {Case{2, "actors/hero.p2m"}, Case{4, "actors/hero.wmh"}}) {
        g_saving_platform = c.platform;
        // SetUp wrote actors/hero.msh, yet the answer is false: with platform 2 the .p2m file
        // decides, with platform 4 the .wmh file. The name passed in keeps its .msh ending.
        EXPECT_FALSE(meshes->checkFileExist("actors\\hero.msh", 0)) << c.file;
        harness->write(c.file);
        EXPECT_TRUE(meshes->checkFileExist("actors\\hero.msh", 0)) << c.file;
    }
    g_is_creating_stream = false;
    g_saving_platform = 0;
}

}  // namespace
