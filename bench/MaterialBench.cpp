// Benchmarks of the material manager.
//
// Loading: 200 generated material files made into materials at once through the material manager
// (and destroyed again) against parsing the same files with DefFileObject alone and reading every
// command's value. The ratio shows what building the shader objects, modules and their masks
// costs over the bare parse.
//
// Finding: 8,000 registered materials, each looked up once by the name a caller gives (normalized,
// the list locked, a reference taken and dropped), against finding the same names in a hash map of
// strings. Look-ups by name take constant time, so the ratio does not fall as more are registered.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "BenchAims.h"
#include "BenchScope.h"
#include "BenchSmoke.h"
#include "files/DefFileObject.h"
#include "files/MaterialManager.h"
#include "support/ManagerHarness.h"
#include "support/MaterialFixture.h"
#include "support/TestResourceKinds.h"
#include "support/TestSupport.h"

namespace {

constexpr int kMaterials = 200;

std::string MaterialText(int i)
{
    std::string text = "#Basic Material Properties\n{\n\tPropset = default\n\tCollision Filter = \"(BulletNoClip)\"\n}\n"
                       "#Mechanical Properties\n{\n\tSkipGlowInHunterSense = false\n}\n";
    text += i % 2 ? "#Layer\n{\n" : "#Phong\n{\n";
    text += "\tDiffuseColor = 0xFF" + std::to_string(100000 + i) + "\n";
    for (const char* line : {"\tAmbientIntensity = 0.8\n", "\tDiffuseIntensity = 1.2\n", "\tSpecularIntensity = 0.5\n",
                             "\tSpecularColor = \"( 1 0.9 0.8 1 )\"\n", "\tSpecularPower = 24\n",
                             "\tReenSpecularIntensity = 0.3\n", "\tReflectionIntensity = 0.2\n",
                             "\tParalaxIntensityUV1 = 0.02\n", "\tEmissiveColor = 0xFF202020\n",
                             "\tDiffuseMap = Materials\\common\\default_white.dds\n"})
        text += line;
    text += "}\n#Transparency\n{\n\tTransparencyMode = alpha\n\tAlphaTestValue = " + std::to_string(i % 200) +
            "\n\tDoubleSided = true\n}\n";
    if (i % 3 == 0) text += "#Glow\n{\n\tGlowIntensity = 2\n\tGlowColor = 0xFF00FF00\n}\n";
    if (i % 5 == 0) text += "#UV Transform\n{\n\tTransformMode = shift\n\tParam U = 1\n\tSpeed = 0.5\n}\n";
    return text;
}

struct MaterialFiles {
    MaterialFiles()
    {
        for (int i = 0; i < kMaterials; ++i) {
            names.push_back("materials/bench/m" + std::to_string(i) + ".mtl");
            fixture.write(names.back(), MaterialText(i));
        }
        tvk::bench::AgeFolders(tvk::platform::DataRoot());
        tvk::bench::AgeFolders(tvk::platform::UserRoot());
        // Both cases start from warm caches: the files read once, the default textures and set
        // known to their managers.
        fixture.materials->load(names[0].c_str(), 0);
        fixture.materials->destroyAll();
    }

    tvk::test::MaterialFixture fixture;
    std::vector<std::string> names;
};

void BM_LoadMaterials(benchmark::State& state)
{
    MaterialFiles files;  // per run: other benchmarks take the file layer down between runs
    for (auto _ : state) {
        std::vector<SPtrReference<Material>> loaded;
        loaded.reserve(files.names.size());
        for (const std::string& name : files.names) {
            bool found = false;
            loaded.push_back(files.fixture.materials->load(name.c_str(), 0, &found));
            if (!found) state.SkipWithError("a material did not load");
        }
        benchmark::DoNotOptimize(loaded.data());
        loaded.clear();
        files.fixture.materials->destroyAll();
    }
}

void BM_ParseMaterialFiles(benchmark::State& state)
{
    MaterialFiles files;  // per run: other benchmarks take the file layer down between runs
    for (auto _ : state) {
        size_t commands = 0;
        for (const std::string& name : files.names) {
            DefFileObject file(name.c_str(), false);
            if (!file.IsValid()) state.SkipWithError("a file did not parse");
            while (file.OpenNextSection()) {
                while (file.OpenNextCommand()) {
                    char value[256];
                    file.GetCommandParam(DFO_STRING, 0, value);
                    benchmark::DoNotOptimize(value);
                    ++commands;
                }
            }
        }
        benchmark::DoNotOptimize(commands);
    }
}

BENCHMARK(BM_LoadMaterials)->Name("ours:load 200 material files")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_ParseMaterialFiles)->Name("peer:load 200 material files")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);

using LookupMaterial = tvk::test::TestMaterial;
using LookupManager = tvk::BasicMaterialManager<LookupMaterial>;

constexpr int kRegistered = 8000;

// The material files, written once into a folder of their own for every run to read.
struct LookupFiles {
    LookupFiles()
    {
        for (int i = 0; i < kRegistered; ++i) data.write("materials/lookup/m" + std::to_string(i) + ".mtl", "m");
    }

    tvk::test::TempDir data;
};

const tvk::test::TempDir& LookupData()
{
    static const LookupFiles files;
    return files.data;
}

// The materials, registered afresh per run (other benchmarks take the file layer down between runs).
struct RegisteredMaterials {
    RegisteredMaterials() : manager(*harness.loader)
    {
        for (int i = 0; i < kRegistered; ++i) names.push_back("Materials/Lookup/m" + std::to_string(i));
        for (const std::string& name : names) held.push_back(manager.load(name.c_str(), 0).get());
    }

    tvk::test::ManagerHarness harness;
    tvk::bench::RootsScope roots{LookupData().path().string(), ""};
    LookupManager manager;
    std::vector<std::string> names;
    std::vector<LookupMaterial*> held;  // the manager's list holds them
};

void BM_FindMaterialsByName(benchmark::State& state)
{
    RegisteredMaterials registered;
    if (registered.manager.getCount() != kRegistered) state.SkipWithError("a material did not load");
    for (auto _ : state) {
        for (const std::string& name : registered.names) {
            const SPtrReference<LookupMaterial> found = registered.manager.get(name.c_str(), true);
            if (found.isNull()) state.SkipWithError("a material was not found");
            benchmark::DoNotOptimize(found.get());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRegistered);
}

void BM_FindNamesInAHashMap(benchmark::State& state)
{
    RegisteredMaterials registered;
    std::unordered_map<std::string, LookupMaterial*> byName;
    for (size_t i = 0; i < registered.names.size(); ++i) byName.emplace(registered.names[i], registered.held[i]);
    for (auto _ : state) {
        for (const std::string& name : registered.names) {
            const auto found = byName.find(name);
            if (found == byName.end()) {
                state.SkipWithError("a name was not found");
                break;
            }
            benchmark::DoNotOptimize(found->second);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRegistered);
}

BENCHMARK(BM_FindMaterialsByName)->Name("ours:find 8000 materials by name")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindNamesInAHashMap)->Name("peer:find 8000 materials by name")->Unit(benchmark::kMicrosecond);

}  // namespace

TVK_BENCH_AIM("load 200 material files", 0.5);  // within 2x of parsing the definition files alone
TVK_BENCH_AIM("find 8000 materials by name", 0.1);  // within 10x of a hash map of the plain names
