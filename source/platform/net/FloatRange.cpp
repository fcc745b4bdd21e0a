/*
 * Works out a range's top step, and settles by a true division the steps that the reciprocal's
 * guess leaves too close to call.
 */
#include "platform/net/FloatRange.h"

#include <cmath>

namespace tvk::net {

uint32_t RangeFloatSteps(float min, float max, float precision, bool* overflow)
{
    if (overflow) *overflow = false;
    // The negated comparisons also turn away NaN, so a NaN bound or precision gives 0 steps.
    if (!(precision > 0.0f) || !(max > min)) return 0;
    const double steps = std::floor((double(max) - double(min)) / double(precision));
    if (!(steps <= double(UINT32_MAX))) {
        if (overflow) *overflow = true;
        return UINT32_MAX;
    }
    return uint32_t(steps);
}

uint32_t QuantiseByDivision(double offset, const FloatRange& range)
{
    const double step = offset / range.precision_d + 0.5;
    // The step is never negative, so its floor is its truncation.
    return step >= range.steps_d ? range.steps : (step > 0.0 ? uint32_t(int64_t(step)) : 0u);
}

}  // namespace tvk::net
