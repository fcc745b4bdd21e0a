/*
 * Reads and writes a file image in memory, in one static buffer that a single object holds at a
 * time. An object claims the buffer, moves data through a position bounded by the length and
 * capacity, and gives it up on release or destruction. The image can end in a little-endian CRC-32
 * of the bytes before it, which is recomputed to check the image. The storage operations here only
 * report failure or do nothing.
 */
#include "files/ReadWriteFile.h"

#include <algorithm>
#include <cstring>

#include "base/ByteOrder.h"
#include "foundation/CRC32.h"

namespace {

constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

uint32_t ImageCrc(const uint8_t* data, uint32_t size)
{
    return ~CRC32Update(kCrcStart, data, int32_t(size));
}

}  // namespace

uint8_t ReadWriteFile::s_global_buffer[ReadWriteFile::GLOBAL_BUFFER_SIZE];
std::atomic<bool> ReadWriteFile::s_global_buffer_used{false};
std::unique_ptr<uint8_t[]> ReadWriteFile::s_check_point_data;
uint32_t ReadWriteFile::s_check_point_data_size = 0;
uint32_t ReadWriteFile::s_global_buffer_written = 0;

ReadWriteFile::ReadWriteFile(const char* name, uint32_t mode) : m_name(name ? name : ""), m_mode(mode) {}

// Without this release the in-use flag would stay set and every other object's AllocateBuffer
// would fail.
ReadWriteFile::~ReadWriteFile() { DeallocateBuffer(); }

int ReadWriteFile::WriteBuffer() { return -1; }

int ReadWriteFile::ReadBuffer() { return -1; }

// Keeps the buffer, its capacity and its bytes; with the length at 0, ReadData returns 0 until
// something sets a length again.
void ReadWriteFile::Reset()
{
    m_position = 0;
    m_length = 0;
}

void ReadWriteFile::SetAdditionalData(const char*, const char*, const char*) {}

uint32_t ReadWriteFile::GetFileSize() { return 0; }

void ReadWriteFile::StorePlatformSpecificData() {}

void ReadWriteFile::RestorePlatformSpecificData() {}

bool ReadWriteFile::ReadHeader(const char*, void*, uint32_t, uint32_t* read)
{
    if (read) *read = 0;
    return false;
}

bool ReadWriteFile::AllocateBuffer(uint32_t size)
{
    if (!m_buffer) {
        bool expected = false;
        // Fails at once, without waiting, while another object holds the buffer; an object that
        // already holds it skips the claim and starts over in place.
        if (!s_global_buffer_used.compare_exchange_strong(expected, true)) return false;
        m_buffer = s_global_buffer;
    }
    m_capacity = std::min(size, GLOBAL_BUFFER_SIZE);
    // Only the holder of the buffer touches the counter: the flag's exchange orders it between
    // holders.
    std::memset(m_buffer, 0, std::min(m_capacity, s_global_buffer_written));
    // The counter drops to 0 only when the clear covered every written byte. With 5000 bytes
    // written and a capacity of 1000, only 1000 are cleared and the counter stays 5000, so a later
    // holder asking for 8000 still clears the rest.
    if (s_global_buffer_written <= m_capacity) s_global_buffer_written = 0;
    m_length = m_mode == MODE_READ ? m_capacity : 0;
    m_position = 0;
    return true;
}

void ReadWriteFile::DeallocateBuffer()
{
    if (!m_buffer) return;
    m_buffer = nullptr;
    m_capacity = m_position = m_length = 0;
    // Comes last, since another thread may claim the buffer as soon as the flag is false.
    s_global_buffer_used.store(false);
}

uint32_t ReadWriteFile::WriteData(const void* data, uint32_t n)
{
    if (!m_buffer || m_position >= m_capacity) return 0;
    uint32_t count = std::min(n, m_capacity - m_position);
    if (count) std::memcpy(m_buffer + m_position, data, count);
    m_position += count;
    m_length = std::max(m_length, m_position);
    MarkWritten(m_position);
    return count;
}

uint32_t ReadWriteFile::ReadData(void* out, uint32_t n)
{
    if (!m_buffer || m_position >= m_length) return 0;
    uint32_t count = std::min(n, m_length - m_position);
    if (count) std::memcpy(out, m_buffer + m_position, count);
    m_position += count;
    return count;
}

int ReadWriteFile::WriteNonSeqData(const void* data, uint32_t n, uint32_t at)
{
    // All or nothing, unlike WriteData, which shortens the write. Testing `at` first keeps the
    // subtraction from wrapping: with capacity 100 and `at` 90, 20 bytes exceed the 10 left and
    // give -1.
    if (!m_buffer || at > m_capacity || n > m_capacity - at) return -1;
    if (n) std::memcpy(m_buffer + at, data, n);
    m_length = std::max(m_length, at + n);
    MarkWritten(at + n);
    return int(n);
}

int ReadWriteFile::ReadNonSeqData(void* out, uint32_t n, uint32_t at) const
{
    if (!m_buffer || at > m_length || n > m_length - at) return -1;
    if (n) std::memcpy(out, m_buffer + at, n);
    return int(n);
}

bool ReadWriteFile::Seek(uint32_t at)
{
    if (at > m_length) return false;
    m_position = at;
    return true;
}

bool ReadWriteFile::Skip(uint32_t n) { return n <= m_length - m_position && Seek(m_position + n); }

bool ReadWriteFile::setBuffer(const void* data, uint32_t size)
{
    // The size is tested first because AllocateBuffer would cap it silently and the copy would
    // then overrun the buffer.
    if (size > GLOBAL_BUFFER_SIZE || !AllocateBuffer(size)) return false;
    if (size) std::memcpy(m_buffer, data, size);
    MarkWritten(size);
    m_length = size;
    m_position = 0;
    return true;
}

bool ReadWriteFile::AppendSignature()
{
    if (m_mode != MODE_WRITE || !m_buffer) return false;
    uint8_t signature[SIGNATURE_SIZE];
    tvk::StoreLE32(signature, ImageCrc(m_buffer, m_length));
    // Written at the old length, so the checksum excludes itself; the position does not move, and
    // a buffer without room for it gives false.
    return WriteNonSeqData(signature, SIGNATURE_SIZE, m_length) == int(SIGNATURE_SIZE);
}

bool ReadWriteFile::CheckSignature() const
{
    if (!m_buffer || m_length < SIGNATURE_SIZE) return false;
    if (m_mode != MODE_READ && m_length <= SIGNATURE_SIZE) return false;
    return SignatureMatches(m_buffer, m_length);
}

bool ReadWriteFile::SignatureMatches(const uint8_t* bytes, uint32_t length)
{
    if (!bytes || length < SIGNATURE_SIZE) return false;
    uint32_t body = length - SIGNATURE_SIZE;
    return tvk::LoadLE32(bytes + body) == ImageCrc(bytes, body);
}

void ReadWriteFile::ClearCheckPointData()
{
    s_check_point_data.reset();
    s_check_point_data_size = 0;
}
