// The carry-less multiplication kernel of the CRC-32: four 128-bit lanes are folded forward by
// 512 bits per step with PCLMULQDQ, then folded into one lane, reduced to 64 bits and finally to
// the 32-bit register by Barrett reduction. All constants live in the bit-reflected domain of the
// CRC and are derived below from the polynomial, so the kernel gives exactly the table step's values.
#include "foundation/CRC32Kernels.h"

#include <immintrin.h>

namespace tvk::crc32 {
namespace {

// The polynomial in normal form with its x^32 term.
constexpr uint64_t kFullPolynomial = 0x104C11DB7ull;

constexpr uint64_t Reflect(uint64_t value, unsigned bits)
{
    uint64_t result = 0;
    for (unsigned i = 0; i < bits; ++i)
        if ((value >> i) & 1) result |= 1ull << (bits - 1 - i);
    return result;
}

// x^n mod P, reflected and shifted into the 33-bit form the multiplications use.
constexpr uint64_t FoldConstant(unsigned n)
{
    uint64_t remainder = 1;
    for (unsigned i = 0; i < n; ++i) {
        remainder <<= 1;
        if (remainder & (1ull << 32)) remainder ^= kFullPolynomial;
    }
    return Reflect(remainder, 32) << 1;
}

// floor(x^64 / P), reflected over its 33 bits: the Barrett constant.
constexpr uint64_t BarrettQuotient()
{
    uint64_t quotient = 0;
    uint64_t remainder = 0;
    for (int bit = 64; bit >= 0; --bit) {
        remainder = (remainder << 1) | (bit == 64 ? 1 : 0);
        if (remainder & (1ull << 32)) {
            quotient |= 1ull << bit;
            remainder ^= kFullPolynomial;
        }
    }
    return Reflect(quotient, 33);
}

constexpr unsigned kLaneBits = 128;
constexpr uint64_t kFold4Low = FoldConstant(4 * kLaneBits + 32);   // four lanes forward: low half
constexpr uint64_t kFold4High = FoldConstant(4 * kLaneBits - 32);  // and high half
constexpr uint64_t kFold1Low = FoldConstant(kLaneBits + 32);       // one lane forward
constexpr uint64_t kFold1High = FoldConstant(kLaneBits - 32);
constexpr uint64_t kFold64 = FoldConstant(64);                     // 96 bits down to 64
constexpr uint64_t kBarrettMu = BarrettQuotient();
constexpr uint64_t kReflectedPolynomial = Reflect(kFullPolynomial, 33);

// The well-known values of these constants for the IEEE polynomial: a check of the derivation.
static_assert(kFold4Low == 0x154442BD4ull && kFold4High == 0x1C6E41596ull);
static_assert(kFold1Low == 0x1751997D0ull && kFold1High == 0x0CCAA009Eull);
static_assert(kFold64 == 0x163CD6124ull && kBarrettMu == 0x1F7011641ull);
static_assert(kReflectedPolynomial == 0x1DB710641ull);

constexpr size_t kBlockBytes = 64;
constexpr size_t kLaneBytes = 16;

#define TVK_CLMUL_TARGET __attribute__((target("pclmul,sse2")))

TVK_CLMUL_TARGET inline __m128i Load(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// lane * x^(distance): both 64-bit halves multiplied by their constants and summed.
TVK_CLMUL_TARGET inline __m128i Fold(__m128i lane, __m128i constants)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00),
                         _mm_clmulepi64_si128(lane, constants, 0x11));
}

// Requires length >= 64 and a multiple of 16.
TVK_CLMUL_TARGET uint32_t FoldBlocks(uint32_t crc, const uint8_t* data, size_t length)
{
    __m128i lane0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(int(crc)));
    __m128i lane1 = Load(data + 16);
    __m128i lane2 = Load(data + 32);
    __m128i lane3 = Load(data + 48);
    data += kBlockBytes;
    length -= kBlockBytes;

    const __m128i fold4 = _mm_set_epi64x(int64_t(kFold4High), int64_t(kFold4Low));
    for (; length >= kBlockBytes; data += kBlockBytes, length -= kBlockBytes) {
        lane0 = _mm_xor_si128(Fold(lane0, fold4), Load(data));
        lane1 = _mm_xor_si128(Fold(lane1, fold4), Load(data + 16));
        lane2 = _mm_xor_si128(Fold(lane2, fold4), Load(data + 32));
        lane3 = _mm_xor_si128(Fold(lane3, fold4), Load(data + 48));
    }

    const __m128i fold1 = _mm_set_epi64x(int64_t(kFold1High), int64_t(kFold1Low));
    __m128i acc = _mm_xor_si128(Fold(lane0, fold1), lane1);
    acc = _mm_xor_si128(Fold(acc, fold1), lane2);
    acc = _mm_xor_si128(Fold(acc, fold1), lane3);
    for (; length >= kLaneBytes; data += kLaneBytes, length -= kLaneBytes)
        acc = _mm_xor_si128(Fold(acc, fold1), Load(data));

    // 128 bits to 64: the low half moves forward by 64 bits onto the high half.
    const __m128i low32_mask = _mm_setr_epi32(-1, 0, -1, 0);
    acc = _mm_xor_si128(_mm_srli_si128(acc, 8), _mm_clmulepi64_si128(acc, fold1, 0x10));
    // 64 bits to 32 plus a 32-bit carry.
    const __m128i fold64 = _mm_set_epi64x(0, int64_t(kFold64));
    acc = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(acc, low32_mask), fold64, 0x00),
                        _mm_srli_si128(acc, 4));
    // Barrett reduction to the 32-bit register.
    const __m128i barrett = _mm_set_epi64x(int64_t(kBarrettMu), int64_t(kReflectedPolynomial));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(acc, low32_mask), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32_mask), barrett, 0x00);
    acc = _mm_xor_si128(acc, t);
    return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(acc, 4)));
}

}  // namespace

bool FoldingAvailable()
{
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    }();
    return available;
}

uint32_t UpdateFolded(uint32_t crc, const uint8_t* data, size_t length)
{
    if (length < kBlockBytes) return UpdateSliced(crc, data, length);
    const size_t folded = length & ~(kLaneBytes - 1);
    crc = FoldBlocks(crc, data, folded);
    return UpdateSliced(crc, data + folded, length - folded);
}

}  // namespace tvk::crc32
