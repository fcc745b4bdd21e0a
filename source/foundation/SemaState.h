// SemaState.h: the answer of every wait, poll, lock and signal of the synchronisation primitives.
#pragma once

#include <cstdint>

enum class SemaState : int32_t {
    Done = 0,          // acquired or signalled
    NotAvailable = 1,  // a poll found the count at zero, a try-lock found the lock taken, or a
                       // timed wait ran out of time
    Abandoned = 2,     // acquired, but the previous owner ended without releasing
    Failure = 3,       // no OS object, or a signal beyond the maximum count
};
