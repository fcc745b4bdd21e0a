/*
 * Eases between two fields of view by counting down the time left; Change arms it and Step runs
 * it.
 */
#include "weapons/WeaponFovBlend.h"

#include <algorithm>
#include <cmath>

bool WeaponFovBlend::Change(float current, float to, float seconds)
{
    if (std::fabs(to - target) <= kSameTarget) return false;
    start = current;
    // A blend of no duration still has its one step to arrive.
    time_left = seconds > 0.0f ? seconds : kJumpDuration;
    duration = seconds;
    target = to;
    return true;
}

float WeaponFovBlend::Step(float current, float dt)
{
    if (time_left <= 0.0f) return current;
    if (duration > kJumpDuration) {
        time_left = std::max(time_left - dt, 0.0f);
        const float t = time_left / duration;
        // t is the share of time left, so it falls from 1 to 0. With a quarter left the view has
        // covered 1 - 2.5 * 0.0625, about 0.84 of the way.
        return start + (1.0f - (3.0f - 2.0f * t) * t * t) * (target - start);
    }
    time_left = 0.0f;
    return target;
}

void WeaponFovBlend::Set(float fov)
{
    start = target = fov;
    time_left = 0.0f;
}
