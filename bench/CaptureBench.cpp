// Capture playback throughput: an 8 MB recording (resource-like text, with a share of
// incompressible bytes) played back through the PC capture reader in 64 KB reads: read-ahead from
// disk into the ring, LZO1X decoding of each block, copies out. The peer copies the same decoded
// bytes with memcpy in the same pieces: the ceiling that a reader with nothing to decode would
// reach. Both report MB/s of recorded bytes delivered.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "files/DataStreamerPC.h"
#include "support/CaptureBuilder.h"
#include "support/FileRoots.h"

namespace {

constexpr size_t kRecordedBytes = 8 << 20;
constexpr size_t kReadSize = 64 * 1024;

std::vector<uint8_t> Recording()
{
    std::vector<uint8_t> bytes = tvk::test::PatternBytes(kRecordedBytes - kRecordedBytes / 8, 1);
    std::vector<uint8_t> noise = tvk::test::NoiseBytes(kRecordedBytes / 8, 2);
    bytes.insert(bytes.end(), noise.begin(), noise.end());
    return bytes;
}

void OursCaptureDecode(benchmark::State& state)
{
    tvk::test::FileRoots roots;
    std::vector<uint8_t> recording = Recording();
    roots.data().write("bench.qds", tvk::test::CaptureBuilder().Bytes(recording).Finish());
    DataStreamerPC reader;
    if (!reader.OpenStream("bench.xml", false, true) || !reader.StreamActive()) {
        state.SkipWithError("capture did not open");
        return;
    }
    std::vector<uint8_t> out(kReadSize);
    for (auto _ : state) {
        reader.SeekResource(0, 0);
        for (size_t at = 0; at < recording.size(); at += kReadSize)
            benchmark::DoNotOptimize(reader.ReadData(out.data(), uint32_t(kReadSize)));
    }
    if (reader.StreamFailed()) state.SkipWithError("capture failed");
    state.SetBytesProcessed(int64_t(state.iterations() * recording.size()));
}

void PeerCaptureDecode(benchmark::State& state)
{
    std::vector<uint8_t> recording = Recording();
    std::vector<uint8_t> out(kReadSize);
    for (auto _ : state) {
        for (size_t at = 0; at < recording.size(); at += kReadSize) {
            std::memcpy(out.data(), recording.data() + at, kReadSize);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * recording.size()));
}

}  // namespace

BENCHMARK(OursCaptureDecode)->Name("ours:capture_decode_8MB");
BENCHMARK(PeerCaptureDecode)->Name("peer:capture_decode_8MB");
