/*
 * Tests a material manager together with the resource loader that runs its load and destroy jobs.
 * Materials are registered in a list that holds one reference to each; the tests load, copy, look
 * up and release them, then run loader frames to let queued jobs finish. Reference counts, the
 * loader's job count and the static create and live counters show which stage a material has
 * reached. Leaving the list and being deleted are separate events, and many checks here sit
 * between the two.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/MaterialManager.h"
#include "support/ManagerHarness.h"
#include "support/TestResourceKinds.h"

namespace {

using tvk::test::TestMaterial;
using tvk::test::TestShader;
using Materials = tvk::BasicMaterialManager<TestMaterial>;
using MaterialRef = SPtrReference<TestMaterial>;

constexpr uint32_t kNoStream = ResourceLoader::INVALID_GROUP_ID;

class MaterialManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is static and would carry over from the previous test. The live counters
        // need no reset, as teardown requires them to be zero.
        TestMaterial::s_creates = 0;
        harness = std::make_unique<tvk::test::ManagerHarness>();
        materials = std::make_unique<Materials>(*harness->loader);
    }
    void TearDown() override
    {
        // Queued jobs hold references to materials, so they must finish before the manager goes,
        // and the manager before the harness that owns its loader.
        harness->loader->waitForCompleteAllJobs();
        materials.reset();
        harness.reset();
        EXPECT_EQ(TestMaterial::s_live, 0);
        EXPECT_EQ(TestShader::s_live, 0);
    }

    ResourceLoader& loader() { return *harness->loader; }

    std::unique_ptr<tvk::test::ManagerHarness> harness;
    std::unique_ptr<Materials> materials;
};

TEST_F(MaterialManagerTest, EquivalentNamesGiveOneMaterial)
{
    harness->write("walls/brick.mtl");
    const MaterialRef first = materials->load("walls/brick", 0);
    ASSERT_FALSE(first.isNull());
    EXPECT_STREQ(first->GetFileName(), "walls\\brick.mtl");

    for (const char* name : {"walls/brick", "WALLS\\BRICK.MTL", "Walls/Brick.Mtl", "walls\\brick"}) {
        // Cleared on each pass, so that a true can only come from the load below.
        bool existed = false;
        EXPECT_EQ(materials->load(name, 0, &existed).get(), first.get()) << name;
        EXPECT_TRUE(existed) << name;
        // Group 0 and an already loaded material: the registered object comes back and no second
        // one is made.
        EXPECT_EQ(materials->loadAsync(name, 0, 0).get(), first.get()) << name;
        EXPECT_EQ(materials->get(name, true).get(), first.get()) << name;
    }
    EXPECT_EQ(TestMaterial::s_creates, 1);
    EXPECT_EQ(materials->getCount(), 1);
}

// A copy shares its source's name: the first of the list answers, the copy once the source is gone.
TEST_F(MaterialManagerTest, ALookUpAnswersTheFirstMaterialOfANameInListOrderAsMaterialsComeAndGo)
{
    harness->write("walls/brick.mtl");
    MaterialRef original = materials->load("walls/brick", 0);
    MaterialRef copy = materials->createCopy(original);
    MaterialRef later = materials->createCopy(original);
    EXPECT_EQ(materials->get("Walls/Brick", true).get(), original.get());

    // Marked and then released, the original leaves the list, and the next material of that name
    // in list order is the first copy.
    original->setDestroyOnRelease(true);
    original.reset();
    ASSERT_EQ(materials->getCount(), 2);
    EXPECT_EQ(materials->get("walls\\brick.mtl", true).get(), copy.get());
    EXPECT_EQ(materials->load("WALLS/BRICK", 0).get(), copy.get());

    // Both copies leave the list here although the test still holds them. They stay alive, but a
    // lookup by name no longer sees them.
    materials->destroyCategory(copy->GetResourceCategory());
    EXPECT_TRUE(materials->get("walls/brick", true).isNull()) << "retired materials are not found";
    // Still one: neither the two copies nor the load answered by a copy counts as a creation.
    EXPECT_EQ(TestMaterial::s_creates, 1);
    // With both copies retired, the name is free and the file is read into a new material,
    // distinct from the copy that is still held.
    EXPECT_NE(materials->load("walls/brick", 0).get(), later.get());
    EXPECT_EQ(TestMaterial::s_creates, 2);

    // The retired copies go through the loader once released, hence the frame before destroyAll.
    copy.reset();
    later.reset();
    harness->frame();
    materials->destroyAll();
    EXPECT_TRUE(materials->get("walls/brick", true).isNull());
}

TEST_F(MaterialManagerTest, AFailedCreationFallsBackToTheMissingMaterialOnlyWhenItIsRegistered)
{
    // Starts as true to prove that a failed load writes false and does not leave the caller's
    // value.
    bool existed = true;
    EXPECT_TRUE(materials->load("walls/none", 0, &existed).isNull());
    EXPECT_FALSE(existed);

    harness->write("materials/common/missing_material.mtl");
    // The fallback is an ordinary registered material. Until it has been loaded, a failed request
    // gives null, as above.
    const MaterialRef missing = materials->load("Materials/Common/Missing_Material", 0);
    ASSERT_FALSE(missing.isNull());
    existed = true;
    EXPECT_EQ(materials->load("walls/none", 0, &existed).get(), missing.get());
    // The flag is how a caller tells the fallback from the material it asked for, since both are
    // non-null.
    EXPECT_FALSE(existed);
    EXPECT_EQ(materials->loadAsync("walls/none", 0, 0, &existed).get(), missing.get());
    EXPECT_FALSE(existed);
    // The fallback is not registered again under the failed name, so the list does not grow with
    // failed requests.
    EXPECT_EQ(materials->getCount(), 1);
}

TEST_F(MaterialManagerTest, NamesThatDoNotFitTheNameBufferAreRefused)
{
    std::string fits;  // 259 characters with ".mtl"
    // 50 times 5 characters plus 5 makes 255, and the extension brings it to 259, which equals
    // kMaxLength.
    for (int i = 0; i < 50; ++i) fits += "abcd/";
    fits += "xxxxx";
    ASSERT_EQ(fits.size() + 4, tvk::ResourceName::kMaxLength);
    harness->write(fits + ".mtl");
    EXPECT_FALSE(materials->load(fits.c_str(), 0).isNull());

    const std::string too_long = fits + "x";  // one more: the extension no longer fits
    // The file is written too, so the refusal below can only come from the length, 260 with the
    // extension, and not from a missing file.
    harness->write(too_long + ".mtl");
    bool existed = true;
    EXPECT_TRUE(materials->load(too_long.c_str(), 0, &existed).isNull());
    EXPECT_FALSE(existed);
    EXPECT_TRUE(materials->loadAsync(too_long.c_str(), 0, 0).isNull());
    EXPECT_TRUE(materials->get(std::string(400, 'a').c_str(), true).isNull());
    EXPECT_EQ(materials->getCount(), 1);
}

TEST_F(MaterialManagerTest, RequestingAMarkedMaterialClearsTheMarkAndKeepsItAlive)
{
    harness->write("a.mtl");
    MaterialRef held = materials->load("a", 0);
    held->setDestroyOnRelease(true);
    MaterialRef again = materials->load("A.MTL", 0);
    // The new request withdraws the mark set through the other reference, because both point to
    // the same object.
    EXPECT_FALSE(again->getDestroyOnRelease());
    held.reset();
    again.reset();
    // With the mark gone, releasing both references leaves the material to the list alone and
    // queues no destroy job.
    EXPECT_EQ(materials->getCount(), 1);
    EXPECT_EQ(loader().getDestroyJobCount(), 0);
    EXPECT_EQ(TestMaterial::s_live, 1);
}

// The base count is the list's own reference. When a marked material falls back to it, the
// material leaves the list at once; its deletion is then queued, or done on the spot when the
// loader is forced to.
TEST_F(MaterialManagerTest, ReleasingAMarkedMaterialToItsBaseCountDestroysItThroughTheLoader)
{
    struct Case {
        bool force;
        bool shaders;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "force " << c.force << " shaders " << c.shaders);
        harness->write("a.mtl");
        loader().setForceDestroyResources(c.force);
        MaterialRef material = materials->load("a", 0);
        if (c.shaders) material->CreateShaders();
        MaterialRef other = material;
        material->setDestroyOnRelease(true);
        other.reset();
        // The mark alone does nothing: the count is still above the base because of the test's
        // first reference.
        EXPECT_EQ(materials->getCount(), 1) << "another reference remains";
        material.reset();
        EXPECT_EQ(materials->getCount(), 0);
        EXPECT_TRUE(materials->get("a", true).isNull());
        // Forced destruction bypasses the queue, so there is no job to count and no frame to wait
        // for.
        if (c.force) {
            EXPECT_EQ(TestMaterial::s_live, 0);
            continue;
        }
        EXPECT_EQ(loader().getDestroyJobCount(), 1);
        // Already out of the list and not findable, yet alive until the destroy job runs.
        EXPECT_EQ(TestMaterial::s_live, 1);
        harness->frame();  // delay 0: the first pass runs it
        EXPECT_EQ(loader().getDestroyJobCount(), 0);
        EXPECT_EQ(TestMaterial::s_live, 0);
    }
}

TEST_F(MaterialManagerTest, DestroyAsyncRefusesAMaterialThatIsStillHeldOrNotRegistered)
{
    harness->write("a.mtl");
    MaterialRef material = materials->load("a", 0);
    EXPECT_FALSE(materials->destroyAsync(material.get()));
    TestMaterial stranger(false, 0);
    // The count is raised by hand so that the object appears to have one holder, as a registered
    // material would. Nothing drops that count again, so no reference tries to delete this stack
    // object.
    AtomicOperations::IncrementAtomic(stranger.GetReferenceCountPtr());
    EXPECT_FALSE(materials->destroyAsync(&stranger));
    EXPECT_EQ(materials->getCount(), 1);
}

TEST_F(MaterialManagerTest, AnAsynchronousLoadInATemporaryGroupLoadsAndTheGroupIsDeletedWhenItFinishes)
{
    harness->write("walls/brick.mtl", "twelve bytes");
    // The last argument makes the group temporary, so the loader deletes it after its jobs. That
    // is why its disappearance serves below as the sign of completion.
    const uint32_t group = loader().createLoadGroup(kNoStream, kNoStream, true);
    bool existed = false;
    MaterialRef material = materials->loadAsync("Walls/Brick", 2, group, &existed);
    ASSERT_FALSE(material.isNull());
    // True although the material has just been created. For loadAsync the flag does not mean that
    // it was registered before, only that the result is the one asked for and not the fallback.
    EXPECT_TRUE(existed);
    EXPECT_TRUE(material->isLoading());
    EXPECT_EQ(material->getLoadGroupId(), group);
    EXPECT_EQ(material->GetResourceCategory(), 2u);
    EXPECT_EQ(material->GetReferenceCount(), 3) << "ours, the list's and the job's";

    // Finishing takes frames on this thread, so the wait runs the loader; blocking without frames
    // would not see the group end.
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    EXPECT_EQ(material->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(material->loadedBytes(), 12u);
    EXPECT_EQ(material->GetReferenceCount(), 2) << "the finalize step released the job's reference";
}

TEST_F(MaterialManagerTest, AnAsynchronousRequestWithoutAFileInTheGroupCreatesNothing)
{
    EXPECT_TRUE(materials->loadAsync("absent", 0, 0).isNull());
    harness->write("present.mtl");
    EXPECT_TRUE(materials->loadAsync("present", 0, 77).isNull()) << "group 77 does not exist";
    // Both refusals come before an object is built, so a bad group leaves nothing to undo.
    EXPECT_EQ(TestMaterial::s_creates, 0);
    EXPECT_EQ(materials->getCount(), 0);
}

TEST_F(MaterialManagerTest, AGroupFindsOnlyTheMaterialsOfItsStreamAndLoadsThemInStreamOrder)
{
    for (const char* name : {"a.mtl", "b.mtl", "c.mtl"}) harness->write(name);
    // The order b, a is the reverse of the requests below, so the group's order and the request
    // order can be told apart.
    const uint32_t stream = harness->indexedStream({"b.mtl", "a.mtl"});
    const uint32_t group = loader().createLoadGroup(stream, tvk::test::ManagerHarness::kPackage, true);
    const MaterialRef a = materials->loadAsync("a", 0, group);
    const MaterialRef b = materials->loadAsync("b", 0, group);
    // c.mtl exists on disk, but a group with a stream looks only there.
    EXPECT_TRUE(materials->loadAsync("c", 0, group).isNull()) << "not in the group's stream";
    // Two materials were queued, yet there are three keys. Key 0 is present without a stream too,
    // so 1 and 2 are the materials' places.
    EXPECT_EQ(harness->loader->queuedKeys(group), (std::vector<uint32_t>{0, 1, 2}));
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
    for (const MaterialRef* material : {&a, &b}) EXPECT_EQ((*material)->state(), ResourceOwner::State::Loaded);
}

TEST_F(MaterialManagerTest, WithoutAStreamPositionAJobGoesAfterTheQueuedOnes)
{
    for (const char* name : {"a.mtl", "b.mtl"}) harness->write(name);
    const uint32_t group = loader().createLoadGroup(kNoStream, kNoStream, true);
    materials->loadAsync("a", 0, group);
    materials->loadAsync("b", 0, group);
    // Keys from kFirstUnindexedKey up are handed out in request order, so these jobs sort behind
    // indexed ones and among themselves run first come, first served.
    EXPECT_EQ(harness->loader->queuedKeys(group),
              (std::vector<uint32_t>{0, ResourceLoader::kFirstUnindexedKey, ResourceLoader::kFirstUnindexedKey + 1}));
}

TEST_F(MaterialManagerTest, DestroyCategoryKeepsAMaterialThatIsStillReferencedUntilItsLastReferenceGoes)
{
    for (const char* name : {"held.mtl", "idle.mtl", "other.mtl"}) harness->write(name);
    MaterialRef held = materials->load("held", 0);
    held->CreateShaders();
    materials->load("idle", 0);
    materials->load("other", 1);
    ASSERT_EQ(TestMaterial::s_live, 3);

    // Takes held and idle out of the list. Only idle is deleted now, leaving held and other as the
    // two live materials.
    materials->destroyCategory(0);
    EXPECT_EQ(materials->getCount(), 1);
    EXPECT_FALSE(materials->get("other", true).isNull());
    EXPECT_TRUE(materials->get("held", true).isNull());
    EXPECT_EQ(TestMaterial::s_live, 2) << "the idle one is gone, the held one lives";
    EXPECT_EQ(TestShader::s_live, 2);

    // No mark was set here: a material retired from the list is handed to the loader as soon as
    // its last reference goes.
    held.reset();
    EXPECT_EQ(loader().getDestroyJobCount(), 1);
    harness->frame();
    EXPECT_EQ(TestMaterial::s_live, 1);
    EXPECT_EQ(TestShader::s_live, 0);
}

TEST_F(MaterialManagerTest, EmptyMaterialsAndCopiesAreRegisteredAndDestroyAllDeletesThemWithTheirShaders)
{
    harness->write("a.mtl");
    MaterialRef original = materials->load("a", 0);
    original->CreateShaders();
    MaterialRef empty = materials->createEmpty();
    MaterialRef copy = materials->createCopy(original);
    EXPECT_TRUE(materials->createCopy(MaterialRef()).isNull());
    EXPECT_EQ(empty->GetResourceCategory(), Materials::kEmptyCategory);
    EXPECT_EQ(materials->getCount(), 3);
    // The index follows the order of registration: original 0, empty 1, copy 2. An index of 3 or
    // -1 gives null.
    EXPECT_EQ(materials->get(2, true).get(), copy.get());
    EXPECT_TRUE(materials->get(3, true).isNull());
    EXPECT_TRUE(materials->get(-1, false).isNull());
    EXPECT_NE(copy->GetShader(), original->GetShader());
    // Two shaders for the original and two for the copy, which gets its own set; the empty
    // material has none.
    EXPECT_EQ(TestShader::s_live, 4);

    original.reset();
    empty.reset();
    copy.reset();
    // Idle materials are deleted directly, so the counters below reach zero without running a
    // frame.
    materials->destroyAll();
    EXPECT_EQ(materials->getCount(), 0);
    EXPECT_EQ(TestMaterial::s_live, 0);
    EXPECT_EQ(TestShader::s_live, 0);
}

// Loading tasks ask for materials while the main thread runs the loader and drops references.
TEST_F(MaterialManagerTest, ConcurrentRequestsFromLoadingTasksShareOneMaterialPerName)
{
    constexpr int kNames = 8;
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    for (int i = 0; i < kNames; ++i) harness->write("m" + std::to_string(i) + ".mtl");

    // One row per thread, so the tasks write without a lock. The raw pointers stay comparable
    // between rounds because the list keeps its reference after the local one is dropped.
    std::vector<std::vector<TestMaterial*>> seen(kThreads, std::vector<TestMaterial*>(kNames, nullptr));
    std::atomic<int> finished{0};
    std::vector<std::thread> tasks;
    for (int t = 0; t < kThreads; ++t) {
        tasks.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Tasks start at neighbouring names and step through all eight, so they often ask
                // for the same one. In 50 rounds each name comes up at least six times per task.
                const int n = (round + t) % kNames;
                const std::string name = "M" + std::to_string(n);
                MaterialRef material = materials->loadAsync(name.c_str(), 0, 0);
                if (!seen[t][n]) seen[t][n] = material.get();
                EXPECT_EQ(seen[t][n], material.get());
            }
            ++finished;
        });
    }
    while (finished < kThreads) harness->frame();
    // Joined only after the frame loop has seen all tasks finish, so the loader keeps running for
    // as long as they make requests.
    for (std::thread& task : tasks) task.join();
    // A pending job still holds a reference, so the counts of 2 below are exact only once the
    // loader has settled.
    ASSERT_TRUE(harness->settle());

    EXPECT_EQ(TestMaterial::s_creates, kNames);
    for (int n = 0; n < kNames; ++n) {
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][n], seen[0][n]);
        MaterialRef material = materials->get(("m" + std::to_string(n)).c_str(), true);
        EXPECT_EQ(material->state(), ResourceOwner::State::Loaded);
        EXPECT_EQ(material->GetReferenceCount(), 2) << "the list's and ours";
    }
}

TEST_F(MaterialManagerTest, DestroyAllWithALoadPendingLeavesNoJobBehind)
{
    harness->write("walls/brick.mtl", "twelve bytes");
    const uint32_t group = loader().createLoadGroup(kNoStream, kNoStream, true);
    ASSERT_FALSE(materials->loadAsync("walls/brick", 2, group, nullptr).isNull());
    // The request's returned reference is already gone, so the list and the job hold the material.
    // It must be deleted here at once, and the group must still be able to finish without it.
    materials->destroyAll();
    EXPECT_EQ(TestMaterial::s_live, 0);
    ASSERT_TRUE(harness->frameUntil([&] { return !loader().hasLoadGroup(group); }));
}

}  // namespace
