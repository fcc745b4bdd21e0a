/*
 * Keeps the main thread's id in one atomic and compares the calling thread with it; the other
 * queries pass straight through to the platform layer.
 */
#include "foundation/MTL.h"

#include "platform/NativeThread.h"

std::atomic<uint32_t> MTL::s_main_thread{0};

void MTL::SetMainThread()
{
    // Relaxed order is enough because the id stands alone: no other data is published through it.
    s_main_thread.store(GetCurrentThreadId(), std::memory_order_relaxed);
}

uint32_t MTL::GetMainThreadId()
{
    return s_main_thread.load(std::memory_order_relaxed);
}

bool MTL::IsMainThread()
{
    return GetCurrentThreadId() == GetMainThreadId();
}

void MTL::ResetMainThread()
{
    s_main_thread.store(0, std::memory_order_relaxed);
}

uint32_t MTL::GetCurrentThreadId()
{
    return tvk::platform::CurrentThreadId();
}

uintptr_t MTL::GetCurrentThreadHandle()
{
    return tvk::platform::CurrentThreadHandle();
}

uint32_t MTL::GetProcessAffinityMask()
{
    return tvk::platform::ProcessAffinityMask();
}

uint32_t MTL::GetSystemAffinityMask()
{
    return tvk::platform::SystemAffinityMask();
}
