// Event.h: a semaphore that starts unsignalled, used to tell waiting threads that something
// happened.
//
// Each `Signal` lets exactly one `Wait` or `Poll` through (signals accumulate up to the maximum
// count; one beyond it answers `SemaState::Failure`). There is no manual-reset form: a signal that
// must release several waiters is signalled once per waiter.
#pragma once

#include "foundation/Semaphore.h"

class Event : public Semaphore {
public:
    explicit Event(int32_t maximum_count) : Semaphore(0, maximum_count) {}
};
