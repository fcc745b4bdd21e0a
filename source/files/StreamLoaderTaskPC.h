// StreamLoaderTaskPC.h: the read-ahead task of the capture reader.
//
// While a capture is played back, this task reads the capture file from disk into the streamer's
// ring in requests of at most 128 KB, from the stream position on, and never overwrites bytes the
// reader has not taken yet. A seek request (a 2048-aligned file offset) throws away what was read
// ahead and restarts reading there. A failed or empty read ends the stream: the stream position
// jumps to the stream size and nothing more is read, so a reader waiting for the missing bytes is
// released with a failure instead of waiting for ever.
//
// The task belongs to its DataStreamerPC, which creates it when a capture is opened for reading
// and deletes it when the capture closes; deleting it stops the body and waits for its thread.
#pragma once

#include <atomic>

#include "foundation/Task.h"
#include "base/Types.h"

class DataStreamerPC;

class StreamLoaderTaskPC : public Task {
public:
    explicit StreamLoaderTaskPC(DataStreamerPC* streamer);
    ~StreamLoaderTaskPC() override;

    // Sets the stop flag and wakes the body; agrees.
    bool Stop() override;
    // The read-ahead loop; returns 1 once stopped.
    uint32_t TaskBody() override;

    // Reader side: asks the body to restart reading at `offset` (a multiple of 2048). The request
    // is taken when SeekPending answers false again.
    void RequestSeek(uint32_t offset);
    bool SeekPending() const { return m_seek_pending.load(); }
    bool Stopped() const { return m_stop.load(); }

private:
    bool ShouldLeave() { return Stopped() || GetThread()->IsShutdown(); }
    void TakeSeekRequest();
    // Reads the next piece of the capture into the ring, or sleeps while there is no room or
    // nothing left to read.
    void ReadAhead();
    // Moves the file pointer of the capture to `offset`; false when it cannot.
    bool MoveFilePointer(uint32_t offset);

    DataStreamerPC* m_streamer;  // borrowed: the streamer owns the task
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_seek_pending{false};
    std::atomic<uint32_t> m_seek_offset{0};
    uint32_t m_file_position = tvk::kNone32;  // where the capture file's pointer stands (none: unknown)
};
