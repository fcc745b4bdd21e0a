/*
 * Turns recorded bytes into a padded capture file. OpenStream creates the file and BeginCapture
 * the buffers, WriteData fills the raw block and calls WriteEncodedData whenever it is full, and
 * CloseStream flushes the rest through FinishCapture before EndCapture frees the buffers. Blocks
 * and padding both leave through the virtual WriteToFile, so a derived class can change where they
 * go and keep the block logic. The playback calls only give fixed answers here.
 */
#include "files/DataStreamer.h"

#include <algorithm>
#include <cstring>

#include "files/FileObject.h"

std::atomic<bool> g_stream_recording{false};
DataStreamer* DataStreamer::s_data_streamer = nullptr;

DataStreamer::DataStreamer() { s_data_streamer = this; }

DataStreamer::~DataStreamer()
{
    // The derived part is already gone at this point, so a derived class has to close its own
    // stream in its own destructor.
    DataStreamer::CloseStream(true);
    if (s_data_streamer == this) s_data_streamer = nullptr;
}

void DataStreamer::ResetStatics()
{
    s_data_streamer = nullptr;
    g_stream_recording = false;
}

bool DataStreamer::OpenStream(const char* path, bool write, bool compress)
{
    if (StreamActive() || !write || !path) return false;
    auto file = std::make_unique<FileObject>(path, FOM_WRITE);
    if (!file->IsValid()) return false;
    m_file = std::move(file);
    BeginCapture(compress);
    return true;
}

int32_t DataStreamer::CloseStream(bool)
{
    if (!StreamActive()) return 0;
    // Read before EndCapture clears the flag, because the return value depends on it.
    const bool capturing = IsCapturing();
    if (capturing) FinishCapture();
    const bool closed = m_file && m_file->Close();
    m_file.reset();
    EndCapture();
    return capturing && (m_write_failed || !closed) ? kCaptureFailed : 0;
}

void DataStreamer::BeginCapture(bool compress)
{
    m_write_buffer = std::make_unique<WRITE_BUFFER>();
    m_work_memory = compress ? std::make_unique<uint8_t[]>(tvk::CaptureWorkMemorySize()) : nullptr;
    m_compress = compress;
    m_write_failed = false;
    m_stream_size = 0;
    m_stream_position.store(0);
    m_capturing.store(true);
    m_active.store(true);
}

void DataStreamer::EndCapture()
{
    m_capturing.store(false);
    m_active.store(false);
    m_write_buffer.reset();
    m_work_memory.reset();
}

void DataStreamer::WriteData(const void* data, uint32_t size)
{
    WRITE_BUFFER* buffer = m_write_buffer.get();
    if (!buffer || !data) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // With room for 10 bytes and 25 to store, the first pass copies 10 and sends the block
        // off, and the second puts 15 into the emptied block.
        uint32_t piece = std::min(size, tvk::kCaptureBlockSize - buffer->raw_length);
        std::memcpy(buffer->raw + buffer->raw_length, bytes, piece);
        buffer->raw_length += piece;
        bytes += piece;
        size -= piece;
        if (buffer->raw_length == tvk::kCaptureBlockSize) WriteEncodedData();
    }
}

void DataStreamer::WriteEncodedData()
{
    WRITE_BUFFER* buffer = m_write_buffer.get();
    if (!buffer || buffer->raw_length == 0) return;
    tvk::EncodeCaptureBlock(*buffer, m_compress, m_work_memory.get());
    // Emptied even after a failed write: a block left full would make every later piece 0 bytes
    // long and WriteData would loop forever.
    buffer->raw_length = 0;
    if (m_write_failed) return;
    buffer->total_written += buffer->BlockSize();
    m_write_failed = !WriteToFile(buffer->Block(), buffer->BlockSize());
}

void DataStreamer::FinishCapture()
{
    WRITE_BUFFER* buffer = m_write_buffer.get();
    if (!buffer) return;
    WriteEncodedData();
    if (m_write_failed) return;
    // Computed after the last block is counted: 5000 bytes written need 1144 more to reach 6144.
    // The raw buffer is free for the padding because its contents have just been encoded.
    uint32_t padding = tvk::CapturePaddingSize(buffer->total_written);
    std::memset(buffer->raw, tvk::kCapturePadByte, padding);
    buffer->total_written += padding;
    m_write_failed = !WriteToFile(buffer->raw, padding);
}

bool DataStreamer::WriteToFile(const void* data, uint32_t size)
{
    return m_file && m_file->Write(data, size) == int(size);
}

uint32_t DataStreamer::OpenFile(uint32_t) { return tvk::kNone32; }

uint32_t DataStreamer::ReadData(void* buffer, uint32_t size)
{
    if (buffer) std::memset(buffer, 0, size);
    return 0;
}

uint32_t DataStreamer::GetFileSize(uint32_t) { return 0; }

void DataStreamer::SeekResource(uint32_t, uint32_t) {}
