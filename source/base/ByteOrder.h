// ByteOrder.h: little-endian fixed-width fields, the one way files and messages are serialised.
//
// Every format of the engine (archives, chunk files, save streams, captures, network messages) is
// written field by field through these helpers, never by copying a struct. `ByteReader` is a
// bounds-checked cursor over outside data: every read reports failure instead of reading past the
// end, and once a read has failed the reader stays failed, so a parser can read a whole record and
// test `ok()` once.
#pragma once

#include <cstring>
#include <vector>

#include "base/Types.h"

namespace tvk {

inline uint16_t LoadLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LoadLE64(const uint8_t* p) { return uint64_t(LoadLE32(p)) | (uint64_t(LoadLE32(p + 4)) << 32); }
inline float LoadLEFloat(const uint8_t* p)
{
    uint32_t bits = LoadLE32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

inline void StoreLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreLEFloat(uint8_t* p, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    StoreLE32(p, bits);
}

// Bounds-checked little-endian reader over a borrowed byte range.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    bool ok() const { return m_ok; }
    size_t position() const { return m_pos; }
    size_t size() const { return m_size; }
    size_t remaining() const { return m_size - m_pos; }
    const uint8_t* data() const { return m_data; }

    // Moves to an absolute position; a position past the end fails the reader.
    bool seek(size_t pos)
    {
        if (!m_ok || pos > m_size) return fail();
        m_pos = pos;
        return true;
    }
    bool skip(size_t n) { return n <= remaining() ? seek(m_pos + n) : fail(); }

    bool u8(uint8_t& v) { return fixed(1) ? (v = m_data[m_pos++], true) : false; }
    bool u16(uint16_t& v) { return fixed(2) ? (v = LoadLE16(m_data + m_pos), m_pos += 2, true) : false; }
    bool u32(uint32_t& v) { return fixed(4) ? (v = LoadLE32(m_data + m_pos), m_pos += 4, true) : false; }
    bool i32(int32_t& v)
    {
        uint32_t u;
        if (!u32(u)) return false;
        v = int32_t(u);
        return true;
    }
    bool f32(float& v) { return fixed(4) ? (v = LoadLEFloat(m_data + m_pos), m_pos += 4, true) : false; }
    bool bytes(void* out, size_t n)
    {
        if (!fixed(n)) return false;
        if (n) std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    // A view of the next n bytes (advancing past them), or null when fewer remain.
    const uint8_t* view(size_t n)
    {
        if (!fixed(n)) return nullptr;
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

private:
    bool fixed(size_t n) { return (m_ok && n <= remaining()) ? true : fail(); }
    bool fail()
    {
        m_ok = false;
        return false;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Little-endian writer appending to a growing byte buffer.
class ByteWriter {
public:
    std::vector<uint8_t>& buffer() { return m_bytes; }
    const std::vector<uint8_t>& buffer() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16(uint16_t v) { StoreLE16(grow(2), v); }
    void u32(uint32_t v) { StoreLE32(grow(4), v); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) { StoreLEFloat(grow(4), v); }
    void bytes(const void* data, size_t n)
    {
        if (n) std::memcpy(grow(n), data, n);
    }
    // Overwrites a 32-bit field written earlier (sizes and counts known only at the end).
    void patch32(size_t offset, uint32_t v) { StoreLE32(m_bytes.data() + offset, v); }

private:
    uint8_t* grow(size_t n)
    {
        size_t at = m_bytes.size();
        m_bytes.resize(at + n);
        return m_bytes.data() + at;
    }

    std::vector<uint8_t> m_bytes;
};

}  // namespace tvk
