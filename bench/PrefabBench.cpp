// Placed prefabs against the same objects written flat.
//   prefab_level_load/50x400   loading a level that places one prefab of 50 linked parts 400
//                              times (World::Load: the prefab file read once, 399 copies with
//                              new ids, links remapped, values resolved, children placed) against
//                              loading the same 20,000 parts written one by one into the level
//                              (the peer). The aim is for placing to cost no more than 1.3 times
//                              the flat load (a ratio of 0.77 or more).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchAims.h"
#include "BenchScope.h"
#include "files/UChunkFile.h"
#include "platform/Roots.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/PrefabFixture.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

constexpr int kParts = 50;
constexpr int kPlacements = 400;

// The prefab and both levels, written once on first use into a user root of their own (where
// written files go) for every run to read; the writer needs the prefab classes registered, which
// a run does before it asks for them.
struct PlacementFiles {
    PlacementFiles()
    {
        tvk::bench::RootsScope roots("", user.path().string());
        if (!tvk::test::WritePlacementBenchFiles(kParts, kPlacements, error) && error.empty()) error = "not written";
    }

    tvk::test::TempDir user;
    std::string error;
};

const PlacementFiles& Files()
{
    static const PlacementFiles files;
    return files;
}

// Loads the level below the roots into a fresh world per iteration; the teardown is not timed.
void LoadLevel(benchmark::State& state, const char* level, int expected_objects)
{
    tvk::test::ObjectStatics statics;
    tvk::test::FileRoots roots;
    tvk::test::RegisterPrefabTestClasses();
    const PlacementFiles& files = Files();
    if (!files.error.empty()) {
        state.SkipWithError(files.error.c_str());
        return;
    }
    tvk::bench::RootsScope written("", files.user.path().string());
    for (auto _ : state) {
        auto world = std::make_unique<World>(true);
        {
            UChunkFile file(level, CFM_READ);
            world->Load(&file, tvk::ReadLevelVersion(&file), nullptr);
        }
        if (world->GetObjectList().GetCount() != expected_objects) state.SkipWithError("objects missing");
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

void OursPlaced(benchmark::State& state) { LoadLevel(state, "bench/placed.qew", kPlacements * (kParts + 1)); }
void PeerFlat(benchmark::State& state) { LoadLevel(state, "bench/flat.qew", kPlacements * kParts); }

}  // namespace

BENCHMARK(OursPlaced)->Name("ours:prefab_level_load/50x400")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerFlat)->Name("peer:prefab_level_load/50x400")->Unit(benchmark::kMillisecond);
TVK_BENCH_AIM("prefab_level_load/50x400", 0.769);  // placing costs no more than 1.3x the flat level
