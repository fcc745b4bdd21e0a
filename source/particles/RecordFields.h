// RecordFields.h: reading and writing one field of a live particle record by its byte offset
// (-1: the record has no such field).
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/math/Vector.h"

namespace tvk::particles {

template <typename T>
T ReadField(const char* record, int32_t offset, T fallback)
{
    if (offset < 0) return fallback;
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Vectors are read word by word: one 12-byte copy became a narrow store followed by a wide load
// of the same stack slot, which stalls store forwarding on every particle.
inline VECTOR3 ReadField(const char* record, int32_t offset, const VECTOR3& fallback)
{
    if (offset < 0) return fallback;
    float x, y, z;
    std::memcpy(&x, record + offset, 4);
    std::memcpy(&y, record + offset + 4, 4);
    std::memcpy(&z, record + offset + 8, 4);
    return VECTOR3(x, y, z);
}

template <typename T>
void WriteField(char* record, int32_t offset, const T& value)
{
    if (offset >= 0) std::memcpy(record + offset, &value, sizeof value);
}

}  // namespace tvk::particles
