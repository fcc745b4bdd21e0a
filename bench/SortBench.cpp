// RadixSort of one million 32-bit keys (four 8-bit passes, as the particle sort uses it) against
// std::sort of the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "foundation/Sort.h"

namespace {

// Times two sorts over identical input: each benchmark keeps an untouched source array and copies
// it into a working array before every sort, with the clock paused. The Byte functions give the
// radix sort its digits, while std::sort compares whole keys.
constexpr int32_t kKeys = 1 << 20;

std::vector<uint32_t> Keys()
{
    // The fixed seed gives both benchmarks the same key sequence on every run.
    std::mt19937 rng(1234);
    std::vector<uint32_t> keys(kKeys);
    for (uint32_t& k : keys) k = rng();
    return keys;
}

// For 0x12345678 the four functions return 0x78, 0x56, 0x34 and 0x12. Null returns 256, one above
// the largest digit and equal to the count given to RadixSortScratchSize.
int Byte0(const void* e) { return e ? int(*static_cast<const uint32_t*>(e) & 0xFF) : 256; }
int Byte1(const void* e) { return e ? int((*static_cast<const uint32_t*>(e) >> 8) & 0xFF) : 256; }
int Byte2(const void* e) { return e ? int((*static_cast<const uint32_t*>(e) >> 16) & 0xFF) : 256; }
int Byte3(const void* e) { return e ? int(*static_cast<const uint32_t*>(e) >> 24) : 256; }

void OursRadix(benchmark::State& state)
{
    const std::vector<uint32_t> source = Keys();
    std::vector<uint32_t> keys;
    std::vector<char> scratch(size_t(RadixSortScratchSize(4, kKeys, 256)));
    // Runs from lowest byte to highest; nullptr ends the list, since no count is passed.
    const SortKeyFunction digits[] = {&Byte0, &Byte1, &Byte2, &Byte3, nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        keys = source;
        state.ResumeTiming();
        RadixSort(keys.data(), 4, kKeys, digits, scratch.data());
        benchmark::DoNotOptimize(keys.data());
    }
}

void PeerStdSort(benchmark::State& state)
{
    const std::vector<uint32_t> source = Keys();
    std::vector<uint32_t> keys;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this copy, later iterations would sort already ordered keys.
        keys = source;
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}

}  // namespace

BENCHMARK(OursRadix)->Name("ours:sort_1M_uint32_keys")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerStdSort)->Name("peer:sort_1M_uint32_keys")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
TVK_BENCH_AIM("sort_1M_uint32_keys", 1.0);  // faster than std::sort
