// FixedRun: while it lives, the game runs as `TVK_FIXED_STEP=30 TVK_SEED=7` make it run (a world
// step of 1/30 s whatever the wall clock does, the global generator seeded as each map loads), for
// tests that play a level in their own process and compare what it did with fixed expectations.
#pragma once

#include <cstdlib>

#include "platform/Clock.h"

namespace tvk::test {

struct FixedRun {
    FixedRun()
    {
        setenv("TVK_FIXED_STEP", "30", 1);
        setenv("TVK_SEED", "7", 1);
        platform::ResetClock();
    }
    ~FixedRun()
    {
        unsetenv("TVK_FIXED_STEP");
        unsetenv("TVK_SEED");
        platform::ResetClock();
    }
    FixedRun(const FixedRun&) = delete;
    FixedRun& operator=(const FixedRun&) = delete;
};

}  // namespace tvk::test
