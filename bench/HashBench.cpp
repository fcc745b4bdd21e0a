// CRC-32 throughput against zlib's crc32: zero-terminated names of 16 and 64 bytes (the engine's
// name lookups, where the length is not known in advance, so the peer measures strlen + crc32) and
// a 64 KB buffer (chunk-file arrays and saved-game data, length known).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "foundation/CRC32.h"

namespace {

constexpr size_t kNameCount = 256;
constexpr size_t kBufferBytes = 64 * 1024;

// Distinct names of one length, as a name table would hold them (letters, digits, separators).
std::vector<std::string> MakeNames(size_t length)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_\\.";
    std::mt19937 rng{uint32_t(length)};
    std::vector<std::string> names(kNameCount);
    for (std::string& name : names)
        for (size_t i = 0; i < length; ++i) name += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    return names;
}

void OursName(benchmark::State& state, size_t length)
{
    const std::vector<std::string> names = MakeNames(length);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcStringCRC32(names[i].c_str()));
        i = (i + 1) % kNameCount;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * length));
}

void PeerName(benchmark::State& state, size_t length)
{
    const std::vector<std::string> names = MakeNames(length);
    size_t i = 0;
    for (auto _ : state) {
        const char* name = names[i].c_str();
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
        i = (i + 1) % kNameCount;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * length));
}

std::vector<uint8_t> MakeBuffer()
{
    std::mt19937 rng(64);
    std::vector<uint8_t> bytes(kBufferBytes);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    return bytes;
}

void OursBuffer(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MakeBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(~CRC32Update(0xFFFFFFFFu, bytes.data(), int32_t(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

void PeerBuffer(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = MakeBuffer();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, bytes.data(), uInt(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK_CAPTURE(OursName, 16, size_t(16))->Name("ours:crc32/name16");
BENCHMARK_CAPTURE(PeerName, 16, size_t(16))->Name("peer:crc32/name16");
BENCHMARK_CAPTURE(OursName, 64, size_t(64))->Name("ours:crc32/name64");
BENCHMARK_CAPTURE(PeerName, 64, size_t(64))->Name("peer:crc32/name64");
BENCHMARK(OursBuffer)->Name("ours:crc32/buffer64k");
BENCHMARK(PeerBuffer)->Name("peer:crc32/buffer64k");
TVK_BENCH_AIM("crc32/name16", 1.0);  // at or above zlib's speed
TVK_BENCH_AIM("crc32/name64", 1.0);  // at or above zlib's speed
