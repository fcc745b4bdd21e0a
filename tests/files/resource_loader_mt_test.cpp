/*
 * Drives the resource loader frame by frame and checks what its jobs did and in which order. Jobs
 * pushed into a load group are handed to an I/O thread in key order and are finalized in a later
 * frame, while destroy and unload jobs wait in lists of their own and use what is left of the
 * frame's budget. A started group holds the file layer until it finishes, so many tests end by
 * checking that its lock is free. The clock is set by hand and a gate can stop the I/O thread,
 * which keeps the counts exact.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "foundation/MTL.h"
#include "platform/Clock.h"
#include "platform/Roots.h"
#include "support/LogCapture.h"
#include "support/TestResources.h"
#include "support/TestSupport.h"

namespace {

// Passed for both the stream and the package, this makes a group that opens no stream.
constexpr uint32_t kLoaderNoStream = ResourceLoader::INVALID_GROUP_ID;
// Bounds the waits on the I/O thread, so that a lost wakeup fails a test rather than hanging it.
constexpr auto kHangGuard = std::chrono::seconds(20);

// What the test jobs did: their tags in the order their steps ran, and where.
struct JobLog {
    // Guards the log, since steps run on the I/O thread as well as on the test's thread. The
    // condition serves both directions: a job tells that it has reached the gate, and the test
    // tells that the gate is open.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uintptr_t> worked;
    std::vector<uintptr_t> finalized;
    std::vector<uint32_t> work_threads;
    std::vector<bool> finalized_while_completing;
    // Gated work steps block until the gate opens.
    bool gate_open = true;
    int gated_entered = 0;
    // Finalize and destroy steps may move the tick on.
    uint32_t finalize_tick_step = 0;
    uint32_t unload_tick_step = 0;

    void reset()
    {
        std::lock_guard lock(mutex);
        worked.clear();
        finalized.clear();
        work_threads.clear();
        finalized_while_completing.clear();
        gate_open = true;
        gated_entered = 0;
        finalize_tick_step = 0;
        unload_tick_step = 0;
    }
    std::vector<uintptr_t> workedCopy()
    {
        std::lock_guard lock(mutex);
        return worked;
    }
    size_t finalizedCount()
    {
        std::lock_guard lock(mutex);
        return finalized.size();
    }
    void openGate()
    {
        std::lock_guard lock(mutex);
        gate_open = true;
        changed.notify_all();
    }
    bool waitGatedEntered(int n)
    {
        std::unique_lock lock(mutex);
        // Returns false if the guard time runs out first. It counts jobs that reached the gate,
        // not jobs that got past it.
        return changed.wait_for(lock, kHangGuard, [&] { return gated_entered >= n; });
    }
};
// Global because a step callback receives nothing but its job. SetUp clears it for each test.
JobLog g_log;

void Work(rmAsyncJob* job)
{
    std::lock_guard lock(g_log.mutex);
    g_log.worked.push_back(job->param1);
    g_log.work_threads.push_back(MTL::GetCurrentThreadId());
}

void GatedWork(rmAsyncJob* job)
{
    // Waiting on the condition gives the mutex up, so the test can still read the log and open the
    // gate. The entry is counted before the wait: once it shows, the I/O thread stands at this job
    // and the jobs fed before it are done.
    std::unique_lock lock(g_log.mutex);
    ++g_log.gated_entered;
    g_log.changed.notify_all();
    g_log.changed.wait(lock, [] { return g_log.gate_open; });
    g_log.worked.push_back(job->param1);
    g_log.work_threads.push_back(MTL::GetCurrentThreadId());
}

void Finalize(rmAsyncJob* job)
{
    uint32_t step = 0;
    {
        std::lock_guard lock(g_log.mutex);
        g_log.finalized.push_back(job->param1);
        // Asks the loader itself whether the finalize step runs inside completeLoadJobs or in an
        // ordinary frame.
        g_log.finalized_while_completing.push_back(ResourceLoader::getInstance()->isCompletingLoadJobs());
        step = g_log.finalize_tick_step;
    }
    // The manual clock stands still unless a test sets a step, so the loader's time limit ends a
    // frame after a known number of jobs.
    if (step) tvk::platform::AdvanceManualTick(step);
}

// The work step of destroy and unload jobs. It can move the tick by a step of its own, apart from
// the one for finalizing.
void ListWork(rmAsyncJob* job)
{
    uint32_t step = 0;
    {
        std::lock_guard lock(g_log.mutex);
        g_log.worked.push_back(job->param1);
        step = g_log.unload_tick_step;
    }
    if (step) tvk::platform::AdvanceManualTick(step);
}

// The loader with its protected members opened for the tests.
class TestLoader : public ResourceLoader {
public:
    using ResourceLoader::getLoadGroup;
    using ResourceLoader::trCreate;
    using ResourceLoader::trFree;

    // Blocks until the I/O thread has done every transaction in flight (each semaphore is taken
    // and given back, so the loader still finds it signalled).
    void waitForIo()
    {
        // Covers just the transactions that frames have handed over. Queued jobs stay queued, and
        // the finalize steps still need another frame.
        for (int32_t i = 0; i < m_in_flight.GetCount(); ++i) {
            m_in_flight[i]->done.Wait();
            m_in_flight[i]->done.Signal();
        }
    }
    // Lists the keys in the order the jobs are kept. Equal keys appear once per job, and the
    // group's start job shows up as key 0.
    std::vector<uint32_t> keys(uint32_t group)
    {
        std::vector<uint32_t> result;
        for (auto it = getLoadGroup(group)->jobs.Begin(); !it.IsEnd(); ++it) result.push_back(it.GetKey());
        return result;
    }
};

// The stream side of the groups, recording what it is asked.
struct RecordingStreams : tvk::LoadGroupStreams {
    void OpenGroupStream(uint32_t streamId, uint32_t packageId) override
    {
        std::lock_guard lock(mutex);
        // The thread id is recorded because the stream has to be opened on the I/O thread, while
        // the test reads the record from its own.
        opened.push_back({streamId, packageId, MTL::GetCurrentThreadId()});
    }
    int32_t CloseGroupStream(bool force) override
    {
        std::lock_guard lock(mutex);
        closes.push_back(force);
        // An answer other than 0 refuses the close and leaves the group active. A forced close is
        // not refused.
        return force ? 0 : close_answer;
    }
    struct Open {
        uint32_t stream, package, thread;
    };
    std::mutex mutex;
    std::vector<Open> opened;
    std::vector<bool> closes;
    int32_t close_answer = 0;
};

// True when another thread can take and release the file layer's lock within the guard time.
bool FileLayerLockIsFree()
{
    // A lock that is still held would block the helper thread, and joining it would hang the test.
    // So the thread is detached and shares ownership of the promise, which stays valid if the wait
    // gives up after five seconds.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    std::thread([done] {
        FileObject::Lock(true);
        FileObject::Lock(false);
        done->set_value();
    }).detach();
    return future.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

class ResourceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.reset();
        // The clock is stopped before the loader exists, so the loader does not see real time.
        tvk::platform::SetManualTick(1000);
        loader = std::make_unique<TestLoader>();
    }
    void TearDown() override
    {
        // Destroying the loader runs what is still queued. A test that stopped early may have left
        // the gate closed, and that would block here for good, so the gate is opened first.
        g_log.openGate();
        loader.reset();
        tvk::platform::ResetClock();
        // A nonzero id would mean that a group still reserves the file layer for one thread, which
        // would disturb the tests that follow.
        EXPECT_EQ(FileObject::GetAlloweThreadID(), 0u);
    }

    // Returns an allocated job that belongs to the caller until a push accepts it.
    rmAsyncJob* job(uint32_t group, uintptr_t tag, uint32_t order = rmAsyncJob::ORDER_LAST,
                    rmAsyncJob::Callback work = &Work)
    {
        rmAsyncJob* j = loader->allocateJob();
        j->Init(nullptr, work, &Finalize, nullptr, group, order, 0);
        j->param1 = tag;
        return j;
    }
    void push(uint32_t group, uintptr_t tag, uint32_t order = rmAsyncJob::ORDER_LAST, rmAsyncJob::Callback work = &Work)
    {
        ASSERT_TRUE(loader->loadJobPush(job(group, tag, order, work)));
    }
    // Makes a job for the destroy or unload list. It belongs to no group and has no finalize step,
    // and its delay counts frames: with a delay of 0 it may run in the next one. The owner lets
    // the loader tie the job to a resource.
    rmAsyncJob* listJob(uintptr_t tag, int32_t delay, ResourceOwner* owner = nullptr)
    {
        rmAsyncJob* j = loader->allocateJob();
        j->Init(nullptr, &ListWork, nullptr, nullptr, kLoaderNoStream, rmAsyncJob::ORDER_LAST, delay);
        j->setOwner(owner);
        j->param1 = tag;
        return j;
    }
    void frame() { loader->advanceTime(0.0f); }

    std::unique_ptr<TestLoader> loader;
};

TEST_F(ResourceLoaderTest, AGroupWithOnlyItsStartJobFinishesTwoFramesAfterFeedingAndATemporaryOneIsDeleted)
{
    const uint32_t temporary = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    // Group 0 is the only one so far, so the new group gets id 1. It already holds its start job,
    // hence the queue count of 1.
    EXPECT_EQ(temporary, 1u);
    EXPECT_EQ(loader->getQueuedJobCount(temporary), 1);
    EXPECT_EQ(loader->getActiveGroupId(), temporary);

    frame();  // feeds the start job
    EXPECT_EQ(loader->getInFlightCount(), 1);
    loader->waitForIo();
    // The start job has run on the I/O thread and reserved the file layer for it.
    EXPECT_EQ(FileObject::GetAlloweThreadID(), loader->getIOTaskId());
    frame();  // completes it, but it still counts for this frame
    EXPECT_EQ(loader->getInFlightCount(), 0);
    EXPECT_TRUE(loader->hasLoadGroup(temporary));
    EXPECT_EQ(loader->getLoadingGroupCount(), 1);
    frame();
    EXPECT_EQ(loader->getLoadingGroupCount(), 0);
    EXPECT_FALSE(loader->hasLoadGroup(temporary));
    EXPECT_EQ(FileObject::GetAlloweThreadID(), 0u);
    // The lock taken on the I/O thread was released on this one.
    EXPECT_TRUE(FileLayerLockIsFree());

    const uint32_t kept = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, false);
    EXPECT_EQ(kept, 1u);  // one more than the highest id in use
    for (int i = 0; i < 3; ++i) {
        frame();
        loader->waitForIo();
    }
    EXPECT_EQ(loader->getLoadingGroupCount(), 0);
    EXPECT_TRUE(loader->hasLoadGroup(kept));
    uint32_t stream = 0, package = 0;
    EXPECT_TRUE(loader->getLoadGroupParams(kept, stream, package));
    // An id without a group answers false.
    EXPECT_FALSE(loader->getLoadGroupParams(77, stream, package));
}

TEST_F(ResourceLoaderTest, AtMostSixteenTransactionsAreInFlightAndAFullFrameStartsNothing)
{
    // Closed before any job is handed over, so the first gated job is certain to stop the I/O
    // thread.
    g_log.gate_open = false;
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, false);
    for (uintptr_t tag = 1; tag <= 40; ++tag) push(group, tag, rmAsyncJob::ORDER_LAST, &GatedWork);

    frame();  // the start job and 15 jobs
    EXPECT_EQ(loader->getInFlightCount(), 16);
    // The start job and 40 others make 41, and 16 of them are in flight, which leaves 25.
    EXPECT_EQ(loader->getQueuedJobCount(group), 25);
    ASSERT_TRUE(g_log.waitGatedEntered(1));  // the start job is done by now

    // Neither job has a delay or an owner, so only the spent budget can hold them back in the next
    // frames.
    loader->destroyJobPush(listJob(100, 0));
    loader->unloadJobPush(listJob(200, 0));
    frame();  // completes the start job: room for exactly one more
    EXPECT_EQ(loader->getInFlightCount(), 16);
    EXPECT_EQ(loader->getQueuedJobCount(group), 24);
    frame();  // nothing completes: nothing starts, no destroy or unload work
    EXPECT_EQ(loader->getInFlightCount(), 16);
    EXPECT_EQ(loader->getQueuedJobCount(group), 24);
    EXPECT_EQ(loader->getDestroyJobCount(), 1);
    EXPECT_EQ(loader->getUnloadJobCount(), 1);
    EXPECT_EQ(g_log.finalizedCount(), 0u);

    g_log.openGate();
    loader->waitForIo();
    frame();  // 16 completed (the tick stands still), 16 started
    EXPECT_EQ(g_log.finalizedCount(), 16u);
    EXPECT_EQ(loader->getInFlightCount(), 16);
    EXPECT_EQ(loader->getQueuedJobCount(group), 8);
    // The 16 places freed by completion all went to load jobs, 24 - 16 = 8 of which still wait, so
    // nothing was left for the destroy job.
    EXPECT_EQ(loader->getDestroyJobCount(), 1);

    loader->waitForIo();
    frame();  // 16 completed, 8 started, 8 left for destroy and unload work
    EXPECT_EQ(loader->getQueuedJobCount(group), 0);
    EXPECT_EQ(loader->getInFlightCount(), 8);
    EXPECT_EQ(loader->getDestroyJobCount(), 0);
    EXPECT_EQ(loader->getUnloadJobCount(), 0);
}

TEST_F(ResourceLoaderTest, LoadDestroyAndUnloadWorkShareOneBudget)
{
    g_log.gate_open = false;
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, false);
    for (uintptr_t tag = 1; tag <= 9; ++tag) push(group, tag, rmAsyncJob::ORDER_LAST, &GatedWork);
    frame();
    ASSERT_EQ(loader->getInFlightCount(), 10);
    ASSERT_TRUE(g_log.waitGatedEntered(1));
    for (uintptr_t tag = 100; tag < 103; ++tag) loader->destroyJobPush(listJob(tag, 0));
    // The nine gated jobs still in flight leave 16 - 9 = 7 units. Destroy work goes first and
    // takes 3, so unload work gets 4 of its 5 jobs and one stays behind.
    for (uintptr_t tag = 200; tag < 205; ++tag) loader->unloadJobPush(listJob(tag, 0));

    frame();  // 9 in flight after completion: 7 units
    EXPECT_EQ(loader->getDestroyJobCount(), 0);
    EXPECT_EQ(loader->getUnloadJobCount(), 1);
    const std::vector<uintptr_t> worked = g_log.workedCopy();
    EXPECT_EQ(worked, (std::vector<uintptr_t>{100, 101, 102, 200, 201, 202, 203}));
}

TEST_F(ResourceLoaderTest, FinalizingStopsOnceTheTickHasMovedOnByMoreThanOneMillisecond)
{
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, false);
    for (uintptr_t tag = 1; tag <= 5; ++tag) push(group, tag);
    frame();
    loader->waitForIo();
    g_log.finalize_tick_step = 1;
    // Each finalize step moves the tick by 1. After the first the frame has used 1, which is not
    // yet more than 1; after the second it has used 2 and stops. Five jobs therefore finish as 2,
    // 2 and 1.
    const size_t expected[] = {2, 4, 5};
    for (size_t finalized : expected) {
        frame();
        EXPECT_EQ(g_log.finalizedCount(), finalized);
    }
}

TEST_F(ResourceLoaderTest, UnloadAndDestroyWorkStopsWhenTheTickChanges)
{
    for (uintptr_t tag = 1; tag <= 3; ++tag) loader->destroyJobPush(listJob(tag, 0));
    for (uintptr_t tag = 11; tag <= 13; ++tag) loader->unloadJobPush(listJob(tag, 0));
    // The tick moved by a destroy job does not keep the unload list from running a job of its own,
    // so each frame does one of both kinds.
    g_log.unload_tick_step = 1;
    // Each pass stops after its first job, which moves the tick on.
    frame();
    EXPECT_EQ(g_log.workedCopy(), (std::vector<uintptr_t>{1, 11}));
    frame();
    EXPECT_EQ(g_log.workedCopy(), (std::vector<uintptr_t>{1, 11, 2, 12}));

    g_log.unload_tick_step = 0;  // with a still tick one frame does it all
    for (uintptr_t tag = 4; tag <= 6; ++tag) loader->destroyJobPush(listJob(tag, 0));
    frame();
    // The destroy list is emptied before the unload list: 3 was left over, 4 to 6 are new, and 13
    // comes last.
    EXPECT_EQ(g_log.workedCopy(), (std::vector<uintptr_t>{1, 11, 2, 12, 3, 4, 5, 6, 13}));
}

TEST_F(ResourceLoaderTest, ADestroyJobWithDelayTenRunsInTheEleventhFrameAndWaitsWhileItsResourceLoads)
{
    tvk::test::TestResourceManager manager(*loader, 10);
    int32_t destroyed = 0;
    SPtrReference<tvk::test::TestResource> user = manager.create("a", &destroyed);
    // With this set, letting go of the last outside reference hands the resource back for
    // destruction.
    user->setDestroyOnRelease(true);
    user.reset();  // only the manager's share left: handed back, destroy job queued
    EXPECT_EQ(manager.handBackCount(), 1);
    EXPECT_EQ(manager.registeredCount(), 0);
    EXPECT_EQ(loader->getDestroyJobCount(), 1);
    for (int i = 1; i <= 10; ++i) {
        frame();
        EXPECT_EQ(destroyed, 0) << "frame " << i;
    }
    frame();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(loader->getDestroyJobCount(), 0);

    // A resource that is loading holds its destroy job back.
    int32_t destroyed_b = 0;
    SPtrReference<tvk::test::TestResource> b = manager.create("b", &destroyed_b);
    // The plain pointer stays usable after the reference is gone, because a loading resource is
    // not deleted.
    tvk::test::TestResource* raw = b.get();
    raw->onStartLoading();
    raw->setDestroyOnRelease(true);
    b.reset();
    // Twice the delay goes by without effect. The delay does not run while the resource is
    // loading, so ten full frames are needed after the load ends, and the one after them deletes
    // it.
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(destroyed_b, 0);
    raw->onFinishedLoading();
    for (int i = 1; i <= 10; ++i) frame();
    EXPECT_EQ(destroyed_b, 0);
    frame();
    EXPECT_EQ(destroyed_b, 1);
}

TEST_F(ResourceLoaderTest, ForceDestroyDeletesAHandedBackResourceAtOnce)
{
    tvk::test::TestResourceManager manager(*loader);
    loader->setForceDestroyResources(true);
    EXPECT_TRUE(loader->getForceDestroyResources());
    int32_t destroyed = 0;
    SPtrReference<tvk::test::TestResource> user = manager.create("a", &destroyed);
    user->setDestroyOnRelease(true);
    // The deletion happens inside this release. No job is queued and no frame is needed.
    user.reset();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(loader->getDestroyJobCount(), 0);
}

TEST_F(ResourceLoaderTest, JobsAreFedInKeyOrderWithEqualKeysInPushOrder)
{
    // Group 0 is empty: the first job without a position gets 0x10000, the next 0x10001.
    push(0, 1);
    push(0, 2);
    EXPECT_EQ(loader->keys(0), (std::vector<uint32_t>{0x10000, 0x10001}));

    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    push(group, 10, rmAsyncJob::ORDER_LAST);
    push(group, 11, 5);
    push(group, 12, 5);
    push(group, 13, 5);
    push(group, 14, 3);
    push(group, 15, rmAsyncJob::ORDER_LAST);
    // Key 0 is the start job. Tag 14 has key 3, tags 11 to 13 share key 5, and tags 10 and 15 were
    // given 0x10000 and 0x10001 in the order they were pushed.
    EXPECT_EQ(loader->keys(group), (std::vector<uint32_t>{0, 3, 5, 5, 5, 0x10000, 0x10001}));
    rmAsyncJob* inserted = job(group, 16);
    // The first argument is the key, not an index: with 4 the job runs after tag 14 and before the
    // three jobs with key 5.
    ASSERT_TRUE(loader->loadJobInsert(4, inserted));

    for (int i = 0; i < 4; ++i) {
        frame();
        loader->waitForIo();
    }
    // The temporary group went first; group 0 was started once nothing was loading.
    const std::vector<uintptr_t> expected{14, 16, 11, 12, 13, 10, 15};
    std::vector<uintptr_t> worked = g_log.workedCopy();
    // Jobs of group 0 may have run within these frames too. They are cut off here, so that only
    // the order of the temporary group is compared.
    worked.resize(std::min(worked.size(), expected.size()));
    EXPECT_EQ(worked, expected);
    for (int i = 0; i < 4; ++i) {
        frame();
        loader->waitForIo();
    }
    // Seven jobs of the temporary group and two of group 0. The start jobs leave no entry in the
    // log.
    EXPECT_EQ(g_log.workedCopy().size(), 9u);
    EXPECT_EQ(loader->getLoadingGroupCount(), 0);
}

TEST_F(ResourceLoaderTest, PushingIntoAGroupThatDoesNotExistIsRefused)
{
    rmAsyncJob* orphan = job(42, 1);
    EXPECT_FALSE(loader->loadJobPush(orphan));
    EXPECT_FALSE(loader->loadJobInsert(3, orphan));
    // A refused job still belongs to the caller, who has to give it back.
    loader->releaseJob(orphan);
}

TEST_F(ResourceLoaderTest, WaitForCompleteAllJobsRunsTheJobsWaitingInGroupZero)
{
    for (uintptr_t tag = 1; tag <= 3; ++tag) push(0, tag);
    // The delay of 30 frames does not hold this job back: waiting for all jobs runs it after the
    // load jobs, without any frame from the test.
    loader->destroyJobPush(listJob(50, 30));
    loader->waitForCompleteAllJobs();
    EXPECT_EQ(g_log.workedCopy(), (std::vector<uintptr_t>{1, 2, 3, 50}));
    EXPECT_EQ(g_log.finalizedCount(), 3u);
    EXPECT_EQ(loader->getLoadingGroupCount(), 0);
    EXPECT_EQ(loader->getQueuedJobCount(0), 0);
    EXPECT_EQ(loader->getDestroyJobCount(), 0);
    EXPECT_TRUE(FileLayerLockIsFree());
}

TEST_F(ResourceLoaderTest, DestroyingTheLoaderWhileTheIOThreadWaitsEndsIt)
{
    // The I/O thread publishes its id only once it runs, and until then the id reads 0. Waiting
    // for it makes sure that the thread is really there when the loader goes.
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    while (loader->getIOTaskId() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_NE(loader->getIOTaskId(), 0u);
    EXPECT_NE(loader->getIOTaskId(), MTL::GetCurrentThreadId());
    loader.reset();  // returns: the thread was woken and has ended
    EXPECT_EQ(ResourceLoader::getInstance(), nullptr);
}

TEST_F(ResourceLoaderTest, DestroyingTheLoaderCompletesEveryQueuedJob)
{
    g_log.gate_open = false;
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, false);
    for (uintptr_t tag = 1; tag <= 20; ++tag) push(group, tag, rmAsyncJob::ORDER_LAST, &GatedWork);
    push(0, 30);
    frame();
    ASSERT_TRUE(g_log.waitGatedEntered(1));
    // Both list jobs have a long delay left, yet the loader has to run them before it is gone.
    loader->destroyJobPush(listJob(40, 100));
    loader->unloadJobPush(listJob(41, 100));
    // Destroying the loader blocks this thread on the gated jobs, so another thread has to open
    // the gate.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_log.openGate();
    });
    loader.reset();
    opener.join();
    const std::vector<uintptr_t> worked = g_log.workedCopy();
    // 20 gated jobs, one in group 0 and two list jobs make 23. The list jobs have no finalize
    // step, which leaves 21 finalized.
    EXPECT_EQ(worked.size(), 23u);
    EXPECT_EQ(g_log.finalizedCount(), 21u);
    EXPECT_TRUE(FileLayerLockIsFree());
}

TEST_F(ResourceLoaderTest, DestroyLoadGroupReleasesTheFileLayerOfAnActiveGroupItDeletes)
{
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, false);
    push(group, 1);
    // The answer is true although the group stays, as it also is for group 0 and for the unknown
    // id 99 below. Only hasLoadGroup tells whether a group is gone.
    EXPECT_TRUE(loader->destroyLoadGroup(group));  // queued jobs: nothing happens
    EXPECT_TRUE(loader->hasLoadGroup(group));

    frame();
    loader->waitForIo();
    frame();  // done and finalized, but the group is still the active one
    ASSERT_EQ(loader->getActiveGroupId(), group);
    ASSERT_EQ(loader->getQueuedJobCount(group), 0);
    // Nothing is queued or in flight any more, so the group is deleted in the call, and the file
    // layer it still held must be released with it.
    EXPECT_TRUE(loader->destroyLoadGroup(group));
    EXPECT_FALSE(loader->hasLoadGroup(group));
    EXPECT_EQ(loader->getLoadingGroupCount(), 0);
    EXPECT_EQ(FileObject::GetAlloweThreadID(), 0u);
    EXPECT_TRUE(FileLayerLockIsFree());

    // Group 0 always exists.
    EXPECT_TRUE(loader->destroyLoadGroup(0));
    EXPECT_TRUE(loader->hasLoadGroup(0));
    EXPECT_TRUE(loader->destroyLoadGroup(99));
}

TEST_F(ResourceLoaderTest, DestroyLoadGroupWithWorkInFlightDeletesTheGroupWhenItFinishes)
{
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, false);
    push(group, 1);
    frame();  // start job and job 1 in flight, nothing queued
    // The group was made to be kept and cannot be deleted while the I/O thread works for it. The
    // call marks it instead, and it goes when it finishes.
    EXPECT_TRUE(loader->destroyLoadGroup(group));
    EXPECT_TRUE(loader->hasLoadGroup(group));
    loader->waitForIo();
    // The first frame completes and finalizes the work, and the next one sees nothing in flight
    // and ends the group.
    frame();
    frame();
    EXPECT_FALSE(loader->hasLoadGroup(group));
    EXPECT_EQ(g_log.finalizedCount(), 1u);
    EXPECT_TRUE(FileLayerLockIsFree());
}

TEST_F(ResourceLoaderTest, RunningAWaitingGroupAtOnceLeavesItsStartForItsTurn)
{
    const uint32_t active = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    frame();  // the active group's start takes the file layer on the I/O thread
    loader->waitForIo();
    // Created while the other group holds the file layer, so it has to wait for its turn to start.
    const uint32_t waiting = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    push(waiting, 1);
    push(waiting, 2);
    loader->proccessLoadGroupJobs(waiting);  // would block on the file layer if it started here
    // Both jobs ran inside the call, without a frame or a turn for their group.
    EXPECT_EQ(g_log.workedCopy(), (std::vector<uintptr_t>{1, 2}));
    EXPECT_EQ(loader->getQueuedJobCount(waiting), 1);  // its start job

    // These frames finish the active group first. Only then can the waiting group run its start
    // job, finish and be deleted in its turn.
    for (int i = 0; i < 6; ++i) {
        frame();
        loader->waitForIo();
    }
    EXPECT_FALSE(loader->hasLoadGroup(active));
    EXPECT_FALSE(loader->hasLoadGroup(waiting));
    EXPECT_TRUE(FileLayerLockIsFree());
}

TEST_F(ResourceLoaderTest, RunningTheActiveGroupAtOnceStartsItOnTheCallingThread)
{
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    push(group, 1);
    push(group, 2);
    // No frame has run, so the group's start job is still queued. It runs in this call too, and
    // the file layer is therefore reserved for this thread and not for the I/O thread.
    loader->proccessLoadGroupJobs(group);
    EXPECT_EQ(loader->getQueuedJobCount(group), 0);
    EXPECT_EQ(FileObject::GetAlloweThreadID(), MTL::GetCurrentThreadId());
    {
        std::lock_guard lock(g_log.mutex);
        for (uint32_t thread : g_log.work_threads) EXPECT_EQ(thread, MTL::GetCurrentThreadId());
    }
    frame();  // nothing in flight: the group finishes
    EXPECT_FALSE(loader->hasLoadGroup(group));
    EXPECT_TRUE(FileLayerLockIsFree());
}

TEST_F(ResourceLoaderTest, CompleteLoadJobsWaitsForTheTransactionsInFlightFirst)
{
    g_log.gate_open = false;
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    // With the start job that makes 21, of which one frame hands over 16. The other five are still
    // queued when completeLoadJobs begins.
    for (uintptr_t tag = 1; tag <= 20; ++tag) push(group, tag, rmAsyncJob::ORDER_LAST, &GatedWork);
    frame();
    ASSERT_TRUE(g_log.waitGatedEntered(1));
    // completeLoadJobs waits for a gated job on this thread, so the gate has to be opened from
    // another one.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_log.openGate();
    });
    EXPECT_FALSE(loader->isCompletingLoadJobs());
    loader->completeLoadJobs();
    opener.join();
    EXPECT_FALSE(loader->isCompletingLoadJobs());
    EXPECT_EQ(g_log.workedCopy().size(), 20u);
    {
        std::lock_guard lock(g_log.mutex);
        ASSERT_EQ(g_log.finalized.size(), 20u);
        // The flag was up during all 20 finalize steps, both for jobs that had been in flight and
        // for those still queued.
        for (bool completing : g_log.finalized_while_completing) EXPECT_TRUE(completing);
    }
    EXPECT_EQ(loader->getInFlightCount(), 0);
    EXPECT_FALSE(loader->hasLoadGroup(group));
    EXPECT_TRUE(FileLayerLockIsFree());
}

TEST_F(ResourceLoaderTest, JobsOfAResourceThatADestroyStepDeletedAreDropped)
{
    int32_t destroyed = 0;
    // Made without a manager, so only the destroy step below deletes it.
    auto* resource = new tvk::test::TestResource("r", tvk::test::TestResource::ReleaseRule::HandBackAtManagerShare,
                                                 &destroyed);
    // Both destroy jobs name the same resource. The first one deletes it, and the loader must then
    // drop the second and the unload job, since running them would touch freed memory.
    for (int i = 0; i < 2; ++i) {
        rmAsyncJob* destroy = loader->allocateJob();
        destroy->Init(nullptr, &tvk::test::TestResourceManager::doDestroy, nullptr, nullptr, kLoaderNoStream,
                      rmAsyncJob::ORDER_LAST, 0);
        destroy->setOwner(resource);
        loader->destroyJobPush(destroy);
    }
    loader->unloadJobPush(listJob(7, 0, resource));
    frame();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(loader->getDestroyJobCount(), 0);
    EXPECT_EQ(loader->getUnloadJobCount(), 0);
    EXPECT_TRUE(g_log.workedCopy().empty());
}

TEST_F(ResourceLoaderTest, GroupStreamsAreOpenedOnTheIOThreadAndARefusedCloseKeepsTheGroupActive)
{
    RecordingStreams streams;
    loader->setGroupStreams(&streams);
    const uint32_t group = loader->createLoadGroup(7, 9, true);
    // Set before any frame, so the first attempts to close the stream are refused.
    streams.close_answer = 1;
    frame();
    loader->waitForIo();
    {
        std::lock_guard lock(streams.mutex);
        ASSERT_EQ(streams.opened.size(), 1u);
        EXPECT_EQ(streams.opened[0].stream, 7u);
        EXPECT_EQ(streams.opened[0].package, 9u);
        EXPECT_EQ(streams.opened[0].thread, loader->getIOTaskId());
    }
    // This frame completes the start job, and the two after it each ask for the stream to be
    // closed and are refused.
    frame();
    frame();
    frame();
    EXPECT_TRUE(loader->hasLoadGroup(group));
    EXPECT_EQ(loader->getActiveGroupId(), group);
    streams.close_answer = 0;
    frame();
    EXPECT_FALSE(loader->hasLoadGroup(group));
    // Two refused closes and the one that went through.
    EXPECT_EQ(streams.closes.size(), 3u);
    EXPECT_TRUE(FileLayerLockIsFree());

    // A group without a stream opens none, but closing is still asked.
    loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    for (int i = 0; i < 3; ++i) {
        frame();
        loader->waitForIo();
    }
    EXPECT_EQ(streams.opened.size(), 1u);
    EXPECT_EQ(streams.closes.size(), 4u);
    // The recorder is a local of this test while the loader lives until TearDown, so the loader
    // must let go of it here.
    loader->setGroupStreams(nullptr);
}

TEST_F(ResourceLoaderTest, TakingATransactionWhenNoneIsFreeReportsAFullQueue)
{
    tvk::test::LogCapture log;
    std::vector<rmIOTask::Transaction*> taken;
    // Takes the transactions straight from the pool, past the limit on work in flight, because
    // ordinary frames would not run it empty.
    for (int i = 0; i < ResourceLoader::kMaxTransactions; ++i) {
        taken.push_back(loader->trCreate(false));
        ASSERT_NE(taken.back(), nullptr);
    }
    EXPECT_EQ(loader->trCreate(false), nullptr);
    EXPECT_TRUE(log.contains("TrCreate: Transaction queue is full"));
    // They go back so that the pool is usable again, as the next trCreate shows.
    for (rmIOTask::Transaction* t : taken) loader->trFree(t);
    rmIOTask::Transaction* again = loader->trCreate(false);
    EXPECT_NE(again, nullptr);
    loader->trFree(again);
}

TEST_F(ResourceLoaderTest, InGameModeTheGroupsFilesAreReadByTheIOThreadAlone)
{
    tvk::test::TempDir root;
    root.write("maps/a.bin", std::string("alpha"));
    root.write("maps/b.bin", std::string("bravo!"));
    tvk::platform::SetDataRoot(root.path().string());
    // In game mode files open only on the thread that the active group reserved. The switch and
    // the data root are global and are put back at the end.
    FileObject::SetGameMode(true);

    tvk::test::TestResourceManager manager(*loader);
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    SPtrReference<tvk::test::TestResource> a = manager.loadAsync("maps\\a.bin", group);
    // Upper case and the other slash still reach maps/b.bin.
    SPtrReference<tvk::test::TestResource> b = manager.loadAsync("MAPS/B.BIN", group);
    SPtrReference<tvk::test::TestResource> missing = manager.loadAsync("maps/none.bin", group);
    EXPECT_TRUE(a->isLoading());
    frame();
    loader->waitForIo();
    {
        // The group is still active and reserves files for the I/O thread, so this thread cannot
        // open a file that does exist.
        FileObject elsewhere("maps/a.bin", FOM_READ);  // not the allowed thread
        EXPECT_FALSE(elsewhere.IsValid());
    }
    frame();
    frame();
    EXPECT_FALSE(loader->hasLoadGroup(group));
    EXPECT_EQ(a->state(), ResourceOwner::State::Loaded);
    EXPECT_EQ(std::string(a->bytes.begin(), a->bytes.end()), "alpha");
    EXPECT_EQ(std::string(b->bytes.begin(), b->bytes.end()), "bravo!");
    // The missing file ends in the error state and does not keep the group from finishing.
    EXPECT_TRUE(missing->isError());
    EXPECT_EQ(FileObject::GetAlloweThreadID(), 0u);

    FileObject::SetGameMode(false);
    tvk::platform::SetDataRoot("");
}

// A request for a resource whose load is under way joins that load: whether its job still waits
// in a later group or the group before it is with the I/O thread (more jobs than one frame hands
// over, so the rest must be read here), the main thread completes what stands before it and the
// load itself, in game mode too (it takes the file layer over from the idle I/O thread), and hands
// the file layer back afterwards.
TEST_F(ResourceLoaderTest, WaitingForALoadInFlightCompletesItOnTheCallingThread)
{
    // Four more jobs than there are transactions, so a single frame cannot hand all of them over.
    constexpr int kBefore = ResourceLoader::kMaxTransactions + 4;
    tvk::test::TempDir root;
    for (int i = 0; i < kBefore; ++i) root.write("maps/a" + std::to_string(i) + ".bin", std::string("alpha"));
    root.write("maps/b.bin", std::string("bravo!"));
    tvk::platform::SetDataRoot(root.path().string());
    FileObject::SetGameMode(true);
    tvk::test::TestResourceManager manager(*loader);
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "the first group with the I/O thread" : "nothing started yet");
        const uint32_t first = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
        const uint32_t second = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
        // Holds a reference to each earlier resource, so that their states can still be read after
        // the wait.
        std::vector<SPtrReference<tvk::test::TestResource>> before;
        for (int i = 0; i < kBefore; ++i)
            before.push_back(manager.loadAsync((started ? "maps/a" : "MAPS/A") + std::to_string(i) + ".bin", first));
        SPtrReference<tvk::test::TestResource> b = manager.loadAsync(started ? "maps/b.bin" : "MAPS/B.BIN", second);
        if (started) {
            frame();
            // Makes sure that the second round really is in between, with some of the first group
            // in flight and the rest queued.
            ASSERT_GT(loader->getInFlightCount(), 0);
            ASSERT_GT(loader->getQueuedJobCount(first), 0);
        }
        ASSERT_TRUE(b->isLoading());
        EXPECT_TRUE(loader->completeLoadOf(b.get()));
        EXPECT_EQ(b->state(), ResourceOwner::State::Loaded);
        EXPECT_EQ(std::string(b->bytes.begin(), b->bytes.end()), "bravo!");
        for (const auto& a : before) {
            EXPECT_EQ(a->state(), ResourceOwner::State::Loaded) << "what stood before it";
            EXPECT_EQ(std::string(a->bytes.begin(), a->bytes.end()), "alpha");
        }
        // The first group stood before the wanted load, so it was completed and deleted as well.
        EXPECT_FALSE(loader->hasLoadGroup(first));
        EXPECT_FALSE(loader->hasLoadGroup(second));
        EXPECT_EQ(FileObject::GetAlloweThreadID(), 0u);
        EXPECT_TRUE(FileLayerLockIsFree());
        EXPECT_FALSE(loader->isCompletingLoadJobs());
        EXPECT_TRUE(loader->completeLoadOf(b.get())) << "loaded: answered at once";
    }
    // A load that fails, and an owner nobody loads, end the wait without a hang.
    const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, true);
    SPtrReference<tvk::test::TestResource> missing = manager.loadAsync("maps/none.bin", group);
    // False tells that the resource did not get loaded. The wait itself has ended, with the
    // resource in the error state.
    EXPECT_FALSE(loader->completeLoadOf(missing.get()));
    EXPECT_TRUE(missing->isError());
    ResourceOwner orphan;
    // Marked as loading although no job would ever finish it, so the wait has to end when there is
    // nothing left to run.
    orphan.onStartLoading();
    EXPECT_FALSE(loader->completeLoadOf(&orphan));
    EXPECT_FALSE(loader->completeLoadOf(nullptr));
    FileObject::SetGameMode(false);
    tvk::platform::SetDataRoot("");
}

TEST_F(ResourceLoaderTest, JobsPushedFromOtherThreadsAllArrive)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> pushers;
    for (int t = 0; t < kThreads; ++t) {
        pushers.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                rmAsyncJob* j = loader->allocateJob();
                // Each round pushes one load job into group 0 and one job into the destroy list,
                // so both queues are filled by four threads at once.
                j->Init(nullptr, &Work, &Finalize, nullptr, 0, rmAsyncJob::ORDER_LAST, 0);
                j->param1 = uintptr_t(t * kPerThread + i);
                loader->loadJobPush(j);
                rmAsyncJob* d = loader->allocateJob();
                d->Init(nullptr, &ListWork, nullptr, nullptr, kLoaderNoStream, rmAsyncJob::ORDER_LAST, 0);
                d->param1 = 100000;
                loader->destroyJobPush(d);
            }
        });
    }
    // The main thread keeps running frames meanwhile.
    for (int i = 0; i < 50; ++i) {
        frame();
        tvk::platform::AdvanceManualTick(1);
    }
    // The threads are joined before the final wait, so no job can arrive after it.
    for (std::thread& t : pushers) t.join();
    loader->waitForCompleteAllJobs();
    // 4 threads with 200 rounds of two jobs give 1600 work steps. Only the load jobs are
    // finalized, which gives 800.
    EXPECT_EQ(g_log.workedCopy().size(), size_t(2 * kThreads * kPerThread));
    EXPECT_EQ(g_log.finalizedCount(), size_t(kThreads * kPerThread));
}

// The loading task completes groups (its flag word changes) while releasing threads read the
// force-destroy switch, and other threads ask which group is active while groups come and go.
TEST_F(ResourceLoaderTest, ItsSwitchesAndTheActiveGroupMayBeReadFromAnyThread)
{
    loader->setForceDestroyResources(true);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!stop) {
            if (!loader->getForceDestroyResources()) ++wrong;
            const uint32_t active = loader->getActiveGroupId();
            // A new id is one above the highest in use, and each round deletes its group again, so
            // ids stay low. A large number would be a value read while it was changing.
            if (active != ResourceLoader::INVALID_GROUP_ID && active > 1000) ++wrong;
        }
    });
    for (int round = 0; round < 300; ++round) {
        const uint32_t group = loader->createLoadGroup(kLoaderNoStream, kLoaderNoStream, false);
        push(group, uintptr_t(round));
        loader->completeLoadJobs();
        // The group was made to be kept, so it has to be removed by hand or the groups would pile
        // up.
        loader->destroyLoadGroup(group);
    }
    stop = true;
    // The reader uses the loader, so it has to end before TearDown destroys it.
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(loader->getForceDestroyResources());
    EXPECT_EQ(g_log.finalizedCount(), 300u);
}

}  // namespace
