/*
 * Records into a capture file through FileIO, or plays one back. For playback OpenForReading
 * prepares the buffers and starts the loader task; ReadData then copies from the decoded block and
 * calls DecodeNextBlock when it runs out, which waits for a header and its payload in the ring and
 * gives the room back once they are used. m_decoded_offset and m_next_offset track the blocks'
 * places in the file, which lets SeekResource tell the next block from a jump. A failure set by
 * Fail lasts until OpenForReading starts another playback.
 */
#include "files/DataStreamerPC.h"

#include <algorithm>
#include <cstring>

#include "files/pc/FileIO.h"
#include "files/StreamLoaderTaskPC.h"
#include "base/ByteOrder.h"
#include "foundation/StringUtils.h"

DataStreamerPC* g_data_streamer_pc = nullptr;

namespace {

constexpr const char* kCaptureExtension = "qds";

// A request of 300000 becomes 299008, the multiple of 2048 below it; a request of 100000 becomes
// 262144, two read requests.
uint32_t RingSizeFor(uint32_t requested)
{
    uint32_t aligned = requested - requested % tvk::kCapturePadAlignment;
    return std::max(aligned, 2 * DataStreamerPC::kReadRequestSize);
}

// Replaces the file name's extension with the capture extension when the result fits the
// buffer; a name without extension is kept. False when it would not fit.
bool UseCaptureExtension(char* name, size_t capacity)
{
    char* dot = std::strrchr(name, '.');
    char* separator = std::strrchr(name, '\\');
    // A dot before the last backslash belongs to a directory, as in "a.b\file", so such a name
    // counts as having no extension.
    if (!dot || (separator && separator > dot)) return true;
    // Leaves room for the terminator: in 260 characters a dot at index 255 still fits, one at 256
    // does not.
    if (size_t(dot - name) + 1 + std::strlen(kCaptureExtension) >= capacity) return false;
    ReplaceExtension(name, kCaptureExtension);
    return true;
}

}  // namespace

DataStreamerPC::DataStreamerPC(uint32_t ring_size)
    : m_handle(INVALID_FILE_HANDLE), m_ring_size(RingSizeFor(ring_size))
{
    g_data_streamer_pc = this;
    g_stream_recording = false;
}

DataStreamerPC::~DataStreamerPC()
{
    // Must happen here: once the base destructor runs, the task, the ring and m_handle no longer
    // exist and this class's overrides are not called.
    DataStreamerPC::CloseStream(true);
    if (g_data_streamer_pc == this) g_data_streamer_pc = nullptr;
}

void DataStreamerPC::ResetStatics()
{
    DataStreamer::ResetStatics();
    g_data_streamer_pc = nullptr;
}

bool DataStreamerPC::OpenStream(const char* path, bool write, bool compress)
{
    if (!path) return false;
    size_t length = strnlen(path, kPathBufferSize);
    if (length >= kPathBufferSize) return false;
    if (StreamActive()) {
        if (IsCapturing()) return false;
        CloseStream(true);
    }

    char name[kPathBufferSize];
    std::memcpy(name, path, length + 1);
    NormalizePath(name);

    if (write) {
        void* handle = FileIO::OpenFileNoCache(name, 1, 1);
        if (handle == INVALID_FILE_HANDLE) return false;
        m_handle = handle;
        BeginCapture(compress);
        // Set after BeginCapture, so that a write the switch lets through finds its buffer.
        g_stream_recording = true;
        return true;
    }
    if (!UseCaptureExtension(name, sizeof name)) return false;
    void* handle = FileIO::OpenFileNoCache(name, 0, 0);
    if (handle == INVALID_FILE_HANDLE) return true;
    m_handle = handle;
    m_compress = compress;
    g_stream_recording = false;
    // The active flag may still be down here, but CloseStream also looks at m_handle and so cleans
    // up a half-finished opening. The caller gets true with an inactive streamer, as for a capture
    // that cannot be opened.
    if (!OpenForReading()) CloseStream(true);
    return true;
}

bool DataStreamerPC::OpenForReading()
{
    uint32_t size = FileIO::FileSeekNoCache(m_handle, 0, 2);
    if (size == tvk::kNone32) return false;
    m_stream_size = size;
    m_stream_position.store(0);
    m_decoded = std::make_unique<uint8_t[]>(tvk::kCaptureBlockSize);
    // Left uninitialised because the reader touches only bytes that the fill count already covers.
    m_ring = std::make_unique_for_overwrite<uint8_t[]>(m_ring_size);
    m_scratch = std::make_unique<uint8_t[]>(tvk::kCaptureBlockSize);
    m_ring_filled.store(0);
    m_ring_consumed.store(0);
    m_decoded_position = m_decoded_length = 0;
    m_decoded_offset = m_next_offset = tvk::kNone32;
    m_failed = false;

    // The task may start filling the ring at once, so the buffers and counts above have to be
    // ready first. The stream becomes active only when the task has started.
    m_task = std::make_unique<StreamLoaderTaskPC>(this);
    if (!m_task->Run(kTaskStackSize, nullptr)) return false;
    m_capturing.store(false);
    m_active.store(true);
    return true;
}

int32_t DataStreamerPC::CloseStream(bool)
{
    if (!StreamActive() && m_handle == INVALID_FILE_HANDLE) return 0;
    const bool capturing = IsCapturing();
    if (capturing) FinishCapture();
    // The task goes first: deleting it stops the read-ahead and waits for its thread.
    m_task.reset();
    EndCapture();
    const bool closed = m_handle != INVALID_FILE_HANDLE && FileIO::CloseFileNoCache(m_handle);
    m_handle = INVALID_FILE_HANDLE;
    m_decoded.reset();
    m_ring.reset();
    m_scratch.reset();
    m_decoded_position = m_decoded_length = 0;
    m_decoded_offset = m_next_offset = tvk::kNone32;
    m_stream_size = 0;
    m_stream_position.store(0);
    return capturing && (m_write_failed || !closed) ? kCaptureFailed : 0;
}

void DataStreamerPC::WriteData(const void* data, uint32_t size)
{
    // Handles and sizes recorded by RecordOrReplayValue pass this check too, so with the switch
    // cleared they are returned to the caller but leave nothing in the capture.
    if (g_stream_recording) DataStreamer::WriteData(data, size);
}

bool DataStreamerPC::WriteToFile(const void* data, uint32_t size)
{
    uint32_t written = 0;
    return FileIO::WriteFile(m_handle, data, size, &written) && written == size;
}

uint32_t DataStreamerPC::OpenFile(uint32_t handle) { return RecordOrReplayValue(handle, tvk::kNone32); }

uint32_t DataStreamerPC::GetFileSize(uint32_t size) { return RecordOrReplayValue(size, 0); }

// A value takes four little-endian bytes in the stream, so 0x1234 is stored as 34 12 00 00.
// Playback must ask for values and data in the order they were recorded, since nothing in the
// stream tells them apart. Without an active stream the value passes through unchanged.
uint32_t DataStreamerPC::RecordOrReplayValue(uint32_t value, uint32_t failed)
{
    uint8_t bytes[4];
    if (StreamActive() && IsCapturing()) {
        tvk::StoreLE32(bytes, value);
        WriteData(bytes, sizeof bytes);
        return value;
    }
    if (Playing()) return ReadData(bytes, sizeof bytes) == sizeof bytes ? tvk::LoadLE32(bytes) : failed;
    return value;
}

uint32_t DataStreamerPC::ReadData(void* buffer, uint32_t size)
{
    if (!buffer) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    if (Playing()) {
        while (delivered < size) {
            // A read may span blocks: 100 bytes with 30 left in the current block take those 30,
            // then 70 from the next one.
            if (m_decoded_position >= m_decoded_length && !DecodeNextBlock()) break;
            uint32_t piece = std::min(size - delivered, m_decoded_length - m_decoded_position);
            std::memcpy(out + delivered, m_decoded.get() + m_decoded_position, piece);
            m_decoded_position += piece;
            delivered += piece;
        }
    }
    std::memset(out + delivered, 0, size - delivered);
    return delivered;
}

void DataStreamerPC::SeekResource(uint32_t blockStart, uint32_t blockOffset)
{
    if (!Playing() || m_failed) return;
    m_decoded_position = m_decoded_length;
    // The next block is already due from the ring, so no disk seek is needed. Before the first
    // block is decoded m_next_offset is kNone32, so even a seek to offset 0 takes the jump below.
    // A seek within the block already decoded takes neither branch and only moves the position.
    if (blockStart == m_next_offset) {
        if (!DecodeNextBlock()) return;
    } else if (blockStart != m_decoded_offset || m_decoded_length == 0) {
        // A jump: the read-ahead restarts at the 2048-byte boundary before the block, and the
        // bytes between that boundary and the block's header are skipped.
        m_next_offset = blockStart;
        // For a block at 5000 the read-ahead restarts at 4096 and the reader then skips 904 bytes.
        m_task->RequestSeek(blockStart - blockStart % tvk::kCapturePadAlignment);
        Wake();
        while (m_task->SeekPending()) {
            if (m_task->Stopped() || m_task->IsFinished()) return void(Fail());
            SleepUntil(m_reader_waiting, [this] { return !m_task->SeekPending(); });
        }
        uint32_t skip = blockStart % tvk::kCapturePadAlignment;
        if (!WaitForBytes(skip)) return;
        m_ring_consumed.fetch_add(skip);
        WakeIf(m_task_wants_room);
        if (!DecodeNextBlock()) return;
    }
    // An offset past the block's data means the index does not belong to this capture.
    if (blockOffset > m_decoded_length) return void(Fail());
    // An offset equal to the decoded length is allowed; the next read then starts with the
    // following block.
    m_decoded_position = blockOffset;
}

// Empties the decoded block as well, so that ReadData cannot go on serving bytes from before the
// failure. Returns false so that callers can pass the result straight on.
bool DataStreamerPC::Fail()
{
    m_failed = true;
    m_decoded_position = m_decoded_length = 0;
    return false;
}

bool DataStreamerPC::WaitForBytes(uint32_t count)
{
    // One load is enough, as only the reader moves this count and it is the one waiting here.
    const uint64_t consumed = m_ring_consumed.load();
    auto available = [&] { return m_ring_filled.load() - consumed >= count; };
    while (!m_failed) {
        if (available()) return true;
        // The read-ahead stores the fill count before it moves the stream position, so once the
        // position says the stream has ended, the fill count is final.
        bool ended = GetStreamPosition() >= m_stream_size;
        // Asks available() once more, because the last bytes may have arrived between the check
        // above and the moment the end was seen.
        if (ended || !m_task || m_task->Stopped() || m_task->IsFinished()) return available() || Fail();
        SleepUntil(m_reader_waiting, [&] { return available() || GetStreamPosition() >= m_stream_size; });
    }
    return false;
}

// The caller must have waited for `count` bytes first. With a ring of 262144 bytes and a position
// of 262140, a copy of 10 takes 4 bytes from the end and 6 from the start; without a wrap the
// second copy is 0 bytes long.
void DataStreamerPC::CopyFromRing(uint8_t* out, uint32_t count)
{
    uint64_t consumed = m_ring_consumed.load();
    uint32_t at = uint32_t(consumed % m_ring_size);
    uint32_t first = std::min(count, m_ring_size - at);
    std::memcpy(out, m_ring.get() + at, first);
    std::memcpy(out + first, m_ring.get(), count - first);
    m_ring_consumed.store(consumed + count);
    WakeIf(m_task_wants_room);
}

bool DataStreamerPC::DecodeNextBlock()
{
    if (m_failed || !WaitForBytes(tvk::kCaptureHeaderSize)) return false;
    // No block decoded or sought yet means the stream stands at the start of the file.
    m_decoded_offset = m_next_offset == tvk::kNone32 ? 0 : m_next_offset;
    uint8_t header_bytes[tvk::kCaptureHeaderSize];
    CopyFromRing(header_bytes, sizeof header_bytes);
    uint32_t header = tvk::LoadLE32(header_bytes);
    // Checked before the length is used: it bounds what is copied into m_scratch, and waiting for
    // more bytes than the ring holds could never succeed.
    if (!tvk::CaptureLengthValid(header)) return Fail();
    uint32_t length = tvk::CapturePayloadLength(header);
    if (!WaitForBytes(length)) return false;

    uint64_t consumed = m_ring_consumed.load();
    uint32_t at = uint32_t(consumed % m_ring_size);
    bool decoded;
    if (at + length <= m_ring_size) {
        // Decoded in place; the bytes are handed back to the read-ahead only afterwards.
        decoded = tvk::DecodeCaptureBlock(header, m_ring.get() + at, m_decoded.get(), &m_decoded_length);
        m_ring_consumed.store(consumed + length);
        WakeIf(m_task_wants_room);
    } else {
        CopyFromRing(m_scratch.get(), length);
        decoded = tvk::DecodeCaptureBlock(header, m_scratch.get(), m_decoded.get(), &m_decoded_length);
    }
    if (!decoded) return Fail();
    m_decoded_position = 0;
    // Advances by the payload's stored length, not the decoded one, since offsets count bytes of
    // the capture file.
    m_next_offset = m_decoded_offset + tvk::kCaptureHeaderSize + length;
    return true;
}

void DataStreamerPC::Wake()
{
    // Taking the mutex orders this wake-up after a sleeper's last look at the counts.
    { std::lock_guard<std::mutex> lock(m_wake_mutex); }
    m_wake.notify_all();
}
