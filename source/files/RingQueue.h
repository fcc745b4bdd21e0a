// RingQueue.h: a bounded, thread-safe ring of N 32-bit values (`RingQueue<N>`).
//
// The resource loader hands transaction indices to its I/O thread through one (N = 16); the
// renderer's command queue uses the same structure (N = 64). Any number of producers and
// consumers: a semaphore of free slots and one of filled slots bound the ring, a spin mutex guards
// the indices, the count, the values and the aborted flag.
//
// `Push` / `Pop` wait for a slot or, without `wait`, poll for one:
//   Push (value, wait) -> the slot index written, -1 when no slot was free, -2 when aborted;
//   Pop (&value, wait) -> 1 with the oldest value, -1 when nothing was queued, -2 when aborted.
// `Abort` is final and never blocks: it sets the aborted flag and wakes every thread blocked in
// `Push` or `Pop` (each woken thread passes the wake-up on), so a consumer blocked on an empty ring
// returns -2 at once and nothing can hang on a queue that is being torn down. Values still queued
// at that point are not handed out. A wait that reports an abandoned object aborts the queue.
#pragma once

#include <cstdint>

#include "foundation/Semaphore.h"
#include "foundation/SpinMutex.h"

template <int32_t N>
class RingQueue {
    static_assert(N > 0, "a ring needs at least one slot");

public:
    static constexpr int32_t kNoSlot = -1;
    static constexpr int32_t kAborted = -2;

    RingQueue() : m_free_slots(N, N), m_filled_slots(0, N), m_lock(false, SpinMutex::kQueueSpinCount) {}
    RingQueue(const RingQueue&) = delete;
    RingQueue& operator=(const RingQueue&) = delete;

    int32_t Push(uint32_t value, bool wait)
    {
        if (IsAborted()) return kAborted;
        const int32_t taken = Take(m_free_slots, wait);
        if (taken != 1) return taken;

        m_lock.Lock();
        if (m_aborted) {
            m_lock.Unlock();
            m_free_slots.Signal();  // may be Abort's wake-up unit: pass it on
            return kAborted;
        }
        const int32_t slot = m_write_index;
        m_values[slot] = value;
        m_write_index = (m_write_index + 1) % N;
        ++m_count;
        m_lock.Unlock();
        m_filled_slots.Signal();
        return slot;
    }

    int32_t Pop(uint32_t& value, bool wait)
    {
        const int32_t taken = Take(m_filled_slots, wait);
        if (taken != 1) return taken;

        m_lock.Lock();
        if (m_aborted) {
            m_lock.Unlock();
            m_filled_slots.Signal();  // wake the next blocked consumer
            return kAborted;
        }
        value = m_values[m_read_index];
        m_read_index = (m_read_index + 1) % N;
        --m_count;
        m_lock.Unlock();
        m_free_slots.Signal();
        return 1;
    }

    void Abort()
    {
        m_lock.Lock();
        const bool already = m_aborted;
        m_aborted = true;
        m_lock.Unlock();
        if (already) return;
        // One unit on each side wakes one blocked thread there, which passes it on. A signal that
        // fails at the maximum count is harmless: nobody blocks on a semaphore above zero.
        m_filled_slots.Signal();
        m_free_slots.Signal();
    }

    bool IsAborted()
    {
        SpinMutexGuard guard(&m_lock);
        return m_aborted;
    }

    int32_t GetCount()
    {
        SpinMutexGuard guard(&m_lock);
        return m_count;
    }

    static constexpr int32_t GetCapacity() { return N; }

private:
    // 1 when a unit of `slots` was taken, kNoSlot when a poll found none, kAborted otherwise.
    int32_t Take(Semaphore& slots, bool wait)
    {
        const SemaState state = wait ? slots.Wait() : slots.Poll();
        if (state == SemaState::Done) return 1;
        if (state == SemaState::NotAvailable) return kNoSlot;
        Abort();  // abandoned or broken: nobody can rely on this queue any more
        return kAborted;
    }

    Semaphore m_free_slots;
    Semaphore m_filled_slots;
    SpinMutex m_lock;
    int32_t m_read_index = 0;
    int32_t m_write_index = 0;
    int32_t m_count = 0;
    bool m_aborted = false;
    uint32_t m_values[N] = {};
};
