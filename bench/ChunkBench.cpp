// Chunk files: reading every array of a file through UChunkFile against plain reads of the same
// bytes at the same offsets.
//   chunk_arrays/memory       a file already in memory: GetNextArray against memcpy
//   chunk_arrays/level_file   a ".qew" file read in place: open + GetNextArray against fopen + fread
//   chunk_arrays/whole_file   another chunk file, loaded whole: open + GetNextArray against
//                             fopen + one fread + memcpy
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchScope.h"
#include "files/UChunkFile.h"
#include "support/ChunkFileBuilder.h"
#include "support/TestSupport.h"

namespace {

// Measures how fast the arrays of a chunk file can be read, from memory and from disk, through
// UChunkFile and through plain C calls. One Fixture, built on first use, holds the file image, its
// two copies on disk and a table of array positions. Our cases walk the chunks with ReadAllArrays,
// while the peers go straight to the positions in the table. All the cases report throughput
// through SetBytes, so their rates share one base.
constexpr int kChunks = 256;
constexpr int kArraysPerChunk = 16;
// Must not exceed 256, the size of the stack buffers that the cases read into.
constexpr size_t kArraySize = 48;

struct ArrayPlace {
    uint32_t offset;
    uint32_t length;
};

// One chunk file shared by every case: its bytes, where each array lies, and the file on disk.
struct Fixture {
    Fixture()
    {
        const auto chunks = tvk::test::ManyArrayChunks(kChunks, kArraysPerChunk, kArraySize);
        image = tvk::test::BuildChunkFile(chunks);
        // The table assumes that the arrays lie back to back from byte 25 in chunk order; 48-byte
        // arrays then start at 25, 73, 121 and so on. If the builder's layout changes, this has to
        // follow, or the peers would read other bytes without any error.
        uint32_t offset = 25;
        for (const auto& chunk : chunks)
            for (const auto& array : chunk.arrays) {
                places.push_back({offset, uint32_t(array.size())});
                offset += uint32_t(array.size());
            }
        // Both files hold the same bytes, so the two disk cases differ in the name alone.
        dir.write("bench.qew", image.bytes);
        dir.write("bench.dat", image.bytes);
    }
    std::string Path(const char* name) const { return (dir.path() / name).string(); }

    tvk::test::TempDir dir;
    tvk::test::ChunkFileImage image;
    std::vector<ArrayPlace> places;
};

Fixture& Shared()
{
    // Built by the first call and kept until the program exits. Each case calls Shared before its
    // timed loop, so building the image and writing the files is not measured.
    static Fixture fixture;
    return fixture;
}

// Reads every array of every chunk in file order; returns the bytes read.
size_t ReadAllArrays(UChunkFile& file, uint8_t* buffer)
{
    size_t total = 0;
    // OursMemory runs this again and again on one UChunkFile, so a pass has to begin with
    // OpenChunk and not with OpenNextChunk.
    for (bool open = file.OpenChunk(nullptr, UChunkFile::kAnyId, COT_ALL); open; open = file.OpenNextChunk()) {
        while (!file.IsArraysFinished()) {
            const int length = file.GetCurrentArrayLength();
            // A failed read ends the pass with 0 instead of the partial sum.
            if (!file.GetNextArray(buffer, length)) return 0;
            total += size_t(length);
        }
    }
    return total;
}

void SetBytes(benchmark::State& state)
{
    // Counts the whole image, not just the array bytes, and does so for every case.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Shared().image.bytes.size()));
}

void OursMemory(benchmark::State& state)
{
    Fixture& f = Shared();
    // Created once outside the loop, so this case times the walk without the opening.
    UChunkFile file("bench.dat", f.image.bytes.data(), uint32_t(f.image.bytes.size()));
    uint8_t buffer[256];
    for (auto _ : state) benchmark::DoNotOptimize(ReadAllArrays(file, buffer));
    SetBytes(state);
}

void PeerMemory(benchmark::State& state)
{
    Fixture& f = Shared();
    uint8_t buffer[256];
    for (auto _ : state) {
        size_t total = 0;
        for (const ArrayPlace& place : f.places) {
            std::memcpy(buffer, f.image.bytes.data() + place.offset, place.length);
            benchmark::ClobberMemory();
            total += place.length;
        }
        benchmark::DoNotOptimize(total);
    }
    SetBytes(state);
}

void OursFile(benchmark::State& state, const char* name)
{
    const std::string folder = Shared().dir.path().string();
    // Points the file roots at the fixture's folder, so that the bare file name resolves; it has
    // to outlive the loop.
    tvk::bench::RootsScope roots(folder, folder);
    uint8_t buffer[256];
    for (auto _ : state) {
        // Constructed and destroyed within each iteration, so opening and closing count, as fopen
        // and fclose do in the peers.
        UChunkFile file(name, CFM_READ);
        benchmark::DoNotOptimize(ReadAllArrays(file, buffer));
    }
    SetBytes(state);
}

void PeerLevelFile(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string path = f.Path("bench.qew");
    uint8_t buffer[256];
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        size_t total = 0;
        for (const ArrayPlace& place : f.places) {
            std::fseek(in, long(place.offset), SEEK_SET);
            total += std::fread(buffer, 1, place.length, in);
        }
        std::fclose(in);
        benchmark::DoNotOptimize(total);
    }
    SetBytes(state);
}

void PeerWholeFile(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::string path = f.Path("bench.dat");
    uint8_t buffer[256];
    // Lives outside the loop, so its memory is allocated in the first iteration and reused
    // afterwards.
    std::vector<uint8_t> whole;
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        std::fseek(in, 0, SEEK_END);
        whole.resize(size_t(std::ftell(in)));
        // Finding the size left the position at the end; without this seek the read would return
        // nothing.
        std::fseek(in, 0, SEEK_SET);
        size_t got = std::fread(whole.data(), 1, whole.size(), in);
        std::fclose(in);
        size_t total = 0;
        for (const ArrayPlace& place : f.places) {
            // Stops before copying bytes that were not read: after a short read of 100 bytes, the
            // array at 73 would end at 121 and is left out.
            if (place.offset + place.length > got) break;
            std::memcpy(buffer, whole.data() + place.offset, place.length);
            benchmark::ClobberMemory();
            total += place.length;
        }
        benchmark::DoNotOptimize(total);
    }
    SetBytes(state);
}

}  // namespace

BENCHMARK(OursMemory)->Name("ours:chunk_arrays/memory");
BENCHMARK(PeerMemory)->Name("peer:chunk_arrays/memory");
// OursFile is registered twice, with the file name as its argument; Name replaces the label that
// the capture would give.
BENCHMARK_CAPTURE(OursFile, level, "bench.qew")->Name("ours:chunk_arrays/level_file");
BENCHMARK(PeerLevelFile)->Name("peer:chunk_arrays/level_file");
BENCHMARK_CAPTURE(OursFile, whole, "bench.dat")->Name("ours:chunk_arrays/whole_file");
BENCHMARK(PeerWholeFile)->Name("peer:chunk_arrays/whole_file");
