// Mesh objects in the world against the same bodies on Bullet alone: 2,000 crates (1,000 fixed,
// 1,000 dynamic ones dropped onto a floor, which settle and sleep) advanced 600 frames of 1/30 s.
// Ours goes through World::AdvanceTime: the meshes' own advances (only the dynamic ones are
// registered, and only while awake), the physics step and the meshes following their bodies. The
// peer steps a Bullet world of the same bodies the way the physics world does (one fixed step of
// 1/60 s per frame, so both sides simulate the same time and their crates fall asleep alike) and
// copies the transform of every awake dynamic body into a matrix array each frame. Both report
// how many dynamic bodies are still awake at the end. The aim is within 1.2x, with fixed and
// sleeping meshes costing nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "foundation/math/QuatFunctions.h"
#include "physics/BulletPhyWorld.h"
#include "physics/PhyWorld.h"
#include "scene/Mesh.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "world/World.h"

namespace {

constexpr int kCrates = 1000;
constexpr int kFrames = 600;
constexpr float kStepDivisor = 30.0f;

// Crate i of a 40 x 25 grid, a little apart, dropped from three heights onto the floor, so that
// the crates settle and fall asleep within the run (a crate sleeps after 2 s of calm; stacked in
// layers they kept jostling to the end); fixed crates stand on the floor beside.
VECTOR3 DropAt(int i)
{
    return VECTOR3(float(i % 40) * 1.6f - 70.0f, 0.5f + float(i % 3) * 0.5f, float(i / 40) * 1.6f - 20.0f);
}
VECTOR3 StandAt(int i) { return VECTOR3(float(i % 40) * 1.5f + 20.0f, 0.0f, float(i / 40) * 1.5f - 20.0f); }

tvk::MeshFileDescription CrateDescription()
{
    tvk::MeshFileDescription crate;
    crate.meshes = {tvk::test::BoxShape("crate", VECTOR3(1.0f), VECTOR3(0.0f, 0.5f, 0.0f))};
    crate.bodies = {tvk::test::BoxBody("crate", 1.0f, VECTOR3(1.0f))};
    return crate;
}

tvk::MeshFileDescription FloorDescription()
{
    tvk::MeshFileDescription floor;
    floor.meshes = {tvk::test::BoxShape("floor", VECTOR3(200.0f, 1.0f, 200.0f), VECTOR3(0.0f, 0.5f, 0.0f))};
    floor.bodies = {tvk::test::BoxBody("floor", 0.0f, VECTOR3(200.0f, 1.0f, 200.0f))};
    return floor;
}

class OurYard {
public:
    OurYard() : world(true)
    {
        files.Write("models/crate.msh", CrateDescription());
        files.Write("models/floor.msh", FloorDescription());
        Add("models/floor.msh", VECTOR3(0.0f, -1.0f, 0.0f), Mesh::M_FIXED);
        for (int i = 0; i < kCrates; ++i) Add("models/crate.msh", StandAt(i), Mesh::M_FIXED);
        for (int i = 0; i < kCrates; ++i) Add("models/crate.msh", DropAt(i), Mesh::M_DYNAMIC);
        world.Initialize(nullptr, World::DEFAULT_MAP_VERSION);
        world.SetTimeSpeed(kStepDivisor);
        world.Pause(false);
    }

    tvk::test::PhysicsScope physics;
    tvk::test::MeshFixture files;
    tvk::test::ObjectStatics statics;
    World world;
    std::vector<Mesh*> dynamic;

private:
    void Add(const char* file, const VECTOR3& at, uint32_t motion)
    {
        auto* mesh = new Mesh();
        mesh->GenerateID();
        MATRIX4 placement = MATRIX4::IdentityMatrix;
        placement.SetTranslation(at);
        mesh->SetCurrentMatrix(placement);
        mesh->SetMotion(motion);
        mesh->SetMeshFile(files.Load(file));
        world.AddObjectToWorld(mesh, false);
        if (motion == Mesh::M_DYNAMIC) dynamic.push_back(mesh);
    }
};

void MeshesOurs(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto yard = std::make_unique<OurYard>();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) yard->world.AdvanceTime();
        state.PauseTiming();
        state.counters["mesh_follows"] = double(Mesh::GetHavokActiveMeshesCount());
        int awake = 0;
        for (Mesh* crate : yard->dynamic)
            if (crate->GetPhySystem()->IsActive(-1)) ++awake;
        state.counters["awake_at_end"] = double(awake);
        Mesh::ResetHavokActiveMeshesCount();
        yard.reset();
        state.ResumeTiming();
    }
}

class PeerYard {
public:
    PeerYard()
    {
        btCompoundShape* floor = raw.Box(btVector3(200.0f, 1.0f, 200.0f));
        btCompoundShape* box = raw.Box(btVector3(1.0f, 1.0f, 1.0f));
        raw.Add(floor, 0.0f, btVector3(0.0f, -1.0f, 0.0f));
        for (int i = 0; i < kCrates; ++i) {
            const VECTOR3 at = StandAt(i);
            raw.Add(box, 0.0f, btVector3(at.x, at.y, at.z));
        }
        for (int i = 0; i < kCrates; ++i) {
            const VECTOR3 at = DropAt(i);
            dynamic.push_back(raw.Add(box, 1.0f, btVector3(at.x, at.y, at.z)));
        }
        matrices.resize(dynamic.size(), MATRIX4::IdentityMatrix);
    }

    tvk::test::RawBulletWorld raw;
    std::vector<btRigidBody*> dynamic;
    std::vector<MATRIX4> matrices;
};

void MeshesPeer(benchmark::State& state)
{
    const float step = 1.0f / kStepDivisor;
    int follows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto yard = std::make_unique<PeerYard>();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            yard->raw.world().stepSimulation(step, BulletPhyWorld::kMaxSubSteps, BulletPhyWorld::kFixedStep);
            for (size_t i = 0; i < yard->dynamic.size(); ++i) {
                if (!yard->dynamic[i]->isActive()) continue;
                ++follows;
                const btTransform& t = yard->dynamic[i]->getInterpolationWorldTransform();
                btQuaternion q;
                t.getBasis().getRotation(q);
                mtMatrixFromAffineParts(yard->matrices[i], VECTOR3(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()),
                                        QUAT(q.x(), q.y(), q.z(), q.w()));
            }
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(yard->matrices.back());
        int awake = 0;
        for (btRigidBody* body : yard->dynamic)
            if (body->isActive()) ++awake;
        state.counters["mesh_follows"] = double(follows);
        state.counters["awake_at_end"] = double(awake);
        follows = 0;
        yard.reset();
        state.ResumeTiming();
    }
}

}  // namespace

// Within 1.2x of the peer's time.
TVK_BENCH_AIM("scene/meshes_2000_600_frames", 1.0 / 1.2);

BENCHMARK(MeshesOurs)->Name("ours:scene/meshes_2000_600_frames")->Unit(benchmark::kMillisecond)->Iterations(tvk::bench::FixedIterations(2));
BENCHMARK(MeshesPeer)->Name("peer:scene/meshes_2000_600_frames")->Unit(benchmark::kMillisecond)->Iterations(tvk::bench::FixedIterations(2));
