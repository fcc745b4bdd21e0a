/*
 * Lays out chunk files in memory and supplies sample contents, fuzz seeds and a check of the seed
 * folder. BuildChunkFile makes one pass over the chunks for the array data, a second for the name
 * table and a third for the headers, noting offsets as it goes. The directory comes after the
 * data, and the last four bytes of the file say where it starts. The sample functions only
 * describe chunks; ChunkFuzzSeeds turns them into files and SyncFuzzSeeds compares those with the
 * ones on disk.
 */
#include "support/ChunkFileBuilder.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/ByteOrder.h"
#include "foundation/CRC32.h"
#include "support/TestSupport.h"

namespace tvk::test {

namespace {

// Written without its terminator, it takes 21 bytes. The version follows at offset 21 and the
// first array at offset 25, so nothing in the file is aligned.
constexpr char kMagicText[] = "<Quendrel Chunk File>";
constexpr uint32_t kDirectoryMagic = 0xCDD44DDC;

bool AllSameLength(const ChunkContent& chunk)
{
    // With no arrays the loop never runs, so front() is not touched and the chunk counts as having
    // one common length.
    for (const auto& array : chunk.arrays)
        if (array.size() != chunk.arrays.front().size()) return false;
    return true;
}

}  // namespace

ChunkFileImage BuildChunkFile(const std::vector<ChunkContent>& chunks, uint32_t version)
{
    ChunkFileImage image;
    ByteWriter out;
    out.bytes(kMagicText, sizeof kMagicText - 1);
    out.u32(version);

    std::vector<uint32_t> firstOffsets;
    // One CRC runs over the array bytes of all chunks in file order and is inverted at the end.
    // Array boundaries do not enter it, and a file without array bytes gets 0.
    uint32_t crc = 0xFFFFFFFF;
    for (const ChunkContent& chunk : chunks) {
        // A chunk without arrays gets the offset at which the next chunk's data begins.
        firstOffsets.push_back(uint32_t(out.size()));
        for (const auto& array : chunk.arrays) {
            out.bytes(array.data(), array.size());
            crc = CRC32Update(crc, array.data(), int32_t(array.size()));
        }
    }
    image.dataCRC = ~crc;

    std::vector<std::string> names;
    std::vector<uint32_t> nameIndex;
    for (const ChunkContent& chunk : chunks) {
        size_t i = 0;
        while (i < names.size() && strcasecmp(names[i].c_str(), chunk.name.c_str()) != 0) ++i;
        // The first spelling is the one stored. In SampleLevelChunks the later "object" gets index
        // 1, the entry made for "Object".
        if (i == names.size()) names.push_back(chunk.name);
        nameIndex.push_back(uint32_t(i));
    }
    uint32_t tableSize = 0;
    // The terminators count too: the five names of SampleLevelChunks take 8 + 7 + 10 + 14 + 6 = 45
    // bytes.
    for (const std::string& name : names) tableSize += uint32_t(name.size()) + 1;

    image.directoryOffset = uint32_t(out.size());
    out.u32(kDirectoryMagic);
    out.u32(tableSize);
    out.u32(uint32_t(names.size()));
    // This field moves the name table: it starts 16 bytes after the directory offset with the CRC
    // and 12 without it.
    if (version > kChunkVersionWithoutCRC) out.u32(image.dataCRC);
    image.nameTableOffset = uint32_t(out.size());
    for (const std::string& name : names) out.bytes(name.c_str(), name.size() + 1);

    uint32_t blockSize = 0;
    for (const ChunkContent& chunk : chunks)
        blockSize += 24 + 4 * uint32_t(AllSameLength(chunk) ? 1 : chunk.arrays.size());
    image.headersOffset = uint32_t(out.size());
    out.u32(blockSize);
    out.u32(uint32_t(chunks.size()));
    for (size_t c = 0; c < chunks.size(); ++c) {
        const ChunkContent& chunk = chunks[c];
        const bool shared = AllSameLength(chunk);
        out.u32(nameIndex[c]);
        out.u32(chunk.id);
        out.u8(0);
        out.u8(0);
        out.u8(0);
        // This flag tells the reader which form follows: 0 for one common length, 1 for a length
        // per array.
        out.u8(shared ? 0 : 1);
        out.u32(firstOffsets[c]);
        out.u32(uint32_t(chunk.arrays.size()));
        out.u32(0);
        if (shared) out.u32(chunk.arrays.empty() ? 0 : uint32_t(chunk.arrays.front().size()));
        else
            for (const auto& array : chunk.arrays) out.u32(uint32_t(array.size()));
    }
    out.u32(image.directoryOffset);
    image.bytes = std::move(out.buffer());
    return image;
}

std::vector<uint8_t> U32Array(uint32_t value)
{
    std::vector<uint8_t> bytes(4);
    StoreLE32(bytes.data(), value);
    return bytes;
}

std::vector<uint8_t> StringArray(const std::string& text)
{
    return std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1);
}

std::vector<uint8_t> PatternArray(size_t length, uint8_t first)
{
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(first + i);
    return bytes;
}

std::vector<ChunkContent> SampleLevelChunks()
{
    return {
        {"Version", 0xFFFFFFFF, {U32Array(44)}},
        {"Object", 1, {U32Array(7), PatternArray(12, 1), StringArray("crate_01"), {}}},
        {"Object", 2, {U32Array(7), PatternArray(12, 40), StringArray("crate_02"), {1}}},
        {"SoundBank", 0xFFFFFFFF, {}},
        {"SceneFileName", 0xFFFFFFFF, {StringArray("maps\\demo\\demo.scn")}},
        {"Track", 5, {PatternArray(4), PatternArray(4, 4), PatternArray(4, 8)}},
        {"object", 3, {U32Array(9)}},
    };
}

std::vector<ChunkContent> ManyArrayChunks(int chunkCount, int arraysPerChunk, size_t arraySize)
{
    std::vector<ChunkContent> chunks;
    for (int c = 0; c < chunkCount; ++c) {
        ChunkContent chunk{"Object", uint32_t(c), {}};
        // With three or more arrays the longer third one forces the form with a length per array.
        // For size 5 and six arrays the lengths are 5, 5, 13, 5, 5, 13.
        for (int a = 0; a < arraysPerChunk; ++a)
            chunk.arrays.push_back(PatternArray(arraySize + (a % 3 == 2 ? 8 : 0), uint8_t(c + a)));
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

std::vector<NamedFile> ChunkFuzzSeeds()
{
    return {
        {"empty.chunk", BuildChunkFile({}).bytes},
        {"level.chunk", BuildChunkFile(SampleLevelChunks()).bytes},
        {"level_v10000.chunk", BuildChunkFile(SampleLevelChunks(), kChunkVersionWithoutCRC).bytes},
        {"many_arrays.chunk", BuildChunkFile(ManyArrayChunks(4, 6, 5)).bytes},
        {"track_shared.chunk", BuildChunkFile({{"Track", 5, {PatternArray(4), PatternArray(4), PatternArray(4)}}}).bytes},
        {"track_variable.chunk", BuildChunkFile({{"Track", 5, {PatternArray(4), PatternArray(8), PatternArray(4)}}}).bytes},
    };
}

std::vector<std::string> SyncFuzzSeeds(const std::string& target, const std::vector<NamedFile>& seeds)
{
    const std::filesystem::path folder = SourceDir() / "fuzz" / "corpus" / target;
    // Only the variable's presence counts, not its value.
    const bool write = std::getenv("TVK_WRITE_FUZZ_SEEDS") != nullptr;
    std::vector<std::string> differing;
    for (const NamedFile& seed : seeds) {
        if (write) {
            std::filesystem::create_directories(folder);
            if (std::FILE* out = std::fopen((folder / seed.name).c_str(), "wb")) {
                std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out);
                std::fclose(out);
            }
        }
        // The comparison also runs after writing, so a seed that could not be written properly is
        // still reported. Extra files in the folder are not noticed.
        if (ReadWholeFile(folder / seed.name) != seed.bytes) differing.push_back(seed.name);
    }
    return differing;
}

}  // namespace tvk::test
