// RingQueue.h: a bounded, thread-safe ring of N 32-bit values (`RingQueue<N>`).
//
// The resource loader hands transaction indices to its I/O thread through one (N = 16); the
// renderer's command queue uses the same structure (N = 64). Any number of producers and
// consumers, over the engine's blocking ring (`tvk::BlockingRing`).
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

#include "foundation/BlockingRing.h"

template <int32_t N>
class RingQueue {
    static_assert(N > 0, "a ring needs at least one slot");
    using Ring = tvk::BlockingRing<uint32_t>;

public:
    static constexpr int32_t kNoSlot = Ring::kNoSlot;
    static constexpr int32_t kAborted = Ring::kAborted;

    RingQueue() = default;
    RingQueue(const RingQueue&) = delete;
    RingQueue& operator=(const RingQueue&) = delete;

    int32_t Push(uint32_t value, bool wait) { return m_ring.Push(value, wait); }
    int32_t Pop(uint32_t& value, bool wait) { return m_ring.Pop(value, wait); }
    void Abort() { m_ring.Abort(); }
    bool IsAborted() { return m_ring.IsAborted(); }
    int32_t GetCount() { return m_ring.GetCount(); }
    static constexpr int32_t GetCapacity() { return N; }

private:
    uint32_t m_values[N] = {};
    Ring m_ring{m_values, N, 0};
};
