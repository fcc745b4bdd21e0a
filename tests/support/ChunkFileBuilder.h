// ChunkFileBuilder: lays out chunk files byte by byte, for tests, fuzz seeds and benchmarks.
//
// The builder writes the format from its description, independently of the engine's writer, so
// the tests can compare the two and can make what the engine never writes: files of the older
// version without a data CRC, and files with one field damaged (the image records where each part
// of the directory lies).
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"

namespace tvk::test {

struct ChunkContent {
    std::string name;
    uint32_t id = 0;
    std::vector<std::vector<uint8_t>> arrays;
};

struct ChunkFileImage {
    std::vector<uint8_t> bytes;
    uint32_t directoryOffset = 0;   // the directory header
    uint32_t nameTableOffset = 0;   // the first name
    uint32_t headersOffset = 0;     // the headers block size, followed by the chunk count
    uint32_t dataCRC = 0;           // the CRC-32 of all array bytes
};

inline constexpr uint32_t kChunkVersion = 0x10001;
inline constexpr uint32_t kChunkVersionWithoutCRC = 0x10000;

// Chunks in the given order. Names that differ only in case share the first spelling's entry; a
// chunk whose arrays all have one length stores that length once.
ChunkFileImage BuildChunkFile(const std::vector<ChunkContent>& chunks, uint32_t version = kChunkVersion);

// A little-endian 32-bit value as an array, and text with its terminator as an array.
std::vector<uint8_t> U32Array(uint32_t value);
std::vector<uint8_t> StringArray(const std::string& text);
// `length` bytes counting up from `first`.
std::vector<uint8_t> PatternArray(size_t length, uint8_t first = 0);

// A small level-like file: a "Version" chunk, "Object" chunks with arrays of mixed lengths, a
// chunk without arrays, an empty array and text arrays.
std::vector<ChunkContent> SampleLevelChunks();
// `chunkCount` chunks named "Object" of `arraysPerChunk` arrays; every third array is
// `arraySize` + 8 bytes long, the others `arraySize`.
std::vector<ChunkContent> ManyArrayChunks(int chunkCount, int arraysPerChunk, size_t arraySize);

// The seed corpus of the chunk-file fuzz target (fuzz/corpus/chunk/): file names and contents.
struct NamedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<NamedFile> ChunkFuzzSeeds();

// Compares the files of a fuzz target's seed corpus (fuzz/corpus/<target>/) with the builder's
// seeds; with the environment variable TVK_WRITE_FUZZ_SEEDS set it first writes them anew. The
// names of the seeds whose file differs.
std::vector<std::string> SyncFuzzSeeds(const std::string& target, const std::vector<NamedFile>& seeds);

}  // namespace tvk::test
