// Types.h: the engine's fixed-width type rules.
//
// The engine was designed for a 32-bit platform whose `unsigned long` and `long` are 32 bits.
// Everywhere the design says "unsigned long", "long" or "DWORD" we use uint32_t / int32_t (never
// `unsigned long`, which is 64 bits here), and "none" values such as 0xFFFFFFFF and -1 keep their
// 32-bit meaning. 16-bit text is char16_t / uint16_t, never wchar_t (32 bits here). Where a rule
// takes bytes as signed, the code says int8_t explicitly.
//
// Files, archives, chunk files, save streams and network messages are serialised field by field,
// little-endian (see ByteOrder.h); in-memory records keep the design's field order and meaning with
// native 64-bit pointers and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvk {

// A value that the design stores as "none" in a 32-bit unsigned field.
inline constexpr uint32_t kNone32 = 0xFFFFFFFFu;

}  // namespace tvk

// The engine's 16-bit character (the design's "unsigned short" text).
using wchar16 = uint16_t;

static_assert(sizeof(float) == 4, "the engine's data formats store 32-bit floats");
static_assert(sizeof(wchar16) == 2);
