// AIPhaseSync.h: keeping a walk's step in time when the AI changes its movement.
//
// A clip of a movement is divided into phases (steps); when the state changes direction, aim, grip
// or movement type, the new clip starts at the same fraction of a phase as the old one was, so the
// feet do not jump. A description may give its phase count as 0, which means 3 for either clip.
#pragma once

#include <cstdint>

namespace ai_phase {

// The phase count a clip's description stands for (0 and below: 3).
int32_t EffectiveCount(int32_t count);

// The time at which the new clip continues the step: the fraction of a phase reached at `time` in a
// clip of `length` seconds and `count` phases, applied to the new clip (as new length / new count
// times that fraction). 0 when the old phase is empty.
float SynchronizedTime(float time, float length, int32_t count, float newLength, int32_t newCount);

}  // namespace ai_phase
