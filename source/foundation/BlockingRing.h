// BlockingRing.h: the blocking-ring protocol shared by the engine's bounded queues
// (`tvk::BlockingRing<T>`), over storage its owner provides.
//
// Any number of producers and consumers. A free-slots and a filled-slots semaphore bound the ring,
// so it never overflows or underflows; a spin mutex (with the queue spin count) guards the indices,
// the count, the slots and the aborted flag. `Push` and `Pop` wait for a slot or, without `wait`,
// poll for one:
//   Push (value, wait) -> the slot index written, kNoSlot when no slot was free, kAborted;
//   Pop (&value, wait) -> kTaken with the oldest value, kNoSlot when nothing was queued, kAborted.
// A popped slot is reset to `T{}`, so the ring keeps no stale copy.
//
// `Abort` is final and never blocks: it sets the aborted flag and wakes every thread blocked in
// `Push` or `Pop` (each woken thread passes the wake-up on), and from then on both answer
// kAborted. Values still queued are not handed out. A wait that reports an abandoned object
// aborts the ring.
//
// A ring of impossible size (capacity below 1, or an initial count outside 0..capacity) has no
// slots: `Push` and `Pop` answer kNoSlot (kAborted once aborted) without waiting.
#pragma once

#include <cstdint>

#include "foundation/Semaphore.h"
#include "foundation/SpinMutex.h"

namespace tvk {

template <typename T>
class BlockingRing {
public:
    static constexpr int32_t kTaken = 1;
    static constexpr int32_t kNoSlot = -1;
    static constexpr int32_t kAborted = -2;

    // `slots` holds `capacity` values, borrowed for the ring's life; its first `initial_count`
    // values count as queued, oldest first.
    BlockingRing(T* slots, int32_t capacity, int32_t initial_count)
        : m_free_slots(capacity - initial_count, capacity),
          m_filled_slots(initial_count, capacity),
          m_lock(false, SpinMutex::kQueueSpinCount)
    {
        if (capacity < 1 || initial_count < 0 || initial_count > capacity) return;
        m_slots = slots;
        m_capacity = capacity;
        m_count = initial_count;
        m_write_index = initial_count % capacity;
    }
    BlockingRing(const BlockingRing&) = delete;
    BlockingRing& operator=(const BlockingRing&) = delete;

    int32_t Push(const T& value, bool wait)
    {
        const int32_t taken = Take(m_free_slots, wait);
        if (taken != kTaken) return taken;

        m_lock.Lock();
        if (m_aborted) {
            m_lock.Unlock();
            m_free_slots.Signal();  // may be Abort's wake-up unit: pass it on
            return kAborted;
        }
        const int32_t slot = m_write_index;
        m_slots[slot] = value;
        m_write_index = (m_write_index + 1) % m_capacity;
        ++m_count;
        m_lock.Unlock();
        m_filled_slots.Signal();
        return slot;
    }

    int32_t Pop(T& value, bool wait)
    {
        const int32_t taken = Take(m_filled_slots, wait);
        if (taken != kTaken) return taken;

        m_lock.Lock();
        if (m_aborted) {
            m_lock.Unlock();
            m_filled_slots.Signal();  // wake the next blocked consumer
            return kAborted;
        }
        value = m_slots[m_read_index];
        m_slots[m_read_index] = T{};
        m_read_index = (m_read_index + 1) % m_capacity;
        --m_count;
        m_lock.Unlock();
        m_free_slots.Signal();
        return kTaken;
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

private:
    // kTaken when a unit of `slots` was taken, otherwise the answer for the caller. The flag is
    // checked first so that an aborted ring answers kAborted even while another thread holds the
    // passed-on wake-up unit.
    int32_t Take(Semaphore& slots, bool wait)
    {
        if (IsAborted()) return kAborted;
        if (m_capacity == 0) return kNoSlot;
        const SemaState state = wait ? slots.Wait() : slots.Poll();
        if (state == SemaState::Done) return kTaken;
        if (state == SemaState::NotAvailable) return kNoSlot;
        Abort();  // abandoned or broken: nobody can rely on this ring any more
        return kAborted;
    }

    Semaphore m_free_slots;
    Semaphore m_filled_slots;
    SpinMutex m_lock;
    T* m_slots = nullptr;
    int32_t m_capacity = 0;
    int32_t m_read_index = 0;
    int32_t m_write_index = 0;
    int32_t m_count = 0;
    bool m_aborted = false;
};

}  // namespace tvk
