// FloatRun.h: a run of ranged floats sent together (a position's three axes), with what its
// writer and reader need worked out once for the ranges instead of once per value.
//
// The run's steps are packed into one word in the order single writes put them: value i's step
// at `shift[i]`. In a buffer that is not type-checked, a run that fits `kPackedRunBits` is written
// with one store and read with one load; a wider one goes value by value. The steps are worked
// out, packed and unpacked two at a time (SSE2) with exactly the rounding of `QuantiseRangedFloat`,
// and read back with exactly the arithmetic of a single read.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/net/FloatRange.h"

#if defined(__SSE2__) && UINTPTR_MAX == UINT64_MAX
#include <emmintrin.h>
#define TVK_FLOAT_RUN_SSE2 1
#endif

// A run's few values are unrolled whole: at -O2 the loops would otherwise keep their counters and
// reload each range's fields per value.
#define TVK_UNROLL_RUN _Pragma("GCC unroll 8")

namespace tvk::net {

// The most bits a packed run takes: with up to 7 bits before it in its first byte, it is stored
// and loaded as the eight bytes from that byte.
constexpr unsigned kPackedRunBits = 56;
// The most bits of a run whose steps are put together as a sum in double precision (exact up to
// 53 bits), which costs fewer instructions than shifting them into place.
constexpr unsigned kSummedRunBits = 53;
// Past any buffer's bits, so that a run that does not pack never passes the packed paths' bounds
// check.
constexpr size_t kNeverPacked = size_t(1) << 48;

template <size_t N>
struct FloatRun {
    static_assert(N > 0, "a run has values");
    // Lanes are worked two at a time; an odd run's spare lane quantises 0 over an empty range.
    static constexpr size_t kLanes = (N + 1) & ~size_t(1);

    explicit FloatRun(const FloatRange (&from)[N])
    {
        unsigned at = 0;
        for (size_t i = 0; i < kLanes; ++i) {
            const FloatRange range = i < N ? from[i] : FloatRange();
            if (i < N) ranges[i] = range;
            min_d[i] = range.min_d;
            max_d[i] = range.max_d;
            inverse_precision_d[i] = range.inverse_precision_d;
            // A value a quarter step past the top step stands for any above it (their steps are
            // all the top step), so the reciprocal's path clamps there: its quotient then stays
            // within a quarter step of the top step, as QuantiseRangedFloat's capped guess does.
            const double past_top = range.min_d + (range.steps_d + 0.25) * range.precision_d;
            clamp_max_d[i] = past_top < range.max_d ? past_top : range.max_d;
            clear_of_whole_d[i] = range.clear_of_whole_d;
            precision_d[i] = range.precision_d;
            steps_d[i] = range.steps_d;
            mask[i] = range.mask;
            shift[i][0] = i < N ? at : 64;  // the spare lane is shifted out
            shift[i][1] = 0;
            scale[i] = i < N ? std::ldexp(1.0, int(at)) : 0.0;
            // The spare lane's quotient is 0, clear of any half step.
            placed_inverse_d[i] = range.inverse_precision_d * scale[i];
            placed_magic_d[i] = i < N ? std::ldexp(1.0, 52 + int(at)) : 0x1p52;
            placed_clear_d[i] = i < N ? range.clear_of_whole_d * scale[i] : 1.0;
            at += range.bits;
        }
        bits = at;
        packs = at <= kPackedRunBits;
        packed_bits = packs ? at : kNeverPacked;
        summed_bits = at <= kSummedRunBits ? at : kNeverPacked;
        for (size_t i = 0; i < 2; ++i) {
            two_to_52[i] = 0x1p52;
            sign[i] = -0.0;
            low_32[i] = 0xFFFFFFFFu;
        }
    }

    FloatRange ranges[N];
    unsigned bits = 0;     // of the whole run
    bool packs = false;    // whether it is written and read packed
    size_t packed_bits = kNeverPacked;  // `bits` when it packs
    size_t summed_bits = kNeverPacked;  // `bits` when its steps can be summed
    alignas(16) double min_d[kLanes];
    alignas(16) double max_d[kLanes];
    alignas(16) double inverse_precision_d[kLanes];
    alignas(16) double clamp_max_d[kLanes];
    alignas(16) double clear_of_whole_d[kLanes];
    alignas(16) double precision_d[kLanes];
    alignas(16) double steps_d[kLanes];
    alignas(16) uint64_t mask[kLanes];
    // Where each step lies in the packed run, as a shift count operand.
    alignas(16) uint64_t shift[kLanes][2];
    // The same as a factor, 2^shift (0 for the spare lane).
    alignas(16) double scale[kLanes];
    // The reciprocal, the rounding constant 2^52 and the bound of `clear_of_whole_d` times the
    // factor, for a summed run (see SumRun).
    alignas(16) double placed_inverse_d[kLanes];
    alignas(16) double placed_magic_d[kLanes];
    alignas(16) double placed_clear_d[kLanes];
    // Constants beside the fields, so that they are operands rather than built per run.
    alignas(16) double two_to_52[2];
    alignas(16) double sign[2];
    alignas(16) uint64_t low_32[2];
};

#if TVK_FLOAT_RUN_SSE2
inline __m128i LoadOperand(const uint64_t* at) { return _mm_load_si128(reinterpret_cast<const __m128i*>(at)); }

// Two lanes' steps, as whole numbers below 2^32 plus 2^52, at their places in the low lane of
// `packed`.
template <size_t N>
[[gnu::always_inline]] inline __m128i PackPair(__m128i packed, __m128d rounded, const FloatRun<N>& run, size_t lane)
{
    const __m128i steps = _mm_and_si128(_mm_castpd_si128(rounded), LoadOperand(run.low_32));
    const __m128i first = _mm_sll_epi64(steps, LoadOperand(run.shift[lane]));
    const __m128i other = _mm_sll_epi64(steps, LoadOperand(run.shift[lane + 1]));
    return _mm_or_si128(packed, _mm_or_si128(first, _mm_unpackhi_epi64(other, other)));
}

// Two lanes' values clamped to their ranges' minimums and `max` (the ranges' maximums or the
// reciprocal path's clamp), less the minimums. The clamp's comparisons return the bound for NaN,
// as the single quantiser's do.
template <size_t N>
[[gnu::always_inline]] inline __m128d ClampedOffset(const float (&values)[N], const FloatRun<N>& run, const double* max, size_t lane)
{
    const float second = lane + 1 < N ? values[lane + 1] : 0.0f;
    const __m128d v = _mm_cvtps_pd(_mm_setr_ps(values[lane], second, 0.0f, 0.0f));
    const __m128d min = _mm_load_pd(run.min_d + lane);
    return _mm_sub_pd(_mm_min_pd(_mm_max_pd(v, min), _mm_load_pd(max + lane)), min);
}
#endif

#if TVK_FLOAT_RUN_SSE2
// Two lanes' steps as whole numbers in double precision, worked out by division as
// QuantiseByDivision does: floor(offset / precision + 0.5), at most the top step; an empty range's
// 0 / 0 is NaN, which the maximum with 0 turns to step 0.
template <size_t N>
[[gnu::always_inline]] inline __m128d DividedSteps(const float (&values)[N], const FloatRun<N>& run, size_t lane)
{
    const __m128d magic = _mm_load_pd(run.two_to_52);
    const __m128d step = _mm_add_pd(_mm_div_pd(ClampedOffset(values, run, run.max_d, lane), _mm_load_pd(run.precision_d + lane)),
                                    _mm_set1_pd(0.5));
    const __m128d nearest = _mm_sub_pd(_mm_add_pd(step, magic), magic);
    const __m128d floor = _mm_sub_pd(nearest, _mm_and_pd(_mm_cmpgt_pd(nearest, step), _mm_set1_pd(1.0)));
    return _mm_min_pd(_mm_max_pd(floor, _mm_setzero_pd()), _mm_load_pd(run.steps_d + lane));
}
#endif

// The packed steps of a run's values, as QuantiseRangedFloat gives them. The product by the
// reciprocal (without the half) is rounded to the nearest whole number, which is
// floor(quotient + 0.5) wherever the product is clear of a half step by the margin
// QuantiseRangedFloat trusts; a run with a value nearer than that is worked out by division, as
// QuantiseByDivision does.
template <size_t N>
[[gnu::always_inline]] inline uint64_t QuantiseRun(const float (&values)[N], const FloatRun<N>& run)
{
#if TVK_FLOAT_RUN_SSE2
    // Adding 2^52 rounds a value below 2^51 to a whole number held in the low mantissa bits.
    const __m128d magic = _mm_load_pd(run.two_to_52);
    __m128d near_half = _mm_setzero_pd();
    __m128i packed = _mm_setzero_si128();
    TVK_UNROLL_RUN
    for (size_t lane = 0; lane < N; lane += 2) {
        const __m128d quotient = _mm_mul_pd(ClampedOffset(values, run, run.clamp_max_d, lane), _mm_load_pd(run.inverse_precision_d + lane));
        const __m128d rounded = _mm_add_pd(quotient, magic);
        const __m128d distance = _mm_andnot_pd(_mm_load_pd(run.sign), _mm_sub_pd(quotient, _mm_sub_pd(rounded, magic)));
        near_half = _mm_or_pd(near_half, _mm_cmpge_pd(distance, _mm_load_pd(run.clear_of_whole_d + lane)));
        packed = PackPair(packed, rounded, run, lane);
    }
    if (_mm_movemask_pd(near_half) != 0) [[unlikely]] {
        packed = _mm_setzero_si128();
        TVK_UNROLL_RUN
        for (size_t lane = 0; lane < N; lane += 2) packed = PackPair(packed, _mm_add_pd(DividedSteps(values, run, lane), magic), run, lane);
    }
    return uint64_t(_mm_cvtsi128_si64(packed));
#else
    uint64_t packed = 0;
    for (size_t i = 0; i < N; ++i) packed |= uint64_t(QuantiseRangedFloat(values[i], run.ranges[i])) << run.shift[i][0];
    return packed;
#endif
}

// The same for a run of up to kSummedRunBits, as the sum of its steps times their places' factors
// in double precision (whole numbers in disjoint bits, so the sum is exact). The reciprocal's
// quotient comes times the factor, 2^shift, and adding 2^(52 + shift) rounds it to a whole number
// of factors, the step in its place. Scaling by a power of two is exact, so the distance to that
// number and the margin it is held to scale with it, and every decision is the unscaled one's.
template <size_t N>
[[gnu::always_inline]] inline double SumRun(const float (&values)[N], const FloatRun<N>& run)
{
#if TVK_FLOAT_RUN_SSE2
    __m128d near_half = _mm_setzero_pd();
    __m128d sum = _mm_setzero_pd();
    TVK_UNROLL_RUN
    for (size_t lane = 0; lane < N; lane += 2) {
        const __m128d quotient = _mm_mul_pd(ClampedOffset(values, run, run.clamp_max_d, lane), _mm_load_pd(run.placed_inverse_d + lane));
        const __m128d magic = _mm_load_pd(run.placed_magic_d + lane);
        const __m128d placed = _mm_sub_pd(_mm_add_pd(quotient, magic), magic);
        const __m128d distance = _mm_andnot_pd(_mm_load_pd(run.sign), _mm_sub_pd(quotient, placed));
        near_half = _mm_or_pd(near_half, _mm_cmpge_pd(distance, _mm_load_pd(run.placed_clear_d + lane)));
        // The first pair starts the sum: adding it to 0 would cost an instruction.
        sum = lane == 0 ? placed : _mm_add_pd(sum, placed);
    }
    if (_mm_movemask_pd(near_half) != 0) [[unlikely]] {
        TVK_UNROLL_RUN
        for (size_t lane = 0; lane < N; lane += 2) {
            const __m128d placed = _mm_mul_pd(DividedSteps(values, run, lane), _mm_load_pd(run.scale + lane));
            sum = lane == 0 ? placed : _mm_add_pd(sum, placed);
        }
    }
    return _mm_cvtsd_f64(_mm_add_sd(sum, _mm_unpackhi_pd(sum, sum)));
#else
    return double(QuantiseRun(values, run));
#endif
}

// The values of a packed run, as single reads give them: float(min + step * precision) in double
// precision. False when a step lies above its range's top step.
template <size_t N>
[[gnu::always_inline]] inline bool DequantiseRun(uint64_t packed, const FloatRun<N>& run, float (&values)[N])
{
#if TVK_FLOAT_RUN_SSE2
    // A 32-bit step in the low mantissa bits of 2^52, less 2^52, is the step as a double.
    const __m128d magic = _mm_load_pd(run.two_to_52);
    const __m128i word = _mm_cvtsi64_si128(int64_t(packed));
    __m128d above = _mm_setzero_pd();
    TVK_UNROLL_RUN
    for (size_t lane = 0; lane < N; lane += 2) {
        // The first value starts the word; an odd run's spare lane has a mask of 0, so it may
        // hold anything.
        const __m128i first = lane == 0 ? word : _mm_srl_epi64(word, LoadOperand(run.shift[lane]));
        const __m128i both = lane + 1 < N ? _mm_unpacklo_epi64(first, _mm_srl_epi64(word, LoadOperand(run.shift[lane + 1]))) : first;
        const __m128i steps = _mm_and_si128(both, LoadOperand(run.mask + lane));
        const __m128d step = _mm_sub_pd(_mm_or_pd(_mm_castsi128_pd(steps), magic), magic);
        above = _mm_or_pd(above, _mm_cmpgt_pd(step, _mm_load_pd(run.steps_d + lane)));
        const __m128d value = _mm_add_pd(_mm_load_pd(run.min_d + lane), _mm_mul_pd(step, _mm_load_pd(run.precision_d + lane)));
        // Taken out as values rather than stored through the array's address, so that a caller's
        // array can live in registers.
        const __m128 pair = _mm_cvtpd_ps(value);
        values[lane] = _mm_cvtss_f32(pair);
        if (lane + 1 < N) values[lane + 1] = _mm_cvtss_f32(_mm_shuffle_ps(pair, pair, 1));
    }
    return _mm_movemask_pd(above) == 0;
#else
    bool ok = true;
    for (size_t i = 0; i < N; ++i) {
        const uint32_t step = uint32_t(packed >> run.shift[i][0]) & uint32_t(run.mask[i]);
        ok &= step <= run.ranges[i].steps;
        values[i] = float(run.ranges[i].min_d + double(step) * run.ranges[i].precision_d);
    }
    return ok;
#endif
}

}  // namespace tvk::net
