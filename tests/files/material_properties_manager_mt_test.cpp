/*
 * Tests the registry of material property sets, alone and together with materials that refer to
 * them. Sets are found by a key made from their name and loaded directly or through a loader
 * group; a released set stays registered unless it is marked. Sets can also be held by a static
 * default, by materials and by redirects from other sets, so much of the checking concerns the
 * order in which those references go. As with materials, loader frames complete the queued work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "support/ManagerHarness.h"
#include "support/TestResourceKinds.h"

namespace {

using tvk::test::TestMaterial;
using tvk::test::TestMaterialProperties;
using Materials = tvk::BasicMaterialManager<TestMaterial>;
using PropertySets = tvk::BasicMaterialPropertiesManager<TestMaterialProperties, Materials>;
using PropertiesRef = SPtrReference<TestMaterialProperties>;

constexpr uint32_t kPropertiesNoStream = ResourceLoader::INVALID_GROUP_ID;

class MaterialPropertiesManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<tvk::test::ManagerHarness>();
        sets = std::make_unique<PropertySets>(*harness->loader);
    }
    void TearDown() override
    {
        harness->loader->waitForCompleteAllJobs();
        // The static default outlives a test and would keep its set alive. It and the materials,
        // where a test made them, give up their sets before the registry goes.
        TestMaterialProperties::s_default.reset();
        materials.reset();
        sets.reset();
        harness.reset();
        EXPECT_EQ(TestMaterial::s_live, 0);
        EXPECT_EQ(TestMaterialProperties::s_live, 0);
    }

    ResourceLoader& loader() { return *harness->loader; }

    std::unique_ptr<tvk::test::ManagerHarness> harness;
    std::unique_ptr<PropertySets> sets;
    std::unique_ptr<Materials> materials;
};

TEST_F(MaterialPropertiesManagerTest, NamesDifferingInCaseGiveOneSetReadFromThePropsetsFolder)
{
    harness->write("propsets/metal.def");
    const PropertiesRef metal = sets->load("Metal");
    ASSERT_FALSE(metal.isNull());
    EXPECT_EQ(metal->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(sets->load("METAL").get(), metal.get());
    EXPECT_EQ(sets->get("metal").get(), metal.get());
    EXPECT_EQ(sets->loadAsync("mEtAl", 0).get(), metal.get());
    EXPECT_EQ(sets->getCount(), 1);
    // The key ignores case and equals the CRC stored in the set, so getKey can be used without
    // loading anything.
    EXPECT_EQ(PropertySets::getKey("Metal"), metal->GetCRC());
}

TEST_F(MaterialPropertiesManagerTest, OnlyCaseIsNormalized)
{
    harness->write("propsets/metal.def");
    const PropertiesRef metal = sets->load("metal");
    // The folder and the extension are added only for the file path and are not part of the name.
    // Unlike material names, these are not stripped or completed, so all three spellings miss.
    for (const char* name : {"metal.def", "./metal", "propsets/metal"}) EXPECT_TRUE(sets->get(name).isNull()) << name;
}

TEST_F(MaterialPropertiesManagerTest, ASetThatCannotBeReadIsNotKept)
{
    EXPECT_TRUE(sets->load("glass").isNull());
    EXPECT_TRUE(sets->loadAsync("glass", 0).isNull());
    EXPECT_EQ(sets->getCount(), 0);
    // No half-built set survives a failed read, on either the direct or the asynchronous path.
    EXPECT_EQ(TestMaterialProperties::s_live, 0);
}

TEST_F(MaterialPropertiesManagerTest, AnAsynchronousLoadFinishesInItsGroupAndTheTemporaryGroupGoes)
{
    harness->write("propsets/wood.def");
    const uint32_t group = loader().createLoadGroup(kPropertiesNoStream, kPropertiesNoStream, true);
    const PropertiesRef wood = sets->loadAsync("wood", group);
    ASSERT_FALSE(wood.isNull());
    EXPECT_EQ(wood->getLoadGroup(), group);
    EXPECT_TRUE(wood->isLoading());
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    EXPECT_EQ(wood->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(wood->GetReferenceCount(), 2) << "the registry's and ours; the job's is released";
}

TEST_F(MaterialPropertiesManagerTest, ASetMarkedDestroyOnReleaseGoesThroughADestroyJobWhenOnlyTheRegistryHoldsIt)
{
    harness->write("propsets/wood.def");
    PropertiesRef wood = sets->load("wood");
    PropertiesRef second = wood;
    EXPECT_FALSE(sets->destroyAsync(wood.get())) << "still held";
    wood->setDestroyOnRelease(true);
    // One test reference is left besides the registry's, so the mark does not take effect yet.
    second.reset();
    EXPECT_EQ(sets->getCount(), 1);
    wood.reset();
    EXPECT_EQ(sets->getCount(), 0);
    // The set is out of the registry at once, but its deletion waits for the loader, so it is
    // still live until the next frame.
    EXPECT_EQ(loader().getDestroyJobCount(), 1);
    EXPECT_EQ(TestMaterialProperties::s_live, 1);
    harness->frame();
    EXPECT_EQ(TestMaterialProperties::s_live, 0);
}

TEST_F(MaterialPropertiesManagerTest, DestroyAllReleasesTheMaterialsSetsTheDefaultAndEveryRedirectFirst)
{
    materials = std::make_unique<Materials>(*harness->loader);
    for (const char* name : {"propsets/default.def", "propsets/metal.def", "propsets/wood.def", "plate.mtl"})
        harness->write(name);
    TestMaterialProperties::s_default = sets->load("default");
    PropertiesRef metal = sets->load("metal");
    // The temporary reference ends with this line, after which wood is held only by the registry
    // and by metal's redirect.
    metal->SetRedirect(sets->load("wood"));
    SPtrReference<TestMaterial> plate = materials->load("plate", 0);
    plate->SetMaterialProperties(metal);
    // Puts an entry in the list, so that finding it empty after destroyAll means something.
    TestMaterialProperties::s_ro_list.Add(nullptr);
    // The test's own hold on metal ends here; the plate and the registry still keep it. destroyAll
    // must therefore clear the plate's reference itself.
    metal.reset();

    sets->destroyAll();
    EXPECT_EQ(sets->getCount(), 0);
    EXPECT_EQ(TestMaterialProperties::s_live, 0);
    EXPECT_TRUE(TestMaterialProperties::s_default.isNull());
    EXPECT_EQ(plate->GetMaterialProperties(), nullptr);
    EXPECT_TRUE(TestMaterialProperties::s_ro_list.IsEmpty());
    EXPECT_EQ(loader().getDestroyJobCount(), 0) << "nothing is handed back while the sets go";
}

TEST_F(MaterialPropertiesManagerTest, DeletingTheManagerReleasesRedirectsBeforeItDeletesTheSets)
{
    // Two sets deferring to each other: whichever goes first, the other must not release a
    // reference to it afterwards.
    for (const char* name : {"propsets/ping.def", "propsets/pong.def"}) harness->write(name);
    PropertiesRef ping = sets->load("ping");
    PropertiesRef pong = sets->load("pong");
    ping->SetRedirect(pong);
    pong->SetRedirect(ping);
    ping.reset();
    pong.reset();
    // Each set is now held by the registry and by the other's redirect, a cycle that releasing the
    // test's references does not break. The reset in teardown then finds nothing left to do.
    sets.reset();
    EXPECT_EQ(TestMaterialProperties::s_live, 0);
}

// Materials built on loading tasks and on the loader's I/O thread ask for their sets while the
// main thread runs the loader.
TEST_F(MaterialPropertiesManagerTest, ConcurrentRequestsShareOneSetPerName)
{
    constexpr int kNames = 6;
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    for (int i = 0; i < kNames; ++i) harness->write("propsets/p" + std::to_string(i) + ".def");

    std::atomic<int> finished{0};
    std::vector<std::thread> tasks;
    std::vector<std::vector<TestMaterialProperties*>> seen(kThreads, std::vector<TestMaterialProperties*>(kNames));
    for (int t = 0; t < kThreads; ++t) {
        tasks.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // As 7 leaves 1 when divided by 6, names simply advance by one each round. The get
                // rounds then fall on the same two names in each task: task 0 only looks up p0 and
                // p3, and relies on tasks 1 and 2 to load them.
                const int n = (round * 7 + t) % kNames;
                const std::string name = "P" + std::to_string(n);
                PropertiesRef set = (round % 3 == 0) ? sets->get(name.c_str()) : sets->loadAsync(name.c_str(), 0);
                // A lookup may come before another task has loaded the set. Null is then a valid
                // answer and is skipped.
                if (set.isNull()) continue;
                if (!seen[t][n]) seen[t][n] = set.get();
                EXPECT_EQ(seen[t][n], set.get());
            }
            ++finished;
        });
    }
    while (finished < kThreads) harness->frame();
    for (std::thread& task : tasks) task.join();
    ASSERT_TRUE(harness->settle());
    // The tasks compare pointers only with their own earlier ones; these two totals show that no
    // name got a second set.
    EXPECT_EQ(sets->getCount(), kNames);
    EXPECT_EQ(TestMaterialProperties::s_live, kNames);
}

TEST_F(MaterialPropertiesManagerTest, DestroyAllWithALoadPendingLeavesNoJobBehind)
{
    harness->write("propsets/wood.def");
    const uint32_t group = loader().createLoadGroup(kPropertiesNoStream, kPropertiesNoStream, true);
    ASSERT_FALSE(sets->loadAsync("wood", group).isNull());
    // Only the registry and the pending job hold the set at this point. It must be gone before the
    // next line, while the temporary group still ends normally in later frames.
    sets->destroyAll();
    EXPECT_EQ(TestMaterialProperties::s_live, 0);
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
}

}  // namespace
