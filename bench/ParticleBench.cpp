// A frame of 10,000 live smoke particles (the demo smoke's holders: life, gravity, keyed size,
// opacity and colour): the particle system's update and render preparation (`AdvanceTimeForAll`,
// `ComputeAllFaces`) against a plain struct-of-arrays loop that integrates the same motion,
// interpolates the same keys and builds the same camera-facing quads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "particles/Holder.h"
#include "particles/Particle.h"
#include "particles/ParticleRenderUnit.h"
#include "support/ParticleFixture.h"

namespace {

constexpr int kLiveParticles = 10000;
constexpr float kParticleStep = 1.0f / 30.0f;
const VECTOR3 kParticleCamera(0.0f, 2.0f, -20.0f);

// One holder's rows in the writer tool's text form (keys in percent).
void Rows(Particle& particle, const char* type_parameter, const char* type, const char* rows_parameter,
          const std::vector<std::vector<std::string>>& rows)
{
    particle.SetParameter(particle.FindParameter(type_parameter), type);
    const int index = particle.FindArrayParameter(rows_parameter);
    Holder* holder = particle.CollectHolders()[size_t(index)];
    std::vector<const char*> grid;
    for (const auto& row : rows)
        for (const auto& cell : row) grid.push_back(cell.c_str());
    for (int c = 0; c < holder->ColumnCnt(); ++c) grid.push_back(nullptr);
    particle.SetArrayParameter(index, grid.data());
}

// The demo smoke without its texture, living long enough never to die during a run.
Particle* Smoke()
{
    Particle* smoke = Particle::CreateParticle();
    Rows(*smoke, "lifetime type", "uniform spread", "lifetime", {{"100000", "100000"}});
    Rows(*smoke, "gravity type", "uniform value", "gravity", {{"0", "0.1", "0.4", "0"}});
    Rows(*smoke, "size type", "uniform value > 0", "size", {{"0", "0.3"}, {"100", "1.6"}});
    Rows(*smoke, "opacity type", "uniform value 0-1", "opacity", {{"0", "0"}, {"10", "0.45"}, {"100", "0"}});
    Rows(*smoke, "color type", "uniform value", "color", {{"0", "( 0.55 0.55 0.55 1 )"}, {"100", "( 0.35 0.35 0.35 1 )"}});
    Particle::ComputeFlags(false);
    return smoke;
}

std::vector<VECTOR3> StartPositions()
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> spread(-5.0f, 5.0f);
    std::vector<VECTOR3> positions(kLiveParticles);
    for (VECTOR3& p : positions) p = VECTOR3(spread(rng), spread(rng) + 5.0f, spread(rng));
    return positions;
}

void OursParticles(benchmark::State& state)
{
    tvk::test::ParticleStatics statics;
    Particle* smoke = Smoke();
    const int zone = Particle::RegisterZone(nullptr);
    std::vector<char> record(size_t(smoke->GetDataSize()) + 16, 0);
    for (const VECTOR3& p : StartPositions()) {
        smoke->EmitParticle(record.data(), p, p, VECTOR3(0, 1, 0), 0.0f, VECTOR3(1, 0, 0), 1.0f, zone);
        smoke->InsertParticle(record.data(), zone);
    }
    std::vector<ParticleRenderUnit> units(size_t(kLiveParticles) * 2);
    int written = 0;
    for (auto _ : state) {
        Particle::AdvanceTimeForAll(kParticleStep);
        if (Particle::GetAllParticleRenderSize() > int(units.size())) state.SkipWithError("more units than live particles");
        written = Particle::ComputeAllFaces(units.data(), kParticleCamera);
        benchmark::DoNotOptimize(units.data());
    }
    state.counters["units"] = double(written);
}

// The peer: the same motion and keys over plain arrays.
struct SoaParticles {
    std::vector<float> px, py, pz, vx, vy, vz, age, life;
};

float Keyed(float t, const float* keys, const float* values, int count)
{
    if (t <= keys[0]) return values[0];
    for (int i = 1; i < count; ++i) {
        if (t <= keys[i]) return values[i - 1] + (values[i] - values[i - 1]) * (t - keys[i - 1]) / (keys[i] - keys[i - 1]);
    }
    return values[count - 1];
}

uint32_t Pack(float a, float r, float g, float b)
{
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void PeerStructOfArrays(benchmark::State& state)
{
    SoaParticles p;
    for (const VECTOR3& start : StartPositions()) {
        p.px.push_back(start.x);
        p.py.push_back(start.y);
        p.pz.push_back(start.z);
        p.vx.push_back(0.0f);
        p.vy.push_back(0.0f);
        p.vz.push_back(0.0f);
        p.age.push_back(0.0f);
        p.life.push_back(100000.0f);
    }
    const VECTOR3 gravity(0.1f, 0.4f, 0.0f);
    const float size_keys[] = {0.0f, 1.0f}, size_values[] = {0.3f, 1.6f};
    const float opacity_keys[] = {0.0f, 0.1f, 1.0f}, opacity_values[] = {0.0f, 0.45f, 0.0f};
    const float colour_keys[] = {0.0f, 1.0f}, grey_values[] = {0.55f, 0.35f};
    std::vector<ParticleRenderUnit> units(kLiveParticles);
    for (auto _ : state) {
        for (int i = 0; i < kLiveParticles; ++i) {
            p.vx[size_t(i)] += gravity.x * kParticleStep;
            p.vy[size_t(i)] += gravity.y * kParticleStep;
            p.vz[size_t(i)] += gravity.z * kParticleStep;
            p.px[size_t(i)] += p.vx[size_t(i)] * kParticleStep;
            p.py[size_t(i)] += p.vy[size_t(i)] * kParticleStep;
            p.pz[size_t(i)] += p.vz[size_t(i)] * kParticleStep;
            p.age[size_t(i)] += kParticleStep;
        }
        for (int i = 0; i < kLiveParticles; ++i) {
            const VECTOR3 at(p.px[size_t(i)], p.py[size_t(i)], p.pz[size_t(i)]);
            const float t = p.age[size_t(i)] / p.life[size_t(i)];
            const float half = Keyed(t, size_keys, size_values, 2) * 0.5f;
            const float grey = Keyed(t, colour_keys, grey_values, 2);
            const VECTOR3 view = Normalize(at - kParticleCamera);
            const VECTOR3 right = Normalize(CrossProduct(VECTOR3(0, 1, 0), view)) * half;
            const VECTOR3 up = CrossProduct(view, right);
            ParticleRenderUnit& unit = units[size_t(i)];
            unit.corner0 = at - right + up;
            unit.corner1 = at + right + up;
            unit.corner2 = at + right - up;
            unit.corner3 = at - right - up;
            unit.colour = Pack(Keyed(t, opacity_keys, opacity_values, 3), grey, grey, grey);
            unit.distance = mtDistanceSq(at, kParticleCamera);
        }
        benchmark::DoNotOptimize(units.data());
    }
}

}  // namespace

BENCHMARK(OursParticles)->Name("ours:particles_10k_frame")->Unit(benchmark::kMillisecond);
BENCHMARK(PeerStructOfArrays)->Name("peer:particles_10k_frame")->Unit(benchmark::kMillisecond);
TVK_BENCH_AIM("particles_10k_frame", 0.5);  // at most twice the plain loop's time
