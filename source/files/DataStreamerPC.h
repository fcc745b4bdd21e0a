// DataStreamerPC.h: the PC stream-capture object: capture writer on a disk file, and the reader
// that plays a capture back.
//
// Capturing, recorded bytes go through the base writer into a file created with the PC file
// functions (written beside the target and renamed over it when closed). Playing back, the
// capture ("<name>.qds") is read ahead by a StreamLoaderTaskPC into a ring, and the reader decodes
// it block by block into the decoded block that ReadData serves from. The read-ahead task is the
// only writer of the ring's fill count and the reader the only writer of its read count; both
// counts only grow (their remainder by the ring size is the position), so a full ring and an
// empty ring are never confused and neither side needs a lock to move data. A mutex and a
// condition variable only put the two sides to sleep while they wait for each other.
//
// Damaged captures fail the stream, never the process: a block header announcing more than
// kCaptureBlockSize bytes, a block that does not decode, a read past the end of the capture or a
// failed disk read makes the stream failed for good. A failed stream delivers no further bytes
// (ReadData reports what it really delivered and zeroes the rest), its opens answer 0xFFFFFFFF
// and its size queries 0, so every load that depends on it fails cleanly.
//
// The reader side (OpenFile, ReadData, GetFileSize, SeekResource) belongs to one thread at a time;
// OpenStream and CloseStream must not run while that thread is inside one of them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "files/DataStreamer.h"

class StreamLoaderTaskPC;
class DataStreamerPC;

// The one PC streamer (set by its constructor, cleared by its destructor).
extern DataStreamerPC* g_data_streamer_pc;

class DataStreamerPC : public DataStreamer {
public:
    // The read-ahead ring (32 MB) and the largest single read into it (128 KB).
    static constexpr uint32_t kRingSize = 0x2000000;
    static constexpr uint32_t kReadRequestSize = 0x20000;
    // The read-ahead task's stack.
    static constexpr int32_t kTaskStackSize = 0x10000;
    // The longest path a stream name may have, terminator included.
    static constexpr size_t kPathBufferSize = 260;

    // `ring_size` is rounded down to a multiple of 2048 and raised to at least two read requests
    // (tests use small rings to exercise the wrap-around).
    explicit DataStreamerPC(uint32_t ring_size = kRingSize);
    ~DataStreamerPC() override;

    // Forgets the registered streamers and clears the recording switch (tests, shutdown).
    static void ResetStatics();

    // Normalizes the path (a name of kPathBufferSize characters or more is refused: false).
    // Writing: creates the file; false when it cannot. Reading: opens the path with its extension
    // replaced by "qds"; when that file cannot be opened the streamer stays inactive and the call
    // answers true (files are then read from disk). Opening while a capture is being written is
    // refused; opening while one is played back closes it first.
    bool OpenStream(const char* path, bool write, bool compress) override;
    int32_t CloseStream(bool force) override;

    // Records only while the recording switch is set.
    void WriteData(const void* data, uint32_t size) override;
    uint32_t OpenFile(uint32_t handle) override;
    uint32_t ReadData(void* buffer, uint32_t size) override;
    uint32_t GetFileSize(uint32_t size) override;
    void SeekResource(uint32_t blockStart, uint32_t blockOffset) override;

    // Playing back: the stream met a damaged or missing part of its capture.
    bool StreamFailed() const { return m_failed; }
    // Playing back: the ring position the next decoded block will be read from.
    uint32_t GetRingReadPosition() const
    {
        return uint32_t(m_ring_consumed.load() % m_ring_size);
    }

protected:
    bool WriteToFile(const void* data, uint32_t size) override;

private:
    friend class StreamLoaderTaskPC;

    static constexpr std::chrono::milliseconds kWaitSlice{2};

    // Records `value` (capturing) or replays the next recorded value (playing back, `failed` when
    // the stream cannot deliver one).
    uint32_t RecordOrReplayValue(uint32_t value, uint32_t failed);
    bool OpenForReading();
    bool Playing() const { return StreamActive() && !IsCapturing(); }

    // Reader side.
    bool WaitForBytes(uint32_t count);
    void CopyFromRing(uint8_t* out, uint32_t count);
    bool DecodeNextBlock();
    bool Fail();

    // Sleeping and waking. A side about to sleep raises its flag (the reader while it waits for
    // bytes or for a seek to be taken, the read-ahead while it waits for room), and the other side
    // wakes it only when the flag is up, so steady reading costs no wake-ups. Counts and flags use
    // sequentially consistent operations: a side that changes a count and then finds the flag
    // down knows that the sleeper will see the change before it sleeps. Sleeps also end after
    // kWaitSlice.
    template <class Ready>
    void SleepUntil(std::atomic<bool>& waiting, Ready ready)
    {
        std::unique_lock<std::mutex> lock(m_wake_mutex);
        waiting.store(true);
        m_wake.wait_for(lock, kWaitSlice, ready);
        waiting.store(false);
    }
    void WakeIf(const std::atomic<bool>& waiting)
    {
        if (waiting.load()) Wake();
    }
    void Wake();

    void* m_handle;
    std::unique_ptr<uint8_t[]> m_decoded;  // kCaptureBlockSize bytes
    std::unique_ptr<uint8_t[]> m_ring;
    std::unique_ptr<uint8_t[]> m_scratch;  // a payload that wraps around the ring's end
    const uint32_t m_ring_size;
    std::atomic<uint64_t> m_ring_filled{0};    // bytes put in the ring (read-ahead task)
    std::atomic<uint64_t> m_ring_consumed{0};  // bytes taken out of it (reader)
    uint32_t m_decoded_position = 0;
    uint32_t m_decoded_length = 0;
    uint32_t m_decoded_offset = tvk::kNone32;  // file offset of the decoded block's header
    uint32_t m_next_offset = tvk::kNone32;     // file offset of the next block's header
    bool m_failed = false;
    std::unique_ptr<StreamLoaderTaskPC> m_task;

    std::mutex m_wake_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_reader_waiting{false};
    std::atomic<bool> m_task_wants_room{false};
    std::atomic<bool> m_task_idle{false};  // woken only by a seek request or the stop flag
};
