// AIStreamValues.h: the raw values of the AI's save records (signed bytes and words, vectors as
// three floats) on a save-state stream, and how many bytes a record being read has left.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"
#include "foundation/scStream.h"

namespace tvk::ai_stream {

inline bool WriteInt8(scStream& stream, int8_t value) { return stream.WriteByte(uint8_t(value)); }
inline bool WriteInt32(scStream& stream, int32_t value) { return stream.WriteDWord(uint32_t(value)); }

inline bool ReadInt8(scStream& stream, int8_t& value)
{
    uint8_t raw = 0;
    if (!stream.ReadByte(raw)) return false;
    value = int8_t(raw);
    return true;
}

inline bool ReadUInt8(scStream& stream, uint8_t& value) { return stream.ReadByte(value) != nullptr; }

inline bool ReadInt32(scStream& stream, int32_t& value)
{
    uint32_t raw = 0;
    if (!stream.ReadDWord(raw)) return false;
    value = int32_t(raw);
    return true;
}

inline bool WriteVector(scStream& stream, const VECTOR3& v)
{
    return stream.WriteFloat(v.x) && stream.WriteFloat(v.y) && stream.WriteFloat(v.z);
}

inline bool ReadVector(scStream& stream, VECTOR3& v)
{
    return stream.ReadFloat(v.x) && stream.ReadFloat(v.y) && stream.ReadFloat(v.z);
}

inline uint32_t BytesLeft(const scStream& stream)
{
    const uint32_t end = stream.GetMaxReadDataSize(), position = stream.GetDataSize();
    return end > position ? end - position : 0;
}

}  // namespace tvk::ai_stream
