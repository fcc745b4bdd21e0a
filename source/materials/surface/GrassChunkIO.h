// GrassChunkIO.h: the one-value arrays and fixed-size record arrays of the grass chunks.
//
// Every read checks the array's length first: a one-value read takes exactly 4 bytes, a record
// array exactly count x record size (count 0 or more, without overflow); a failed read moves
// nothing.
#pragma once

#include <climits>
#include <vector>

#include "base/ByteOrder.h"
#include "files/UChunkFile.h"

namespace tvk {

inline void WriteGrassI32(UChunkFile* file, int32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, uint32_t(value));
    file->WriteArray(bytes, 4);
}

inline void WriteGrassF32(UChunkFile* file, float value)
{
    uint8_t bytes[4];
    StoreLEFloat(bytes, value);
    file->WriteArray(bytes, 4);
}

inline bool ReadGrassI32(UChunkFile* file, int32_t& value)
{
    uint8_t bytes[4];
    if (!file->GetNextArray(bytes, 4)) return false;
    value = int32_t(LoadLE32(bytes));
    return true;
}

inline bool ReadGrassF32(UChunkFile* file, float& value)
{
    uint8_t bytes[4];
    if (!file->GetNextArray(bytes, 4)) return false;
    value = LoadLEFloat(bytes);
    return true;
}

// The next array as `count` records of `record_size` bytes; false (nothing read, cursor unmoved)
// when its length is anything else.
inline bool ReadGrassRecords(UChunkFile* file, int32_t count, int32_t record_size, std::vector<uint8_t>& out)
{
    if (count < 0 || record_size <= 0 || count > INT_MAX / record_size) return false;
    const int32_t length = count * record_size;
    if (file->IsArraysFinished() || file->GetCurrentArrayLength() != length) return false;
    out.resize(size_t(length));
    if (length == 0) {
        file->SkipNextArray();
        return true;
    }
    return file->GetNextArray(out.data(), length);
}

}  // namespace tvk
