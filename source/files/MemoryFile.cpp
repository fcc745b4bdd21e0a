#include "files/MemoryFile.h"

namespace {

enum : int { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

}  // namespace

uint32_t MemoryFile::Seek(int offset, int origin)
{
    // Unsigned arithmetic on purpose: a move before the start wraps to a huge value and the clamp
    // below turns it into the size.
    switch (origin) {
    case kSeekBegin: position = uint32_t(offset); break;
    case kSeekCurrent: position += uint32_t(offset); break;
    case kSeekEnd: position = size + uint32_t(offset); break;
    default: break;
    }
    if (position > size) position = size;
    return position;
}
