// SpinMutex.h: the lock for short critical sections (queues, manager tables).
//
// Recursive for its owner: the owning thread may lock again (and `TryLock` succeeds for it), and
// each lock needs its unlock. A thread that finds it taken spins up to the spin count before it
// sleeps. `Lock` always answers `SemaState::Done`; `TryLock` answers NotAvailable when another
// thread holds it. Unlocking a SpinMutex the caller does not hold is refused with
// `SemaState::Failure` and leaves the lock as it was.
//
// `SpinMutexGuard` locks for a scope; `Release` unlocks early, once.
#pragma once

#include <cstdint>

#include "foundation/SemaState.h"
#include "platform/CriticalSection.h"

class SpinMutex {
public:
    // The spin count the engine's queues and resource tables use.
    static constexpr int32_t kQueueSpinCount = 4000;

    SpinMutex() : SpinMutex(false, 0) {}
    // When `initially_locked`, the constructing thread holds it.
    SpinMutex(bool initially_locked, int32_t spin_count);
    SpinMutex(const SpinMutex&) = delete;
    SpinMutex& operator=(const SpinMutex&) = delete;

    SemaState Lock();
    SemaState Unlock();
    SemaState TryLock();

private:
    tvk::platform::CriticalSection m_section;
};

class SpinMutexGuard {
public:
    // Locks `mutex`; a null mutex makes an empty guard.
    explicit SpinMutexGuard(SpinMutex* mutex) : m_mutex(mutex), m_held(mutex != nullptr)
    {
        if (m_mutex) m_mutex->Lock();
    }
    ~SpinMutexGuard() { Release(); }
    SpinMutexGuard(const SpinMutexGuard&) = delete;
    SpinMutexGuard& operator=(const SpinMutexGuard&) = delete;

    // Unlocks when still held.
    void Release()
    {
        if (!m_held) return;
        m_held = false;
        m_mutex->Unlock();
    }

private:
    SpinMutex* m_mutex;
    bool m_held;
};
