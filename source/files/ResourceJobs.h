// ResourceJobs.h: what every resource manager does with the resource loader
// (`tvk::FileExistsInGroup`, `tvk::GroupResourcePos`, the job builders and the shared destroy
// step).
//
// A manager that loads asynchronously first asks whether the file exists in the stream of the
// load group (a group that does not exist has no files), then queues a load job whose order key
// is the resource's position in that stream. Unload and destroy jobs run later on the main thread
// after their delay; a destroy job of a material, a material property set or an animation clip
// deletes its resource with `DoDestroyResourceAsync`.
//
// The helpers may be called from any thread (the loader locks what it shares).
#pragma once

#include <cstdint>

#include "files/rmAsyncJob.h"

class ResourceLoader;
class ResourceOwner;

namespace tvk {

// Whether `name` exists for the group: `FileObject::FileExists` with the group's stream and
// package. False when there is no such group.
bool FileExistsInGroup(ResourceLoader& loader, uint32_t groupId, const char* name);

// The order key of a resource: its position in the index of the group's stream and package
// (`StreamManager::getResourcePos`, by the CRC-32 of its normalized name or by its name), so that
// a group reads its resources in capture order. ORDER_LAST when the group, the stream manager,
// the stream or the resource is unknown.
uint32_t GroupResourcePos(ResourceLoader& loader, uint32_t groupId, uint32_t nameCrc);
uint32_t GroupResourcePos(ResourceLoader& loader, uint32_t groupId, const char* name);

// Queues a load job {status 1; no prepare step; work; finalize; the resource; group; order; delay
// 0}. False, with the job given back to the pool, when the group does not exist (any more).
bool PushLoadJob(ResourceLoader& loader, ResourceOwner* resource, rmAsyncJob::Callback work,
                 rmAsyncJob::Callback finalize, uint32_t groupId, uint32_t order);
// The same for a job whose subject is not a resource owner (a texture record).
bool PushRecordLoadJob(ResourceLoader& loader, void* record, rmAsyncJob::Callback work, rmAsyncJob::Callback finalize,
                       uint32_t groupId, uint32_t order);

// A destroy job {status 1; prepare; work; no finalize; the resource; group and order 0xFFFFFFFF;
// delay}, not queued yet. The loader holds a queued destroy job back while its resource loads.
rmAsyncJob* BuildDestroyJob(ResourceLoader& loader, ResourceOwner* resource, rmAsyncJob::Callback prepare,
                            rmAsyncJob::Callback work, int32_t delay);
// Builds and queues it.
void PushDestroyJob(ResourceLoader& loader, ResourceOwner* resource, rmAsyncJob::Callback prepare,
                    rmAsyncJob::Callback work, int32_t delay);
// Queues an unload job: group and order 0.
void PushUnloadJob(ResourceLoader& loader, ResourceOwner* resource, rmAsyncJob::Callback prepare,
                   rmAsyncJob::Callback work, rmAsyncJob::Callback finalize, int32_t delay);

// Where a job step runs, for the engine log: "the main thread", "the loader's I/O task" or
// "a loading task" (a task completing jobs while the main thread waits).
const char* LoaderThreadName();

// The destroy step shared by the managers of materials, material property sets and animation
// clips: status 0, the resource deleted through its virtual destructor, the job's resource
// cleared.
void DoDestroyResourceAsync(rmAsyncJob* job);

}  // namespace tvk
