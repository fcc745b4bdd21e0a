// StringHash.h: the string hash of the save-state stream's string table.
//
// The stream keeps each distinct text once; this cheap rolling hash lets it skip most full
// comparisons while it searches the table. The value is only ever compared in memory, never
// stored, but it is fixed so that the table behaves the same everywhere: start at 0; for each
// character c taken as a signed byte, h = (rotate-left-by-one of h within 31 bits + c) & 0x7FFFFFFF.
#pragma once

#include "base/Types.h"

namespace tvk {

inline constexpr uint32_t kStringHashMask = 0x7FFFFFFFu;

// Null hashes like the empty text, to 0.
constexpr uint32_t scStringHash(const char* text)
{
    uint32_t hash = 0;
    if (!text) return 0;
    for (; *text; ++text) {
        const uint32_t rotated = ((hash << 1) | (hash >> 30)) & kStringHashMask;  // bit 30 wraps to bit 0
        hash = (rotated + uint32_t(int32_t(int8_t(*text)))) & kStringHashMask;
    }
    return hash;
}

}  // namespace tvk
