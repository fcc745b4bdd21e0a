// NativeThread.h: the operating system's threads (pthreads) for the engine's thread layer.
//
// Guarantees:
// - A started thread runs `entry(context)` and returns its result as the thread's exit value.
// - Requested stack sizes are a floor: every thread gets at least kMinimumStackSize bytes, and
//   kSanitizerStackFactor times that much in sanitizer builds, whose instrumentation needs
//   several times the stack of a plain build.
// - A thread name is given to the OS (visible in debuggers and `ps`), cut to the 15 characters
//   the OS keeps.
// - A joinable `NativeThread` is joined exactly once: by `Join`, by the first `HasEnded` that finds
//   the thread gone, or by the destructor, so no thread is ever leaked or joined twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include <pthread.h>

namespace tvk::platform {

// The function a new thread runs; its answer becomes the thread's exit value.
using ThreadEntry = uint32_t (*)(void* context);

inline constexpr size_t kMinimumStackSize = 256 * 1024;
#if defined(TVK_SANITIZED)
inline constexpr size_t kSanitizerStackFactor = 4;
#else
inline constexpr size_t kSanitizerStackFactor = 1;
#endif

// The stack size a thread asking for `requested` bytes really gets (page-rounded).
size_t EffectiveStackSize(size_t requested);

// One joinable OS thread. Its members may be called from any thread.
class NativeThread {
public:
    ~NativeThread();
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;

    // The OS thread id (pthread_t) as a number.
    uintptr_t Id() const { return static_cast<uintptr_t>(m_thread); }
    // True once the thread has ended completely (its stack is gone); never blocks.
    bool HasEnded();
    // Blocks until the thread has ended.
    void Join();
    // Binds the thread to the processors of `mask` (bit n = processor n); false when refused.
    bool SetAffinityMask(uint32_t mask);

private:
    friend std::unique_ptr<NativeThread> StartThread(ThreadEntry, void*, size_t, const char*);
    NativeThread() = default;

    pthread_t m_thread{};
    std::mutex m_join_mutex;  // serialises the join, which the OS allows only once
    bool m_joined = false;
};

// Starts a joinable thread; null when the OS refused.
std::unique_ptr<NativeThread> StartThread(ThreadEntry entry, void* context, size_t stack_size,
                                          const char* name);
// Starts a detached thread, whose resources the OS frees when it ends; false when refused.
bool StartDetachedThread(ThreadEntry entry, void* context, size_t stack_size, const char* name);

// Gives the processor to another ready thread.
void YieldThread();
// The calling thread's kernel id: unique among living threads of the process, never 0.
uint32_t CurrentThreadId();
// The calling thread's pthread_t as a number.
uintptr_t CurrentThreadHandle();
// Bytes of the calling thread's stack left below the caller's frame; SIZE_MAX when the OS does
// not tell where the stack ends.
size_t StackRemaining();
// Processor masks (bit n = processor n, processors 0 to 31); 0 when they cannot be read.
uint32_t ProcessAffinityMask();
uint32_t SystemAffinityMask();

}  // namespace tvk::platform
