// SaveStreamReads.h: reads of signed words from a save stream and the bound that keeps a count
// read from a save within what the stream still holds (a corrupt count must never ask for more
// memory than the save could describe).
#pragma once

#include "base/Types.h"
#include "foundation/scStream.h"

namespace tvk::savestream {

inline bool ReadInt(scStream& stream, int32_t& value)
{
    uint32_t raw = 0;
    if (!stream.ReadDWord(raw)) return false;
    value = int32_t(raw);
    return true;
}

inline bool WriteInt(scStream& stream, int32_t value) { return stream.WriteDWord(uint32_t(value)); }

inline uint32_t BytesLeft(const scStream& stream)
{
    const uint32_t end = stream.GetMaxReadDataSize();
    const uint32_t position = stream.GetDataSize();
    return position < end ? end - position : 0;
}

// Reads a count of records of at least `min_bytes` each; false when negative or when the stream
// cannot hold that many.
inline bool ReadCount(scStream& stream, uint32_t min_bytes, int32_t& count)
{
    return ReadInt(stream, count) && count >= 0 && uint32_t(count) <= BytesLeft(stream) / min_bytes;
}

}  // namespace tvk::savestream
