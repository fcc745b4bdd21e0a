// SdlEventValues.h: values of SDL's input events as the engine reads them (platform layers only).
//
// The engine counts wheel motion in 120ths of a notch, positive away from the user. SDL reports
// notches (fractions for smooth wheels) and whether the system inverted the direction.
#pragma once

#include <SDL2/SDL_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>

#include "platform/WindowMessages.h"

namespace tvk::platform {

// The scancode of a key event as a plain number: events queued by programs may carry any value,
// which must not be read as SDL's enumeration.
inline int32_t ScancodeOf(const SDL_KeyboardEvent& key)
{
    int32_t value = 0;
    static_assert(sizeof(key.keysym.scancode) == sizeof(value));
    std::memcpy(&value, &key.keysym.scancode, sizeof(value));
    return value;
}

// Any event value gives a delta within +-2^30, so that sums of a few stay in range.
inline int32_t WheelDeltaOf(const SDL_MouseWheelEvent& wheel)
{
    constexpr double kLimit = double(1 << 30);
    double delta = double(wheel.preciseY) * WHEEL_DELTA;
    if (!(std::fabs(delta) >= 0.5)) delta = double(wheel.y) * WHEEL_DELTA;  // also NaN
    delta = std::clamp(delta, -kLimit, kLimit);
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
    return int32_t(std::lround(delta));
}

// a + b, held at the ends of the 32-bit range.
inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace tvk::platform
