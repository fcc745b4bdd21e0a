#include "foundation/Thread.h"

#include "foundation/MTL.h"
#include "platform/NativeThread.h"

using tvk::platform::NativeThread;

Thread::Thread() : m_completion(0, 1), m_section(false, kSpinCount) {}

Thread::~Thread()
{
    Release(true);
}

bool Thread::Create(ThreadFunction body, void* user_param, const ThreadOptions* options)
{
    if (!body) return false;
    const ThreadOptions defaults;
    if (!options) options = &defaults;
    const size_t stack_size = options->stack_size > 0 ? static_cast<size_t>(options->stack_size) : 0;

    SpinMutexGuard guard(&m_section);
    if (m_handle) {
        if (!m_handle->HasEnded()) return false;
        m_handle.reset();
    }
    m_body = body;
    m_user_param = user_param;
    m_result = 0;
    m_shutdown.store(false, std::memory_order_relaxed);
    m_affinity_mask = MTL::GetProcessAffinityMask();
    m_detached = options->detached;
    // A unit left by an earlier run that was reaped without waiting must not satisfy this run's
    // waiting release.
    while (m_completion.Poll() == SemaState::Done) {
    }

    if (m_detached) {
        // The new thread may delete this object as soon as it starts: nothing here touches it
        // after the start, and the section is left first.
        guard.Release();
        return tvk::platform::StartDetachedThread(&Thread::StartRoutine, this, stack_size,
                                                  options->name);
    }
    // Started under the section, so that the body sees the handle in place.
    m_handle = tvk::platform::StartThread(&Thread::StartRoutine, this, stack_size, options->name);
    return m_handle != nullptr;
}

uint32_t Thread::StartRoutine(void* raw)
{
    Thread* self = static_cast<Thread*>(raw);
    const bool detached = self->m_detached;
    const uint32_t result = self->m_body(self, self->m_user_param);
    self->m_section.Lock();
    self->m_result = result;
    self->m_section.Unlock();
    self->m_completion.Signal();
    if (detached) delete self;
    return result;
}

void Thread::Shutdown()
{
    SpinMutexGuard guard(&m_section);
    m_shutdown.store(true, std::memory_order_relaxed);
}

ThreadState Thread::GetState()
{
    SpinMutexGuard guard(&m_section);
    if (!m_handle) return ThreadState::NoThread;
    return m_handle->HasEnded() ? ThreadState::Finished : ThreadState::Running;
}

bool Thread::Release(bool wait)
{
    NativeThread* thread = nullptr;
    {
        SpinMutexGuard guard(&m_section);
        if (!m_handle || m_detached) return true;
        m_shutdown.store(true, std::memory_order_relaxed);
        thread = m_handle.get();
    }
    // The handle is only ever reset by its owner (here or in Create), so it stays valid while
    // we wait outside the section, which the ending thread needs for its result.
    if (wait) {
        m_completion.Wait();
        thread->Join();
    } else {
        for (int yields = 0; !thread->HasEnded(); ++yields) {
            if (yields == kReleaseYields) return false;
            tvk::platform::YieldThread();
        }
    }
    SpinMutexGuard guard(&m_section);
    m_handle.reset();
    return true;
}

void Thread::SetAffinityMask(uint32_t mask)
{
    SpinMutexGuard guard(&m_section);
    if (!m_handle) return;
    m_affinity_mask = mask;
    m_handle->SetAffinityMask(mask);
}

uint32_t Thread::GetAffinityMask()
{
    SpinMutexGuard guard(&m_section);
    return m_affinity_mask;
}

uint32_t Thread::GetResult()
{
    SpinMutexGuard guard(&m_section);
    return m_result;
}

uintptr_t Thread::GetHandle()
{
    SpinMutexGuard guard(&m_section);
    return m_handle ? m_handle->Id() : 0;
}
