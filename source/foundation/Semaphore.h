// Semaphore.h: the engine's counting semaphore.
//
// A count between 0 and a maximum: `Wait` takes one unit (blocking while there is none), `Poll`
// takes one if there is one, `Signal` adds one. Every operation answers a `SemaState`. A semaphore
// whose creation failed (counts out of range) or that was released holds no OS object, and every
// operation on it answers `SemaState::Failure`. The OS objects here have no owner, so no wait ever
// answers `SemaState::Abandoned`. `Release` (and the destructor) must not run while another thread
// is inside an operation on the same semaphore.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SemaState.h"

namespace tvk::platform {
class CountingSemaphore;
}

class Semaphore {
public:
    // No OS object until `Init`.
    Semaphore();
    Semaphore(int32_t initial_count, int32_t maximum_count);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // (Re)creates the semaphore; a held OS object is released first. Creation fails unless
    // 0 <= initial <= maximum and maximum > 0.
    void Init(int32_t initial_count, int32_t maximum_count);

    // Blocks without time limit until a unit is taken.
    SemaState Wait();
    // Blocks at most `milliseconds` (a real timed wait on the monotonic clock); NotAvailable when
    // the time ran out.
    SemaState TimedWait(uint32_t milliseconds);
    // Takes a unit without blocking; NotAvailable when the count is zero.
    SemaState Poll();
    // Adds a unit; Failure (and no change) beyond the maximum count.
    SemaState Signal();
    // Interrupt-context forms: there are no interrupt contexts on this platform.
    SemaState iSignal() { return SemaState::Failure; }
    SemaState iPoll() { return SemaState::Failure; }

    // Closes the OS object once.
    void Release();

private:
    std::unique_ptr<tvk::platform::CountingSemaphore> m_handle;
};
