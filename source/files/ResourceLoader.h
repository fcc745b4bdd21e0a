// ResourceLoader.h: the singleton that loads resources in the background and destroys them later
// without stalling the frame (`ResourceLoader`), its load groups, and the seam to the resource
// streams (`tvk::LoadGroupStreams`).
//
// Work arrives as jobs (`rmAsyncJob`) from the resource managers:
//   - load jobs are queued in a load group, ordered by their key (the resource's position in the
//     group's stream, so a capture file is read forward; equal keys keep their push order). The
//     groups that have been started form a loading queue whose first entry is the active group;
//     only the active group is fed. Each frame the main thread copies the active group's jobs
//     into I/O transactions (runs their prepare step) and hands them to the I/O thread, which
//     runs the work step; a later frame finalizes them on the main thread.
//   - unload and destroy jobs run entirely on the main thread after a delay counted in frames,
//     and never while their resource is loading.
// A group starts with a start job that the I/O thread runs first: it takes the file layer's lock
// (`FileObject::Lock`), makes the I/O thread the only one allowed to open files and opens the
// group's stream. The group finishes once it has no queued jobs and no transactions in flight:
// the main thread closes the stream, clears the allowed thread and releases the file layer's
// lock (which was taken on the I/O thread: the file layer's lock must allow that), removes the
// group from the loading queue and deletes it when it was temporary. Group 0 always exists and,
// like every other non-temporary group, is started again whenever no group is loading and jobs
// wait in it.
//
// Per-frame budgets (`advanceTime`): at most 16 transactions are in flight; each frame starts or
// completes at most 16 minus the transactions still in flight after the completion step, shared
// between load, destroy and unload work; finalizing stops once the millisecond tick has moved on
// by more than 1 ms, and unload and destroy processing stops as soon as the tick changes.
//
// Threads: job allocation and every push (load, unload, destroy) may come from any thread; the
// loader lock guards the group map, the groups' job maps, the loading queue (any thread may ask
// for the active group) and the unload and destroy lists; the switches are atomic. The
// per-frame step, the group bookkeeping and the in-flight list belong to the main thread, or to a
// thread completing work synchronously while the main thread waits (map loading).
//
// Shutdown: the destructor completes everything (in-flight transactions, every queued load job,
// the unload and destroy lists) before it stops the I/O thread, so no work is lost and no thread
// is left waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "files/BlockPool.h"
#include "files/rmAsyncJob.h"
#include "files/rmIOTask.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "foundation/SpinMutex.h"
#include "foundation/TArray.h"

namespace tvk {

// The stream side of a load group, implemented by the stream manager and registered with
// `ResourceLoader::setGroupStreams` before any group starts. Without one, groups read their
// files directly.
class LoadGroupStreams {
public:
    // I/O thread (or the thread running the group synchronously), after the file layer has been
    // locked, for a group tied to a stream (not asked while a stream is being created): makes
    // the stream and its package active and opens the stream's capture for reading unless a
    // capture is being recorded.
    virtual void OpenGroupStream(uint32_t streamId, uint32_t packageId) = 0;
    // Main thread (or the completing thread), when any group finishes: clears the active stream
    // and closes the capture reader. Nonzero when the reader refuses to close now (only asked
    // without `force`); the group then stays active and the loader asks again next frame.
    virtual int32_t CloseGroupStream(bool force) = 0;

protected:
    ~LoadGroupStreams() = default;
};

}  // namespace tvk

class ResourceLoader : public Singleton<ResourceLoader> {
public:
    static constexpr uint32_t INVALID_GROUP_ID = 0xFFFFFFFFu;
    static constexpr int32_t kMaxTransactions = rmIOTask::kTransactionCount;
    // The first key of the jobs that carry no stream position (ORDER_LAST); indexed jobs use
    // their index id, 1 and up, and the start job of a group 0.
    static constexpr uint32_t kFirstUnindexedKey = 0x10000;
    static constexpr int32_t kJobsPerBlock = 50;
    static constexpr int32_t kGroupsPerBlock = 3;
    // Finalizing stops once the tick has advanced by more than this in one frame.
    static constexpr uint32_t kFinalizeSliceMs = 1;

    struct rmLoadGroup {
        static constexpr uint32_t kTemporary = 0x01;       // deleted once it has finished loading
        static constexpr uint32_t kHoldsFileLayer = 0x02;  // its start step has locked the file layer
        static constexpr uint32_t kQueued = 0x04;          // in the loading queue

        uint32_t id = 0;
        // Queued jobs by order key (equal keys in push order).
        Map<uint32_t, rmAsyncJob*> jobs;
        uint32_t flags = 0;
        uint32_t streamId = INVALID_GROUP_ID;
        uint32_t packageId = INVALID_GROUP_ID;
        // The highest key in `jobs` (meaningful while it is not empty).
        uint32_t highestKey = 0;
    };

    // Creates group 0 and starts the I/O thread.
    ResourceLoader();
    // Completes all work, releases the groups and stops the I/O thread.
    virtual ~ResourceLoader();
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    // The per-frame step (`dt` is not used).
    virtual void advanceTime(float dt);

    // A new group (id one more than the highest in use), registered and started at once;
    // INVALID_GROUP_ID when no id is left.
    uint32_t createLoadGroup(uint32_t streamId, uint32_t packageId, bool temporary);
    // Deletes a group that has no queued jobs (otherwise nothing happens); true in every case.
    // Group 0 is never deleted. An active group is finished first (its file lock released); one
    // whose transactions are still in flight is deleted when it finishes.
    bool destroyLoadGroup(uint32_t id);
    // False when there is no such group.
    bool getLoadGroupParams(uint32_t id, uint32_t& streamId, uint32_t& packageId);

    // Jobs, for the resource managers. The pool may be used from any thread.
    rmAsyncJob* allocateJob();
    void releaseJob(rmAsyncJob* job);
    // Queues a load job in its group under its order key (ORDER_LAST: after the last job, at
    // kFirstUnindexedKey or above). False, and the job stays the caller's, when the group does
    // not exist.
    bool loadJobPush(rmAsyncJob* job);
    // The same with an explicit key.
    bool loadJobInsert(uint32_t key, rmAsyncJob* job);
    void unloadJobPush(rmAsyncJob* job);
    void destroyJobPush(rmAsyncJob* job);

    // Runs every queued job of the group at once on the calling thread, in key order. The start
    // step of a group that is not the active one stays queued: it would take the file layer's
    // lock that the active group holds.
    void proccessLoadGroupJobs(uint32_t id);
    // Completes the transactions in flight, then runs and finishes every group of the loading
    // queue on the calling thread.
    void completeLoadJobs();
    // Completes everything: transactions in flight, every queued load job (non-temporary groups
    // are started as needed), then the unload and destroy lists.
    void waitForCompleteAllJobs();
    // Run every job of the list now, ignoring delays and resource states.
    void completeUnloadJobs();
    void completeDestroyJobs();
    // For a manager about to delete (or reuse) what jobs work on: the resource's transactions in
    // flight are completed (their work waited for, their finalize step run) and its queued load,
    // unload and destroy jobs are dropped, so that no job touches it afterwards. Main thread; the
    // caller holds no lock that a job's work step takes.
    void forgetResource(void* resource);
    // Waits for the load of `owner` rather than answering it not loaded: the transactions in
    // flight are completed, then the loading queue's groups, in order, run and finish on the
    // calling thread (which takes the file layer over from the idle I/O thread), until the owner
    // has stopped loading or no queued work could still load it. True when it is loaded. Main
    // thread, outside the loader's own steps; an owner that is not loading is answered at once.
    bool completeLoadOf(const ResourceOwner* owner);

    uint32_t getIOTaskId() const { return m_io_task->GetThreadId(); }

    void setForceDestroyResources(bool on) { setFlag(kForceDestroy, on); }
    bool getForceDestroyResources() const { return (m_flags & kForceDestroy) != 0; }
    bool isCompletingLoadJobs() const { return (m_flags & kCompletingLoadJobs) != 0; }

    void setGroupStreams(tvk::LoadGroupStreams* streams) { m_group_streams = streams; }

    // State, for the game's loading screen and for tests.
    int32_t getInFlightCount() const { return m_in_flight.GetCount(); }
    int32_t getLoadingGroupCount() const { return m_loading_queue.GetCount(); }
    // The active group's id; INVALID_GROUP_ID when no group is loading.
    uint32_t getActiveGroupId();
    bool hasLoadGroup(uint32_t id);
    // Queued jobs of the group (its start job included); -1 when there is no such group.
    int32_t getQueuedJobCount(uint32_t id);
    int32_t getUnloadJobCount();
    int32_t getDestroyJobCount();

protected:
    using Transaction = rmIOTask::Transaction;
    using JobList = TArray<rmAsyncJob*>;

    // The group record; null when there is no such group.
    rmLoadGroup* getLoadGroup(uint32_t id);

    // A free transaction (null, and a message to the console, when none is free).
    Transaction* trCreate(bool wait);
    // Hands the transaction to the I/O thread (false, and a message, when the ring is full or
    // aborted).
    bool trPush(Transaction* transaction, bool wait);
    void trFree(Transaction* transaction);
    // Finalizes the transactions whose work is done (within the frame's time slice unless
    // `wait`), finishes the active group when it is done, and with `wait` completes everything.
    void trCloseAsyncTransactions(bool wait);

    void processLoadJobs(int32_t& budget);
    void processJobs(int32_t& budget, JobList& list);

    void startLoadingGroup(rmLoadGroup* group);
    // Closes the group's stream, releases the file layer, takes the group out of the loading
    // queue and deletes it when temporary. Without `force` a stream that refuses to close keeps
    // the group active (false).
    bool finishLoadingGroup(rmLoadGroup* group, bool force);
    // Starts every non-temporary group that has queued jobs and is not loading; true when one
    // was started.
    bool checkLoadStaticLoadGroups();

    // The job steps of a group's start.
    static void doPrepareStartLoadGroup(rmAsyncJob* job);
    static void doStartLoadGroup(rmAsyncJob* job);
    static void doFinalizeStartLoadGroup(rmAsyncJob* job);

private:
    static constexpr uint32_t kForceDestroy = 0x01;
    static constexpr uint32_t kCompletingLoadJobs = 0x02;

    void setFlag(uint32_t flag, bool on)
    {
        if (on) m_flags.fetch_or(flag);
        else m_flags.fetch_and(~flag);
    }
    // The first group of the loading queue (read under the loader lock: any thread may ask).
    rmLoadGroup* activeGroup();
    bool insertJob(rmLoadGroup* group, uint32_t key, rmAsyncJob* job);
    // Takes the group's first runnable job out of its map (null when none is left).
    rmAsyncJob* takeNextJob(rmLoadGroup* group, bool allow_start);
    void runGroupJobs(rmLoadGroup* group);
    // Blocks until every transaction in flight is done and finalizes it, newest first.
    void completeInFlight();
    void completeList(JobList& list);
    // Runs an unload or destroy job; when its step deleted the resource, drops the other pending
    // unload and destroy jobs of that resource.
    void runListJob(rmAsyncJob* job);
    void dropJobsOf(void* resource, JobList& list);
    void removeFromLoadingQueue(rmLoadGroup* group);
    void releaseGroup(rmLoadGroup* group);
    static void runJob(rmAsyncJob* job);

    SpinMutex m_lock;  // loader lock: group map, job maps, unload and destroy lists

protected:
    // Transactions handed to the I/O thread and not yet finalized, oldest first.
    TArray<Transaction*> m_in_flight;

private:
    Map<uint32_t, rmLoadGroup*> m_groups;
    TArray<rmLoadGroup*> m_loading_queue;
    JobList m_destroy_jobs;
    JobList m_unload_jobs;
    BlockPool<rmAsyncJob, kJobsPerBlock> m_job_pool;
    SpinMutex m_job_pool_lock;
    BlockPool<rmLoadGroup, kGroupsPerBlock> m_group_pool;
    std::unique_ptr<rmIOTask> m_io_task;
    // Written by whichever thread completes the load jobs, read by releasing threads.
    std::atomic<uint32_t> m_flags{0};
    tvk::LoadGroupStreams* m_group_streams = nullptr;
};
