// Fuzz target: a chunk file read from memory, every chunk visited and every array read in each
// way the reader offers.
#include <cstdlib>
#include <vector>

#include "files/UChunkFile.h"

namespace {

// Arrays of length 0 cost nothing to store, so a small file can announce billions of them.
constexpr int kMaxArraysVisited = 4096;
constexpr uint32_t kAny = UChunkFile::kAnyId;

void ReadArrays(UChunkFile& file)
{
    std::vector<uint8_t> buffer;
    uint8_t small[3];
    const int count = file.GetArraysCountInChunk();
    for (int i = 0; i < count && i < kMaxArraysVisited; ++i) {
        const int length = file.GetArrayLength(i);
        buffer.resize(size_t(length));
        file.GetArray(i, buffer.data(), length);
        file.GetArray(i, int(sizeof small), small);
        int allocated = 0;
        std::free(file.GetArrayAlloc(i, &allocated));
    }
    for (int i = 0; !file.IsArraysFinished() && i < kMaxArraysVisited; ++i) {
        char text[8];
        if (file.GetNextString(text, int(sizeof text)) >= 0) continue;
        char* copy = nullptr;
        if (file.GetNextString(copy)) delete[] copy;
        else file.SkipNextArray();
    }
    file.ReadCondition();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    UChunkFile file("fuzz.dat", data, uint32_t(size));
    if (!file.IsValid()) return 0;
    file.GetDataCRC();
    for (bool open = file.OpenChunk(nullptr, kAny, COT_ALL); open; open = file.OpenNextChunk()) {
        const std::string name = file.GetChunkName();
        const uint32_t id = file.GetChunkID();
        file.GetCurrentChunkDataSize();
        file.GetChunkTypeCount(name.c_str(), id);
        file.GetChunkTypeDataSize(name.c_str(), kAny);
        ReadArrays(file);
    }
    // Lookups by name and id, following each name's chunks.
    if (file.OpenChunk(nullptr, kAny, COT_ALL)) {
        const std::string name = file.GetChunkName();
        for (bool open = file.OpenChunk(name.c_str(), file.GetChunkID(), COT_NAME_AND_ID); open;
             open = file.OpenNextChunk())
            ReadArrays(file);
        for (bool open = file.OpenChunk(name.c_str(), kAny, COT_NAME); open; open = file.OpenNextChunk())
            file.GetArraysCountInChunk();
    }
    return 0;
}
