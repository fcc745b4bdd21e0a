// ChunkImage: the chunks of a chunk-file image as the engine's reader gives them, to compare what
// a tool wrote with what it read.
#pragma once

#include <cstdint>
#include <vector>

#include "support/ChunkFileBuilder.h"

namespace tvk::test {

// Every chunk of the image, in order, with its arrays.
std::vector<ChunkContent> ChunksOfImage(const std::vector<uint8_t>& bytes);

}  // namespace tvk::test
