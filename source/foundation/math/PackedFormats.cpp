/*
 * Packs float colours and vectors into integer words and unpacks them by scaling, truncating and
 * shifting each component into its bit field.
 */
#include "foundation/math/PackedFormats.h"

#include "foundation/math/Scalar.h"

using tvk::TruncToInt32;

namespace {

constexpr float kByteScale = 255.0f;
constexpr float kInvByteScale = 1.0f / 255.0f;
constexpr float kFiveBitScale = 31.0f;
constexpr float kSixBitScale = 63.0f;
constexpr float kNormalScale = 127.0f;
constexpr float kInvNormalScale = 1.0f / 127.0f;
// 128 for the zero component plus 0.5 so that the truncation rounds to the nearest byte.
constexpr float kNormalBias = 128.5f;
constexpr int kNormalZero = 128;

// Truncates without clamping, so c must lie in 0..1: 0.5 gives 127, while 1.5 would give 382 and
// spill into the neighbouring byte.
uint32_t Channel(float c) { return uint32_t(TruncToInt32(c * kByteScale)); }
// -1 gives 1.5, stored as 1; 0 gives 128; 1 gives 255.5, stored as 255.
uint32_t NormalByte(float c) { return uint32_t(TruncToInt32(c * kNormalScale + kNormalBias)); }
float ByteToUnit(uint32_t argb, int shift) { return float((argb >> shift) & 0xFFu) * kInvByteScale; }
// The cast to int comes before the subtraction; unsigned arithmetic would wrap for bytes below
// 128.
float ByteToSigned(uint32_t packed, int shift) { return float(int((packed >> shift) & 0xFFu) - kNormalZero) * kInvNormalScale; }

}  // namespace

uint32_t COLOR2DWORD(const COLOR& c)
{
    return (Channel(c.a) << 24) | (Channel(c.r) << 16) | (Channel(c.g) << 8) | Channel(c.b);
}

COLOR DWORD2COLOR(uint32_t argb)
{
    return COLOR(ByteToUnit(argb, 16), ByteToUnit(argb, 8), ByteToUnit(argb, 0), ByteToUnit(argb, 24));
}

uint16_t COLOR2WORD565(const COLOR& c)
{
    uint32_t red = uint32_t(TruncToInt32(c.r * kFiveBitScale));
    uint32_t green = uint32_t(TruncToInt32(c.g * kSixBitScale)) & 0x3Fu;
    uint32_t blue = uint32_t(TruncToInt32(c.b * kFiveBitScale)) & 0x1Fu;
    // Red needs no mask because the cast to 16 bits drops whatever lies above its five bits.
    return uint16_t((red << 11) | (green << 5) | blue);
}

uint32_t VECTOR32DWORD(const VECTOR3& v)
{
    return NormalByte(v.x) | (NormalByte(v.y) << 8) | (NormalByte(v.z) << 16);
}

VECTOR3 DWORD2VECTOR3(uint32_t packed)
{
    return VECTOR3(ByteToSigned(packed, 0), ByteToSigned(packed, 8), ByteToSigned(packed, 16));
}
