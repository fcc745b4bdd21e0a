// Birds in flight: 300 birds of a spawner flying back and forth between two bird points, each
// advanced as the world advances it (speed towards the leg's speed, arrival at 0.3 of the leg and
// the next target, the limited turn, the step and the free-turn test, the heading matrix, the calm
// call's clock, the bookkeeping of a moved object). The birds have no mesh, so no mixer has clips
// to play. The peer runs the same arithmetic over plain arrays, one per quantity.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BenchAims.h"
#include "foundation/RndGen.h"
#include "gameplay/objects/BirdFixture.h"

namespace bird_flight_bench {

constexpr int kBirds = 300;
constexpr float kStep = 1.0f / 30.0f;
constexpr float kPointSpeed = 8.0f;
// The points of the round the birds fly, in order.
const VECTOR3 kRound[3] = {VECTOR3(0.0f, 20.0f, 60.0f), VECTOR3(50.0f, 30.0f, 0.0f), VECTOR3(0.0f, 20.0f, -60.0f)};

// A crow without mesh or clips.
constexpr const char* kBareBird = "<?xml version=\"1.0\"?><parameters><bird Health=\"1\"/></parameters>";

// Three points linked in a round (one link per pair of objects), and the spawner's birds spread along the way (one is spawned
// per frame, and all fly meanwhile).
struct Flock {
    Flock() : fixture(kBareBird)
    {
        g_global_rnd.Seed(3);
        spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
        for (int i = 0; i < 3; ++i) round[i] = fixture.AddPoint(kRound[i], 0.0f, kPointSpeed);
        tvk::test::BirdFixture::Link(*spawner, *round[0]);
        for (int i = 0; i < 3; ++i) tvk::test::BirdFixture::Link(*round[i], *round[(i + 1) % 3]);
        spawner->Spawn(kBirds, 0.0f);
        fixture.Step(kBirds + 30, kStep);
        for (int32_t i = 0; i < spawner->GetBirdsCount(); ++i) birds.push_back(spawner->GetLiveBirds()[i]);
    }
    tvk::test::BirdFixture fixture;
    tvk::test::RecordingBirdSpawner* spawner = nullptr;
    BirdPoint* round[3] = {};
    std::vector<Bird*> birds;
};

// The flock as plain arrays.
struct PlainFlock {
    explicit PlainFlock(const Flock& flock)
    {
        turn_rate = flock.round[0]->getTurnSpeed();
        for (Bird* bird : flock.birds) {
            const VECTOR3 p = bird->GetPosition(), d = bird->GetFlightDirection(), t = bird->GetTargetPosition();
            px.push_back(p.x), py.push_back(p.y), pz.push_back(p.z);
            dx.push_back(d.x), dy.push_back(d.y), dz.push_back(d.z);
            tx.push_back(t.x), ty.push_back(t.y), tz.push_back(t.z);
            speed.push_back(bird->GetCurrentSpeed());
            target_speed.push_back(bird->GetTargetSpeed());
            leg.push_back(bird->GetLegLength());
            travelled.push_back(0.0f);
            last_distance.push_back(bird->GetLegLength());
            calm_timer.push_back(1.0f);
            free_turn.push_back(bird->HasFreeTurn());
            point.push_back(int(std::find(flock.round, flock.round + 3, bird->GetCurrentPoint()) - flock.round));
        }
        const size_t n = px.size();
        for (std::vector<float>* row : {&rx, &ry, &rz, &ux, &uy, &uz}) row->assign(n, 0.0f);
    }

    void Step(float dt)
    {
        const size_t n = px.size();
        for (size_t i = 0; i < n; ++i) {
            calm_timer[i] -= dt;
            if (speed[i] < target_speed[i] - 0.1f) speed[i] += (target_speed[i] - speed[i]) * dt;
            if (speed[i] > target_speed[i] + 0.1f) speed[i] -= (speed[i] - target_speed[i]) * dt;
            const float step = speed[i] * dt;
            float ex = tx[i] - px[i], ey = ty[i] - py[i], ez = tz[i] - pz[i];
            float distance = std::sqrt(ex * ex + ey * ey + ez * ez);
            if (distance < 0.3f * leg[i]) {
                point[i] = (point[i] + 1) % 3;
                const VECTOR3& next = kRound[point[i]];
                tx[i] = next.x, ty[i] = next.y, tz[i] = next.z;
                target_speed[i] = g_global_rnd.FloatRand(0.85f, 1.15f) * kPointSpeed;
                ex = tx[i] - px[i], ey = ty[i] - py[i], ez = tz[i] - pz[i];
                distance = std::sqrt(ex * ex + ey * ey + ez * ez);
                leg[i] = last_distance[i] = distance;
                travelled[i] = 0.0f;
                free_turn[i] = 0;
            }
            // The wanted direction, and the turn towards it by at most the turn rate.
            float wx = dx[i], wy = dy[i], wz = dz[i];
            if (distance > 0.0f) wx = ex / distance, wy = ey / distance, wz = ez / distance;
            float kx = dy[i] * wz - dz[i] * wy, ky = dz[i] * wx - dx[i] * wz, kz = dx[i] * wy - dy[i] * wx;
            const float sine = std::sqrt(kx * kx + ky * ky + kz * kz);
            if (sine > 0.0f) {
                kx /= sine, ky /= sine, kz /= sine;
                float angle = std::acos(std::clamp(dx[i] * wx + dy[i] * wy + dz[i] * wz, -1.0f, 1.0f));
                if (!free_turn[i]) angle = std::min(angle, dt * turn_rate);
                const float c = std::cos(angle), s = std::sin(angle);
                // Rodrigues: the axis is perpendicular to the direction.
                const float cx = ky * dz[i] - kz * dy[i], cy = kz * dx[i] - kx * dz[i], cz = kx * dy[i] - ky * dx[i];
                float nx = dx[i] * c + cx * s, ny = dy[i] * c + cy * s, nz = dz[i] * c + cz * s;
                const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
                dx[i] = nx / length, dy[i] = ny / length, dz[i] = nz / length;
            } else if (free_turn[i] && dx[i] * wx + dy[i] * wy + dz[i] * wz < 0.0f) {
                dx[i] = wx, dy[i] = wy, dz[i] = wz;
            }
            px[i] += dx[i] * step, py[i] += dy[i] * step, pz[i] += dz[i] * step;
            travelled[i] += step;
            if (travelled[i] > 0.5f * leg[i] && distance > last_distance[i]) free_turn[i] = 1;
            last_distance[i] = distance;
            // The heading: right is level, up completes the frame with the direction.
            const float level = std::sqrt(dx[i] * dx[i] + dz[i] * dz[i]);
            rx[i] = level > 0.0f ? dz[i] / level : 1.0f, ry[i] = 0.0f, rz[i] = level > 0.0f ? -dx[i] / level : 0.0f;
            ux[i] = dy[i] * rz[i] - dz[i] * ry[i], uy[i] = dz[i] * rx[i] - dx[i] * rz[i], uz[i] = dx[i] * ry[i] - dy[i] * rx[i];
            if (calm_timer[i] < 0.0f) calm_timer[i] = g_global_rnd.FloatRand(1.0f, 2.0f);
        }
    }

    float turn_rate = 0.0f;
    std::vector<float> px, py, pz, dx, dy, dz, tx, ty, tz, rx, ry, rz, ux, uy, uz;
    std::vector<float> speed, target_speed, leg, travelled, last_distance, calm_timer;
    std::vector<uint8_t> free_turn;
    std::vector<int> point;
};

bool Near(const VECTOR3& a, float x, float y, float z, float within = 1e-3f)
{
    return std::fabs(a.x - x) < within && std::fabs(a.y - y) < within && std::fabs(a.z - z) < within;
}

void OursBirdsFlying(benchmark::State& state)
{
    Flock flock;
    if (flock.birds.size() != size_t(kBirds)) {
        state.SkipWithError("the spawner did not put every bird into play");
        return;
    }
    // One frame of the birds and of the plain arrays from the same start gives the same places,
    // directions and headings.
    PlainFlock plain(flock);
    std::vector<VECTOR3> before;
    for (Bird* bird : flock.birds) before.push_back(bird->GetFlightDirection());
    for (Bird* bird : flock.birds) bird->AdvanceTime(kStep);
    plain.Step(kStep);
    int turning = 0;
    for (size_t i = 0; i < flock.birds.size(); ++i) {
        const Bird& bird = *flock.birds[i];
        const MATRIX4& heading = bird.GetCurrentMatrix();
        if (!Near(bird.GetPosition(), plain.px[i], plain.py[i], plain.pz[i]) ||
            !Near(bird.GetFlightDirection(), plain.dx[i], plain.dy[i], plain.dz[i]) ||
            !Near(heading.GetXVector(), plain.rx[i], plain.ry[i], plain.rz[i]) ||
            !Near(heading.GetYVector(), plain.ux[i], plain.uy[i], plain.uz[i])) {
            state.SkipWithError("the birds and the plain arrays differ");
            return;
        }
        if (!Near(before[i], plain.dx[i], plain.dy[i], plain.dz[i], 1e-5f)) ++turning;
    }
    if (turning == 0) state.SkipWithError("no bird was turning");
    for (auto _ : state)
        for (Bird* bird : flock.birds) bird->AdvanceTime(kStep);
    if (flock.spawner->GetBirdsCount() != kBirds) state.SkipWithError("a bird left play");
}

void PeerBirdsFlying(benchmark::State& state)
{
    Flock flock;
    PlainFlock plain(flock);
    for (auto _ : state) {
        plain.Step(kStep);
        benchmark::DoNotOptimize(plain.px.data());
    }
}

}  // namespace bird_flight_bench

BENCHMARK(bird_flight_bench::OursBirdsFlying)->Name("ours:birds/300_flying")->Unit(benchmark::kMicrosecond);
BENCHMARK(bird_flight_bench::PeerBirdsFlying)->Name("peer:birds/300_flying")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("birds/300_flying", 0.5);  // within 2x of the plain arrays' time
