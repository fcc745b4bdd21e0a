#include "platform/net/BitBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/ByteOrder.h"

namespace tvk::net {

namespace {

// Room kept zeroed past the last byte, so that a value is placed with one 64-bit load and store.
constexpr size_t kPadding = 8;

uint64_t Load64(const uint8_t* p) { return tvk::LoadLE64(p); }
void Store64(uint8_t* p, uint64_t v)
{
    tvk::StoreLE32(p, uint32_t(v));
    tvk::StoreLE32(p + 4, uint32_t(v >> 32));
}

}  // namespace

unsigned RangeBits(uint32_t range) { return range ? 32u - unsigned(__builtin_clz(range)) : 0u; }

uint32_t RangeFloatSteps(float min, float max, float precision, bool* overflow)
{
    if (overflow) *overflow = false;
    if (!(precision > 0.0f) || !(max > min)) return 0;
    const double steps = std::floor((double(max) - double(min)) / double(precision));
    if (!(steps <= double(UINT32_MAX))) {
        if (overflow) *overflow = true;
        return UINT32_MAX;
    }
    return uint32_t(steps);
}

BitBuffer::BitBuffer(bool type_checked, size_t max_bytes)
    : m_data(kPadding, 0), m_max_bytes(max_bytes), m_type_checked(type_checked)
{
    PutBits(type_checked ? 1 : 0, 1);
}

BitBuffer::BitBuffer(const void* data, size_t size, size_t bits) : m_data(size + kPadding, 0), m_max_bytes(size)
{
    if (size) std::memcpy(m_data.data(), data, size);
    m_write_bits = std::min(bits, size * 8);
    // Bits beyond the count are not the sender's: they never reach a reader.
    if (m_write_bits % 8) m_data[m_write_bits / 8] &= uint8_t((1u << (m_write_bits % 8)) - 1);
    std::fill(m_data.begin() + std::ptrdiff_t((m_write_bits + 7) / 8), m_data.end(), 0);
    ResetReadPosition();
}

void BitBuffer::ResetReadPosition()
{
    m_read_bits = 0;
    m_read_error = false;
    uint32_t header = 0;
    if (GetBits(header, 1)) m_type_checked = header != 0;
}

bool BitBuffer::FailRead()
{
    m_read_error = true;
    return false;
}

bool BitBuffer::FailWrite()
{
    m_write_error = true;
    return false;
}

bool BitBuffer::PutBits(uint32_t value, unsigned bits)
{
    if (bits == 0) return !m_write_error;
    if (m_write_error || bits > 32) return FailWrite();
    if (m_write_bits + bits > m_max_bytes * 8) return FailWrite();
    if (bits < 32) value &= (1u << bits) - 1;
    const size_t byte = m_write_bits >> 3;
    if (m_data.size() < byte + kPadding + 1) m_data.resize(std::max(m_data.size() * 2, byte + kPadding + 1), 0);
    uint8_t* p = m_data.data() + byte;
    Store64(p, Load64(p) | (uint64_t(value) << (m_write_bits & 7)));
    m_write_bits += bits;
    return true;
}

bool BitBuffer::GetBits(uint32_t& value, unsigned bits)
{
    if (m_read_error) return false;
    if (bits == 0) {
        value = 0;
        return true;
    }
    if (bits > 32 || bits > m_write_bits - m_read_bits) return FailRead();
    const uint64_t word = Load64(m_data.data() + (m_read_bits >> 3)) >> (m_read_bits & 7);
    value = uint32_t(bits == 32 ? word : word & ((uint64_t(1) << bits) - 1));
    m_read_bits += bits;
    return true;
}

bool BitBuffer::WriteBits(uint32_t value, unsigned bits) { return PutBits(value, bits); }
bool BitBuffer::ReadBits(uint32_t& value, unsigned bits) { return GetBits(value, bits); }

bool BitBuffer::writeDataType(NetDataType type)
{
    return !m_type_checked || PutBits(uint32_t(type), kTagBits);
}

bool BitBuffer::readDataType(NetDataType expected)
{
    if (!m_type_checked) return !m_read_error;
    uint32_t tag = 0;
    if (!GetBits(tag, kTagBits)) return false;
    return tag == uint32_t(expected) ? true : FailRead();
}

// ---- Writers.

bool BitBuffer::writeBool(bool v) { return writeDataType(NetDataType::Bool) && PutBits(v ? 1 : 0, 1); }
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
    const uint32_t range = uint32_t(int64_t(max) - int64_t(min));
    return writeDataType(NetDataType::RangedInt32) && PutBits(uint32_t(int64_t(v) - int64_t(min)), RangeBits(range));
}

bool BitBuffer::writeRangedFloat32(float v, float min, float max, float precision)
{
    const uint32_t steps = RangeFloatSteps(min, max, precision);
    uint32_t q = 0;
    if (steps) {
        const double clamped = v < min ? double(min) : (v > max ? double(max) : double(v));
        const double step = std::floor((clamped - double(min)) / double(precision) + 0.5);
        q = step >= double(steps) ? steps : (step > 0.0 ? uint32_t(step) : 0u);  // NaN sends 0
    }
    return writeDataType(NetDataType::RangeFloat32) && PutBits(q, RangeBits(steps));
}

bool BitBuffer::writeString(const char* text, uint32_t max_length)
{
    if (!writeDataType(NetDataType::String)) return false;
    uint32_t length = 0;
    if (text)
        while (length < max_length && text[length]) ++length;
    for (uint32_t i = 0; i < length; ++i)
        if (!PutBits(uint8_t(text[i]), 8)) return false;
    return PutBits(0, 8);
}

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
    v = int32_t(int64_t(min) + int64_t(q));
    return true;
}

bool BitBuffer::readRangedFloat32(float& v, float min, float max, float precision)
{
    const uint32_t steps = RangeFloatSteps(min, max, precision);
    uint32_t q = 0;
    if (!readDataType(NetDataType::RangeFloat32) || !GetBits(q, RangeBits(steps))) return false;
    if (q > steps) return FailRead();
    v = steps ? float(double(min) + double(q) * double(precision)) : min;
    return true;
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
        if (length + 1 < size) out[length++] = char(c);
    }
    if (size) out[length] = 0;
    return !m_read_error;
}

bool BitBuffer::readBlob(void* out, uint32_t capacity, uint32_t& size)
{
    size = 0;
    uint32_t length = 0;
    if (!readDataType(NetDataType::Blob) || !readUInt32(length)) return false;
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
