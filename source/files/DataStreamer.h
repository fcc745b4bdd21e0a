// DataStreamer.h: the stream-capture object, the platform-neutral base with the capture writer.
//
// While a capture stream is active the PC file functions (FileIO) either record every open, size
// query and read into it (capturing) or take their results from it instead of the disk (playing
// back). FileIO calls exactly WriteData, OpenFile, ReadData and GetFileSize, and asks StreamActive
// and IsCapturing; the platform class adds the reader (see DataStreamerPC.h).
//
// Values crossing this interface are 32-bit, as the capture stores them: a file handle travels as
// its 32-bit value (0xFFFFFFFF for a failed open), a size as an unsigned 32-bit count.
//
// The base writer gathers recorded bytes into blocks of kCaptureBlockSize raw bytes, encodes each
// full block (CaptureBlock.h) and hands it to WriteToFile; closing writes the last block and the
// 0xFF padding. A failed write stops the capture from writing anything more, so a damaged capture
// ends early instead of carrying misplaced blocks. One streamer exists at a time
// (`s_data_streamer`); the stream is opened, fed and closed by one thread at a time, while the
// flags may be read from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "files/CaptureBlock.h"
#include "base/Types.h"

class FileObject;

// The recording switch: a capturing streamer records only while it is set. Opening a stream sets
// it to the capturing flag; file-layer users clear it around reads that must stay out of the
// capture (existence probes) and set it again after.
extern std::atomic<bool> g_stream_recording;

class DataStreamer {
public:
    DataStreamer();
    virtual ~DataStreamer();
    DataStreamer(const DataStreamer&) = delete;
    DataStreamer& operator=(const DataStreamer&) = delete;

    // Opens `path` for capturing through FileObject. False when a stream is already open, when
    // `write` is false (the base cannot read) or when the file cannot be created.
    virtual bool OpenStream(const char* path, bool write, bool compress);
    // Capturing: writes the last block and the padding. Closes whatever is open; returns 0, or
    // kCaptureFailed when a capture did not reach its file whole (a write failed, or the file
    // could not take the place of an old one, which is then kept).
    virtual int32_t CloseStream(bool force);
    static constexpr int32_t kCaptureFailed = -1;

    // Capturing: appends the bytes a read delivered to the capture.
    virtual void WriteData(const void* data, uint32_t size);
    // Capturing: records the handle an open returned and gives it back. Playing back: returns the
    // handle value recorded for this open (the argument is -1). The base answers 0xFFFFFFFF.
    virtual uint32_t OpenFile(uint32_t handle);
    // Playing back: fills the buffer with the next `size` recorded bytes and returns how many it
    // really delivered (the rest of the buffer is zeroed). The base delivers nothing.
    virtual uint32_t ReadData(void* buffer, uint32_t size);
    // Capturing: records a size query's answer and gives it back. Playing back: returns the
    // recorded size (the argument is 0). The base answers 0.
    virtual uint32_t GetFileSize(uint32_t size);
    // Playing back: the next read starts at `blockOffset` of the block whose header is at byte
    // `blockStart` of the capture file. The base has no reader and positions nothing.
    virtual void SeekResource(uint32_t blockStart, uint32_t blockOffset);

    // A capture file is open, in either direction.
    bool StreamActive() const { return m_active.load(); }
    // The open stream records (true) rather than plays back (false).
    bool IsCapturing() const { return m_capturing.load(); }
    bool Compress() const { return m_compress; }
    // The writer's buffer while capturing, else null: its counters say where the next recorded
    // byte will land (bytes written so far, bytes waiting in the block being filled).
    const WRITE_BUFFER* GetWriteBuffer() const { return m_write_buffer.get(); }
    // Size of the capture file being read, and how much of it has been read from disk.
    uint32_t GetStreamSize() const { return m_stream_size; }
    uint32_t GetStreamPosition() const { return m_stream_position.load(); }

    static DataStreamer* GetDataStreamer() { return s_data_streamer; }
    // Forgets the registered streamer and clears the recording switch (tests, shutdown).
    static void ResetStatics();

    // The one streamer: set by the constructor, cleared by the destructor.
    static DataStreamer* s_data_streamer;

protected:
    // Writes one piece of the capture file; false when not all of it was written.
    virtual bool WriteToFile(const void* data, uint32_t size);

    // Marks the stream as capturing and gives it an empty write buffer (the file is open).
    void BeginCapture(bool compress);
    // Encodes and writes the raw bytes waiting in the write buffer; nothing when there are none.
    void WriteEncodedData();
    // Writes the last block and the padding that makes the file a multiple of 2048 bytes.
    void FinishCapture();
    // Frees the write buffer and clears the capturing and active flags.
    void EndCapture();

    std::unique_ptr<FileObject> m_file;
    std::unique_ptr<WRITE_BUFFER> m_write_buffer;
    std::unique_ptr<uint8_t[]> m_work_memory;  // the compressor's, while capturing
    std::atomic<bool> m_capturing{false};
    bool m_compress = true;
    std::atomic<bool> m_active{false};
    bool m_write_failed = false;
    uint32_t m_stream_size = 0;
    std::atomic<uint32_t> m_stream_position{0};
};
