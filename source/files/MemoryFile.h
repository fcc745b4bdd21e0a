// MemoryFile: a read-only view of a byte buffer with a position, read like a file.
//
// The record does not own its data. Reads never go past the size, and every seek clamps the
// position to the size (a position before the start also becomes the size, because positions
// compare as unsigned values), so no sequence of calls can read outside the buffer. The chunk-file
// reader reads its in-memory files through it, and the sound sources read their headers with it.
#pragma once

#include <cstring>

#include "base/Types.h"

struct MemoryFile {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;

    // Copies min(count, size - position) bytes from the position and advances past them; returns
    // the number copied (0 for a negative count or at the end).
    int Read(void* buffer, int count)
    {
        if (!data || count <= 0 || position >= size) return 0;
        const uint32_t available = size - position;
        const uint32_t n = uint32_t(count) < available ? uint32_t(count) : available;
        std::memcpy(buffer, data + position, n);
        position += n;
        return int(n);
    }
    // Origins 0 (start), 1 (position) and 2 (end) move the position; any other origin leaves it.
    // Returns the new position.
    uint32_t Seek(int offset, int origin);
    bool IsOpen() const { return data != nullptr; }
};
