// Items lying at rest: 500 pickups in a world around a local player that stands out of their
// reach, each advanced as the world's object pass advances it (AdvanceTime: the release
// countdown, the pick-up test with its spawner, hold-off, pick type and distance checks, the
// after-advance mark); the peer loops over a struct array doing the same hold-off and distance
// tests.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchAims.h"
#include "actors/Actor.h"
#include "actors/ActorTestWorld.h"
#include "weapons/wsItem.h"

namespace item_pickup_bench {

constexpr int kItems = 500;
constexpr float kStep = 1.0f / 30.0f;
constexpr float kReach = 2.0f;

// The items' places on a ring 10 units around the player.
VECTOR3 Place(int i)
{
    const float along = float(i) / float(kItems);
    return VECTOR3(10.0f + along, 0.0f, 10.0f - along);
}

void OursLyingItems(benchmark::State& state)
{
    tvk::test::ActorTestWorld actors;
    auto* player = new Actor();
    player->SetID(1);
    player->setInputType(ControllableObject::kFirstLocalPlayer);
    actors.world.AddObjectToWorld(player, true);
    actors.world.AddPlayer(player);
    std::vector<wsItem*> items;
    for (int i = 0; i < kItems; ++i) {
        auto* item = new wsItem();
        item->Initialize();
        item->SetPosition(Place(i));
        item->SetIsItem(true);
        actors.world.AddObjectToWorld(item, true);
        items.push_back(item);
    }
    for (auto _ : state) {
        for (wsItem* item : items) item->AdvanceTime(kStep);
        for (wsItem* item : items) item->AfterAdvanceTime();
    }
    for (wsItem* item : items)
        if (!item->IsItem()) state.SkipWithError("an item was taken");
}

struct LyingItem {
    VECTOR3 position;
    int32_t hold_off = -1;
    float hold_start = 0.0f;
    bool in_world = true;
};

void PeerLyingItems(benchmark::State& state)
{
    std::vector<LyingItem> items(kItems);
    for (int i = 0; i < kItems; ++i) items[size_t(i)].position = Place(i);
    const VECTOR3 player(0.0f, 0.0f, 0.0f);
    int taken = 0;
    for (auto _ : state) {
        for (LyingItem& item : items) {
            if (!item.in_world) continue;
            if (item.hold_off >= 0) {
                item.hold_start = kStep;
                --item.hold_off;
                continue;
            }
            const VECTOR3 d = player - item.position;
            if (d.x * d.x + d.y * d.y + d.z * d.z < kReach * kReach) ++taken;
        }
        benchmark::DoNotOptimize(taken);
    }
}

}  // namespace item_pickup_bench

BENCHMARK(item_pickup_bench::OursLyingItems)->Name("ours:items/lying_items");
BENCHMARK(item_pickup_bench::PeerLyingItems)->Name("peer:items/lying_items");
TVK_BENCH_AIM("items/lying_items", 0.5);  // within 2x of the plain loop's time
