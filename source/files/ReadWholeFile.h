// ReadWholeFile: the whole content of an open FileObject in one buffer.
//
// Readers that parse a file from memory (chunk files other than levels, definition files) load it
// with this. The buffer holds what the file delivered: its size when every read succeeded, less
// when a read came up short.
#pragma once

#include <vector>

#include "files/FileObject.h"

namespace tvk {

inline std::vector<uint8_t> ReadWholeFile(FileObject& file)
{
    std::vector<uint8_t> bytes(file.IsValid() ? file.GetFileSize() : 0);
    size_t filled = 0;
    while (filled < bytes.size()) {
        int got = file.Read(bytes.data() + filled, uint32_t(bytes.size() - filled));
        if (got <= 0) break;
        filled += size_t(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace tvk
