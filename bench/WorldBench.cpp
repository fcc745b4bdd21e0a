// The world's object bookkeeping against the same work done with plain standard containers.
//   level_load/20000     loading a level of 20,000 linked, named objects with their properties:
//                        World::Load (factory, id registry, name table, links resolved on both
//                        sides, property tables) against records read into structs kept in a
//                        std::vector with std::unordered_map id and name indexes. The peak heap
//                        growth during the load is reported as the counter "peak_bytes", the
//                        number of allocations it made as "allocs".
//   frame_pass/20000     60 frames of the per-frame pass over 20,000 registered objects:
//                        World::AdvanceTime (clock, AdvanceTime and AfterAdvanceTime of every
//                        object, deferred removals, reset bin) against two loops over a
//                        std::vector calling the same objects.
//   map_load/20000       the same level as a file in the data root through the whole load road
//                        of the map-loading task (the file opened, a new world, its load,
//                        initialisation, the resource loader's jobs, the post-load update), with
//                        its peak heap growth and allocations, against the file read whole and
//                        loaded into the standard containers, then every object visited once.
//   map_frame/20000      60 frames of the world that road built, every object registered for the
//                        per-frame pass, against the peer's loops.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "core/WorldTasks.h"
#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "base/ByteOrder.h"
#include "objects/BaseObject.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "world/World.h"

// ---- Heap accounting: counts the bytes held while `g_counting` is on --------------------------

namespace {

bool g_counting = false;
int64_t g_current = 0;
int64_t g_peak = 0;
int64_t g_allocations = 0;

void Account(void* p, bool allocated)
{
    if (!g_counting || !p) return;
    const int64_t bytes = int64_t(malloc_usable_size(p));
    g_current += allocated ? bytes : -bytes;
    if (allocated) ++g_allocations;
    if (g_current > g_peak) g_peak = g_current;
}

void* Allocate(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    Account(p, true);
    return p;
}

void Release(void* p) noexcept
{
    Account(p, false);
    std::free(p);
}

// Counts from zero while it lives; the peak growth and the number of allocations are read at the
// end.
struct HeapPeak {
    HeapPeak()
    {
        g_current = g_peak = g_allocations = 0;
        g_counting = true;
    }
    ~HeapPeak() { g_counting = false; }
    int64_t Peak() const { return g_peak; }
    int64_t Allocations() const { return g_allocations; }
};

// The over-aligned forms count too: pooled containers allocate their blocks through them.
void* AllocateAligned(size_t size, std::align_val_t alignment)
{
    const size_t align = std::max(size_t(alignment), sizeof(void*));
    void* p = nullptr;
    if (posix_memalign(&p, align, size ? size : 1) != 0) throw std::bad_alloc();
    Account(p, true);
    return p;
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void* operator new(size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateAligned(size, alignment); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }

namespace {

constexpr int kObjects = 20000;
constexpr int kAdvanceFrames = 60;

// ---- Level loading ------------------------------------------------------------------------------

struct LevelImage {
    LevelImage() : bytes(tvk::test::LevelFile(tvk::test::ChainLevel(kObjects, true))) {}
    std::vector<uint8_t> bytes;
};

const LevelImage& Level()
{
    static const LevelImage image;
    return image;
}

void OursLevelLoad(benchmark::State& state)
{
    tvk::test::ObjectStatics statics;
    const LevelImage& level = Level();
    int64_t peak = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        UChunkFile file("bench.qew", level.bytes.data(), uint32_t(level.bytes.size()));
        auto world = std::make_unique<World>(true);
        {
            HeapPeak heap;
            world->Load(&file, tvk::ReadLevelVersion(&file), nullptr);
            peak = heap.Peak();
            allocations = heap.Allocations();
        }
        if (world->GetObjectList().GetCount() != kObjects) state.SkipWithError("objects missing");
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["peak_bytes"] = double(peak);
    state.counters["allocs"] = double(allocations);
}

// The peer: the same records read with the same reader into plain structs.
struct PeerLevelObject {
    struct Link {
        uint32_t id;
        int32_t helper;
        int8_t direction;
        PeerLevelObject* object = nullptr;
    };
    uint32_t type = 0;
    uint32_t id = 0;
    uint32_t flags = 0x1F000000;
    std::string name;
    std::vector<Link> links;
    std::string authority_script;
    std::string client_script;
};

struct PeerWorld {
    std::vector<std::unique_ptr<PeerLevelObject>> objects;
    std::unordered_map<uint32_t, PeerLevelObject*> by_id;
    std::unordered_multimap<std::string, PeerLevelObject*> by_name;
};

std::string ReadText(UChunkFile& file)
{
    char* text = nullptr;
    if (!file.GetNextString(text)) return {};
    std::string result(text);
    delete[] text;
    return result;
}

void PeerLoad(UChunkFile& file, PeerWorld& world)
{
    for (bool more = file.OpenChunk("Object", UChunkFile::kAnyId, COT_NAME); more; more = file.OpenNextChunk()) {
        uint32_t type = 0;
        uint32_t count = 0;
        auto object = std::make_unique<PeerLevelObject>();
        if (!tvk::ReadChunkU32(file, type) || !tvk::ReadChunkU32(file, object->type) || !tvk::ReadChunkU32(file, object->id)) continue;
        object->name = ReadText(file);
        if (!tvk::ReadChunkU32(file, count)) continue;
        std::vector<uint8_t> links(size_t(file.GetCurrentArrayLength()));
        if (links.size() != size_t(count) * 12 || !file.GetNextArray(links.data(), int(links.size()))) continue;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = links.data() + i * 12;
            object->links.push_back({tvk::LoadLE32(entry), int32_t(tvk::LoadLE32(entry + 4)), int8_t(entry[8])});
        }
        uint32_t properties = 0;
        tvk::ReadChunkU32(file, properties);
        for (uint32_t i = 0; i < properties; ++i) {
            const std::string name = ReadText(file);
            uint32_t code = 0;
            tvk::ReadChunkU32(file, code);
            const std::string text = ReadText(file);
            if (name == "0 ExportPlatform" && code == 7)
                object->flags = (object->flags & 0x00FFFFFF) | (uint32_t(std::strtoul(text.c_str(), nullptr, 10)) << 24);
            else if (name == "Authority Script" && code == 9) object->authority_script = text;
            else if (name == "Client Script" && code == 9) object->client_script = text;
        }
        if (!world.by_id.emplace(object->id, object.get()).second) continue;
        if (!object->name.empty()) world.by_name.emplace(object->name, object.get());
        world.objects.push_back(std::move(object));
    }
    // Links kept only when the partner exists and links back; as the world does when it adds an
    // object, the partner's link back then takes the opposite direction.
    for (auto& object : world.objects) {
        std::vector<PeerLevelObject::Link> kept;
        for (PeerLevelObject::Link& link : object->links) {
            auto partner = world.by_id.find(link.id);
            if (partner == world.by_id.end()) continue;
            PeerLevelObject::Link* back = nullptr;
            for (PeerLevelObject::Link& other : partner->second->links) {
                if (other.id == object->id) {
                    back = &other;
                    break;
                }
            }
            if (!back) continue;
            back->direction = int8_t(-link.direction);
            link.object = partner->second;
            kept.push_back(link);
        }
        object->links = std::move(kept);
    }
}

// Runs `load` (into a new peer world, given what `open` made before the heap is counted) once per
// iteration, its heap growth and allocations counted; the world is freed outside the timing.
template <class Open, class Load>
void RunPeerLoad(benchmark::State& state, Open&& open, Load&& load)
{
    int64_t peak = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        auto opened = open();
        auto world = std::make_unique<PeerWorld>();
        {
            HeapPeak heap;
            load(opened.get(), *world);
            peak = heap.Peak();
            allocations = heap.Allocations();
        }
        if (world->objects.size() != size_t(kObjects)) state.SkipWithError("objects missing");
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["peak_bytes"] = double(peak);
    state.counters["allocs"] = double(allocations);
}

void PeerLevelLoad(benchmark::State& state)
{
    const LevelImage& level = Level();
    RunPeerLoad(
        state, [&] { return std::make_unique<UChunkFile>("bench.qew", level.bytes.data(), uint32_t(level.bytes.size())); },
        [](UChunkFile* file, PeerWorld& world) { PeerLoad(*file, world); });
}

// ---- The per-frame pass -------------------------------------------------------------------------

void OursFramePass(benchmark::State& state)
{
    tvk::test::ObjectStatics statics;
    World world(true);
    world.SetTimeSpeed(60.0f);
    for (int i = 0; i < kObjects; ++i) {
        auto* object = new tvk::test::TestObject();
        object->GenerateID();
        world.AddObjectToWorld(object, true);
        world.RegisterObjectToAdvanceTime(object);
    }
    for (auto _ : state)
        for (int frame = 0; frame < kAdvanceFrames; ++frame) world.AdvanceTime();
    benchmark::DoNotOptimize(world.GetTimeValue());
}

void PeerFramePass(benchmark::State& state)
{
    tvk::test::ObjectStatics statics;
    std::vector<std::unique_ptr<BaseObject>> owned;
    std::vector<BaseObject*> advance;
    std::vector<BaseObject*> pending;
    std::vector<BaseObject*> reset_bin;
    for (int i = 0; i < kObjects; ++i) {
        owned.push_back(std::make_unique<tvk::test::TestObject>());
        advance.push_back(owned.back().get());
    }
    const float step = 1.0f / 60.0f;
    for (auto _ : state) {
        for (int frame = 0; frame < kAdvanceFrames; ++frame) {
            pending.clear();
            for (size_t i = 0; i < advance.size(); ++i) advance[i]->AdvanceTime(step);
            for (size_t i = 0; i < advance.size(); ++i) advance[i]->AfterAdvanceTime();
            for (BaseObject* object : pending) std::erase(advance, object);
            for (BaseObject* object : reset_bin) object->Destructor();
            reset_bin.clear();
        }
    }
    benchmark::DoNotOptimize(advance.data());
}

// ---- The whole load road ------------------------------------------------------------------------

constexpr const char* kMapFile = "maps/bench/bench.qew";

// A data root holding the level as a file.
struct MapRoot {
    MapRoot() { file = roots.data().write(kMapFile, Level().bytes); }
    tvk::test::FileRoots roots;
    std::filesystem::path file;
};

// The map-loading task's load, on this thread; the world it leaves is current.
void LoadRoad(int64_t* peak, int64_t* allocations)
{
    GameLoaderTask task;
    task.SetMap(kMapFile, "", 0);
    HeapPeak heap;
    task.LoadMap();
    if (peak) *peak = heap.Peak();
    if (allocations) *allocations = heap.Allocations();
}

void OursMapLoad(benchmark::State& state)
{
    tvk::test::ObjectStatics statics;
    MapRoot root;
    int64_t peak = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        LoadRoad(&peak, &allocations);
        if (!g_world || g_world->GetObjectList().GetCount() != kObjects || !g_world->GetInitialized())
            state.SkipWithError("the level did not load");
        state.PauseTiming();
        delete g_world;
        state.ResumeTiming();
    }
    state.counters["peak_bytes"] = double(peak);
    state.counters["allocs"] = double(allocations);
}

void PeerMapLoad(benchmark::State& state)
{
    MapRoot root;
    // The file is read as part of the load.
    RunPeerLoad(state, [] { return std::unique_ptr<UChunkFile>(); }, [&](UChunkFile*, PeerWorld& world) {
        std::ifstream in(root.file, std::ios::binary);
        std::vector<uint8_t> bytes(size_t(std::filesystem::file_size(root.file)));
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        UChunkFile file(kMapFile, bytes.data(), uint32_t(bytes.size()));
        PeerLoad(file, world);
        // Initialisation: every object visited once, its links followed.
        uint32_t visited = 0;
        for (const auto& object : world.objects)
            for (const PeerLevelObject::Link& link : object->links) visited += link.object ? 1 : 0;
        benchmark::DoNotOptimize(visited);
    });
}

void OursMapFrame(benchmark::State& state)
{
    tvk::test::ObjectStatics statics;
    MapRoot root;
    LoadRoad(nullptr, nullptr);
    World& world = *g_world;
    for (BaseObject* object : world.GetObjectList()) world.RegisterObjectToAdvanceTime(object);
    world.SetTimeSpeed(60.0f);
    world.Pause(false);
    for (auto _ : state)
        for (int frame = 0; frame < kAdvanceFrames; ++frame) world.AdvanceTime();
    benchmark::DoNotOptimize(world.GetTimeValue());
    delete g_world;
}

}  // namespace

BENCHMARK(OursMapLoad)->Name("ours:map_load/20000")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerMapLoad)->Name("peer:map_load/20000")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(OursMapFrame)->Name("ours:map_frame/20000")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerFramePass)->Name("peer:map_frame/20000")->Unit(benchmark::kMillisecond);
BENCHMARK(OursLevelLoad)->Name("ours:level_load/20000")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerLevelLoad)->Name("peer:level_load/20000")->Unit(benchmark::kMillisecond);
TVK_BENCH_AIM("level_load/20000", 0.8);  // within 1.25x of the plain containers' time
TVK_BENCH_AIM("map_load/20000", 0.75);  // the whole road within 1.33x of reading into them
BENCHMARK(OursFramePass)->Name("ours:frame_pass/20000")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerFramePass)->Name("peer:frame_pass/20000")->Unit(benchmark::kMillisecond);
