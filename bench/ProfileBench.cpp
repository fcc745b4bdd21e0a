// Saving and loading a profile whose progress set is 1 MB, against plain write() and read() of
// the same bytes.
//
// "profile_save_1mb": ours is ProfilePC::SaveData with the progress flag (the set's block copied
// into a Config, packed, written to a temporary file, flushed to the disk and renamed over
// "game.dat"); the peer writes the same bytes with open/write/close. "profile_save_1mb_durable"
// gives the peer the same durability (write, fdatasync, rename), so that ratio shows what the
// profile code itself costs. "profile_load_1mb": ours is ProfilePC::LoadData (the file read
// whole, unpacked and taken in by the set); the peer reads the file with open/read/close.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchScope.h"
#include "BenchSmoke.h"
#include "core/PlayerData.h"
#include "core/pc/ProfileManagerPC.h"
#include "core/pc/ProfilePC.h"
#include "support/ArchiveBuilder.h"
#include "support/PersistenceFixtures.h"
#include "support/TestSupport.h"

namespace {

constexpr size_t kProgressSize = 1 << 20;

// A run's own user root, player data and profile manager, made when the run starts and taken
// down when it ends: other benchmarks' game cores take the player data up and down in between.
struct BenchProfile {
    tvk::test::TempDir user;
    tvk::bench::RootsScope roots{"", user.path().string()};
    std::unique_ptr<tvk::test::PersistenceScope> scope;
    std::unique_ptr<ProfileManagerPC> manager;
    std::string game_file;
    std::vector<uint8_t> blob;  // the bytes of "game.dat"

    BenchProfile()
    {
        scope = std::make_unique<tvk::test::PersistenceScope>();
        tvk::test::CreateBlobPlayer();
        manager = std::make_unique<ProfileManagerPC>();
        manager->Initialize();
        tvk::test::PlayerProgress().bytes = tvk::test::PatternBytes(kProgressSize, 7, false);
        if (manager->GetProfile()->SaveData(PlayerData::FLAG_PROGRESS, false) != 1) std::abort();
        game_file = (user.path() / "Profiles/Profile00/game.dat").string();
        blob = tvk::test::ReadWholeFile(game_file);
    }
};

void PlainWrite(const std::string& path, const std::vector<uint8_t>& bytes, bool durable)
{
    std::string target = durable ? path + ".tmp" : path;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    if (durable && ::fdatasync(fd) != 0) std::abort();
    ::close(fd);
    if (durable && ::rename(target.c_str(), path.c_str()) != 0) std::abort();
}

void OursSave(benchmark::State& state)
{
    BenchProfile p;
    for (auto _ : state)
        if (p.manager->GetProfile()->SaveData(PlayerData::FLAG_PROGRESS, false) != 1) state.SkipWithError("save failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.blob.size()));
}

void PeerSave(benchmark::State& state, bool durable)
{
    BenchProfile p;
    std::string path = (p.user.path() / "peer.dat").string();
    for (auto _ : state) PlainWrite(path, p.blob, durable);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.blob.size()));
}

void OursLoad(benchmark::State& state)
{
    BenchProfile p;
    for (auto _ : state) {
        p.manager->GetProfile()->LoadData(PlayerData::FLAG_PROGRESS, false);
        benchmark::DoNotOptimize(tvk::test::PlayerProgress().bytes.data());
    }
    if (tvk::test::PlayerProgress().bytes.size() != kProgressSize) state.SkipWithError("load failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.blob.size()));
}

void PeerLoad(benchmark::State& state)
{
    BenchProfile p;
    std::vector<uint8_t> bytes(p.blob.size());
    for (auto _ : state) {
        int fd = ::open(p.game_file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.blob.size()));
}

}  // namespace

BENCHMARK(OursSave)->Name("ours:profile_save_1mb")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5));
BENCHMARK_CAPTURE(PeerSave, plain, false)->Name("peer:profile_save_1mb")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5));
BENCHMARK(OursSave)->Name("ours:profile_save_1mb_durable")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5));
BENCHMARK_CAPTURE(PeerSave, durable, true)->Name("peer:profile_save_1mb_durable")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5));
BENCHMARK(OursLoad)->Name("ours:profile_load_1mb")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5));
BENCHMARK(PeerLoad)->Name("peer:profile_load_1mb")->Unit(benchmark::kMicrosecond)->Repetitions(tvk::bench::Repeats(5));
