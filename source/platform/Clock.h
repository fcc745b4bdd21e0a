// Clock.h: the platform's time base.
//
// `TickMs` is the system tick the engine measures frames and time-outs in: monotonic milliseconds
// as a 32-bit value that wraps around after about 49.7 days, so callers take differences as
// unsigned 32-bit values. `HighResCounter` / `HighResFrequency` are the fine-grained counter of
// the profiler and the frame statistics (counts and counts per second).
//
// Tests replace the time base with a manual one: `SetManualTick` freezes the tick at a value that
// only `SetManualTick` / `AdvanceManualTick` move (the high-resolution counter follows it, one
// millisecond being HighResFrequency() / 1000 counts), and `ResetClock` returns to the real clock.
//
// `FixedStepDivisor` is the deterministic-run switch: the environment variable TVK_FIXED_STEP=N
// (a positive number) makes every frame step 1/N s. Clocks take it as their default fixed-step
// divisor; 0 means real time. It is read once; `SetFixedStepDivisor` overrides it for tests and
// `ResetClock` forgets the override and reads the environment again.
//
// All functions are thread-safe.
#pragma once

#include "base/Types.h"

namespace tvk::platform {

uint32_t TickMs();
uint64_t HighResCounter();
uint64_t HighResFrequency();

void SetManualTick(uint32_t ms);
void AdvanceManualTick(uint32_t ms);
bool IsManualTick();

double FixedStepDivisor();
void SetFixedStepDivisor(double divisor);

// Back to the real clock and the environment's fixed step.
void ResetClock();

}  // namespace tvk::platform
