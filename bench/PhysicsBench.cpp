// The physics world against Bullet alone: 1,000 bodies falling onto a floor and stepped for 600
// frames, and 100,000 ray casts through a field of 1,000 boxes. The peer builds the same world
// (broadphase, pools, solver, gravity), the same compound box bodies with the same settings, and
// steps and casts with Bullet's own calls; ours goes through PhySystem, PhyWorld::Step and
// PhyWorld::WorldRayCast with the engine's filters.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "objects/CollidableObject.h"
#include "physics/PhyWorld.h"
#include "support/LevelFixture.h"
#include "support/PhysicsFixture.h"

namespace {

// Compares two scenes holding a floor and a block of boxes, one made of engine objects and one of
// plain Bullet bodies. Start places the boxes and Rays makes the segments for both sides, so the
// two worlds get the same input. The stepping benchmarks build a new scene per iteration with the
// clock stopped, because stepping moves the bodies; the ray benchmarks build one scene, never step
// it, and cast the whole batch in each iteration.
constexpr int kBodies = 1000;
constexpr int kStepFrames = 600;
constexpr int kRays = 100000;
// 600 steps of this length simulate 10 seconds.
constexpr float kStep = 1.0f / 60.0f;
constexpr QUAT kNoRotation(0.0f, 0.0f, 0.0f, 1.0f);

// Where body i starts: a 10 x 10 x 10 block in the air, a little apart, every other layer shifted.
VECTOR3 Start(int i, float height)
{
    // The index is read as decimal digits: units for x, tens for z, hundreds for the layer. Body
    // 357 has x = 7, z = 5, layer 3 and shift 0.3, which puts it at (3.5, height + 4.8, 0.3).
    const int x = i % 10;
    const int z = (i / 10) % 10;
    const int y = i / 100;
    const float shift = (y % 2) ? 0.3f : 0.0f;
    return VECTOR3(float(x) * 1.6f - 8.0f + shift, height + float(y) * 1.6f, float(z) * 1.6f - 8.0f + shift);
}

// The rays: segments 30 units long through the field at random heights and headings.
std::vector<std::pair<VECTOR3, VECTOR3>> Rays()
{
    std::mt19937 rng(7);
    // The boxes' centres span -8 to 6.7 in x and z, so rays may start inside the block or outside
    // it.
    std::uniform_real_distribution<float> along(-12.0f, 12.0f);
    std::uniform_real_distribution<float> height(0.0f, 16.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::vector<std::pair<VECTOR3, VECTOR3>> rays;
    rays.reserve(kRays);
    for (int i = 0; i < kRays; ++i) {
        // C++ does not fix the order in which these three arguments are drawn, so another compiler
        // may produce other rays from the same seed. Within one build both sides still get the
        // same list.
        const VECTOR3 from(along(rng), height(rng), along(rng));
        const float a = angle(rng);
        // Subtracting from.y makes the end height a fresh draw between 0 and 16. The 30 units are
        // the horizontal run, so a ray that also climbs 16 is 34 long.
        const VECTOR3 to = from + VECTOR3(std::cos(a) * 30.0f, height(rng) - from.y, std::sin(a) * 30.0f);
        rays.emplace_back(from, to);
    }
    return rays;
}

// ---- Ours

class OurScene {
public:
    explicit OurScene(float height)
    {
        physics.Load(tvk::test::PhysicsScope::Mesh(0), {tvk::test::BoxBody("box", 1.0f, VECTOR3(1.0f))});
        physics.Load(tvk::test::PhysicsScope::Mesh(1),
                     {tvk::test::BoxBody("floor", 0.0f, VECTOR3(200.0f, 1.0f, 200.0f))});
        // The floor goes in first, as in PeerScene, so the bodies are added in the same order and
        // the last object is a box.
        Add(physics.world().GetPhySystemData(tvk::test::PhysicsScope::Mesh(1)), VECTOR3(0.0f, -1.0f, 0.0f));
        // One PhySystemData serves all 1,000 boxes, as one compound shape does in the peer.
        PhySystemData* box = physics.world().GetPhySystemData(tvk::test::PhysicsScope::Mesh(0));
        for (int i = 0; i < kBodies; ++i) Add(box, Start(i, height));
    }

    // Members are destroyed in reverse order: the objects go first, then the physics world they
    // were added to, then the statics. Keep this order.
    tvk::test::ObjectStatics statics;
    tvk::test::PhysicsScope physics;
    std::vector<std::unique_ptr<CollidableObject>> objects;

private:
    void Add(PhySystemData* data, const VECTOR3& at)
    {
        auto object = std::make_unique<CollidableObject>();
        object->SetCollisionType(1);
        PhySystem& system = *object->GetPhySystem();
        // The data comes first, then the placement of part 0, and the system enters the world
        // last, already at its starting point.
        system.GetBulletSystem().AddData(data);
        system.SetTransform(0, at, kNoRotation, 0.0f, true);
        system.AddToWorld();
        objects.push_back(std::move(object));
    }
};

void StepOurs(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<OurScene>(2.0f);
        state.ResumeTiming();
        for (int frame = 0; frame < kStepFrames; ++frame) scene->physics.world().Step(kStep);
        state.PauseTiming();
        VECTOR3 p;
        QUAT q;
        // Reading the last box's position gives the simulation a result that is used; this and the
        // teardown are not timed.
        scene->objects.back()->GetPhySystem()->GetTransform(0, p, q);
        benchmark::DoNotOptimize(p);
        scene.reset();
        state.ResumeTiming();
    }
}

void RaysOurs(benchmark::State& state)
{
    OurScene scene(0.0f);
    const auto rays = Rays();
    PhyWorld& world = scene.physics.world();
    for (auto _ : state) {
        int hits = 0;
        for (const auto& [from, to] : rays) {
            const PhyRaycastInput input(from, to, 8, true, nullptr);
            // A new output for each ray keeps an earlier hit from being counted again.
            PhyRaycastOutput output;
            world.WorldRayCast(input, output);
            hits += output.hit;
        }
        benchmark::DoNotOptimize(hits);
    }
}

// ---- Peer

// The same world and bodies with Bullet's own calls.
class PeerScene {
public:
    explicit PeerScene(float height)
    {
        btCompoundShape* floor = raw.Box(btVector3(200.0f, 1.0f, 200.0f));
        btCompoundShape* box = raw.Box(btVector3(1.0f, 1.0f, 1.0f));
        // The 0 and 1 passed for floor and boxes match the values given to BoxBody in OurScene;
        // Bullet treats a body of mass 0 as static.
        raw.Add(floor, 0.0f, btVector3(0.0f, -1.0f, 0.0f));
        for (int i = 0; i < kBodies; ++i) {
            const VECTOR3 at = Start(i, height);
            raw.Add(box, 1.0f, btVector3(at.x, at.y, at.z));
        }
    }

    tvk::test::RawBulletWorld raw;
};

void StepPeer(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<PeerScene>(2.0f);
        state.ResumeTiming();
        // With the frame time equal to the fixed step and at most one substep, Bullet runs exactly
        // one step per call and has no remainder to carry over.
        for (int frame = 0; frame < kStepFrames; ++frame) scene->raw.world().stepSimulation(kStep, 1, kStep);
        state.PauseTiming();
        benchmark::DoNotOptimize(scene->raw.bodies().back()->getInterpolationWorldTransform().getOrigin());
        scene.reset();
        state.ResumeTiming();
    }
}

void RaysPeer(benchmark::State& state)
{
    PeerScene scene(0.0f);
    const auto rays = Rays();
    for (auto _ : state) {
        int hits = 0;
        for (const auto& [from, to] : rays) {
            const btVector3 a(from.x, from.y, from.z);
            const btVector3 b(to.x, to.y, to.z);
            // The callback remembers the closest hit fraction so far, so reusing it would cut
            // later rays short and keep hasHit true.
            btCollisionWorld::ClosestRayResultCallback callback(a, b);
            scene.raw.world().rayTest(a, b, callback);
            hits += callback.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
}

}  // namespace

// The iteration count is set here because the library would otherwise choose it from timed work
// alone, ignoring the cost of building a scene for each iteration.
BENCHMARK(StepOurs)->Name("ours:physics/step_1000_bodies_600_frames")->Unit(benchmark::kMillisecond)->Iterations(tvk::bench::FixedIterations(3));
BENCHMARK(StepPeer)->Name("peer:physics/step_1000_bodies_600_frames")->Unit(benchmark::kMillisecond)->Iterations(tvk::bench::FixedIterations(3));
BENCHMARK(RaysOurs)->Name("ours:physics/ray_casts_100000")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(RaysPeer)->Name("peer:physics/ray_casts_100000")->Unit(benchmark::kMillisecond)->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
// 0.909 is 1 / 1.1, the peer's time divided by ours at the limit.
TVK_BENCH_AIM("physics/step_1000_bodies_600_frames", 0.909);  // within 1.1x of raw Bullet
TVK_BENCH_AIM("physics/ray_casts_100000", 0.909);  // within 1.1x of raw Bullet
