// AtomicOperations.h: interlocked counters (the reference counts of shared resources).
//
// Each operation is one sequentially consistent read-modify-write and answers the NEW value.
// A counter changed through these must not also be written by plain stores while shared.
#pragma once

#include <cstdint>

class AtomicOperations {
public:
    static int32_t IncrementAtomic(volatile int32_t* value)
    {
        return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
    }
    static int32_t DecrementAtomic(volatile int32_t* value)
    {
        return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
    }
};
