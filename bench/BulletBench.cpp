// Bullets against plain loops doing the same work.
//
// Flight: 1,000 pooled bullets fly 10 frames through a field of 1,000 boxes, each advanced as the
// world's object pass advances it (its AdvanceTime); the peer keeps positions and velocities in
// arrays, casts the same segments through PhyWorld::WorldRayCast with the same filter and moves
// and counts the distance the same way. The boxes are no targets (collidable, not destroyable), so
// both fly on through what they strike and do the same work every frame.
//
// Aim: an actor's eight-pellet shot through GetEmitMatrix against a loop that builds the same
// eight matrices from the same aim, spiral and jitter draws.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "actors/ActorServiceDoubles.h"
#include "actors/ActorTestWorld.h"
#include "foundation/RndGen.h"
#include "objects/CollidableObject.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "support/FileRoots.h"
#include "support/PhysicsFixture.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"

namespace {

// Times bullet flight and pellet aiming as two pairs of benchmarks, each pair fed equal input. The
// flight pair builds a Field per run from one fixed seed, puts the bullets back to their starts
// with the clock stopped, then times ten frames. The aim pair starts from one seed and one screen
// aim and fills eight matrices per iteration. Several inputs are written down twice, once per
// side, so a change to one side has to be made on the other too. The registrations at the end join
// the pairs by name.
constexpr int kBullets = 1000;
constexpr int kBoxes = 1000;
constexpr int kFrames = 10;
constexpr float kStep = 1.0f / 60.0f;
// Has to equal the speed attribute in the bullet file that FlightOurs writes, since the peer takes
// its velocity from here. One frame covers 500 / 60, about 8.33 units.
constexpr float kSpeed = 500.0f;
constexpr float kRangeEnd = 1.05f * 500.0f;
// Must stay at 2 or more, because AimPeer divides by kPellets - 1.
constexpr int kPellets = 8;
constexpr QUAT kNoRotation(0.0f, 0.0f, 0.0f, 1.0f);

// Builds a level pose turned by angle. The side is world up crossed with forward, so the frame
// stays orthonormal without normalising: angle 0 gives forward (1,0,0), side (0,0,-1) and up
// (0,1,0).
MATRIX4 Heading(const VECTOR3& at, float angle)
{
    const VECTOR3 forward(std::cos(angle), 0.0f, std::sin(angle));
    const VECTOR3 side(forward.z, 0.0f, -forward.x);
    return MATRIX4(side, CrossProduct(forward, side), forward, at);
}

// The boxes in a 100 x 100 square around the origin and the bullets' starts and headings.
class Field {
public:
    Field()
    {
        // The body has to be loaded before the pointer below is fetched; all the boxes then add
        // that one PhySystemData instead of loading their own.
        physics.Load(tvk::test::PhysicsScope::Mesh(0), {tvk::test::BoxBody("box", 0.0f, VECTOR3(1.0f))});
        PhySystemData* box = physics.world().GetPhySystemData(tvk::test::PhysicsScope::Mesh(0));
        // The fixed seed gives both flight cases the same layout within one build. The draws
        // inside one argument list have no fixed order in C++, so another compiler may place
        // things differently, but both sides still match.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> place(-50.0f, 50.0f);
        std::uniform_real_distribution<float> height(0.0f, 2.0f);
        std::uniform_real_distribution<float> angle(0.0f, 2.0f * std::numbers::pi_v<float>);
        for (int i = 0; i < kBoxes; ++i) {
            auto object = std::make_unique<CollidableObject>();
            object->SetCollisionType(1);
            object->SetForceSimplifiedRaycast(true);
            object->GetPhySystem()->GetBulletSystem().AddData(box);
            object->GetPhySystem()->SetTransform(0, VECTOR3(place(rng), 0.0f, place(rng)), kNoRotation, 0.0f, true);
            object->GetPhySystem()->AddToWorld();
            boxes.push_back(std::move(object));
        }
        // Starts are drawn after all the boxes from the same generator, so changing kBoxes also
        // changes every start.
        for (int i = 0; i < kBullets; ++i) starts.push_back(Heading(VECTOR3(place(rng), height(rng), place(rng)), angle(rng)));
    }
    // Takes the boxes out of the world while physics still exists. The members then go in reverse
    // order, boxes before physics and physics before statics, so their declaration order matters.
    ~Field()
    {
        for (auto& box : boxes) box->GetPhySystem()->RemoveFromWorld();
    }

    tvk::test::ObjectStatics statics;
    tvk::test::PhysicsScope physics;
    std::vector<std::unique_ptr<CollidableObject>> boxes;
    std::vector<MATRIX4> starts;
};

void FlightOurs(benchmark::State& state)
{
    tvk::test::FileRoots roots;
    Field field;
    // The file must be on disk under the data root before CreateTemplate asks for it by its
    // relative path.
    roots.data().write("bullets/bench.xml", "<?xml version='1.0'?>\n<bullet speed=\"500\"/>");
    wsBulletTemplate* bullets = wsBulletTemplate::CreateTemplate("bullets/bench.xml");
    if (!bullets) {
        state.SkipWithError("the bullet file did not load");
        return;
    }
    std::vector<wsBullet*> flying;
    // The bullets are created once, outside the timed loop, so creation costs are not measured;
    // iterations reuse the same pointers.
    for (const MATRIX4& start : field.starts) flying.push_back(bullets->CreateBullet(nullptr, start, -1.0f));
    for (auto _ : state) {
        state.PauseTiming();
        // Hands each bullet its start again with the clock stopped, so every iteration times the
        // same ten frames and not a flight that goes on from the last one.
        for (size_t i = 0; i < flying.size(); ++i) flying[i]->Init(nullptr, field.starts[i]);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            for (BaseObject* bullet : flying) bullet->AdvanceTime(kStep);
    }
    // Reads a bullet, so it has to come before DestroyAll.
    benchmark::DoNotOptimize(flying.back()->GetPosition());
    wsBulletTemplate::DestroyAll();
}

void FlightPeer(benchmark::State& state)
{
    Field field;
    PhyWorld& world = field.physics.world();
    std::vector<VECTOR3> positions(kBullets);
    std::vector<VECTOR3> velocities(kBullets);
    std::vector<float> travelled(kBullets);
    std::vector<bool> alive(kBullets);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kBullets; ++i) {
            positions[size_t(i)] = field.starts[size_t(i)].GetTranslation();
            velocities[size_t(i)] = field.starts[size_t(i)].GetZVector() * kSpeed;
            travelled[size_t(i)] = 0.0f;
            alive[size_t(i)] = true;
        }
        state.ResumeTiming();
        int hits = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int i = 0; i < kBullets; ++i) {
                // Kept so that the peer pays for a liveness test per bullet and frame, although
                // with these constants it never skips one.
                if (!alive[size_t(i)]) continue;
                const VECTOR3 end = positions[size_t(i)] + velocities[size_t(i)] * kStep;
                const PhyRaycastInput ray(positions[size_t(i)], end, 8, false, nullptr);
                PhyRaycastOutput out;
                world.WorldRayCast(ray, out);
                hits += out.hit;
                // The bullet moves to the end of the segment whether or not the ray hit; the hit
                // is just counted.
                positions[size_t(i)] = end;
                travelled[size_t(i)] += kSpeed * kStep;
                // Ten frames add up to about 83.3 units, far below the 525 of kRangeEnd, so no
                // bullet drops out. Many more frames or a higher speed would let some expire and
                // shrink the work.
                if (travelled[size_t(i)] >= kRangeEnd) alive[size_t(i)] = false;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    benchmark::DoNotOptimize(positions.back());
}

// An actor whose controller answers a fixed screen aim.
class AimingController : public tvk::test::PlayerControllerDouble {
public:
    // AimPeer repeats this origin and direction as constants; the two must stay equal for both
    // sides to build the same matrices.
    bool GetScreenAim(VECTOR3& origin, VECTOR3& direction) override
    {
        origin = VECTOR3(0.0f, 1.6f, 0.0f);
        direction = Normalize(VECTOR3(0.3f, -0.1f, 1.0f));
        return true;
    }
};

constexpr uint32_t kSeed = 5;

void AimOurs(benchmark::State& state)
{
    tvk::test::FileRoots roots;
    tvk::test::ActorTestWorld fixture;
    tvk::test::ProbedActor* player = tvk::test::AddProbedActor(fixture, 1, INPUT_LOCAL_PLAYER);
    player->SetControllerActor(new AimingController());
    roots.data().write("bullets/pellet.xml", "<?xml version='1.0'?>\n<bullet speed=\"300\"/>");
    wsBulletTemplate* bullets = wsBulletTemplate::CreateTemplate("bullets/pellet.xml");
    if (!bullets) {
        state.SkipWithError("the bullet file did not load");
        return;
    }
    wsBullet* pellet = bullets->CreateBullet(player, MATRIX4::IdentityMatrix, -1.0f);
    // Seeded after the player and the bullet exist, so numbers drawn during setup cannot shift the
    // sequence. It is not reseeded per iteration, and neither is the peer's generator.
    g_global_rnd.Seed(kSeed);
    MATRIX4 out[kPellets];
    for (auto _ : state) {
        for (int i = 0; i < kPellets; ++i) pellet->GetEmitMatrix(out[i], 0.3f, false, nullptr, nullptr, i, kPellets);
        benchmark::DoNotOptimize(out);
    }
    wsBulletTemplate::DestroyAll();
}

// The frame of a forward axis, as a shot builds it.
void Axes(const VECTOR3& forward, VECTOR3& right, VECTOR3& up)
{
    // Needs a forward that is not vertical, or the cross product is zero and has no direction. Up
    // needs no normalising, being the product of two perpendicular unit vectors.
    right = Normalize(CrossProduct(VECTOR3(0.0f, 1.0f, 0.0f), forward));
    up = CrossProduct(forward, right);
}

void AimPeer(benchmark::State& state)
{
    RndGenMersenne rnd(kSeed);
    const VECTOR3 start(0.0f, 1.6f, 0.0f);
    const VECTOR3 aim = Normalize(VECTOR3(0.3f, -0.1f, 1.0f));
    MATRIX4 out[kPellets];
    for (auto _ : state) {
        for (int i = 0; i < kPellets; ++i) {
            VECTOR3 target = start + aim * 32.0f;
            VECTOR3 forward = Normalize(target - start);
            VECTOR3 right;
            VECTOR3 up;
            Axes(forward, right, up);
            const float radius = 5.0f * 0.7f;
            // Spreads the pellets along a spiral of four turns: pellet 0 has k = 0 and stays on
            // the aim, pellet 1 sits 3.5 / 7 = 0.5 units out, and pellet 7 has k = 1 at the full
            // radius of 3.5.
            const float k = float(i) / float(kPellets - 1);
            const float angle = k * 2.0f * std::numbers::pi_v<float> * 4.0f;
            target = target + right * (std::cos(angle) * k * radius) + up * (std::sin(angle) * k * radius);
            // Each offset lies within 0.35 * 3.5 = 1.225 units. Two separate statements fix the
            // order of the draws, right before up; inside one expression the order could change.
            const float a = rnd.FloatRand(-0.35f * radius, 0.35f * radius);
            const float b = rnd.FloatRand(-0.35f * radius, 0.35f * radius);
            target = target + right * a + up * b;
            // The target has moved off the aim line, so the forward axis and its frame are built
            // again. The matrix then sits 0.25 units behind the start along the new forward.
            forward = Normalize(target - start);
            Axes(forward, right, up);
            out[i] = MATRIX4(right, up, forward, start - forward * 0.25f);
        }
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

BENCHMARK(FlightOurs)->Name("ours:bullets/1000_in_flight_10_frames")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(FlightPeer)->Name("peer:bullets/1000_in_flight_10_frames")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(AimOurs)->Name("ours:bullets/emit_matrix_8_pellets");
BENCHMARK(AimPeer)->Name("peer:bullets/emit_matrix_8_pellets");
// The aim is the peer's time divided by ours, so 1.0 / 1.3 asks for about 0.77 or better. The
// string repeats the benchmark names without their "ours:" and "peer:" prefixes.
TVK_BENCH_AIM("bullets/1000_in_flight_10_frames", 1.0 / 1.3);  // within 1.3x of the plain loop
TVK_BENCH_AIM("bullets/emit_matrix_8_pellets", 0.5);           // within 2x of the plain loop
