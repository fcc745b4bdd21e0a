// Scalar.h: tests and conversions on single floats and 32-bit integers.
//
// `mtCheckNAN` and `mtIsValid` are the tools for catching the NaNs and infinities that the math
// functions produce without checks. `tvk::TruncToInt32` is the float-to-integer truncation the
// packed formats and the box searches use: defined for every input (NaN and out-of-range values
// give INT32_MIN, as the x86 conversion instruction does), where a plain cast would be undefined.
#pragma once

#include <cstdint>
#include <cstring>

namespace tvk {

inline uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline int32_t TruncToInt32(float f)
{
    // 2^31 as a float; every float strictly inside (-2^31, 2^31) truncates to a valid int32.
    constexpr float kLimit = 2147483648.0f;
    if (!(f > -kLimit && f < kLimit)) return INT32_MIN;
    return static_cast<int32_t>(f);
}

}  // namespace tvk

// True when the value has all exponent bits set: a NaN or an infinity.
inline bool mtCheckNAN(float f)
{
    constexpr uint32_t kExponentMask = 0x7F800000u;
    return (tvk::FloatBits(f) & kExponentMask) == kExponentMask;
}

// True when the value is finite.
inline bool mtIsValid(float f) { return !mtCheckNAN(f); }

// The smallest power of two not below n; 0 and 1 give 1, values above 2^31 wrap to 0.
inline uint32_t mtNearestPowOf2(uint32_t n)
{
    uint32_t v = n == 0 ? 0 : n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 3;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}
