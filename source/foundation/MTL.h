// MTL.h: thread identities, the main thread and processor masks.
//
// The main thread is the render thread: code that must run there tests `MTL::IsMainThread`.
// Thread ids are the kernel's ids, unique among the process's living threads and never 0, so
// `IsMainThread` is false on every thread until `SetMainThread` has run. All members may be
// called from any thread.
#pragma once

#include <atomic>
#include <cstdint>

class MTL {
public:
    // Records the calling thread as the main thread (the game does this first thing).
    static void SetMainThread();
    static uint32_t GetMainThreadId();
    static bool IsMainThread();
    // Forgets the main thread (for tests).
    static void ResetMainThread();

    static uint32_t GetCurrentThreadId();
    // The calling thread's own OS handle (its pthread_t).
    static uintptr_t GetCurrentThreadHandle();

    // Processor masks (bit n = processor n); 0 when they cannot be read.
    static uint32_t GetProcessAffinityMask();
    static uint32_t GetSystemAffinityMask();

private:
    static std::atomic<uint32_t> s_main_thread;  // 0 until set
};
