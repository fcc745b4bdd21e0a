// Mutex.h: a binary semaphore used as a lock.
//
// Not recursive: a thread that locks it twice blocks itself. Any thread may unlock it (it has no
// owner). Unlocking an unlocked mutex answers `SemaState::Failure` and leaves it unlocked.
#pragma once

#include "foundation/Semaphore.h"

class Mutex : public Semaphore {
public:
    explicit Mutex(bool initially_locked = false) : Semaphore(initially_locked ? 0 : 1, 1) {}

    SemaState Lock() { return Wait(); }
    SemaState TryLock() { return Poll(); }
    SemaState Unlock() { return Signal(); }
};
