// FloatRange.h: a ranged float's range worked out once, and the step a value is sent as.
//
// A float with precision p over [a, b] is clamped to [a, b] and sent as floor((v - a) / p + 0.5)
// over the range floor((b - a) / p), in as many bits as that top step needs (`RangeBits`).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tvk::net {

// Bits needed for the values 0..range: the highest set bit plus one (0 for a range of 0).
inline unsigned RangeBits(uint32_t range) { return range ? 32u - unsigned(__builtin_clz(range)) : 0u; }
// The top step of a ranged float: floor((max - min) / precision), at most 0xFFFFFFFF; `overflow`
// (when given) is set when the quotient exceeds 32 bits.
uint32_t RangeFloatSteps(float min, float max, float precision, bool* overflow = nullptr);

// A ranged float's range with its top step and bit count worked out once, for values sent often
// over the same range (positions, angles, directions).
struct FloatRange {
    FloatRange() = default;
    FloatRange(float lo, float hi, float step)
        : min(lo), max(hi), precision(step), steps(RangeFloatSteps(lo, hi, step)), bits(RangeBits(steps)),
          mask(bits ? uint32_t(0xFFFFFFFFu >> (32 - bits)) : 0u), min_d(lo), max_d(hi),
          precision_d(steps ? double(step) : 0.0), inverse_precision_d(steps ? 1.0 / double(step) : 0.0),
          steps_d(steps), top_guess_d(steps_d + 0.75), clear_of_whole_d(0.5 - steps_d * 0x1p-49)
    {
    }
    bool Is(float lo, float hi, float step) const { return lo == min && hi == max && step == precision; }

    float min = 0.0f;
    float max = 0.0f;
    float precision = 0.0f;
    uint32_t steps = 0;
    unsigned bits = 0;
    uint32_t mask = 0;  // the low `bits` bits
    // The same in double precision, in which the steps are worked out (a range of no steps has
    // precision 0, so that its one value, min, reads as min + 0 * precision).
    double min_d = 0.0;
    double max_d = 0.0;
    double precision_d = 0.0;
    double inverse_precision_d = 0.0;
    double steps_d = 0.0;
    double top_guess_d = 0.75;  // the highest guess taken (see QuantiseRangedFloat)
    // How far from half way between two whole numbers a reciprocal's guess may lie and still be
    // trusted (see QuantiseRangedFloat).
    double clear_of_whole_d = 0.5;
};

// The division that decides a step where the reciprocal's guess cannot (see QuantiseRangedFloat).
[[gnu::cold, gnu::noinline]] uint32_t QuantiseByDivision(double offset, const FloatRange& range);

// The step a value is sent as: floor((clamped v - min) / precision + 0.5) in double precision, at
// most the top step; NaN sends 0.
[[gnu::always_inline]] inline uint32_t QuantiseRangedFloat(float v, const FloatRange& range)
{
    // Clamped without branches; NaN fails both comparisons and becomes min, step 0.
    const double value = double(v);
    const double low = value > range.min_d ? value : range.min_d;
    const double offset = (low < range.max_d ? low : range.max_d) - range.min_d;
    // A division costs as much as the rest together. Multiplying by the reciprocal lands within a
    // few units in the last place of the quotient's value, so wherever that value is clear of a
    // whole number by far more than that (2^-49 of the top step), both have the same floor; near
    // a whole number the division decides. A guess three quarters of a step past the top step
    // stands for the top step (the quotient is past it however the guess is off), which also
    // keeps the guess within the integers.
    const double uncapped = offset * range.inverse_precision_d + 0.5;
    const double guess = uncapped < range.top_guess_d ? uncapped : range.top_guess_d;
    const int64_t step = int64_t(guess);
    if (std::fabs(guess - double(step) - 0.5) >= range.clear_of_whole_d) [[unlikely]]
        return QuantiseByDivision(offset, range);
    return uint32_t(step);
}

}  // namespace tvk::net
