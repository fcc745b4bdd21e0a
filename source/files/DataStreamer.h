// DataStreamer.h: the stream-capture object as the PC file functions (FileIO) see it.
//
// While a capture stream is active the file functions either record every open, size query and
// read into it (capturing) or take their results from it instead of the disk (playing back). This
// header declares exactly what FileIO calls; the stream-capture classes derive from it and own the
// capture file, its format and its read-ahead.
//
// Values crossing this interface are 32-bit, as the capture stores them: a file handle travels as
// its 32-bit value (0xFFFFFFFF for a failed open), a size as an unsigned 32-bit count.
#pragma once

#include "foundation/Types.h"

class DataStreamer {
public:
    virtual ~DataStreamer() = default;

    // Capturing: appends the bytes a read delivered to the capture.
    virtual void WriteData(const void* data, uint32_t size) = 0;
    // Capturing: records the handle an open returned and gives it back. Playing back: returns the
    // handle value recorded for this open (the argument is -1).
    virtual uint32_t OpenFile(uint32_t handle) = 0;
    // Playing back: fills the buffer with the next `size` recorded bytes; returns `size`.
    virtual uint32_t ReadData(void* buffer, uint32_t size) = 0;
    // Capturing: records a size query's answer and gives it back. Playing back: returns the
    // recorded size (the argument is 0).
    virtual uint32_t GetFileSize(uint32_t size) = 0;

    // A capture file is open, in either direction.
    bool StreamActive() const { return m_active; }
    // The open stream records (true) rather than plays back (false).
    bool IsCapturing() const { return m_capturing; }

protected:
    bool m_capturing = false;
    bool m_active = false;
};
