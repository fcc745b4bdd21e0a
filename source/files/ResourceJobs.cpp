/*
 * Turns a manager's load, unload or destroy request into a pooled job and puts it in the matching
 * place of the loader. Load jobs go into a group under an order key, which `GroupResourcePos` can
 * supply; unload and destroy jobs go into the loader's own lists and carry a delay instead. The
 * builders allocate a job and fill it with `Init`, and the push functions hand it to the loader,
 * which owns it from then on.
 */
#include "files/ResourceJobs.h"

#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "files/ResourceOwner.h"
#include "files/StreamManager.h"
#include "foundation/MTL.h"

namespace tvk {

namespace {

constexpr uint32_t kNoGroup = ResourceLoader::INVALID_GROUP_ID;
constexpr uint32_t kUnloadGroup = 0;
constexpr uint32_t kUnloadOrder = 0;

template <class Key>
uint32_t PositionInGroup(ResourceLoader& loader, uint32_t groupId, Key key)
{
    const StreamManager* streams = StreamManager::getInstancePtr();
    uint32_t streamId = 0;
    uint32_t packageId = 0;
    if (!streams || !loader.getLoadGroupParams(groupId, streamId, packageId)) return rmAsyncJob::ORDER_LAST;
    return streams->getResourcePos(streamId, packageId, key);
}

// Takes the job over in both cases: a refused job returns to the pool here, so the caller must not
// use its pointer afterwards.
bool Push(ResourceLoader& loader, rmAsyncJob* job)
{
    if (loader.loadJobPush(job)) return true;
    loader.releaseJob(job);
    return false;
}

}  // namespace

bool FileExistsInGroup(ResourceLoader& loader, uint32_t groupId, const char* name)
{
    uint32_t streamId = 0;
    uint32_t packageId = 0;
    return loader.getLoadGroupParams(groupId, streamId, packageId) && FileObject::FileExists(name, streamId, packageId);
}

// The result of `getResourcePos` is meant for `loadJobPush` unchanged, and only ORDER_LAST is
// given a new key there; with a different marker, a resource missing from the index would be
// sorted by that value as if it were a position.
static_assert(StreamManager::kNoPosition == rmAsyncJob::ORDER_LAST, "a resource outside the index goes last");

uint32_t GroupResourcePos(ResourceLoader& loader, uint32_t groupId, uint32_t nameCrc)
{
    return PositionInGroup(loader, groupId, nameCrc);
}

uint32_t GroupResourcePos(ResourceLoader& loader, uint32_t groupId, const char* name)
{
    return PositionInGroup(loader, groupId, name);
}

bool PushLoadJob(ResourceLoader& loader, ResourceOwner* resource, rmAsyncJob::Callback work,
                 rmAsyncJob::Callback finalize, uint32_t groupId, uint32_t order)
{
    rmAsyncJob* job = loader.allocateJob();
    job->Init(nullptr, work, finalize, nullptr, groupId, order, 0);
    job->setOwner(resource);
    return Push(loader, job);
}

bool PushRecordLoadJob(ResourceLoader& loader, void* record, rmAsyncJob::Callback work, rmAsyncJob::Callback finalize,
                       uint32_t groupId, uint32_t order)
{
    rmAsyncJob* job = loader.allocateJob();
    job->Init(nullptr, work, finalize, record, groupId, order, 0);
    return Push(loader, job);
}

rmAsyncJob* BuildDestroyJob(ResourceLoader& loader, ResourceOwner* resource, rmAsyncJob::Callback prepare,
                            rmAsyncJob::Callback work, int32_t delay)
{
    rmAsyncJob* job = loader.allocateJob();
    job->Init(prepare, work, nullptr, nullptr, kNoGroup, rmAsyncJob::ORDER_LAST, delay);
    job->setOwner(resource);
    return job;
}

void PushDestroyJob(ResourceLoader& loader, ResourceOwner* resource, rmAsyncJob::Callback prepare,
                    rmAsyncJob::Callback work, int32_t delay)
{
    loader.destroyJobPush(BuildDestroyJob(loader, resource, prepare, work, delay));
}

void PushUnloadJob(ResourceLoader& loader, ResourceOwner* resource, rmAsyncJob::Callback prepare,
                   rmAsyncJob::Callback work, rmAsyncJob::Callback finalize, int32_t delay)
{
    rmAsyncJob* job = loader.allocateJob();
    job->Init(prepare, work, finalize, nullptr, kUnloadGroup, kUnloadOrder, delay);
    job->setOwner(resource);
    loader.unloadJobPush(job);
}

void DoDestroyResourceAsync(rmAsyncJob* job)
{
    job->status = 0;
    delete job->getOwner();
    // Must be cleared: `runListJob` takes a resource that turned null as the sign of deletion and
    // then drops the other destroy and unload jobs queued for the same address.
    job->resource = nullptr;
}

const char* LoaderThreadName()
{
    // Tested first, so the main thread gets this answer even while it completes load jobs itself.
    if (MTL::IsMainThread()) return "the main thread";
    ResourceLoader* loader = ResourceLoader::getInstance();
    if (loader && loader->getIOTaskId() == MTL::GetCurrentThreadId()) return "the loader's I/O task";
    return "a loading task";
}

}  // namespace tvk
