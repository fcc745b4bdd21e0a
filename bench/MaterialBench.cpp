// Benchmark of material loading: 200 generated material files made into materials at once through
// the material manager (and destroyed again) against parsing the same files with DefFileObject
// alone and reading every command's value. The ratio shows what building the shader objects,
// modules and their masks costs over the bare parse.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchAims.h"
#include "files/DefFileObject.h"
#include "support/MaterialFixture.h"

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

BENCHMARK(BM_LoadMaterials)->Name("ours:load 200 material files")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMaterialFiles)->Name("peer:load 200 material files")->Unit(benchmark::kMillisecond);

}  // namespace

TVK_BENCH_AIM("load 200 material files", 0.5);  // within 2x of parsing the definition files alone
