// rmAsyncJob.h: one piece of work of the resource loader (`rmAsyncJob`) and the I/O transaction
// that carries a copy of it to the loader's I/O thread (`Transaction`).
//
// A job is three callbacks and a few parameters, filled in by the resource managers:
//   prepare   runs on the main thread before the work;
//   work      the work itself: on the I/O thread for load jobs, on the completing thread for
//             unload and destroy jobs;
//   finalize  runs on the main thread (or on the thread completing the work synchronously).
// Every callback receives the job it belongs to; for a load job fed to the I/O thread that is the
// transaction's copy, so what the work step stores in the status and parameter words is what the
// finalize step reads. Callbacks may be null (nothing to do at that step).
//
// Jobs come from the loader's pool (`ResourceLoader::allocateJob`), which hands out recycled
// objects: the creator sets every field, `Init` does that in one call.
#pragma once

#include <cstdint>

#include "foundation/Semaphore.h"

class ResourceOwner;

struct rmAsyncJob {
    using Callback = void (*)(rmAsyncJob* job);

    // Order key that places a job after every job already queued in its group.
    static constexpr uint32_t ORDER_LAST = 0xFFFFFFFFu;
    // Status every creator starts a job with; the work step may store its own result code.
    static constexpr uint32_t STATUS_PENDING = 1;

    // Sets every field: status pending, both parameter words 0.
    void Init(Callback prepare_step, Callback work_step, Callback finalize_step, void* subject, uint32_t group,
              uint32_t order_key, int32_t delay_frames)
    {
        status = STATUS_PENDING;
        prepare = prepare_step;
        work = work_step;
        finalize = finalize_step;
        resource = subject;
        param1 = 0;
        param2 = 0;
        groupId = group;
        order = order_key;
        delay = delay_frames;
    }

    // Unload and destroy jobs work on a resource owner; the loader holds such a job back while
    // its owner is loading. Store the owner with `setOwner` so that `getOwner` gives it back.
    void setOwner(ResourceOwner* owner) { resource = owner; }
    ResourceOwner* getOwner() const { return static_cast<ResourceOwner*>(resource); }

    uint32_t status;
    Callback prepare;
    Callback work;
    Callback finalize;
    // What the job works on: a resource owner (see setOwner) or, for a texture job, the texture
    // record. A destroy step that deletes its resource clears this field.
    void* resource;
    // Two parameters of the callbacks (a texture load keeps its buffer and size there).
    uintptr_t param1;
    uintptr_t param2;
    uint32_t groupId;
    // Position inside the group (the resource's position in its stream); ORDER_LAST queues the
    // job after the last one.
    uint32_t order;
    // Frames an unload or destroy job waits before it runs.
    int32_t delay;
};

// A job handed to the I/O thread: a verbatim copy of the job and a semaphore that the I/O thread
// signals once the work step is done. The main thread owns a transaction until it is pushed and
// again once the semaphore has been taken; the I/O thread owns it in between.
template <class T>
struct Transaction {
    T job{};
    Semaphore done{0, 1};
};
