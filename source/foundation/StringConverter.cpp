/*
 * Turns values into text through overloads of one function. Numbers, vectors and quaternions go to
 * Format, widened where needed; it prints into a stack buffer and returns a baseString made from
 * it. The colour overload first reduces each component to a byte with ColorByte and packs the
 * four, while booleans and plain text skip the buffer.
 */
#include "foundation/StringConverter.h"

#include <cmath>
#include <cstdio>

#include "foundation/math/Color.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

namespace {

// Room for any of the formats below: four "%f" of floats up to FLT_MAX (39 digits and 7 more
// each) with their separators.
constexpr size_t kBufferSize = 256;

template <class... Args>
baseString Format(const char* format, Args... args)
{
    char buffer[kBufferSize];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return baseString(buffer);
}

// The low 8 bits of the component times 255, truncated toward zero; a value no integer holds
// (not a number, or beyond 2^62) gives 0.
uint32_t ColorByte(float component)
{
    // The product is taken in float and only then widened: 0.5 gives 127.5, which the cast below
    // cuts to 127.
    const double scaled = double(component * 255.0f);
    // Negated so that a NaN, which fails the comparison, also returns here; the limit keeps the
    // cast to int64_t defined.
    if (!(std::fabs(scaled) < 4.6e18)) return 0;
    // Components outside 0..1 wrap instead of clamping: 1.5 gives 382, kept as 126, and -1.0 gives
    // -255, kept as 1.
    return uint32_t(int64_t(scaled)) & 0xFFu;
}

}  // namespace

baseString StringConverter::toString(const bool& value) { return baseString(value ? "true" : "false"); }
// Printed as a number, not as a character: 'A' gives "65".
baseString StringConverter::toString(const char& value) { return Format("%d", int(value)); }
baseString StringConverter::toString(const unsigned char& value) { return Format("%u", unsigned(value)); }
baseString StringConverter::toString(const short int& value) { return Format("%d", int(value)); }
baseString StringConverter::toString(const unsigned short int& value) { return Format("%u", unsigned(value)); }
baseString StringConverter::toString(const unsigned int& value) { return Format("%u", value); }
baseString StringConverter::toString(const int& value) { return Format("%d", value); }
baseString StringConverter::toString(const float& value) { return Format("%f", double(value)); }
baseString StringConverter::toString(const char* value) { return baseString(value ? value : ""); }

baseString StringConverter::toString(const VECTOR2& value) { return Format("%f, %f", double(value.x), double(value.y)); }

baseString StringConverter::toString(const VECTOR3& value)
{
    return Format("%f, %f, %f", double(value.x), double(value.y), double(value.z));
}

baseString StringConverter::toString(const VECTOR4& value)
{
    return Format("%f, %f, %f, %f", double(value.x), double(value.y), double(value.z), double(value.w));
}

baseString StringConverter::toString(const QUAT& value)
{
    return Format("%f, %f, %f, %f", double(value.x), double(value.y), double(value.z), double(value.w));
}

baseString StringConverter::toString(const COLOR& value)
{
    const uint32_t packed = (ColorByte(value.a) << 24) | (ColorByte(value.r) << 16) | (ColorByte(value.g) << 8) | ColorByte(value.b);
    // There is no zero padding: blue 1 with the rest 0 prints "0xFF".
    return Format("0x%X", packed);
}
