#include "objects/OrrimPropertyText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tvk {
namespace {

constexpr float kChannelScale = 255.0f;
constexpr uint32_t kChannelMask = 0xFF;
constexpr int kAlphaShift = 24;
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr int kDecimal = 10;

baseString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

baseString Format(const char* format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return baseString();
    if (size_t(length) < sizeof small) return baseString(small, uint32_t(length));
    // Very large floats print dozens of digits; measure and format again into an exact buffer.
    baseString text;
    text.Grow(uint32_t(length), 0);
    va_start(args, format);
    std::vsnprintf(text.data(), size_t(length) + 1, format, args);
    va_end(args);
    return baseString(text.data(), uint32_t(length));
}

// The channel's byte: the component times 255 truncated toward zero, modulo 256. Computed in
// floating point so that out-of-range and non-finite components never overflow an integer.
uint32_t ChannelByte(float component)
{
    const double scaled = std::trunc(double(component) * double(kChannelScale));
    if (!std::isfinite(scaled)) return 0;
    double byte = std::fmod(scaled, 256.0);
    if (byte < 0) byte += 256.0;
    return uint32_t(byte) & kChannelMask;
}

const char* Safe(const char* text) { return text ? text : ""; }

// One number scanned with the format; 0 when nothing is read.
template <class T>
T ScanOne(const char* text, const char* format)
{
    T value = 0;
    std::sscanf(Safe(text), format, &value);
    return value;
}

}  // namespace

baseString PropertyText(int32_t value) { return Format("%d", value); }
baseString PropertyText(uint32_t value) { return Format("%u", value); }
baseString PropertyText(float value) { return Format("%f", double(value)); }
baseString PropertyText(const baseString& value) { return value; }
baseString PropertyText(const VECTOR2& v) { return Format("%f, %f", double(v.x), double(v.y)); }
baseString PropertyText(const VECTOR3& v) { return Format("%f, %f, %f", double(v.x), double(v.y), double(v.z)); }
baseString PropertyText(const VECTOR4& v)
{
    return Format("%f, %f, %f, %f", double(v.x), double(v.y), double(v.z), double(v.w));
}
baseString PropertyText(const QUAT& q)
{
    return Format("%f, %f, %f, %f", double(q.x), double(q.y), double(q.z), double(q.w));
}
baseString PropertyText(const COLOR& value) { return Format("0x%X", PropertyColorValue(value)); }
baseString PropertyText(bool value) { return baseString(value ? "true" : "false"); }

uint32_t PropertyColorValue(const COLOR& c)
{
    return ChannelByte(c.a) << kAlphaShift | ChannelByte(c.r) << kRedShift | ChannelByte(c.g) << kGreenShift |
           ChannelByte(c.b);
}

// The integers read as "%d" and "%u" scan them: the library's conversion of the longest number
// at the start (blanks skipped, a sign taken), kept to 32 bits; 0 when there is none. Without the
// scanner's set-up, which costs many times the conversion.
template <>
int32_t ParsePropertyText<int32_t>(const char* text) { return int32_t(std::strtol(Safe(text), nullptr, kDecimal)); }
template <>
uint32_t ParsePropertyText<uint32_t>(const char* text) { return uint32_t(std::strtoul(Safe(text), nullptr, kDecimal)); }
template <>
float ParsePropertyText<float>(const char* text) { return ScanOne<float>(text, "%f"); }

// The 8- and 16-bit types keep the low bits of the 32-bit number read.
template <>
int8_t ParsePropertyText<int8_t>(const char* text) { return int8_t(ParsePropertyText<int32_t>(text)); }
template <>
uint8_t ParsePropertyText<uint8_t>(const char* text) { return uint8_t(ParsePropertyText<uint32_t>(text)); }
template <>
int16_t ParsePropertyText<int16_t>(const char* text) { return int16_t(ParsePropertyText<int32_t>(text)); }
template <>
uint16_t ParsePropertyText<uint16_t>(const char* text) { return uint16_t(ParsePropertyText<uint32_t>(text)); }

template <>
baseString ParsePropertyText<baseString>(const char* text)
{
    return baseString(Safe(text));
}

template <>
VECTOR2 ParsePropertyText<VECTOR2>(const char* text)
{
    VECTOR2 v(0.0f, 0.0f);
    std::sscanf(Safe(text), "%f, %f", &v.x, &v.y);
    return v;
}

template <>
VECTOR3 ParsePropertyText<VECTOR3>(const char* text)
{
    VECTOR3 v(0.0f, 0.0f, 0.0f);
    std::sscanf(Safe(text), "%f, %f, %f", &v.x, &v.y, &v.z);
    return v;
}

template <>
VECTOR4 ParsePropertyText<VECTOR4>(const char* text)
{
    VECTOR4 v(0.0f, 0.0f, 0.0f, 0.0f);
    std::sscanf(Safe(text), "%f, %f, %f, %f", &v.x, &v.y, &v.z, &v.w);
    return v;
}

template <>
QUAT ParsePropertyText<QUAT>(const char* text)
{
    QUAT q(0.0f, 0.0f, 0.0f, 1.0f);
    std::sscanf(Safe(text), "%f, %f, %f, %f", &q.x, &q.y, &q.z, &q.w);
    return q;
}

template <>
COLOR ParsePropertyText<COLOR>(const char* text)
{
    unsigned v = 0;
    std::sscanf(Safe(text), "%X", &v);
    return COLOR(float((v >> kRedShift) & kChannelMask) / kChannelScale,
                 float((v >> kGreenShift) & kChannelMask) / kChannelScale, float(v & kChannelMask) / kChannelScale,
                 float(v >> kAlphaShift) / kChannelScale);
}

template <>
bool ParsePropertyText<bool>(const char* text)
{
    return std::strcmp(Safe(text), "true") == 0;
}

bool NormalizePropertyText(OrrimPropertyType type, const char* text, baseString& out)
{
    return WithValueType(type, [&](auto value) {
        using T = typename decltype(value)::Value;
        using Printed = typename decltype(value)::Print;
        out = PropertyText(Printed(ParsePropertyText<T>(text)));
        return true;
    });
}

}  // namespace tvk
