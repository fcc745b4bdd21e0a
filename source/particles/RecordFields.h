// RecordFields.h: reading and writing one field of a live particle record by its byte offset
// (-1: the record has no such field).
#pragma once

#include <cstdint>
#include <cstring>

namespace tvk::particles {

template <typename T>
T ReadField(const char* record, int32_t offset, T fallback)
{
    if (offset < 0) return fallback;
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <typename T>
void WriteField(char* record, int32_t offset, const T& value)
{
    if (offset >= 0) std::memcpy(record + offset, &value, sizeof value);
}

}  // namespace tvk::particles
