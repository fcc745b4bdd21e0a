/*
 * Carries the fraction of a step reached in one clip over to another clip.
 */
#include "controllers/AIPhaseSync.h"

#include <cmath>

namespace ai_phase {

namespace {
constexpr int32_t kDefaultPhases = 3;
}

int32_t EffectiveCount(int32_t count) { return count > 0 ? count : kDefaultPhases; }

float SynchronizedTime(float time, float length, int32_t count, float newLength, int32_t newCount)
{
    const float phase = length / float(EffectiveCount(count));
    // Time 2.5 in a 3-second clip of 3 phases: phase 1, fraction 0.5.
    const float fraction = phase != 0.0f ? (time - phase * std::floor(time / phase)) / phase : 0.0f;
    return fraction * newLength / float(EffectiveCount(newCount));
}

}  // namespace ai_phase
