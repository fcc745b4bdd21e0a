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
#include "BenchSmoke.h"
#include "foundation/RndGen.h"
#include "foundation/math/Basis.h"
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

// The smoke with its particles born at the start positions, in one zone.
void LiveSmoke()
{
    Particle* smoke = Smoke();
    const int zone = Particle::RegisterZone(nullptr);
    std::vector<char> record(size_t(smoke->GetDataSize()) + 16, 0);
    for (const VECTOR3& p : StartPositions()) {
        smoke->EmitParticle(record.data(), p, p, VECTOR3(0, 1, 0), 0.0f, VECTOR3(1, 0, 0), 1.0f, zone);
        smoke->InsertParticle(record.data(), zone);
    }
}

void OursParticles(benchmark::State& state)
{
    tvk::test::ParticleStatics statics;
    LiveSmoke();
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

// The peer: the same motion and keys over plain arrays, doing what ours does per particle and
// frame by design: the lifetime is drawn again from the particle's seed, every keyed column (one-key
// gravity too) is looked up at the particle's life with the same smooth blend, the zone's box grows
// by every particle, the colour is weighed by opacity and the unlit zone's light response, and each
// unit gets its corners, colour, texture section, blend and distance.
struct SoaParticles {
    std::vector<float> px, py, pz, vx, vy, vz, life;
    std::vector<int32_t> seed;
};

// The value at life t of keys holding `words` floats each (rows of `words` values): the first row
// before the first key, the last after the last, smoothly blended in between.
void Keyed(float t, const float* keys, const float* values, int count, int words, float* out)
{
    int i = 0;
    while (i < count && keys[i] < t) ++i;
    if (i == 0 || i == count) {
        const float* row = values + (i == count ? count - 1 : 0) * words;
        for (int w = 0; w < words; ++w) out[w] = row[w];
        return;
    }
    float s = std::clamp((t - keys[i - 1]) / (keys[i] - keys[i - 1]), 0.0f, 1.0f);
    s = s * s * (3.0f - 2.0f * s);
    for (int w = 0; w < words; ++w) {
        const float a = values[(i - 1) * words + w], b = values[i * words + w];
        out[w] = a + (b - a) * s;
    }
}

uint32_t Pack(float a, float r, float g, float b)
{
    auto byte = [](float v) { return v > 0.0f ? uint32_t(std::min(v, 1.0f) * 255.0f) : 0u; };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

class PlainSmoke {
public:
    PlainSmoke()
    {
        RndGen seeds(1);
        for (const VECTOR3& start : StartPositions()) {
            p.px.push_back(start.x);
            p.py.push_back(start.y);
            p.pz.push_back(start.z);
            p.vx.push_back(0.0f);
            p.vy.push_back(0.0f);
            p.vz.push_back(0.0f);
            p.life.push_back(0.0f);
            p.seed.push_back(seeds.Rand());
        }
    }

    void Frame(ParticleRenderUnit* units)
    {
        box_min = VECTOR3(3.4e38f);
        box_max = VECTOR3(-3.4e38f);
        for (size_t i = 0; i < size_t(kLiveParticles); ++i) {
            RndGen rnd(p.seed[i]);
            const float length = rnd.GetFloatRand(kLifetimeBounds[0], kLifetimeBounds[1]);
            const float e = p.life[i];
            p.life[i] = std::min(e + kParticleStep / length, 1.0f);
            float g[3];
            Keyed(p.life[i], kGravityKeys, kGravityValues, 1, 3, g);
            p.px[i] += p.vx[i] * kParticleStep;
            p.py[i] += p.vy[i] * kParticleStep;
            p.pz[i] += p.vz[i] * kParticleStep;
            p.vx[i] += g[0] * kParticleStep;
            p.vy[i] += g[1] * kParticleStep;
            p.vz[i] += g[2] * kParticleStep;
            float size = size_bound;
            if (size < 0.0f) Keyed(e, kSizeKeys, kSizeValues, 2, 1, &size);
            box_min = VECTOR3(std::min(box_min.x, p.px[i] - size), std::min(box_min.y, p.py[i] - size), std::min(box_min.z, p.pz[i] - size));
            box_max = VECTOR3(std::max(box_max.x, p.px[i] + size), std::max(box_max.y, p.py[i] + size), std::max(box_max.z, p.pz[i] + size));
        }
        size_bound = -1.0f;
        for (size_t i = 0; i < size_t(kLiveParticles); ++i) {
            const VECTOR3 at(p.px[i], p.py[i], p.pz[i]);
            const float t = p.life[i];
            float size, opacity, colour[4];
            Keyed(t, kSizeKeys, kSizeValues, 2, 1, &size);
            Keyed(t, kColourKeys, kColourValues, 2, 4, colour);
            Keyed(t, kOpacityKeys, kOpacityValues, 3, 1, &opacity);
            size_bound = std::max(size_bound, size);
            float rgb[3];
            for (int c = 0; c < 3; ++c) rgb[c] = std::min(colour[c] * opacity * (kLightResponse * (kZoneLight[c] - 1.0f) + 1.0f), 1.0f);
            const VECTOR3 view = at - kParticleCamera;
            VECTOR3 side, up;
            BuildPerpendicularBasis(view, side, up);
            const VECTOR3 right = side * size;
            up = up * size;
            ParticleRenderUnit& unit = units[i];
            unit.corner0 = at - right - up;
            unit.corner1 = at + right - up;
            unit.corner2 = at + right + up;
            unit.corner3 = at - right + up;
            unit.colour = Pack(1.0f, rgb[0], rgb[1], rgb[2]);
            unit.blend = 0;
            unit.texture = nullptr;
            unit.distance = mtLengthSq(view);
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            std::copy(&uv[0][0], &uv[0][0] + 8, &unit.uv[0][0]);
        }
    }

    VECTOR3 box_min, box_max;

private:
    static constexpr float kLifetimeBounds[] = {100000.0f, 100000.0f};
    static constexpr float kGravityKeys[] = {0.0f}, kGravityValues[] = {0.1f, 0.4f, 0.0f};
    static constexpr float kSizeKeys[] = {0.0f, 1.0f}, kSizeValues[] = {0.3f, 1.6f};
    static constexpr float kOpacityKeys[] = {0.0f, 0.1f, 1.0f}, kOpacityValues[] = {0.0f, 0.45f, 0.0f};
    static constexpr float kColourKeys[] = {0.0f, 1.0f}, kColourValues[] = {0.55f, 0.55f, 0.55f, 1.0f, 0.35f, 0.35f, 0.35f, 1.0f};
    // The smoke is unlit by its zone: the default light response towards a black zone light.
    static constexpr float kLightResponse = 0.5f, kZoneLight[] = {0.0f, 0.0f, 0.0f};

    SoaParticles p;
    float size_bound = -1.0f;
};

bool Near(const VECTOR3& a, const VECTOR3& b) { return mtDistanceSq(a, b) <= 1e-8f * (1.0f + mtLengthSq(a)); }

// Whether a few frames of the peer build the quads ours builds: it must do the same work.
bool PeerBuildsOurQuads()
{
    tvk::test::ParticleStatics statics;
    LiveSmoke();
    PlainSmoke peer;
    std::vector<ParticleRenderUnit> ours(size_t(kLiveParticles) * 2);
    std::vector<ParticleRenderUnit> theirs(static_cast<size_t>(kLiveParticles));
    for (int frame = 0; frame < 3; ++frame) {
        Particle::AdvanceTimeForAll(kParticleStep);
        if (Particle::ComputeAllFaces(ours.data(), kParticleCamera) != kLiveParticles) return false;
        peer.Frame(theirs.data());
    }
    for (size_t i = 0; i < size_t(kLiveParticles); ++i) {
        const ParticleRenderUnit& a = ours[i];
        const ParticleRenderUnit& b = theirs[i];
        if (!Near(a.corner0, b.corner0) || !Near(a.corner1, b.corner1) || !Near(a.corner2, b.corner2) || !Near(a.corner3, b.corner3)) return false;
        if (a.colour != b.colour || a.blend != b.blend || std::fabs(a.distance - b.distance) > 1e-4f * a.distance) return false;
        if (!std::equal(&a.uv[0][0], &a.uv[0][0] + 8, &b.uv[0][0])) return false;
    }
    return true;
}

void PeerStructOfArrays(benchmark::State& state)
{
    if (!PeerBuildsOurQuads()) {
        state.SkipWithError("the peer's quads differ from ours");
        return;
    }
    PlainSmoke peer;
    std::vector<ParticleRenderUnit> units(kLiveParticles);
    for (auto _ : state) {
        peer.Frame(units.data());
        benchmark::DoNotOptimize(units.data());
        benchmark::DoNotOptimize(peer.box_min);
        benchmark::DoNotOptimize(peer.box_max);
    }
}

}  // namespace

BENCHMARK(OursParticles)->Name("ours:particles_10k_frame")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerStructOfArrays)->Name("peer:particles_10k_frame")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
TVK_BENCH_AIM("particles_10k_frame", 0.5);  // at most twice the plain loop's time
