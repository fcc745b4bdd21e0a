/*
 * Moves typed values in and out of a bit-packed buffer. A writer sends an optional type tag and
 * then the value through PutBits, and its reader mirrors it with GetBits, so both sides must make
 * the same calls with the same ranges in the same order. Writes advance m_write_bits, reads
 * advance m_read_bits up to it, and an error on either side makes its later values fail. A change
 * of errors, storage or typing must refresh the packed bounds, which the header's inline run paths
 * test in place of those conditions.
 */
#include "platform/net/BitBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvk::net {

BitBuffer::BitBuffer(bool type_checked, size_t max_bytes)
    : m_words(kPaddingWords), m_max_bytes(max_bytes), m_type_checked(type_checked)
{
    // The bounds start at zero because only padding words exist yet, so the first packed run takes
    // the checked path and grows the storage.
    UpdatePackedBounds();
    PutBits(type_checked ? 1 : 0, 1);
}

// The size is rounded up to whole words before the padding is added: 5 bytes take 2 + 3 words.
BitBuffer::BitBuffer(const void* data, size_t size, size_t bits)
    : m_words(data, size, (size + 3) / 4 + kPaddingWords), m_max_bytes(size)
{
    uint8_t* bytes = Bytes();
    m_write_bits = std::min(bits, size * 8);
    // Bits beyond the count are not the sender's: they never reach a reader.
    if (m_write_bits % 8) bytes[m_write_bits / 8] &= uint8_t((1u << (m_write_bits % 8)) - 1);
    // Eight-byte loads reach past the last written bit, and a later write ORs into its first byte,
    // so the rest must be zero. With 13 bits, byte 1 keeps its low 5 bits and the fill starts at
    // byte 2.
    std::fill(bytes + (m_write_bits + 7) / 8, bytes + m_words.size() * 4, 0);
    ResetReadPosition();
}

// The error is cleared first, since GetBits refuses to read while it is set. Without a header bit
// the read error is set again and the typing stays as it was.
void BitBuffer::ResetReadPosition()
{
    m_read_bits = 0;
    m_read_error = false;
    uint32_t header = 0;
    if (GetBits(header, 1)) m_type_checked = header != 0;
    UpdatePackedBounds();
}

// Nothing clears a write error. Refreshing the bounds sets the packed end to 0, which sends later
// packed runs to the checked path, where they fail too.
bool BitBuffer::FailWrite()
{
    m_write_error = true;
    UpdatePackedBounds();
    return false;
}

void BitBuffer::UpdatePackedBounds()
{
    // A packed store takes the eight bytes from the run's first byte: the padding words hold them.
    const size_t stored_bits = (m_words.size() - kPaddingWords) * 32;
    // Padding words do not count as room: 8 words give (8 - 3) * 32 = 160 bits, or fewer if the
    // maximum size is lower.
    m_packed_write_end = m_write_error || m_type_checked ? 0 : std::min(m_max_bytes * 8, stored_bits);
    m_packed_read_block = m_read_error || m_type_checked ? kNeverPacked : 0;
}

// At least doubles the storage, so that a long series of writes grows it seldom: from 3 words, a
// write in word 1 needs 4 and gets 6.
void BitBuffer::Grow(size_t word)
{
    // The new words need no zeros: every write stores the eight bytes from the byte it starts in,
    // so the bytes it takes back and those a reader loads within the written bits were stored.
    m_words.grow(std::max(m_words.size() * 2, word + kPaddingWords));
    UpdatePackedBounds();
}

bool BitBuffer::WriteBits(uint32_t value, unsigned bits) { return PutBits(value, bits); }
bool BitBuffer::ReadBits(uint32_t& value, unsigned bits) { return GetBits(value, bits); }

// ---- Writers.

bool BitBuffer::writeBool(bool v) { return writeDataType(NetDataType::Bool) && PutBits(v ? 1 : 0, 1); }
// A failed tag stops the value from being written. Signed values go out as the unsigned pattern of
// their width, so -1 is sent as 255.
bool BitBuffer::writeChar8(int8_t v) { return writeDataType(NetDataType::Char8) && PutBits(uint8_t(v), 8); }
bool BitBuffer::writeUChar8(uint8_t v) { return writeDataType(NetDataType::UChar8) && PutBits(v, 8); }
bool BitBuffer::writeInt16(int16_t v) { return writeDataType(NetDataType::Int16) && PutBits(uint16_t(v), 16); }
bool BitBuffer::writeUInt16(uint16_t v) { return writeDataType(NetDataType::UInt16) && PutBits(v, 16); }
bool BitBuffer::writeInt32(int32_t v) { return writeDataType(NetDataType::Int32) && PutBits(uint32_t(v), 32); }
bool BitBuffer::writeUInt32(uint32_t v) { return writeDataType(NetDataType::UInt32) && PutBits(v, 32); }

bool BitBuffer::writeFloat32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return writeDataType(NetDataType::Float32) && PutBits(bits, 32);
}

// An inverted range collapses to min and takes no value bits. Otherwise 7 over [5, 20] is sent as
// 2 in 4 bits, the width of the range 15.
bool BitBuffer::writeRangedUInt32(uint32_t v, uint32_t min, uint32_t max)
{
    if (max < min) max = min;
    v = v < min ? min : (v > max ? max : v);
    return writeDataType(NetDataType::RangedUInt32) && PutBits(v - min, RangeBits(max - min));
}

bool BitBuffer::writeRangedInt32(int32_t v, int32_t min, int32_t max)
{
    if (max < min) max = min;
    v = v < min ? min : (v > max ? max : v);
    // The subtraction is done in 64 bits because the full int32_t range would overflow 32-bit
    // signed arithmetic; the result still fits uint32_t.
    const uint32_t range = uint32_t(int64_t(max) - int64_t(min));
    return writeDataType(NetDataType::RangedInt32) && PutBits(uint32_t(int64_t(v) - int64_t(min)), RangeBits(range));
}

bool BitBuffer::writeRangedFloat32(float v, float min, float max, float precision)
{
    return writeRangedFloat32(v, FloatRange(min, max, precision));
}

// Stops at the first failure; values before it stay in the buffer.
bool BitBuffer::WriteOneByOne(const float* values, const FloatRange* ranges, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!writeRangedFloat32(values[i], ranges[i])) return false;
    return true;
}

bool BitBuffer::ReadOneByOne(float* values, const FloatRange* ranges, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!readRangedFloat32(values[i], ranges[i])) return false;
    return true;
}

bool BitBuffer::writeString(const char* text, uint32_t max_length)
{
    if (!writeDataType(NetDataType::String)) return false;
    uint32_t length = 0;
    // The limit is tested before the character, so text without a zero is not read past
    // max_length. Null text is sent as an empty string.
    if (text)
        while (length < max_length && text[length]) ++length;
    for (uint32_t i = 0; i < length; ++i)
        if (!PutBits(uint8_t(text[i]), 8)) return false;
    return PutBits(0, 8);
}

// The count goes through writeUInt32 and so carries its own tag when type-checked. A blob that
// does not fit fails partway, with its first bytes already written.
bool BitBuffer::writeBlob(const void* data, uint32_t size)
{
    if (!writeDataType(NetDataType::Blob) || !writeUInt32(size)) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i)
        if (!PutBits(bytes[i], 8)) return false;
    return true;
}

// ---- Readers.

bool BitBuffer::readBool(bool& v)
{
    // Reading into a local leaves the caller's value untouched on failure, as in the other
    // single-value readers.
    uint32_t bit = 0;
    if (!readDataType(NetDataType::Bool) || !GetBits(bit, 1)) return false;
    v = bit != 0;
    return true;
}

bool BitBuffer::readChar8(int8_t& v)
{
    uint32_t bits = 0;
    if (!readDataType(NetDataType::Char8) || !GetBits(bits, 8)) return false;
    v = int8_t(uint8_t(bits));
    return true;
}

bool BitBuffer::readUChar8(uint8_t& v)
{
    uint32_t bits = 0;
    if (!readDataType(NetDataType::UChar8) || !GetBits(bits, 8)) return false;
    v = uint8_t(bits);
    return true;
}

bool BitBuffer::readInt16(int16_t& v)
{
    uint32_t bits = 0;
    if (!readDataType(NetDataType::Int16) || !GetBits(bits, 16)) return false;
    v = int16_t(uint16_t(bits));
    return true;
}

bool BitBuffer::readUInt16(uint16_t& v)
{
    uint32_t bits = 0;
    if (!readDataType(NetDataType::UInt16) || !GetBits(bits, 16)) return false;
    v = uint16_t(bits);
    return true;
}

bool BitBuffer::readInt32(int32_t& v)
{
    uint32_t bits = 0;
    if (!readDataType(NetDataType::Int32) || !GetBits(bits, 32)) return false;
    v = int32_t(bits);
    return true;
}

bool BitBuffer::readUInt32(uint32_t& v) { return readDataType(NetDataType::UInt32) && GetBits(v, 32); }

bool BitBuffer::readFloat32(float& v)
{
    uint32_t bits = 0;
    if (!readDataType(NetDataType::Float32) || !GetBits(bits, 32)) return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

bool BitBuffer::readRangedUInt32(uint32_t& v, uint32_t min, uint32_t max)
{
    if (max < min) max = min;
    uint32_t q = 0;
    if (!readDataType(NetDataType::RangedUInt32) || !GetBits(q, RangeBits(max - min))) return false;
    // The width can hold more than the range: [0, 20] takes 5 bits, so 21 to 31 can arrive and
    // must fail.
    if (q > max - min) return FailRead();
    v = min + q;
    return true;
}

bool BitBuffer::readRangedInt32(int32_t& v, int32_t min, int32_t max)
{
    if (max < min) max = min;
    const uint32_t range = uint32_t(int64_t(max) - int64_t(min));
    uint32_t q = 0;
    if (!readDataType(NetDataType::RangedInt32) || !GetBits(q, RangeBits(range))) return false;
    if (q > range) return FailRead();
    // Adding in 64 bits keeps a large step from overflowing: min -10 and step 7 give -3.
    v = int32_t(int64_t(min) + int64_t(q));
    return true;
}

bool BitBuffer::readRangedFloat32(float& v, float min, float max, float precision)
{
    return readRangedFloat32(v, FloatRange(min, max, precision));
}

bool BitBuffer::readString(char* out, size_t size)
{
    if (size) out[0] = 0;
    if (!readDataType(NetDataType::String)) return false;
    size_t length = 0;
    for (;;) {
        uint32_t c = 0;
        if (!GetBits(c, 8)) break;
        if (c == 0) break;
        // Surplus characters are still consumed, so the cursor ends after the terminator: "abcdef"
        // into 4 bytes gives "abc".
        if (length + 1 < size) out[length++] = char(c);
    }
    if (size) out[length] = 0;
    // Both breaks arrive here; only the error flag tells a terminator from running out of bits.
    return !m_read_error;
}

bool BitBuffer::readBlob(void* out, uint32_t capacity, uint32_t& size)
{
    size = 0;
    uint32_t length = 0;
    if (!readDataType(NetDataType::Blob) || !readUInt32(length)) return false;
    // Checked before any byte is copied. The 64-bit product matters because a length of 0x20000000
    // times 8 would wrap to 0 in 32 bits.
    if (length > capacity || uint64_t(length) * 8 > GetRemainingBits()) return FailRead();
    uint8_t* bytes = static_cast<uint8_t*>(out);
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t b = 0;
        if (!GetBits(b, 8)) return false;
        bytes[i] = uint8_t(b);
    }
    size = length;
    return true;
}

}  // namespace tvk::net
