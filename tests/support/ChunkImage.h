// ChunkImage: the chunks of a chunk-file image as the engine's reader gives them, to compare what
// a tool wrote with what it read.
#pragma once

#include <cstdint>
#include <vector>

#include "support/ChunkFileBuilder.h"

class UChunkFile;

namespace tvk::test {

// Every chunk of the file, in order, with its arrays.
std::vector<ChunkContent> ChunksOf(UChunkFile& file);
// The same of a chunk-file image.
std::vector<ChunkContent> ChunksOfImage(const std::vector<uint8_t>& bytes);

}  // namespace tvk::test
