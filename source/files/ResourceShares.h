// ResourceShares.h: the share a resource manager holds of a reference-counted resource, and the
// load job that holds one more (`tvk::TakeShare`, `tvk::DropShare`, `tvk::DropShareAndDelete`,
// `tvk::TakeBackIntoUse`, `tvk::PushReferencedLoadJob`).
//
// A manager that registers a material, a material property set or an animation clip keeps one
// reference of it (its share) and names itself the resource's destroyer, so the resource can be
// handed back when only that share is left. Dropping the share on the way to deletion skips the
// release rule: the manager is deleting the resource itself. A load job of such a resource holds
// a reference of its own, which the resource's finalize step releases.
//
// `T` is a `Resource` with `GetReferenceCountPtr()` (see SPtrReference.h).
#pragma once

#include <cstdint>

#include "files/Resource.h"
#include "files/ResourceJobs.h"
#include "files/ResourceLoader.h"
#include "foundation/AtomicOperations.h"

namespace tvk {

template <class T>
void TakeShare(T* resource, ResourceDestroyer* manager)
{
    AtomicOperations::IncrementAtomic(resource->GetReferenceCountPtr());
    resource->setDestroyer(manager);
}

// The resource leaves its manager: the share goes without the release rule and nothing hands the
// resource back any more.
template <class T>
void DropShare(T* resource)
{
    resource->setDestroyer(nullptr);
    AtomicOperations::DecrementAtomic(resource->GetReferenceCountPtr());
}

// The share goes first, so that nothing hands the resource back while the loader completes its
// work in flight; then the loader forgets every job of it, and it is deleted. The caller holds no
// lock that a job's work step takes.
template <class T>
void DropShareAndDelete(ResourceLoader& loader, T* resource)
{
    DropShare(resource);
    loader.forgetResource(resource);
    delete resource;
}

// A registered resource asked for again is wanted again: its destroy-on-release mark goes. Only a
// marked resource is written to, so that lookups on loading tasks do not race the flag reads of
// releases on other threads.
template <class T>
void TakeBackIntoUse(T* resource)
{
    if (resource->getDestroyOnRelease()) resource->setDestroyOnRelease(false);
}

// Queues a load job holding one reference of the resource. False when the group is gone: the
// resource is then in the error state (nothing will load it) and the job's reference, which
// nobody else has seen, is dropped again.
template <class T>
bool PushReferencedLoadJob(ResourceLoader& loader, T* resource, rmAsyncJob::Callback work,
                           rmAsyncJob::Callback finalize, uint32_t groupId, uint32_t order)
{
    AtomicOperations::IncrementAtomic(resource->GetReferenceCountPtr());
    if (PushLoadJob(loader, resource, work, finalize, groupId, order)) return true;
    resource->onError();
    AtomicOperations::DecrementAtomic(resource->GetReferenceCountPtr());
    return false;
}

}  // namespace tvk
