/*
 * Runs load, unload and destroy jobs spread over frames, or all at once when someone has to wait.
 * Load jobs sit in groups ordered by key; the group at the head of the loading queue is served,
 * its jobs copied into transactions for the I/O task and finalized once that task is done with
 * them. Unload and destroy jobs wait in two lists with a delay. A group opens with a start job
 * that takes the file layer's lock, and `finishLoadingGroup` gives it back. `m_lock` guards
 * groups, queue and lists, and is taken again by the thread already holding it.
 */
#include "files/ResourceLoader.h"

#include "files/FileObject.h"
#include "files/ResourceOwner.h"
#include "base/Log.h"
#include "foundation/MTL.h"
#include "platform/Clock.h"

ResourceLoader::ResourceLoader()
    : m_lock(false, SpinMutex::kQueueSpinCount), m_job_pool_lock(false, 0), m_io_task(std::make_unique<rmIOTask>())
{
    m_in_flight.Allocate(kMaxTransactions);
    // Group 0 exists from the start with no stream, and `destroyLoadGroup` leaves it alone. It is
    // not queued here; `checkLoadStaticLoadGroups` does that once it has jobs.
    rmLoadGroup* group = m_group_pool.Allocate();
    group->id = 0;
    group->jobs.Clear();
    group->flags = 0;
    group->streamId = INVALID_GROUP_ID;
    group->packageId = INVALID_GROUP_ID;
    group->highestKey = 0;
    m_groups.Insert(0u, group);
    m_io_task->Run(rmIOTask::kStackSize, nullptr);
}

ResourceLoader::~ResourceLoader()
{
    trCloseAsyncTransactions(true);
    {
        SpinMutexGuard guard(&m_lock);
        for (auto it = m_groups.Begin(); !it.IsEnd(); ++it) releaseGroup(it.GetValue());
        m_groups.Clear();
        m_loading_queue.Clear();
    }
    m_io_task.reset();
    m_in_flight.Clear();
    m_destroy_jobs.Clear();
    m_unload_jobs.Clear();
}

// ---------------------------------------------------------------------------------------------
// Per-frame step

void ResourceLoader::advanceTime(float /*dt*/)
{
    trCloseAsyncTransactions(false);
    // Loads, destroys and unloads share this budget in that order, so when loads use up the free
    // slots both lists wait for a later frame.
    int32_t budget = kMaxTransactions - m_in_flight.GetCount();
    processLoadJobs(budget);
    processJobs(budget, m_destroy_jobs);
    processJobs(budget, m_unload_jobs);
}

void ResourceLoader::trCloseAsyncTransactions(bool wait)
{
    const uint32_t start = tvk::platform::TickMs();
    rmLoadGroup* active = activeGroup();
    int32_t active_count = 0;
    bool completing = true;
    for (int32_t i = 0; i < m_in_flight.GetCount();) {
        Transaction* transaction = m_in_flight[i];
        // Counted whether or not it completes now: the group finishes in a later frame.
        if (active && transaction->job.groupId == active->id) ++active_count;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFE to 1 it
        // is 3. Past the slice the loop goes on without finalizing, because the active group's
        // transactions still have to be counted.
        if (completing && !wait && uint32_t(tvk::platform::TickMs() - start) > kFinalizeSliceMs) completing = false;
        if (completing && transaction->done.Poll() == SemaState::Done) {
            // Out of the list before it finalizes: the step may make a manager forget resources.
            m_in_flight.RemoveAt(i);
            if (transaction->job.finalize) transaction->job.finalize(&transaction->job);
            trFree(transaction);
            continue;
        }
        ++i;
    }
    // Needs a pass in which the active group had nothing in flight, so its last job was finalized
    // before the stream and the file layer's lock are let go.
    if (active && active_count == 0) {
        SpinMutexGuard guard(&m_lock);
        if (active->jobs.IsEmpty()) finishLoadingGroup(active, false);
    }
    if (wait) waitForCompleteAllJobs();
}

void ResourceLoader::processLoadJobs(int32_t& budget)
{
    if (m_loading_queue.GetCount() == 0) {
        checkLoadStaticLoadGroups();
        return;
    }
    SpinMutexGuard guard(&m_lock);
    rmLoadGroup* group = activeGroup();
    while (budget > 0 && !group->jobs.IsEmpty()) {
        Transaction* transaction = trCreate(false);
        if (!transaction) return;
        auto first = group->jobs.Begin();
        rmAsyncJob* job = first.GetValue();
        // The transaction works on its own copy, so the queued job can return to the pool while
        // the I/O task is still busy. That job is erased only after the push succeeds; otherwise
        // it stays in the group for another frame.
        transaction->job = *job;
        if (transaction->job.prepare) transaction->job.prepare(&transaction->job);
        if (!trPush(transaction, false)) {
            trFree(transaction);
            return;
        }
        // The map's nodes stay where they are while others come and go, so `first` still names
        // the job even if its prepare step queued more.
        group->jobs.EraseAt(first);
        m_in_flight.Add(transaction);
        releaseJob(job);
        --budget;
    }
}

void ResourceLoader::processJobs(int32_t& budget, JobList& list)
{
    const uint32_t start = tvk::platform::TickMs();
    int32_t i = 0;
    // Stops when the millisecond tick changes, whatever budget is left, so a long list is spread
    // over frames.
    while (budget > 0 && tvk::platform::TickMs() == start) {
        rmAsyncJob* job = nullptr;
        {
            SpinMutexGuard guard(&m_lock);
            if (i >= list.GetCount()) return;
            job = list[i];
            ResourceOwner* owner = job->getOwner();
            // The delay counts passes that reach the job while its owner is not loading, not time.
            // A delay of 2 is read as 2, then 1, then 0, so the job runs on the third such pass.
            if ((owner && owner->isLoading()) || job->delay-- > 0) {
                ++i;
                continue;
            }
            // Out of the list before it runs: its steps may queue further jobs.
            list.RemoveAt(i);
        }
        runListJob(job);
        releaseJob(job);
        --budget;
    }
}

// ---------------------------------------------------------------------------------------------
// Transactions

ResourceLoader::Transaction* ResourceLoader::trCreate(bool wait)
{
    Transaction* transaction = m_io_task->TakeTransaction(wait);
    if (!transaction) tvk::ConsoleLog("TrCreate: Transaction queue is full");
    return transaction;
}

bool ResourceLoader::trPush(Transaction* transaction, bool wait)
{
    if (m_io_task->PushRequest(transaction, wait) >= 0) return true;
    tvk::ConsoleLog("TrPush: Request queue is full");
    return false;
}

void ResourceLoader::trFree(Transaction* transaction)
{
    m_io_task->ReturnTransaction(transaction);
}

void ResourceLoader::completeInFlight()
{
    while (m_in_flight.GetCount() > 0) {
        const int32_t last = m_in_flight.GetCount() - 1;
        Transaction* transaction = m_in_flight[last];
        transaction->done.Wait();
        // Leaves the list before it finalizes: `Wait` has already taken the semaphore, and a
        // finalize step that calls `forgetResource` would otherwise wait for it a second time.
        m_in_flight.RemoveAt(last);
        if (transaction->job.finalize) transaction->job.finalize(&transaction->job);
        trFree(transaction);
    }
}

// ---------------------------------------------------------------------------------------------
// Groups

uint32_t ResourceLoader::createLoadGroup(uint32_t streamId, uint32_t packageId, bool temporary)
{
    SpinMutexGuard guard(&m_lock);
    uint32_t highest = 0;
    // Keys come in ascending order, so the last one read is the highest. Groups 0, 1 and 4 give
    // the new group id 5; once 4 and 5 are gone the next id is 2, so ids are used again.
    for (auto it = m_groups.Begin(); !it.IsEnd(); ++it) highest = it.GetKey();
    if (highest + 1 == INVALID_GROUP_ID) return INVALID_GROUP_ID;
    rmLoadGroup* group = m_group_pool.Allocate();
    group->id = highest + 1;
    group->jobs.Clear();
    group->flags = temporary ? rmLoadGroup::kTemporary : 0;
    group->streamId = streamId;
    group->packageId = packageId;
    group->highestKey = 0;
    m_groups.Insert(group->id, group);
    startLoadingGroup(group);
    return group->id;
}

bool ResourceLoader::destroyLoadGroup(uint32_t id)
{
    SpinMutexGuard guard(&m_lock);
    rmLoadGroup* group = getLoadGroup(id);
    if (!group || id == 0 || !group->jobs.IsEmpty()) return true;
    if (group->flags & rmLoadGroup::kQueued) {
        if (group == activeGroup()) {
            for (int32_t i = 0; i < m_in_flight.GetCount(); ++i) {
                if (m_in_flight[i]->job.groupId != id) continue;
                group->flags |= rmLoadGroup::kTemporary;  // goes when it finishes
                return true;
            }
            // Cleared so that `finishLoadingGroup` only takes the group off the queue; with the
            // flag set it would also release it, and the erase and release below would do so
            // again.
            group->flags &= ~rmLoadGroup::kTemporary;
            finishLoadingGroup(group, true);
        } else {
            removeFromLoadingQueue(group);
        }
    }
    m_groups.EraseKey(id);
    releaseGroup(group);
    return true;
}

bool ResourceLoader::getLoadGroupParams(uint32_t id, uint32_t& streamId, uint32_t& packageId)
{
    SpinMutexGuard guard(&m_lock);
    const rmLoadGroup* group = getLoadGroup(id);
    if (!group) return false;
    streamId = group->streamId;
    packageId = group->packageId;
    return true;
}

ResourceLoader::rmLoadGroup* ResourceLoader::getLoadGroup(uint32_t id)
{
    SpinMutexGuard guard(&m_lock);
    auto it = m_groups.Find(id);
    return it.IsEnd() ? nullptr : it.GetValue();
}

ResourceLoader::rmLoadGroup* ResourceLoader::activeGroup()
{
    SpinMutexGuard guard(&m_lock);
    return m_loading_queue.GetCount() ? m_loading_queue[0] : nullptr;
}

uint32_t ResourceLoader::getActiveGroupId()
{
    SpinMutexGuard guard(&m_lock);
    const rmLoadGroup* group = activeGroup();
    return group ? group->id : INVALID_GROUP_ID;
}

bool ResourceLoader::hasLoadGroup(uint32_t id)
{
    return getLoadGroup(id) != nullptr;
}

// -1 tells an unknown group from an empty one. Jobs already sent to the I/O task are not counted.
int32_t ResourceLoader::getQueuedJobCount(uint32_t id)
{
    SpinMutexGuard guard(&m_lock);
    const rmLoadGroup* group = getLoadGroup(id);
    return group ? int32_t(group->jobs.GetCount()) : -1;
}

void ResourceLoader::startLoadingGroup(rmLoadGroup* group)
{
    rmAsyncJob* job = allocateJob();
    job->Init(&doPrepareStartLoadGroup, &doStartLoadGroup, &doFinalizeStartLoadGroup, nullptr, group->id, 0, 0);
    job->param1 = group->streamId;
    job->param2 = group->packageId;
    SpinMutexGuard guard(&m_lock);
    // Key 0 sorts the start job ahead of every job with a higher key, so the stream is opened
    // before their reads.
    insertJob(group, 0, job);
    group->flags |= rmLoadGroup::kQueued;
    m_loading_queue.Add(group);
}

bool ResourceLoader::finishLoadingGroup(rmLoadGroup* group, bool force)
{
    // Without `force`, a nonzero result leaves the group at the head of the queue, and
    // `trCloseAsyncTransactions` tries again in a later pass.
    const int32_t closed = m_group_streams ? m_group_streams->CloseGroupStream(force) : 0;
    if (closed != 0 && !force) return false;
    // Unlocks only if the start job's finalize step recorded that the lock was taken. The allowed
    // thread is reset first, while the lock is still held.
    if (group->flags & rmLoadGroup::kHoldsFileLayer) {
        group->flags &= ~rmLoadGroup::kHoldsFileLayer;
        FileObject::SetAllowedThreadID(0);
        FileObject::Lock(false);
    }
    SpinMutexGuard guard(&m_lock);
    removeFromLoadingQueue(group);
    if (group->flags & rmLoadGroup::kTemporary) {
        m_groups.EraseKey(group->id);
        releaseGroup(group);
    }
    return true;
}

bool ResourceLoader::checkLoadStaticLoadGroups()
{
    SpinMutexGuard guard(&m_lock);
    bool started = false;
    for (auto it = m_groups.Begin(); !it.IsEnd(); ++it) {
        rmLoadGroup* group = it.GetValue();
        // Every group is queued when it is created through `createLoadGroup`, and a temporary one
        // goes when it finishes, so only idle permanent groups that received new jobs are started
        // here.
        if (group->flags & (rmLoadGroup::kTemporary | rmLoadGroup::kQueued)) continue;
        if (group->jobs.IsEmpty()) continue;
        startLoadingGroup(group);
        started = true;
    }
    return started;
}

void ResourceLoader::removeFromLoadingQueue(rmLoadGroup* group)
{
    m_loading_queue.Remove(group);
    group->flags &= ~rmLoadGroup::kQueued;
}

void ResourceLoader::releaseGroup(rmLoadGroup* group)
{
    for (auto it = group->jobs.Begin(); !it.IsEnd(); ++it) releaseJob(it.GetValue());
    group->jobs.Clear();
    m_group_pool.Release(group);
}

void ResourceLoader::doPrepareStartLoadGroup(rmAsyncJob* /*job*/) {}

// Names the thread that runs it as the file layer's allowed one, normally the I/O task's. The lock
// is taken even when no stream is opened, since `finishLoadingGroup` releases it for any group
// whose start job was finalized.
void ResourceLoader::doStartLoadGroup(rmAsyncJob* job)
{
    FileObject::Lock(true);
    FileObject::SetAllowedThreadID(MTL::GetCurrentThreadId());
    const auto streamId = uint32_t(job->param1);
    if (g_is_creating_stream || streamId == INVALID_GROUP_ID) return;
    ResourceLoader* loader = getInstance();
    if (loader && loader->m_group_streams) loader->m_group_streams->OpenGroupStream(streamId, uint32_t(job->param2));
}

void ResourceLoader::doFinalizeStartLoadGroup(rmAsyncJob* job)
{
    ResourceLoader* loader = getInstance();
    if (!loader) return;
    if (rmLoadGroup* group = loader->getLoadGroup(job->groupId)) group->flags |= rmLoadGroup::kHoldsFileLayer;
}

// ---------------------------------------------------------------------------------------------
// Jobs

rmAsyncJob* ResourceLoader::allocateJob()
{
    // The pool has its own lock, which is also taken while `m_lock` is held. Nothing may take
    // `m_lock` while holding this one, or two threads could block each other.
    SpinMutexGuard guard(&m_job_pool_lock);
    return m_job_pool.Allocate();
}

void ResourceLoader::releaseJob(rmAsyncJob* job)
{
    if (!job) return;
    SpinMutexGuard guard(&m_job_pool_lock);
    m_job_pool.Release(job);
}

bool ResourceLoader::loadJobPush(rmAsyncJob* job)
{
    if (!job) return false;
    SpinMutexGuard guard(&m_lock);
    rmLoadGroup* group = getLoadGroup(job->groupId);
    if (!group) return false;
    uint32_t key = job->order;
    // Jobs without a position get keys from kFirstUnindexedKey upwards in push order: the first
    // gets that key itself, the next that key plus 1, as `highestKey` rises with each insertion.
    if (key == rmAsyncJob::ORDER_LAST) {
        key = group->jobs.IsEmpty() ? kFirstUnindexedKey : group->highestKey + 1;
        if (key < kFirstUnindexedKey) key = kFirstUnindexedKey;
    }
    return insertJob(group, key, job);
}

bool ResourceLoader::loadJobInsert(uint32_t key, rmAsyncJob* job)
{
    if (!job) return false;
    SpinMutexGuard guard(&m_lock);
    rmLoadGroup* group = getLoadGroup(job->groupId);
    return group && insertJob(group, key, job);
}

bool ResourceLoader::insertJob(rmLoadGroup* group, uint32_t key, rmAsyncJob* job)
{
    if (group->jobs.InsertMulti(key, job).IsEnd()) return false;
    // A count of 1 means the group was empty, so `highestKey` may be left over from jobs already
    // taken and is replaced even by a lower key.
    if (group->jobs.GetCount() == 1 || key > group->highestKey) group->highestKey = key;
    return true;
}

void ResourceLoader::unloadJobPush(rmAsyncJob* job)
{
    if (!job) return;
    SpinMutexGuard guard(&m_lock);
    m_unload_jobs.Add(job);
}

void ResourceLoader::destroyJobPush(rmAsyncJob* job)
{
    if (!job) return;
    SpinMutexGuard guard(&m_lock);
    m_destroy_jobs.Add(job);
}

int32_t ResourceLoader::getUnloadJobCount()
{
    SpinMutexGuard guard(&m_lock);
    return m_unload_jobs.GetCount();
}

int32_t ResourceLoader::getDestroyJobCount()
{
    SpinMutexGuard guard(&m_lock);
    return m_destroy_jobs.GetCount();
}

void ResourceLoader::runJob(rmAsyncJob* job)
{
    if (job->prepare) job->prepare(job);
    if (job->work) job->work(job);
    if (job->finalize) job->finalize(job);
}

// Takes the job with the lowest key, passing over start jobs unless they are allowed. With a start
// job at key 0 and a load at key 5, a caller that may not start gets the load and `highestKey`
// falls to 0; the next call returns null.
rmAsyncJob* ResourceLoader::takeNextJob(rmLoadGroup* group, bool allow_start)
{
    SpinMutexGuard guard(&m_lock);
    auto it = group->jobs.Begin();
    const auto front = it;
    while (!it.IsEnd() && !allow_start && it.GetValue()->work == &doStartLoadGroup) ++it;
    if (it.IsEnd()) return nullptr;
    rmAsyncJob* job = it.GetValue();
    const uint32_t key = it.GetKey();
    const bool at_front = it == front;
    group->jobs.EraseAt(it);
    // Taking from the middle may remove the highest key; taking the front never lowers it while
    // jobs remain (every other key is at least as high).
    if (!at_front && key == group->highestKey && !group->jobs.IsEmpty()) {
        for (auto rest = group->jobs.Begin(); !rest.IsEnd(); ++rest) group->highestKey = rest.GetKey();
    }
    return job;
}

void ResourceLoader::runGroupJobs(rmLoadGroup* group)
{
    // Only the active group may run its start step here: starting takes the file layer's lock,
    // which the active group holds (or is about to take on the I/O thread).
    const bool allow_start = group == activeGroup();
    // `takeNextJob` lets go of `m_lock` before the job runs, and the group is asked again each
    // time, so jobs that a step adds to this group are picked up by the same loop.
    while (rmAsyncJob* job = takeNextJob(group, allow_start)) {
        runJob(job);
        releaseJob(job);
    }
}

void ResourceLoader::proccessLoadGroupJobs(uint32_t id)
{
    rmLoadGroup* group = getLoadGroup(id);
    if (group) runGroupJobs(group);
}

void ResourceLoader::completeLoadJobs()
{
    setFlag(kCompletingLoadJobs, true);
    // The I/O thread may still be working for the active group under the file layer's lock;
    // finishing the group releases that lock, so its transactions complete first.
    completeInFlight();
    while (rmLoadGroup* group = activeGroup()) {
        runGroupJobs(group);
        finishLoadingGroup(group, true);
    }
    setFlag(kCompletingLoadJobs, false);
}

bool ResourceLoader::completeLoadOf(const ResourceOwner* owner)
{
    if (!owner) return false;
    // Kept so that a call made from within `completeLoadJobs` does not clear the flag for the
    // outer one.
    const bool was_completing = isCompletingLoadJobs();
    setFlag(kCompletingLoadJobs, true);
    while (owner->isLoading()) {
        // Jobs are served in queue order: what stands before the owner's load goes first.
        if (m_in_flight.GetCount() > 0) {
            completeInFlight();
            continue;
        }
        rmLoadGroup* group = activeGroup();
        if (!group) {
            // With the queue empty, permanent groups may still hold jobs. If none can be started,
            // nothing queued is left that could load the owner, and the loop gives up.
            if (checkLoadStaticLoadGroups()) continue;
            break;
        }
        // The I/O thread has nothing in flight: the file layer it took for this group passes to
        // this thread (a group it has not started yet is started here).
        if (group->flags & rmLoadGroup::kHoldsFileLayer) FileObject::SetAllowedThreadID(MTL::GetCurrentThreadId());
        runGroupJobs(group);
        finishLoadingGroup(group, true);
    }
    setFlag(kCompletingLoadJobs, was_completing);
    return owner->state() == ResourceOwner::State::Loaded;
}

void ResourceLoader::waitForCompleteAllJobs()
{
    completeInFlight();
    // Repeats because a step may add jobs to a permanent group that has already finished, and only
    // `checkLoadStaticLoadGroups` finds those. Unloads then come before destroys, so pending
    // unload steps still have their resource.
    do {
        while (rmLoadGroup* group = activeGroup()) {
            runGroupJobs(group);
            finishLoadingGroup(group, true);
        }
    } while (checkLoadStaticLoadGroups());
    completeUnloadJobs();
    completeDestroyJobs();
    m_in_flight.Clear();
    SpinMutexGuard guard(&m_lock);
    m_destroy_jobs.Clear();
    m_unload_jobs.Clear();
}

void ResourceLoader::completeUnloadJobs()
{
    completeList(m_unload_jobs);
}

void ResourceLoader::completeDestroyJobs()
{
    completeList(m_destroy_jobs);
}

// Unlike `processJobs`, ignores delays and loading owners. It takes the head until the list is
// empty, so jobs added by a running job are completed too.
void ResourceLoader::completeList(JobList& list)
{
    for (;;) {
        rmAsyncJob* job = nullptr;
        {
            SpinMutexGuard guard(&m_lock);
            if (list.GetCount() == 0) return;
            job = list[0];
            list.RemoveAt(0);
        }
        runListJob(job);
        releaseJob(job);
    }
}

void ResourceLoader::forgetResource(void* resource)
{
    if (!resource) return;
    // A transaction being finalized has already left the in-flight list, so every one met here
    // still has its semaphore to take; it is given back, so that the transaction is collected as
    // usual, now without a finalize step.
    for (int32_t i = 0; i < m_in_flight.GetCount(); ++i) {
        Transaction* transaction = m_in_flight[i];
        if (transaction->job.resource != resource) continue;
        transaction->done.Wait();
        const rmAsyncJob::Callback finalize = transaction->job.finalize;
        transaction->job.finalize = nullptr;
        transaction->done.Signal();
        if (finalize) finalize(&transaction->job);
    }
    SpinMutexGuard guard(&m_lock);
    for (auto entry = m_groups.Begin(); !entry.IsEnd(); ++entry) {
        rmLoadGroup* group = entry.GetValue();
        bool dropped = false;
        for (auto it = group->jobs.Begin(); !it.IsEnd();) {
            if (it.GetValue()->resource != resource) {
                ++it;
                continue;
            }
            // Queued load jobs are dropped without running any of their steps, unlike the
            // in-flight ones above, whose finalize step has run.
            releaseJob(it.GetValue());
            it = group->jobs.EraseAt(it);
            dropped = true;
        }
        // Walks to the last and so highest key. A group left empty keeps its old value, which
        // `insertJob` replaces at the next insertion.
        if (dropped)
            for (auto rest = group->jobs.Begin(); !rest.IsEnd(); ++rest) group->highestKey = rest.GetKey();
    }
    dropJobsOf(resource, m_destroy_jobs);
    dropJobsOf(resource, m_unload_jobs);
}

void ResourceLoader::runListJob(rmAsyncJob* job)
{
    // Kept for comparing only, since the address may belong to a deleted object once the job has
    // run. A job that leaves `resource` set is taken as not having deleted it, and the other jobs
    // stay.
    void* const resource = job->resource;
    runJob(job);
    if (!resource || job->resource) return;
    // The job deleted its resource: any other pending job of it would touch freed memory.
    SpinMutexGuard guard(&m_lock);
    dropJobsOf(resource, m_destroy_jobs);
    dropJobsOf(resource, m_unload_jobs);
}

// Callers hold `m_lock`. Going backwards, a removal moves only entries already looked at, so none
// is skipped.
void ResourceLoader::dropJobsOf(void* resource, JobList& list)
{
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
        if (list[i]->resource != resource) continue;
        releaseJob(list[i]);
        list.RemoveAt(i);
    }
}
