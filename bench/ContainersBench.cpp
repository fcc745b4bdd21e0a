// Benchmarks of the foundation containers against the standard library doing the same work:
// baseString against std::string, Map against std::multimap / std::map, UHashTable against
// std::unordered_map. Each case runs one template over both types.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/Map.h"
#include "foundation/UHashTable.h"
#include "foundation/baseString.h"

namespace {

// Resource and object names of the lengths the engine handles: short and long.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        std::mt19937 rng(7);
        const char* stems[] = {"door", "crate_small", "lamp_post_broken", "guard_tower_north_wall_segment", "tree"};
        for (int i = 0; i < 64; ++i) out.push_back(std::string(stems[rng() % 5]) + "_" + std::to_string(rng() % 1000));
        return out;
    }();
    return names;
}

const char* Name(size_t i)
{
    return Names()[i & 63].c_str();
}

// A list of names in one text, with the searched marker at its end.
const std::string& LongText()
{
    static const std::string text = [] {
        std::string t;
        for (const std::string& n : Names()) t += n + ";";
        return t + "target_marker;";
    }();
    return text;
}

std::vector<uint32_t> RandomKeys(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> keys(n);
    for (uint32_t& k : keys) k = rng();
    return keys;
}

// The substring search under each type's own name.
uint32_t FindIn(const baseString& s, const char* text, uint32_t pos = 0)
{
    return s.Find(text, pos);
}
size_t FindIn(const std::string& s, const char* text, size_t pos = 0)
{
    return s.find(text, pos);
}

// --- strings ----------------------------------------------------------------------------------

template <class String>
void StringAssign(benchmark::State& state)
{
    String s;
    size_t i = 0;
    for (auto _ : state) {
        s.assign(Name(i++));
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StringAssign<baseString>)->Name("ours:string_assign");
BENCHMARK(StringAssign<std::string>)->Name("peer:string_assign");

// A path built from folder, name and extension into one reused string.
template <class String>
void StringAppend(benchmark::State& state)
{
    String s;
    size_t i = 0;
    for (auto _ : state) {
        s.assign("data\\levels\\");
        s.append(Name(i++));
        s.append(".qew");
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StringAppend<baseString>)->Name("ours:string_append");
BENCHMARK(StringAppend<std::string>)->Name("peer:string_append");

// The same path built into a fresh string each time (a temporary).
template <class String>
void StringAppendFresh(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        String s("data\\levels\\");
        s.append(Name(i++));
        s.append(".qew");
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(StringAppendFresh<baseString>)->Name("ours:string_append_fresh");
BENCHMARK(StringAppendFresh<std::string>)->Name("peer:string_append_fresh");

template <class String>
void StringFind(benchmark::State& state)
{
    const String text(LongText().c_str());
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindIn(text, "target_marker"));
        benchmark::DoNotOptimize(FindIn(text, "tree_", 100));
    }
}
BENCHMARK(StringFind<baseString>)->Name("ours:string_find");
BENCHMARK(StringFind<std::string>)->Name("peer:string_find");

// Short searches in a path: a separator, an extension, a folder.
template <class String>
void StringFindShort(benchmark::State& state)
{
    const String path("data\\levels\\guard_tower_north.qew");
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindIn(path, "\\", 5));
        benchmark::DoNotOptimize(FindIn(path, ".qew"));
        benchmark::DoNotOptimize(FindIn(path, "levels"));
    }
}
BENCHMARK(StringFindShort<baseString>)->Name("ours:string_find_short");
BENCHMARK(StringFindShort<std::string>)->Name("peer:string_find_short");

// --- ordered maps -----------------------------------------------------------------------------

constexpr int32_t kNodesPerChunk = 128;

struct OursMap {
    Map<uint32_t, void*> map{kNodesPerChunk};
    void Insert(uint32_t key) { map.InsertMulti(key, nullptr); }
    bool Has(uint32_t key) const { return !map.Find(key).IsEnd(); }
    size_t Count() const { return map.GetCount(); }
};

struct PeerMap {
    std::multimap<uint32_t, void*> map;
    void Insert(uint32_t key) { map.emplace(key, nullptr); }
    bool Has(uint32_t key) const { return map.find(key) != map.end(); }
    size_t Count() const { return map.size(); }
};

template <class M>
void MapInsert(benchmark::State& state)
{
    const auto keys = RandomKeys(size_t(state.range(0)), 1);
    for (auto _ : state) {
        M map;
        for (uint32_t k : keys) map.Insert(k);
        benchmark::DoNotOptimize(map.Count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapInsert<OursMap>)->Name("ours:map_insert")->Arg(100)->Arg(10000);
BENCHMARK(MapInsert<PeerMap>)->Name("peer:map_insert")->Arg(100)->Arg(10000);

// Half the probes hit, half miss.
template <class M>
void MapFind(benchmark::State& state)
{
    const auto keys = RandomKeys(size_t(state.range(0)), 2);
    M map;
    for (uint32_t k : keys) map.Insert(k);
    const auto probes = RandomKeys(1024, 3);
    size_t i = 0;
    for (auto _ : state) {
        const uint32_t key = (i & 1) ? keys[i % keys.size()] : probes[i & 1023];
        benchmark::DoNotOptimize(map.Has(key));
        ++i;
    }
}
BENCHMARK(MapFind<OursMap>)->Name("ours:map_find")->Arg(100)->Arg(10000);
BENCHMARK(MapFind<PeerMap>)->Name("peer:map_find")->Arg(100)->Arg(10000);

// A name-keyed registry looked up by C strings.
void OursMapFindName(benchmark::State& state)
{
    Map<baseString, int> map(4);
    for (const std::string& n : Names()) map.Set(baseString(n.c_str()), 1);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(map.Find(Name(i++)).IsEnd());
}
BENCHMARK(OursMapFindName)->Name("ours:map_find_name");

void PeerMapFindName(benchmark::State& state)
{
    std::map<std::string, int, std::less<>> map;
    for (const std::string& n : Names()) map[n] = 1;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(map.find(std::string_view(Name(i++))) == map.end());
}
BENCHMARK(PeerMapFindName)->Name("peer:map_find_name");

// --- hash tables ------------------------------------------------------------------------------

struct OursTable {
    UHashTable<1023, void*> table;
    void Set(uint32_t key) { table.Set(key, this); }
    void* Get(uint32_t key) const
    {
        void* value = nullptr;
        table.Find(key, value);
        return value;
    }
};

struct PeerTable {
    std::unordered_map<uint32_t, void*> table;
    void Set(uint32_t key) { table[key] = this; }
    void* Get(uint32_t key) const
    {
        auto it = table.find(key);
        return it == table.end() ? nullptr : it->second;
    }
};

// Object ids handed out from 1 upwards, as the engine's id registry holds them; one lookup in
// five misses.
template <class Table>
void HashLookup(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    auto table = std::make_unique<Table>();
    for (uint32_t id = 1; id <= n; ++id) table->Set(id);
    uint32_t id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table->Get(id % (n + n / 4) + 1));
        ++id;
    }
}
BENCHMARK(HashLookup<OursTable>)->Name("ours:hash_lookup")->Arg(500)->Arg(4000);
BENCHMARK(HashLookup<PeerTable>)->Name("peer:hash_lookup")->Arg(500)->Arg(4000);

}  // namespace
