/*
 * Builds a recursive lock from a plain mutex, an owner id and a depth count. Entering compares the
 * owner with the calling thread first, and a match only raises the depth; otherwise the mutex is
 * taken and the ownership recorded. Leaving goes back one level at a time and unlocks the mutex at
 * depth zero.
 */
#include "platform/CriticalSection.h"

#include "platform/NativeThread.h"

namespace tvk::platform {
namespace {

inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

CriticalSection::~CriticalSection()
{
    if (IsOwnedByCaller()) {
        m_owner.store(0, std::memory_order_relaxed);
        m_recursion = 0;
        m_mutex.unlock();
    }
}

void CriticalSection::TakeOwnership(uint32_t self)
{
    m_owner.store(self, std::memory_order_relaxed);
    m_recursion = 1;
}

void CriticalSection::Enter()
{
    const uint32_t self = CurrentThreadId();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_recursion;
        return;
    }
    // With a spin count of 0 the loop is skipped and the thread blocks on the mutex at once.
    for (int32_t spin = 0; spin < m_spin_count; ++spin) {
        // Poll the owner word first so that waiters do not keep stealing the lock's cache line.
        if (m_owner.load(std::memory_order_relaxed) == 0 && m_mutex.try_lock()) {
            TakeOwnership(self);
            return;
        }
        CpuPause();
    }
    m_mutex.lock();
    TakeOwnership(self);
}

bool CriticalSection::TryEnter()
{
    const uint32_t self = CurrentThreadId();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_recursion;
        return true;
    }
    if (!m_mutex.try_lock()) return false;
    TakeOwnership(self);
    return true;
}

bool CriticalSection::Leave()
{
    if (!IsOwnedByCaller()) return false;
    if (--m_recursion == 0) {
        // The owner is cleared while the mutex is still held; after the unlock, this store could
        // wipe out the next owner's id.
        m_owner.store(0, std::memory_order_relaxed);
        m_mutex.unlock();
    }
    return true;
}

bool CriticalSection::IsOwnedByCaller() const
{
    return m_owner.load(std::memory_order_relaxed) == CurrentThreadId();
}

}  // namespace tvk::platform
