/*
 * Turns the clipper's numbers, vectors, flags, ids and planes into little-endian bytes and back.
 * On both sides the typed methods build on one raw Array call, which picks the data streamer when
 * one was found at construction and the chunk file otherwise. The stream carries no type or length
 * marks, so reads must follow the writes in the same order and with the same sizes. A reader's
 * failure is sticky: after one bad array each later read returns false, so a caller may make
 * several reads and test once.
 */
#include "world/ClipperRecord.h"

#include <algorithm>
#include <climits>

#include "files/DataStreamer.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"

namespace tvk {

namespace {

constexpr int32_t kPlaneBytes = 16;
constexpr int32_t kIdBytes = 4;
// The streamer gives no array lengths: a counted list is read in pieces of at most this many
// bytes, so that a bad count costs no more memory than the data really holds.
constexpr int32_t kStreamPiece = 4096;

DataStreamer* ActiveStreamer(bool capturing)
{
    DataStreamer* streamer = DataStreamer::GetDataStreamer();
    // The direction must match: a writer made during playback, or a reader made during capture,
    // gets null here and uses its chunk file.
    return streamer && streamer->StreamActive() && streamer->IsCapturing() == capturing ? streamer : nullptr;
}

}  // namespace

// ---- Writer -------------------------------------------------------------------------------------

ClipperRecordWriter::ClipperRecordWriter(UChunkFile* file) : m_file(file), m_streamer(ActiveStreamer(true)) {}

void ClipperRecordWriter::Array(const void* data, int32_t size)
{
    if (m_streamer) m_streamer->WriteData(data, uint32_t(size));
    else if (m_file) m_file->WriteArray(data, size);
}

void ClipperRecordWriter::U32(uint32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    Array(bytes, sizeof bytes);
}

void ClipperRecordWriter::Vector(const VECTOR3& value)
{
    uint8_t bytes[12];
    for (int c = 0; c < 3; ++c) StoreLEFloat(bytes + 4 * c, value[c]);
    Array(bytes, sizeof bytes);
}

void ClipperRecordWriter::Flag(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    Array(&byte, 1);
}

void ClipperRecordWriter::Ids(const std::vector<uint32_t>& ids)
{
    // No array at all is written here, so the reader must skip its read for a count of 0 to stay
    // in step.
    if (ids.empty()) return;
    std::vector<uint8_t> bytes(ids.size() * kIdBytes);
    for (size_t i = 0; i < ids.size(); ++i) StoreLE32(bytes.data() + kIdBytes * i, ids[i]);
    Array(bytes.data(), int32_t(bytes.size()));
}

void ClipperRecordWriter::Planes(const std::vector<PLANE>& planes)
{
    std::vector<uint8_t> bytes(planes.size() * kPlaneBytes);
    for (size_t i = 0; i < planes.size(); ++i) {
        uint8_t* at = bytes.data() + kPlaneBytes * i;
        for (int c = 0; c < 3; ++c) StoreLEFloat(at + 4 * c, planes[i].n[c]);
        StoreLEFloat(at + 12, planes[i].d);
    }
    Array(bytes.data(), int32_t(bytes.size()));
}

// ---- Reader -------------------------------------------------------------------------------------

ClipperRecordReader::ClipperRecordReader(UChunkFile* file) : m_file(file), m_streamer(ActiveStreamer(false)) {}

bool ClipperRecordReader::Array(void* out, int32_t size)
{
    // The comma expression sets the flag and then yields false as the result.
    if (m_failed || size < 0) return m_failed = true, false;
    bool read = false;
    if (m_streamer) read = size == 0 || m_streamer->ReadData(out, uint32_t(size)) == uint32_t(size);
    else read = m_file && m_file->GetNextArray(out, size);
    if (!read) m_failed = true;
    return read;
}

bool ClipperRecordReader::U32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!Array(bytes, sizeof bytes)) return false;
    value = LoadLE32(bytes);
    return true;
}

bool ClipperRecordReader::I32(int32_t& value)
{
    // The bits are reinterpreted as signed, so 0xFFFFFFFF gives -1, which Elements turns down when
    // it is used as a count.
    uint32_t raw = 0;
    if (!U32(raw)) return false;
    value = int32_t(raw);
    return true;
}

bool ClipperRecordReader::Vector(VECTOR3& value)
{
    uint8_t bytes[12];
    if (!Array(bytes, sizeof bytes)) return false;
    for (int c = 0; c < 3; ++c) value[c] = LoadLEFloat(bytes + 4 * c);
    return true;
}

bool ClipperRecordReader::Flag(bool& value)
{
    uint8_t byte = 0;
    if (!Array(&byte, 1)) return false;
    value = byte != 0;
    return true;
}

bool ClipperRecordReader::Elements(int32_t count, int32_t size, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // The product is formed in 64 bits because 32 would wrap: 300,000,000 planes of 16 bytes are
    // 4,800,000,000, which would come out as a plausible 505,032,704.
    if (m_failed || count < 0 || int64_t(count) * size > INT32_MAX) return m_failed = true, false;
    const int32_t total = count * size;
    if (!m_streamer) {
        // The array must hold exactly the count's bytes before anything is allocated.
        if (!m_file || m_file->IsArraysFinished() || m_file->GetCurrentArrayLength() != total) return m_failed = true, false;
        bytes.resize(size_t(total));
        return Array(bytes.data(), total);
    }
    // The buffer grows only after the piece before it has arrived. 1000 planes, 16,000 bytes, come
    // as three pieces of 4096 and one of 3712.
    for (int32_t done = 0; done < total;) {
        const int32_t piece = std::min(kStreamPiece, total - done);
        bytes.resize(size_t(done + piece));
        if (!Array(bytes.data() + done, piece)) return false;
        done += piece;
    }
    return true;
}

bool ClipperRecordReader::Ids(int32_t count, std::vector<uint32_t>& ids)
{
    ids.clear();
    // Going on to Elements would demand a zero-length array from a chunk file, which the writer
    // never made for an empty list.
    if (count == 0) return !m_failed;
    std::vector<uint8_t> bytes;
    if (!Elements(count, kIdBytes, bytes)) return false;
    ids.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) ids[size_t(i)] = LoadLE32(bytes.data() + kIdBytes * i);
    return true;
}

// Unlike Ids, a count of 0 still goes through Elements, matching the empty array the writer puts
// in a chunk file. On failure the list is left empty.
bool ClipperRecordReader::Planes(int32_t count, std::vector<PLANE>& planes)
{
    planes.clear();
    std::vector<uint8_t> bytes;
    if (!Elements(count, kPlaneBytes, bytes)) return false;
    planes.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* at = bytes.data() + kPlaneBytes * i;
        for (int c = 0; c < 3; ++c) planes[size_t(i)].n[c] = LoadLEFloat(at + 4 * c);
        planes[size_t(i)].d = LoadLEFloat(at + 12);
    }
    return true;
}

// While streaming this stays false, so a loop that waits for it must also stop on a failed read.
bool ClipperRecordReader::AtEnd() const { return !m_streamer && (!m_file || m_file->IsArraysFinished()); }

}  // namespace tvk
