/*
 * Each operation forwards to the platform semaphore in `m_handle` and translates its yes or no
 * into a `SemaState`. A null handle answers Failure before anything is called, so `Init` has to
 * succeed first and `Release` ends use until the next `Init`.
 */
#include "foundation/Semaphore.h"

#include "platform/CountingSemaphore.h"

Semaphore::Semaphore() = default;

Semaphore::Semaphore(int32_t initial_count, int32_t maximum_count)
{
    Init(initial_count, maximum_count);
}

// Defined here because `unique_ptr` needs the complete `CountingSemaphore` to delete it.
Semaphore::~Semaphore() = default;

void Semaphore::Init(int32_t initial_count, int32_t maximum_count)
{
    m_handle = tvk::platform::CountingSemaphore::Create(initial_count, maximum_count);
}

SemaState Semaphore::Wait()
{
    if (!m_handle) return SemaState::Failure;
    m_handle->Wait();
    return SemaState::Done;
}

SemaState Semaphore::TimedWait(uint32_t milliseconds)
{
    if (!m_handle) return SemaState::Failure;
    return m_handle->WaitFor(milliseconds) ? SemaState::Done : SemaState::NotAvailable;
}

SemaState Semaphore::Poll()
{
    if (!m_handle) return SemaState::Failure;
    return m_handle->TryWait() ? SemaState::Done : SemaState::NotAvailable;
}

SemaState Semaphore::Signal()
{
    if (!m_handle) return SemaState::Failure;
    return m_handle->Post() ? SemaState::Done : SemaState::Failure;
}

void Semaphore::Release()
{
    m_handle.reset();
}
