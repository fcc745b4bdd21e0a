/*
 * Reads every chunk through the engine's reader into plain ChunkContent values, which can be
 * compared with the chunks a file was built from.
 */
#include "support/ChunkImage.h"

#include <algorithm>

#include "files/UChunkFile.h"

namespace tvk::test {

std::vector<ChunkContent> ChunksOf(UChunkFile& file)
{
    std::vector<ChunkContent> chunks;
    for (bool more = file.OpenChunk(nullptr, UChunkFile::kAnyId, COT_ALL); more; more = file.OpenNextChunk()) {
        ChunkContent chunk{file.GetChunkName(), file.GetChunkID(), {}};
        for (int i = 0; i < file.GetArraysCountInChunk(); ++i) {
            // A negative length is taken as 0, since converting it to size_t would ask for a huge
            // buffer. Empty arrays are kept, so array positions still match.
            std::vector<uint8_t> array(size_t(std::max(file.GetArrayLength(i), 0)));
            if (!array.empty()) file.GetArray(i, array.data(), int(array.size()));
            chunk.arrays.push_back(std::move(array));
        }
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

std::vector<ChunkContent> ChunksOfImage(const std::vector<uint8_t>& bytes)
{
    UChunkFile file("image.chk", bytes.data(), uint32_t(bytes.size()));
    return ChunksOf(file);
}

}  // namespace tvk::test
