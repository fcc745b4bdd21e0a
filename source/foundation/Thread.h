// Thread.h: a worker thread with a cooperative shutdown flag and a completion signal.
//
// `Create` starts a body function on a new thread. Nothing interrupts a body: `Shutdown` and
// `Release` only set the shutdown flag, which bodies poll with `IsShutdown` and answer by
// returning. The body's result is stored, then the completion semaphore is signalled exactly once
// per run, so whoever waits for the completion sees the final result.
//
// Ownership: a joinable thread is reaped by `Release`, which closes the handle only after the
// thread has ended; the destructor releases with waiting, so a `Thread` object is never freed
// while its body still runs (a body that ignores the shutdown flag makes the destructor wait for
// it). A thread created detached keeps no handle and deletes its `Thread` object (created with
// new, touched by no one after `Create`) when its body returns.
//
// Stack sizes are a floor (see platform/NativeThread.h): 32 KB requests get far more.
// `Create`, `Release` and the destructor belong to the owning thread; the other members may be
// called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/Semaphore.h"
#include "foundation/SpinMutex.h"

namespace tvk::platform {
class NativeThread;
}

class Thread;

// The function a thread runs: it receives its `Thread` and the user parameter; its answer is the
// thread's result and exit value.
using ThreadFunction = uint32_t (*)(Thread* thread, void* user_param);

struct ThreadOptions {
    static constexpr int32_t kDefaultStackSize = 32768;

    int32_t stack_size = kDefaultStackSize;  // bytes; a floor, see above
    const char* name = nullptr;              // given to the OS thread (at most 15 characters kept)
    bool detached = false;
    uint32_t reserved = 0;
};

enum class ThreadState : int32_t {
    NoThread = 0,
    Running = 1,
    Finished = 2,
};

class Thread {
public:
    // Yields a non-waiting `Release` makes before it gives up on a running thread.
    static constexpr int kReleaseYields = 16;
    static constexpr int32_t kSpinCount = 2000;

    Thread();
    // Releases with waiting. Virtual because a detached thread deletes itself through this type.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `body` (null options: 32 KB stack, not detached). False when the OS refused, when
    // `body` is null, or when this object still holds a running thread (one that has ended is
    // reaped first).
    bool Create(ThreadFunction body, void* user_param, const ThreadOptions* options);

    void Shutdown();
    bool IsShutdown() const { return m_shutdown.load(std::memory_order_relaxed); }

    ThreadState GetState();

    // Sets the shutdown flag and reaps the thread. With `wait`, returns once the body has returned
    // and the thread has ended. Without, gives up after kReleaseYields yields and answers false
    // while the thread still runs (the handle is kept; release again later). True when no handle
    // is held any more (also at once without a thread, or for a detached one).
    bool Release(bool wait);

    // Nothing without a thread; otherwise stores the mask and binds the thread to it.
    void SetAffinityMask(uint32_t mask);
    uint32_t GetAffinityMask();
    uint32_t GetResult();
    // The OS thread id as a number; 0 without a joinable thread.
    uintptr_t GetHandle();
    void* GetUserParam() const { return m_user_param; }

private:
    static uint32_t StartRoutine(void* self);

    std::unique_ptr<tvk::platform::NativeThread> m_handle;  // null = no thread
    std::atomic<bool> m_shutdown{false};  // written under m_section, read without it
    uint32_t m_result = 0;
    uint32_t m_affinity_mask = 0;
    ThreadFunction m_body = nullptr;
    void* m_user_param = nullptr;
    Semaphore m_completion;
    SpinMutex m_section;  // guards the handle, the flag, the result and the mask
    bool m_detached = false;
};
