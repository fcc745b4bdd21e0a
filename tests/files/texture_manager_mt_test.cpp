/*
 * Drives the texture manager with a resource loader and a test renderer that counts file loads,
 * finalizations and destructions. A name is normalized and given a record from a fixed pool, and
 * the file is read either at once or through a load group while the harness runs frames. The tests
 * follow the record pointer and its use count through repeated loads, updates and destruction.
 * Later ones claim records from other threads while the main thread runs frames or loads textures
 * itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/FileObject.h"
#include "files/TextureManager.h"
#include "foundation/CRC32.h"
#include "support/ManagerHarness.h"
#include "support/TestResourceKinds.h"

namespace {

class TextureManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager takes the loader by reference, so the harness must exist first and outlive
        // it. The file written below is 11 bytes long, the size the tests look for.
        harness = std::make_unique<tvk::test::ManagerHarness>();
        textures = std::make_unique<TextureManager>(*harness->loader);
        textures->setRenderer(&renderer);
        harness->write("textures/wall.dds", "wall texels");
    }
    void TearDown() override
    {
        // Pending jobs may still refer to the manager's records, so they finish before it goes;
        // the harness with its loader goes last.
        harness->loader->waitForCompleteAllJobs();
        textures.reset();
        harness.reset();
    }

    ResourceLoader& loader() { return *harness->loader; }

    tvk::test::TestTextureRenderer renderer;
    std::unique_ptr<tvk::test::ManagerHarness> harness;
    std::unique_ptr<TextureManager> textures;
};

TEST(TextureNames, NormalizedPathsEndInATextureExtension)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // Case and slashes are unified, and a doubled slash becomes one. The extension .tga is not
    // among those kept as they are, so .dds is added behind it.
    const Case cases[] = {
        {"Textures/Wall", "textures\\wall.dds"},    {"textures\\wall.DDS", "textures\\wall.dds"},
        {"x/y.pst", "x\\y.pst"},                     {"x//y.wit", "x\\y.wit"},
        {"textures/wall.tga", "textures\\wall.tga.dds"},
    };
    for (const Case& c : cases) {
        baseString out;
        TextureManager::getNormalizedPath(c.name, out);
        EXPECT_STREQ(out.c_str(), c.expected) << c.name;
    }
}

TEST_F(TextureManagerTest, ATextureLoadedUnderANameWithoutExtensionKeepsItsWholeNameAndIsFoundAgain)
{
    TEXTURE_STRUCT* wall = textures->load("Textures/Wall", 1, true);
    ASSERT_NE(wall, nullptr);
    EXPECT_STREQ(wall->name.c_str(), "textures\\wall.dds");
    EXPECT_EQ(wall->nameCrc, CalcStringCRC32("textures\\wall.dds"));
    EXPECT_EQ(wall->level, 1u);
    EXPECT_EQ(wall->loaderFlag, 1);
    EXPECT_EQ(wall->useCount, 0);
    EXPECT_EQ(wall->fileSize, 11u) << "read and finalized at once";
    EXPECT_EQ(renderer.finalized, 1);

    // Looking a record up counts no use. The first immediate load left the count at 0 and each
    // later request adds 1, so load and loadAsync bring it to 2 with a single file read.
    EXPECT_EQ(textures->get("textures/wall"), wall);
    EXPECT_EQ(textures->get("TEXTURES\\WALL.DDS"), wall);
    EXPECT_EQ(textures->load("textures\\wall.dds", 1, false), wall);
    EXPECT_EQ(textures->loadAsync("textures/WALL", 1, 0, false), wall);
    EXPECT_EQ(wall->useCount, 2);
    EXPECT_EQ(renderer.file_loads, 1);
    EXPECT_EQ(textures->getUsedCount(), 1);
}

TEST_F(TextureManagerTest, ShortNamesMissingFilesAndMissingGroupsAreRefused)
{
    harness->write("a.dds");
    // The length is checked on the name as given: "a" is refused although a.dds exists.
    for (const char* name : {"a.dd", "abcd", "", "a"}) {
        EXPECT_EQ(textures->load(name, 1, false), nullptr) << name;
        EXPECT_EQ(textures->loadAsync(name, 1, 0, false), nullptr) << name;
    }
    EXPECT_EQ(textures->load("textures/none", 1, false), nullptr);
    EXPECT_EQ(textures->loadAsync("textures/none", 1, 0, false), nullptr);
    EXPECT_EQ(textures->loadAsync("textures/wall", 1, 5, false), nullptr) << "no such group";
    EXPECT_EQ(textures->load(nullptr, 1, false), nullptr);
    EXPECT_EQ(textures->getUsedCount(), 0);
    EXPECT_NE(textures->load("a.dds", 1, false), nullptr) << "five characters are enough";
}

TEST_F(TextureManagerTest, WithEveryRecordInUseLoadsReturnNull)
{
    for (int i = 0; i < TextureManager::kRecordCount; ++i) {
        // Each name differs, since a repeated one would share a record and the pool would not
        // fill. The bytes come from memory, so the file load count of 0 shows that a full pool is
        // noticed before a file is read.
        const std::string name = "memory/" + std::to_string(i);
        ASSERT_NE(textures->load(name.c_str(), 2, "x", 1), nullptr) << i;
    }
    EXPECT_EQ(textures->getUsedCount(), TextureManager::kRecordCount);
    EXPECT_EQ(textures->load("textures/wall", 1, false), nullptr);
    EXPECT_EQ(textures->loadAsync("textures/wall", 1, 0, false), nullptr);
    EXPECT_EQ(textures->load("memory/extra", 2, "x", 1), nullptr);
    EXPECT_EQ(renderer.file_loads, 0);
}

TEST_F(TextureManagerTest, AnAsynchronousLoadReservesTheRecordAtOnceAndReadsTheFileOnTheIOThread)
{
    const uint32_t stream = harness->indexedStream({"textures/floor.dds", "textures/wall.dds"});
    const uint32_t group = loader().createLoadGroup(stream, tvk::test::ManagerHarness::kPackage, true);
    TEXTURE_STRUCT* wall = textures->loadAsync("textures/wall", 1, group, false);
    ASSERT_NE(wall, nullptr);
    // An asynchronous first request already counts as a use, where an immediate one leaves 0. No
    // frame has run yet, so the record has no texture.
    EXPECT_EQ(wall->useCount, 1);
    EXPECT_EQ(wall->texture, nullptr);
    EXPECT_EQ(harness->loader->queuedKeys(group), (std::vector<uint32_t>{0, 2}));
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    EXPECT_NE(wall->texture, nullptr);
    EXPECT_EQ(wall->fileSize, 11u);
}

TEST_F(TextureManagerTest, UpdateReloadsARegisteredTextureInItsRecord)
{
    EXPECT_EQ(textures->update("textures/wall", 1), nullptr);
    TEXTURE_STRUCT* wall = textures->load("textures/wall", 1, true);
    // Brings the use count to 1, so the check after the update can tell a kept count from a reset
    // one.
    textures->load("textures/wall", 1, true);
    harness->write("textures/wall.dds", "new");
    EXPECT_EQ(textures->update("Textures/Wall", 1), wall);
    EXPECT_EQ(renderer.destroyed, 1);
    EXPECT_EQ(wall->fileSize, 3u);
    EXPECT_EQ(wall->useCount, 1);
    EXPECT_EQ(wall->loaderFlag, 1);
    EXPECT_EQ(textures->get("textures/wall"), wall);
}

TEST_F(TextureManagerTest, DestroyLevelAndDestroyAllLetTheRendererDestroyTheRecords)
{
    harness->write("gui/logo.dds");
    TEXTURE_STRUCT* wall = textures->load("textures/wall", 1, false);
    TEXTURE_STRUCT* logo = textures->load("gui/logo", 2, false);
    // Only level 1 goes here. One destruction now and one in destroyAll make 2; destroying the
    // freed record again would make 3.
    textures->destroyLevel(1, true);
    EXPECT_FALSE(wall->isUsed());
    EXPECT_TRUE(logo->isUsed());
    EXPECT_EQ(textures->get("textures/wall"), nullptr);
    textures->destroyAll(true);
    EXPECT_EQ(textures->getUsedCount(), 0);
    EXPECT_EQ(renderer.destroyed, 2);
}

TEST_F(TextureManagerTest, WithoutARendererNothingLoads)
{
    textures->setRenderer(nullptr);
    EXPECT_EQ(textures->load("textures/wall", 1, false), nullptr);
    EXPECT_EQ(textures->loadAsync("textures/wall", 1, 0, false), nullptr);
    EXPECT_EQ(textures->getUsedCount(), 0);
}

TEST_F(TextureManagerTest, WhileAStreamIsCreatedForPlatformTwoLookupsUseThePstExtension)
{
    // Record 0 is filled by hand under its .pst name, so the lookup by .dds can succeed only
    // through the changed extension.
    TEXTURE_STRUCT* record = textures->get(0);
    textures->init(record, 1, "textures/wall.pst", false);
    g_is_creating_stream = true;
    g_saving_platform = 2;
    EXPECT_EQ(textures->get("textures/wall.dds"), record);
    // Both globals are put back, or later tests in the same process would look for .pst names too.
    g_is_creating_stream = false;
    g_saving_platform = 0;
    EXPECT_EQ(textures->get("textures/wall.dds"), nullptr);
    EXPECT_EQ(textures->get(TextureManager::kRecordCount), nullptr);
}

// Loading tasks request textures while the main thread runs the loader.
TEST_F(TextureManagerTest, ConcurrentAsynchronousRequestsShareOneRecordPerName)
{
    constexpr int kNames = 6;
    constexpr int kThreads = 4;
    constexpr int kRounds = 30;
    for (int i = 0; i < kNames; ++i) harness->write("tex/t" + std::to_string(i) + ".dds");
    std::atomic<int> finished{0};
    std::vector<std::thread> tasks;
    // Each thread writes only its own row, so the table needs no lock.
    std::vector<std::vector<TEXTURE_STRUCT*>> seen(kThreads, std::vector<TEXTURE_STRUCT*>(kNames));
    for (int t = 0; t < kThreads; ++t) {
        tasks.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // The threads start on names 0, 1, 2 and 3 and move through all six, so they keep
                // meeting on shared names. 30 rounds ask for each name 5 times per thread.
                const int n = (round + t) % kNames;
                TEXTURE_STRUCT* record = textures->loadAsync(("Tex/T" + std::to_string(n)).c_str(), 1, 0, false);
                if (!seen[t][n]) seen[t][n] = record;
                EXPECT_EQ(seen[t][n], record);
            }
            ++finished;
        });
    }
    while (finished < kThreads) harness->frame();
    for (std::thread& task : tasks) task.join();
    ASSERT_TRUE(harness->settle());
    EXPECT_EQ(textures->getUsedCount(), kNames);
    EXPECT_EQ(renderer.file_loads, kNames);
    int uses = 0;
    // Asynchronous requests count from the first one, so the sum is 4 * 30 = 120, or 20 per name.
    // A lost increment would show here.
    for (int n = 0; n < kNames; ++n) uses += textures->get(("tex/t" + std::to_string(n)).c_str())->useCount;
    EXPECT_EQ(uses, kThreads * kRounds);
}

TEST_F(TextureManagerTest, ImmediateLoadsOnTheMainThreadAndAsynchronousOnesOnATaskClaimRecordsAlike)
{
    constexpr int kNames = 40;
    for (int i = 0; i < kNames; ++i) {
        harness->write("async/a" + std::to_string(i) + ".dds");
        harness->write("now/n" + std::to_string(i) + ".dds");
    }
    std::vector<TEXTURE_STRUCT*> async(kNames);
    std::vector<TEXTURE_STRUCT*> now(kNames);
    std::thread task([&] {
        for (int i = 0; i < kNames; ++i) async[i] = textures->loadAsync(("async/a" + std::to_string(i)).c_str(), 1, 0, false);
    });
    for (int i = 0; i < kNames; ++i) {
        now[i] = textures->load(("now/n" + std::to_string(i)).c_str(), 2, false);
        // At i = 7, 15, 23, 31 and 39 the main thread also reloads a texture and clears level 3,
        // which holds nothing. Neither call may disturb records the task is claiming meanwhile.
        if (i % 8 == 7) {
            textures->update(("now/n" + std::to_string(i)).c_str(), 2);
            textures->destroyLevel(3, true);
        }
    }
    task.join();
    ASSERT_TRUE(harness->settle());
    EXPECT_EQ(textures->getUsedCount(), 2 * kNames) << "no record was claimed twice";
    for (int i = 0; i < kNames; ++i) {
        ASSERT_TRUE(async[i] && now[i]);
        // Had both threads claimed one record, the later name would have replaced the earlier.
        EXPECT_STREQ(async[i]->name.c_str(), ("async\\a" + std::to_string(i) + ".dds").c_str());
        EXPECT_STREQ(now[i]->name.c_str(), ("now\\n" + std::to_string(i) + ".dds").c_str());
    }
    textures->destroyAll(true);
    EXPECT_EQ(textures->getUsedCount(), 0);
}

TEST_F(TextureManagerTest, DestroyingATextureWhoseLoadIsPendingDropsTheLoad)
{
    const uint32_t group = loader().createLoadGroup(ResourceLoader::INVALID_GROUP_ID, ResourceLoader::INVALID_GROUP_ID, true);
    TEXTURE_STRUCT* wall = textures->loadAsync("textures/wall", 1, group, false);
    ASSERT_NE(wall, nullptr);
    // No frame has run since the request, so the load is still queued when its record is freed.
    // The group must still come to an end, without reading the file.
    textures->destroyAll(true);
    EXPECT_FALSE(wall->isUsed());
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    EXPECT_EQ(renderer.file_loads, 0) << "the destroyed texture is never read into its free record";
    EXPECT_EQ(renderer.finalized, 0);
    EXPECT_EQ(wall->texture, nullptr);
}

}  // namespace
