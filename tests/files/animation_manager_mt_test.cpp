/*
 * Checks how the animation manager, instantiated with a test clip type, shares, loads and deletes
 * clips through the resource loader. The fixture builds a harness with the loader and the files,
 * then a manager on that loader; tests ask for clips by name and run harness frames to let queued
 * work finish. Two static counters of the clip type carry the evidence: s_reads for clips read and
 * s_live for clip objects that still exist.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/AnimationManager.h"
#include "foundation/CRC32.h"
#include "support/ManagerHarness.h"
#include "support/TestResourceKinds.h"

namespace {

using tvk::test::TestClip;
using Clips = tvk::BasicAnimationManager<TestClip>;
using ClipRef = SPtrReference<TestClip>;
using State = ResourceOwner::State;

class AnimationManagerTest : public ::testing::Test {
protected:
    // s_reads is static and would carry over from the test before, so it starts at 0 here. The
    // manager is built on the harness's loader, so the harness comes first.
    void SetUp() override
    {
        TestClip::s_reads = 0;
        harness = std::make_unique<tvk::test::ManagerHarness>();
        clips = std::make_unique<Clips>(*harness->loader);
        harness->write("animations/walk.ani");
    }
    void TearDown() override
    {
        // Jobs may still hold clips, so they finish first; then the manager goes while its loader
        // still exists, and the harness last. The test body's own references are gone by now, so a
        // clip still alive is a leak.
        harness->loader->waitForCompleteAllJobs();
        clips.reset();
        harness.reset();
        EXPECT_EQ(TestClip::s_live, 0);
    }

    ResourceLoader& loader() { return *harness->loader; }

    std::unique_ptr<tvk::test::ManagerHarness> harness;
    std::unique_ptr<Clips> clips;
};

TEST_F(AnimationManagerTest, EquivalentNamesGiveOneClip)
{
    const ClipRef walk = clips->load("Animations/Walk.ANI", 1, false);
    ASSERT_FALSE(walk.isNull());
    EXPECT_STREQ(walk->GetFileName(), "animations\\walk.ani");
    EXPECT_EQ(clips->load("animations\\walk.ani", 1, false).get(), walk.get());
    EXPECT_EQ(clips->loadAsync("ANIMATIONS/WALK.ANI", 1, 0, false).get(), walk.get());
    EXPECT_EQ(clips->get("animations/walk.ani", true).get(), walk.get());
    // The lookup key is the CRC32 of the lower-case name with backslashes, so a caller that
    // computes it must use that form.
    EXPECT_EQ(clips->get(CalcStringCRC32("animations\\walk.ani"), false).get(), walk.get());
    EXPECT_EQ(TestClip::s_reads, 1);
}

TEST_F(AnimationManagerTest, NoneAniInAnyCaseIsNoClipAndNothingIsRead)
{
    // The file exists, so the null results come from the name and not from a missing file.
    harness->write("none.ani");
    for (const char* name : {"none.ani", "NONE.ANI", "None.Ani"}) {
        EXPECT_TRUE(clips->load(name, 1, false).isNull());
        EXPECT_TRUE(clips->loadAsync(name, 1, 0, false).isNull());
    }
    EXPECT_EQ(TestClip::s_reads, 0);
    EXPECT_EQ(clips->getCount(), 0);
}

TEST_F(AnimationManagerTest, MissingFilesAndNamesThatDoNotFitGiveNoClip)
{
    EXPECT_TRUE(clips->load("animations/run.ani", 1, false).isNull());
    EXPECT_TRUE(clips->loadAsync("animations/run.ani", 1, 0, false).isNull());
    EXPECT_TRUE(clips->load(std::string(300, 'a').c_str(), 1, false).isNull());
    EXPECT_EQ(clips->getCount(), 0);
    EXPECT_EQ(TestClip::s_live, 0);
}

TEST_F(AnimationManagerTest, AClipReleasedWhileMarkedLeavesTheRegistryAndIsReadAgainNextTime)
{
    ClipRef walk = clips->load("animations/walk.ani", 1, false);
    walk->setDestroyOnRelease(true);
    walk.reset();
    EXPECT_EQ(clips->getCount(), 0);
    // The release takes the clip out of the registry at once but only queues its deletion, which
    // the next frame carries out.
    EXPECT_EQ(loader().getDestroyJobCount(), 1);
    harness->frame();
    EXPECT_EQ(TestClip::s_live, 0);

    walk = clips->load("animations/walk.ani", 1, false);
    EXPECT_EQ(TestClip::s_reads, 2);
}

TEST_F(AnimationManagerTest, ForceDestroyDeletesAHandedBackClipAtOnce)
{
    loader().setForceDestroyResources(true);
    ClipRef walk = clips->load("animations/walk.ani", 1, false);
    walk->setDestroyOnRelease(true);
    walk.reset();
    // No frame has run: with the force switch on, the last release deletes the clip itself and
    // queues no job.
    EXPECT_EQ(TestClip::s_live, 0);
    EXPECT_EQ(loader().getDestroyJobCount(), 0);
}

TEST_F(AnimationManagerTest, DestroyLevelDropsTheLevelsClipsAndKeepsAReferencedOneAliveUntilReleased)
{
    harness->write("gui/fade.ani");
    harness->write("animations/run.ani");
    ClipRef held = clips->load("animations/walk.ani", 1, false);
    // The returned reference is dropped here, so run lives through the manager alone and goes with
    // its level. The walk clip, held by the test, only leaves the registry.
    clips->load("animations/run.ani", 1, false);
    const ClipRef fade = clips->load("gui/fade.ani", 2, false);

    clips->destroyLevel(1);
    EXPECT_EQ(clips->getCount(), 1);
    EXPECT_EQ(clips->get("gui/fade.ani", false).get(), fade.get());
    EXPECT_TRUE(clips->get("animations/walk.ani", false).isNull());
    EXPECT_EQ(TestClip::s_live, 2) << "run is gone; walk is still held";

    held.reset();
    harness->frame();
    EXPECT_EQ(TestClip::s_live, 1);
}

TEST_F(AnimationManagerTest, AnAsynchronousLoadFinishesInItsTemporaryGroupWhichIsThenDeleted)
{
    const uint32_t stream = harness->indexedStream({"animations/run.ani", "animations/walk.ani"});
    const uint32_t group = loader().createLoadGroup(stream, tvk::test::ManagerHarness::kPackage, true);
    ClipRef walk = clips->loadAsync("animations/walk.ani", 1, group, false);
    ASSERT_FALSE(walk.isNull());
    EXPECT_TRUE(walk->isLoading());
    EXPECT_EQ(harness->loader->queuedKeys(group), (std::vector<uint32_t>{0, 2}));
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    EXPECT_EQ(walk->state(), State::Loaded);
    // One reference is walk's and one the manager's; a third would mean that the finished load
    // still held the clip.
    EXPECT_EQ(walk->GetReferenceCount(), 2);
}

// Descriptor loads on the loader's I/O thread and loading tasks ask for clips while the main
// thread runs the loader.
TEST_F(AnimationManagerTest, ConcurrentAsynchronousRequestsShareOneClipPerName)
{
    constexpr int kNames = 5;
    constexpr int kThreads = 4;
    for (int i = 0; i < kNames; ++i) harness->write("anims/c" + std::to_string(i) + ".ani");
    std::atomic<int> finished{0};
    std::vector<std::vector<TestClip*>> seen(kThreads, std::vector<TestClip*>(kNames));
    std::vector<std::thread> tasks;
    for (int t = 0; t < kThreads; ++t) {
        tasks.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                // The threads start at names 0, 3, 1 and 4, so in the same round they ask for
                // different names; 40 rounds bring each thread to each name 8 times.
                const int n = (round + 3 * t) % kNames;
                ClipRef clip = clips->loadAsync(("Anims/C" + std::to_string(n) + ".ani").c_str(), 1, 0, false);
                ClipRef again = clips->get(("anims\\c" + std::to_string(n) + ".ani").c_str(), true);
                EXPECT_EQ(again.get(), clip.get());
                if (!seen[t][n]) seen[t][n] = clip.get();
                EXPECT_EQ(seen[t][n], clip.get());
            }
            ++finished;
        });
    }
    while (finished < kThreads) harness->frame();
    for (std::thread& task : tasks) task.join();
    // Reads still queued must finish before they are counted: the 160 loadAsync calls may give
    // only 5 clips and 5 reads.
    ASSERT_TRUE(harness->settle());
    EXPECT_EQ(clips->getCount(), kNames);
    EXPECT_EQ(TestClip::s_reads, kNames);
}

TEST_F(AnimationManagerTest, DestroyAllWithALoadPendingLeavesNoJobBehind)
{
    const uint32_t group = loader().createLoadGroup(ResourceLoader::INVALID_GROUP_ID, ResourceLoader::INVALID_GROUP_ID, true);
    ASSERT_FALSE(clips->loadAsync("animations/walk.ani", 1, group, false).isNull());
    // The clip is deleted while its load is still queued; the group must empty and go all the
    // same, without reading the file.
    clips->destroyAll();
    EXPECT_EQ(TestClip::s_live, 0);
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    EXPECT_EQ(TestClip::s_reads, 0);
}

}  // namespace
