// CountingSemaphore.h: a counting semaphore with a maximum count, on std primitives.
//
// The OS object behind the engine's `Semaphore`. Guarantees: the count stays within
// 0..maximum; a post beyond the maximum is refused and changes nothing; waits block on a condition
// variable (no spinning) and a timed wait sleeps until the count rises or its deadline on the
// monotonic clock has passed. Every member may be called from any thread; the object must outlive
// every call in progress on it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tvk::platform {

class CountingSemaphore {
public:
    // Null unless 0 <= initial <= maximum and maximum > 0.
    static std::unique_ptr<CountingSemaphore> Create(int32_t initial, int32_t maximum);

    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    // Takes one unit, blocking while the count is zero.
    void Wait();
    // Takes one unit if the count is above zero; never blocks.
    bool TryWait();
    // Takes one unit, blocking at most `milliseconds`; false when the time ran out.
    bool WaitFor(uint32_t milliseconds);
    // Adds one unit; false (and no change) when the count is at its maximum.
    bool Post();

private:
    CountingSemaphore(int32_t initial, int32_t maximum) : m_count(initial), m_maximum(maximum) {}

    std::mutex m_mutex;
    std::condition_variable m_available;
    int32_t m_count;
    const int32_t m_maximum;
};

}  // namespace tvk::platform
