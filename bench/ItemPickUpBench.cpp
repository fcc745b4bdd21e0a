// Items lying at rest: 500 of the yard's ammunition boxes (the demo data's item file and model,
// made as its spawner makes them: a copy of the template's item, falling enabled) on a level
// mesh's physics floor, inside the level's one cell, around a local player that stands out of their reach. Before the timing
// they have fallen onto the floor, turned to it and outlived their spawn hold-off. Each is
// advanced as the world's object pass advances it (AdvanceTime: the trigger check, the release
// countdown, the pull's pick type, the fall with the alignment check and the matrix, the box, the
// pick-up test with its hold-off and distance checks; then the after-advance mark). The peer
// loops over a struct array of positions, ground normals and matrices doing the same alignment
// check (the target angles from the normal and the heading, against the angles of the matrix) and
// the same hold-off and distance tests. Ours keeps the inputs of its last check that found the
// item turned (the normal and the matrix's turn rows) and works the angles out again only when they
// change, which at rest they never do; the plain loop works them out every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchAims.h"
#include "actors/Actor.h"
#include "actors/ActorTestWorld.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "physics/PhyWorld.h"
#include "support/ClipFixtures.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "weapons/ItemGround.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"

namespace item_pickup_bench {

constexpr int kItems = 500;
constexpr float kStep = 1.0f / 30.0f;
constexpr float kReach = 2.0f;
constexpr uint32_t kCellId = 2;
constexpr int kSettleFrames = 2 * wsItem::kSpawnHoldOff;
const QUAT kUpright(0.0f, 0.0f, 0.0f, 1.0f);

// The items' places on a ring 10 units around the player, on the floor.
VECTOR3 Place(int i)
{
    const float along = float(i) / float(kItems);
    return VECTOR3(10.0f + along, 0.0f, 10.0f - along);
}

struct YardItems {
    YardItems()
    {
        files.CopyDemoModels("Models", "items", {"ammo_box.msh", "ammo_box.xml"});
        // Loaded before the items are made, as the level's loading has done by their spawn.
        if (!files.Load("Models\\items\\ammo_box.msh")) return;
        MeshFile* floor_mesh = tvk::test::PhysicsScope::Mesh(0);
        if (!physics.Load(floor_mesh, {tvk::test::BoxBody("floor", 0.0f, VECTOR3(60.0f, 1.0f, 60.0f))})) return;
        floor = std::make_unique<tvk::test::ItemGround>(physics.world().GetPhySystemData(floor_mesh), 1.0f,
                                                        VECTOR3(0.0f, 0.0f, 0.0f));
        // The yard's level mesh: one cell round it, which the items are filed in.
        actors.world.AddObjectToWorld(new tvk::test::BoxMesh(kCellId, VECTOR3(-30.0f, -1.0f, -30.0f),
                                                             VECTOR3(30.0f, 10.0f, 30.0f), ClipObject::MESH_FLAG_CELL),
                                      true);
        WorldClipper& clipper = actors.world.GetWorldClipper();
        clipper.SetActive(true);
        clipper.DynamicInitialization(actors.world.GetObjectList());
        player = new Actor();
        player->SetID(1);
        player->setInputType(ControllableObject::kFirstLocalPlayer);
        actors.world.AddObjectToWorld(player, true);
        actors.world.AddPlayer(player);
        wsItemTemplate* box = wsItemTemplate::CreateTemplate("Models\\items\\ammo_box.xml");
        wsItem* prototype = box ? box->GetPrototype() : nullptr;
        if (!prototype) return;
        for (int i = 0; i < kItems; ++i) {
            wsItem* item = prototype->CreateCopyItem(Place(i), kUpright, VECTOR3(0.0f, 0.0f, 0.0f), nullptr, true);
            if (!item) return;
            item->setFall(true);
            items.push_back(item);
        }
        for (int frame = 0; frame < kSettleFrames; ++frame) Frame();
    }
    ~YardItems() { wsItemTemplate::DestroyAll(); }

    void Frame()
    {
        for (wsItem* item : items) item->AdvanceTime(kStep);
        for (wsItem* item : items) item->AfterAdvanceTime();
    }

    // Empty when every item lies at rest with its model, out of its hold-off; else what is not.
    const char* Problem() const
    {
        if (items.size() != size_t(kItems)) return "the demo ammunition box does not load (build the demo data)";
        for (wsItem* item : items) {
            asAnimationMixer* mixer = item->GetAnimationMixer();
            if (!mixer || !mixer->GetAnimableObject()) return "an item has no model";
            if (!item->IsItem()) return "an item was taken";
            if (item->getFall() || item->GetSpawnHoldOff() >= 0) return "an item has not come to rest";
            if (item->GetCellList().GetCount() != 1) return "an item is not filed in the level's cell";
        }
        return nullptr;
    }

    tvk::test::MeshFixture files;
    tvk::test::PhysicsScope physics;
    tvk::test::ActorTestWorld actors;
    std::unique_ptr<tvk::test::ItemGround> floor;
    Actor* player = nullptr;
    std::vector<wsItem*> items;
};

void OursLyingItems(benchmark::State& state)
{
    YardItems yard;
    if (const char* problem = yard.Problem()) {
        state.SkipWithError(problem);
        return;
    }
    for (auto _ : state) yard.Frame();
    if (const char* problem = yard.Problem()) state.SkipWithError(problem);
}

struct LyingItem {
    MATRIX4 matrix;
    VECTOR3 ground_normal{0.0f, 1.0f, 0.0f};
    int32_t hold_off = -1;
    float hold_start = 0.0f;
    bool in_world = true;
};

// Whether the item still turns to its ground: its x or z angle off the target that the normal
// and its heading give.
bool TurnsToGround(const LyingItem& item)
{
    constexpr float kSameAxis = 0.001f;
    constexpr float kAngleReached = 1e-4f;
    const VECTOR3& n = item.ground_normal;
    const VECTOR3& d = item.matrix.GetZVector();
    VECTOR3 right;
    VECTOR3 forward;
    if (std::fabs(d.x - n.x) <= kSameAxis && std::fabs(d.y - n.y) <= kSameAxis && std::fabs(d.z - n.z) <= kSameAxis) {
        forward = Normalize(CrossProduct(item.matrix.GetXVector(), n));
        right = Normalize(CrossProduct(n, forward));
    } else {
        right = Normalize(CrossProduct(n, d));
        forward = Normalize(CrossProduct(right, n));
    }
    VECTOR3 target;
    MATRIX4(right, Normalize(n), forward, VECTOR3(0.0f, 0.0f, 0.0f)).GetRotation(target);
    VECTOR3 current;
    item.matrix.GetRotation(current);
    return std::fabs(current.x - target.x) > kAngleReached || std::fabs(current.z - target.z) > kAngleReached;
}

void PeerLyingItems(benchmark::State& state)
{
    std::vector<LyingItem> items(kItems);
    for (int i = 0; i < kItems; ++i) {
        items[size_t(i)].matrix = MATRIX4::IdentityMatrix;
        items[size_t(i)].matrix.SetTranslation(Place(i));
    }
    const VECTOR3 player(0.0f, 0.0f, 0.0f);
    int taken = 0;
    int turning = 0;
    for (auto _ : state) {
        for (LyingItem& item : items) {
            if (!item.in_world) continue;
            if (TurnsToGround(item)) ++turning;
            if (item.hold_off >= 0) {
                item.hold_start = kStep;
                --item.hold_off;
                continue;
            }
            const VECTOR3 d = player - item.matrix.GetTranslation();
            if (d.x * d.x + d.y * d.y + d.z * d.z < kReach * kReach) ++taken;
        }
        benchmark::DoNotOptimize(taken);
        benchmark::DoNotOptimize(turning);
    }
}

}  // namespace item_pickup_bench

BENCHMARK(item_pickup_bench::OursLyingItems)->Name("ours:items/lying_items");
BENCHMARK(item_pickup_bench::PeerLyingItems)->Name("peer:items/lying_items");
TVK_BENCH_AIM("items/lying_items", 0.5);  // within 2x of the plain loop's time
