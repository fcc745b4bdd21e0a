// ChunkFileValues.h: single values stored as whole arrays of a chunk file (a u32 array of four
// little-endian bytes), read and written through UChunkFile.
#pragma once

#include "files/UChunkFile.h"
#include "base/ByteOrder.h"

namespace tvk {

// The next array as a u32; false (cursor unmoved) when it is missing or not four bytes long.
inline bool ReadChunkU32(UChunkFile& file, uint32_t& value)
{
    uint8_t bytes[4];
    if (!file.GetNextArray(bytes, sizeof bytes)) return false;
    value = LoadLE32(bytes);
    return true;
}

inline void WriteChunkU32(UChunkFile& file, uint32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    file.WriteArray(bytes, sizeof bytes);
}

inline bool ReadChunkFloat(UChunkFile& file, float& value)
{
    uint8_t bytes[4];
    if (!file.GetNextArray(bytes, sizeof bytes)) return false;
    value = LoadLEFloat(bytes);
    return true;
}

inline void WriteChunkFloat(UChunkFile& file, float value)
{
    uint8_t bytes[4];
    StoreLEFloat(bytes, value);
    file.WriteArray(bytes, sizeof bytes);
}

}  // namespace tvk
