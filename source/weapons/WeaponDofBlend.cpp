/*
 * Moves the current start, end and intensity towards their targets one frame at a time. Step picks
 * a single branch from the signs of the current and target start, and Output hands the result on,
 * or zeros while off. Start and end mostly take turns, while intensity runs on its own straight
 * ramp in each step, even when off.
 */
#include "weapons/WeaponDofBlend.h"

#include <algorithm>
#include <cmath>

namespace {

// 1 / 2^1.5 and 1 / 5^0.8: the two curves' scales.
const float kFastScale = 1.0f / std::pow(2.0f, 1.5f);
const float kSlowScale = 1.0f / std::pow(5.0f, 0.8f);

float FastStep(float dt, float value) { return dt * std::pow(value, 2.5f) * kFastScale; }
float SlowStep(float dt, float value) { return dt * std::pow(value, 1.8f) * kSlowScale; }

}  // namespace

void WeaponDofBlend::Step(float dt)
{
    float& s = start;
    float& e = end;
    const float S = target_start;
    const float E = target_end;
    const bool current_off = s <= 0.0f || e <= 0.0f;
    if (current_off && S > 0.0f) {
        s = kOffStart;
        e = kOffEnd;
    } else if (s > 0.0f && S < 0.0f) {
        if (current_off) {
            s = e = -1.0f;
        } else if (e < kOffEnd) {
            e = std::min(e + FastStep(dt, e), kOffEnd);
        } else if (s < kOffStart) {
            s = std::min(s + SlowStep(dt, s), kOffStart);
        } else {
            s = e = -1.0f;
        }
    } else if (s > 0.0f && S > 0.0f) {
        // The order decides who moves: a start that is too far comes in first, then an end that is
        // too near goes out, and only then the rest settles. From (30, 200) to (10, 100), the
        // start falls to 10 before the end begins to shrink. The clamps to S and E stop a long
        // frame from overshooting.
        if (s > S) {
            s = std::max(s - FastStep(dt, s), S);
        } else if (E > e) {
            e = std::min(e + FastStep(dt, e), E);
        } else {
            const bool start_there = std::fabs(s - S) < 0.1f;
            const bool end_there = std::fabs(e - E) < 0.1f;
            if (start_there && !end_there) {
                e = std::max(e - SlowStep(dt, e), E);
            } else if (!start_there && end_there) {
                s = std::min(s + SlowStep(dt, s), S);
            } else if (!start_there && !end_there) {
                s = std::min(s + FastStep(dt, s), S);
            }
        }
    }
    const float move = dt * intensity_speed;
    if (intensity < target_intensity) {
        intensity = std::min(intensity + move, target_intensity);
    } else if (intensity > target_intensity) {
        intensity = std::max(intensity - move, target_intensity);
    }
}

void WeaponDofBlend::Output(float& outStart, float& outEnd, float& outIntensity) const
{
    if (IsOff()) {
        outStart = outEnd = outIntensity = 0.0f;
        return;
    }
    outStart = start;
    outEnd = end;
    outIntensity = intensity;
}
