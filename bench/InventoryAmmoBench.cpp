// An inventory's ammunition by name: one AddBullet and one GetBulletCount over 30 bullet types,
// with names spelt as weapon files spell them, against a std::unordered_map keyed by the
// normalised name doing the same (each name normalised on every call, as both must).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchAims.h"
#include "foundation/StringUtils.h"
#include "support/FileRoots.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsInventory.h"

namespace {

constexpr int kTypes = 30;

std::vector<std::string> CallerNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kTypes; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Models\\Weapons\\Bullets\\Ammo_%02d.xml", i);
        names.emplace_back(name);
    }
    return names;
}

std::string Normalised(const std::string& name)
{
    std::string key = name;
    NormalizePath(key.data());
    key.resize(std::char_traits<char>::length(key.c_str()));
    return key;
}

void OursByName(benchmark::State& state)
{
    tvk::test::FileRoots roots;
    const std::vector<std::string> names = CallerNames();
    for (int i = 0; i < kTypes; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "models/weapons/bullets/ammo_%02d.xml", i);
        roots.data().write(file, "<?xml version='1.0'?>\n<bullet speed=\"500\"/>");
    }
    {
        wsInventory inventory;
        for (const std::string& name : names) inventory.AddBullet(name.c_str(), 1);
        size_t i = 0;
        for (auto _ : state) {
            const char* name = names[i].c_str();
            inventory.AddBullet(name, 1);
            benchmark::DoNotOptimize(inventory.GetBulletCount(name));
            i = i + 1 == names.size() ? 0 : i + 1;
        }
        if (inventory.GetBulletInfoList().GetCount() != kTypes) state.SkipWithError("bullet files did not load");
    }
    wsBulletTemplate::DestroyAll();
}

void PeerByName(benchmark::State& state)
{
    const std::vector<std::string> names = CallerNames();
    std::unordered_map<std::string, int> counts;
    for (const std::string& name : names) counts[Normalised(name)] = 1;
    size_t i = 0;
    for (auto _ : state) {
        counts[Normalised(names[i])] += 1;
        const auto found = counts.find(Normalised(names[i]));
        benchmark::DoNotOptimize(found == counts.end() ? 0 : found->second);
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}

}  // namespace

BENCHMARK(OursByName)->Name("ours:inventory/bullets_by_name");
BENCHMARK(PeerByName)->Name("peer:inventory/bullets_by_name");
TVK_BENCH_AIM("inventory/bullets_by_name", 0.5);  // within 2x of the map's time
