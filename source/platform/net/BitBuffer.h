// BitBuffer.h: the network kit's typed bit buffer, the container of every network record.
//
// Layout. Values are packed bit after bit with no padding between them. Bits fill each byte from
// the least significant bit up, and a value of n bits goes out least significant bit first, so a
// byte-aligned 16- or 32-bit value reads as little-endian bytes. The first bit of every buffer is
// its header: 1 when the buffer is type-checked. In a type-checked buffer every value is preceded
// by its data-type tag (`NetDataType`), a ranged value over [0, 31] (5 bits); a reader that meets
// another tag than the one it expects fails. Without type checking no tags are written.
//
// Encodings: Bool 1 bit; Char8/UChar8 8; Int16/UInt16 16; Int32/UInt32/Float32 32 (IEEE bits);
// String: 8 bits per character up to the first zero (at most the writer's maximum), then a zero
// byte (untagged); Blob: tag 19, then a UInt32 byte count (with its own tag 8), then the bytes.
// Ranged values over [a, b] take as many bits as the highest set bit of the range needs
// (`RangeBits`): an unsigned or signed integer is sent as v - a; a float with precision p is
// clamped to [a, b] and sent as floor((v - a) / p + 0.5) over the range floor((b - a) / p).
//
// Peers' bytes are outside input: every read is bounds-checked against the bits received, a
// ranged value above its range's top step and a blob longer than the reader's room fail, and a
// failed read sets an error that stays set (so a parser reads a whole record and tests once).
// Writes beyond the buffer's maximum size fail and set the write error instead of growing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvk::net {

// The data-type tags of typed values (numbers 4, 9, 10, 14, 17 and 18 are not used by the game).
enum class NetDataType : uint8_t {
    NoType = 0,
    Bool = 1,
    Char8 = 2,
    UChar8 = 3,
    Int16 = 5,
    UInt16 = 6,
    Int32 = 7,
    UInt32 = 8,
    RangedInt32 = 11,
    RangedUInt32 = 12,
    Float32 = 13,
    RangeFloat32 = 15,
    String = 16,
    Blob = 19,
};

// Bits needed for the values 0..range: the highest set bit plus one (0 for a range of 0).
unsigned RangeBits(uint32_t range);
// The top step of a ranged float: floor((max - min) / precision), at most 0xFFFFFFFF; `overflow`
// (when given) is set when the quotient exceeds 32 bits.
uint32_t RangeFloatSteps(float min, float max, float precision, bool* overflow = nullptr);

class BitBuffer {
public:
    // Largest buffer a message may carry, and the tag width.
    static constexpr size_t kMaxBytes = 16 * 1024;
    static constexpr unsigned kTagBits = 5;

    // An empty buffer to write into; the header bit records `type_checked`.
    explicit BitBuffer(bool type_checked = false, size_t max_bytes = kMaxBytes);
    // A received buffer to read from: the bytes are copied and the header bit read (an empty
    // buffer is a read error at once). `bits` (at most size * 8) is how many of them were written;
    // by default all.
    BitBuffer(const void* data, size_t size, size_t bits = SIZE_MAX);

    bool IsTypeChecked() const { return m_type_checked; }
    // Bytes written so far (the last one zero-padded) and their storage.
    size_t GetDataSize() const { return (m_write_bits + 7) / 8; }
    const uint8_t* GetData() const { return m_data.data(); }
    size_t GetWriteBits() const { return m_write_bits; }
    size_t GetReadBits() const { return m_read_bits; }
    size_t GetRemainingBits() const { return m_write_bits - m_read_bits; }
    bool HasReadError() const { return m_read_error; }
    bool HasWriteError() const { return m_write_error; }
    // Starts reading again after the header bit, clearing the read error.
    void ResetReadPosition();

    // Raw bits (n up to 32), untagged.
    bool WriteBits(uint32_t value, unsigned bits);
    bool ReadBits(uint32_t& value, unsigned bits);

    // Typed values.
    bool writeBool(bool v);
    bool writeChar8(int8_t v);
    bool writeUChar8(uint8_t v);
    bool writeInt16(int16_t v);
    bool writeUInt16(uint16_t v);
    bool writeInt32(int32_t v);
    bool writeUInt32(uint32_t v);
    bool writeFloat32(float v);
    // Values outside [min, max] are clamped.
    bool writeRangedUInt32(uint32_t v, uint32_t min, uint32_t max);
    bool writeRangedInt32(int32_t v, int32_t min, int32_t max);
    bool writeRangedFloat32(float v, float min, float max, float precision);
    // The characters up to the first zero, at most `max_length` of them, then a zero byte.
    bool writeString(const char* text, uint32_t max_length);
    bool writeBlob(const void* data, uint32_t size);

    bool readBool(bool& v);
    bool readChar8(int8_t& v);
    bool readUChar8(uint8_t& v);
    bool readInt16(int16_t& v);
    bool readUInt16(uint16_t& v);
    bool readInt32(int32_t& v);
    bool readUInt32(uint32_t& v);
    bool readFloat32(float& v);
    bool readRangedUInt32(uint32_t& v, uint32_t min, uint32_t max);
    bool readRangedInt32(int32_t& v, int32_t min, int32_t max);
    bool readRangedFloat32(float& v, float min, float max, float precision);
    // Reads a string into `out` (`size` bytes, at least 1): characters beyond size - 1 are read
    // and dropped, and the output is always terminated. False on a read error (the output then
    // holds what was read).
    bool readString(char* out, size_t size);
    // Reads a blob of at most `capacity` bytes; its length goes to `size`. A longer blob, or one
    // longer than what remains, fails the read.
    bool readBlob(void* out, uint32_t capacity, uint32_t& size);

    // The tag of a typed value: written only when type-checked; read and compared only then.
    bool writeDataType(NetDataType type);
    bool readDataType(NetDataType expected);

private:
    bool FailRead();
    bool FailWrite();
    bool PutBits(uint32_t value, unsigned bits);
    bool GetBits(uint32_t& value, unsigned bits);

    std::vector<uint8_t> m_data;  // always 8 zero bytes beyond the last written one
    size_t m_max_bytes = kMaxBytes;
    size_t m_write_bits = 0;
    size_t m_read_bits = 0;
    bool m_type_checked = false;
    bool m_read_error = false;
    bool m_write_error = false;
};

}  // namespace tvk::net
