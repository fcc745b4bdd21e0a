// Weapons held by AI actors through their frame against a plain loop doing the same work.
//
// Ours: 500 weapons, each held by an actor of its own under AI control, advanced 600 frames through
// wsWeapon::AdvanceTime. An AI owner's weapon runs the first steps of the frame: the lying-item
// test, the test for a mode lent by another weapon, both barrels' shot timers, each barrel's show
// and hide delays of its round and shell, and the owner tests that end the frame for an owner that
// is no player (the owner's controller fires the weapon through Shoot). Peer: the same fields in a
// struct per weapon and the same tests and timers in the same order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "BenchAims.h"
#include "objects/ControllableObject.h"
#include "weapons/wsWeapon.h"

namespace {

constexpr int kWeapons = 500;
constexpr int kFrames = 600;
constexpr float kStep = 1.0f / 60.0f;

void BM_AIWeaponFrames(benchmark::State& state)
{
    std::vector<std::unique_ptr<ControllableObject>> owners;
    std::vector<std::unique_ptr<wsWeapon>> weapons;
    for (int i = 0; i < kWeapons; ++i) {
        owners.push_back(std::make_unique<ControllableObject>());
        owners.back()->setInputType(INPUT_AI);
        weapons.push_back(std::make_unique<wsWeapon>());
        wsWeapon& weapon = *weapons.back();
        weapon.Initialize();
        weapon.SetOwner(owners.back().get());
        weapon.setInputType(INPUT_AI);
    }
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame)
            for (const auto& weapon : weapons) weapon->AdvanceTime(kStep);
        benchmark::DoNotOptimize(weapons.front()->GetBarrel(false).time_since_shot);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWeapons * kFrames);
}

struct PlainOwner {
    bool destroyed = false;
};

struct PlainBarrel {
    float time_since_shot = 0.0f;
    float show_delay = 0.0f;
    float hide_delay = 0.0f;
    bool round_visible = true;
};

struct PlainWeapon {
    bool lying = false;
    bool lent_mode = false;
    PlainBarrel barrels[2];
    int32_t input = INPUT_AI;
    PlainOwner* owner = nullptr;
    uint32_t held_frames = 0;
};

bool IsPlayerInput(int32_t input) { return input == 1 || (input >= 3 && input <= 6); }

void BM_PlainWeaponFrames(benchmark::State& state)
{
    std::vector<PlainOwner> owners(kWeapons);
    std::vector<PlainWeapon> weapons(kWeapons);
    for (int i = 0; i < kWeapons; ++i) weapons[i].owner = &owners[i];
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            for (PlainWeapon& weapon : weapons) {
                if (weapon.lying || weapon.lent_mode) continue;
                for (PlainBarrel& barrel : weapon.barrels) barrel.time_since_shot += kStep;
                for (PlainBarrel& barrel : weapon.barrels) {
                    if (barrel.show_delay > 0.0f) {
                        barrel.show_delay = std::max(barrel.show_delay - kStep, 0.0f);
                        if (barrel.show_delay == 0.0f) barrel.round_visible = true;
                    }
                    if (barrel.hide_delay > 0.0f) {
                        barrel.hide_delay = std::max(barrel.hide_delay - kStep, 0.0f);
                        if (barrel.hide_delay == 0.0f) barrel.round_visible = false;
                    }
                }
                if (!weapon.owner || !IsPlayerInput(weapon.input) || weapon.owner->destroyed) continue;
                ++weapon.held_frames;
            }
        }
        benchmark::DoNotOptimize(weapons.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWeapons * kFrames);
}

}  // namespace

BENCHMARK(BM_AIWeaponFrames)->Name("ours:500 AI-held weapons advanced 600 frames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWeaponFrames)->Name("peer:500 AI-held weapons advanced 600 frames")->Unit(benchmark::kMillisecond);
TVK_BENCH_AIM("500 AI-held weapons advanced 600 frames", 0.333);  // within 3x of the plain loop
