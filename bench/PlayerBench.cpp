// The player controller against plain code doing the same work.
//   player/aimed_actor_200   the object under the crosshair among 200 hostile actors standing in
//                            rings round a player whose view passes between them
//                            (`UpdateAimedActor`: the aim ray, every actor's candidacy and score,
//                            no winner), against the same ray and a plain loop scoring the same
//                            actors (the peer). The aim: within 1.5 times (0.67).
//   player/frame             the local player's whole frame standing still (`AdvanceTime` and
//                            `AfterAdvanceTime`), against a plain frame doing its one aim ray, its
//                            capsule move and the camera's placement from the view (the peer). The
//                            aim: within 3 times (0.33).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BenchAims.h"
#include "actors/Actor.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerControllerFixture.h"
#include "physics/PhyCharacter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"

namespace {

using tvk::test::PlayerControllerFixture;
using tvk::test::ScriptedPlayer;

constexpr int kCrowd = 200;
constexpr float kPlayerStep = 1.0f / 30.0f;
constexpr float kAimRange = 4096.0f, kAimCone = 0.15708f;
// The aim ray and its filter, as the controller casts it.
constexpr float kRayBack = 0.5f, kRayLength = 500.0f;
constexpr uint32_t kRayFilter = 0x400008;

// The local player at the origin looking along +z, and, when asked, 200 enemies in rings of 20
// round it, none near its line of sight.
struct PlayerScene {
    explicit PlayerScene(int crowd)
    {
        fixture.AddPlayer();
        fixture.player_actor->Initialize();
        player = &fixture.Player();
        player->Initialize(*fixture.player_actor);
        for (int i = 0; i < crowd; ++i) {
            auto* enemy = new Actor();
            enemy->SetID(uint32_t(100 + i));
            enemy->setInputType(INPUT_AI);
            enemy->SetTeamID(tvk::TEAM_ENEMY_FORCE);
            enemy->SetHidden(false);
            // Rings 4 units apart; each keeps clear of the view's first 30 degrees.
            const float angle = 0.6f + float(i % 20) * 0.26f;
            const float radius = 8.0f + 4.0f * float(i / 20);
            MATRIX4 place = MATRIX4::IdentityMatrix;
            place.SetTranslation(VECTOR3(radius * std::sin(angle), 0.0f, radius * std::cos(angle)));
            enemy->SetCurrentMatrix(place);
            fixture.scene.world.AddObjectToWorld(enemy, true);
            enemies.push_back(enemy);
        }
        fixture.Step(3);
        player->GetCameraScreenAim()->UpdateShootMatrix();
    }
    bool Ready(benchmark::State& state)
    {
        if (!fixture.ready) state.SkipWithError("the player fixture did not load");
        return fixture.ready;
    }

    PlayerControllerFixture fixture;
    ScriptedPlayer* player = nullptr;
    std::vector<Actor*> enemies;
};

void OursAimedActor(benchmark::State& state)
{
    PlayerScene scene(kCrowd);
    if (!scene.Ready(state)) return;
    int64_t aimed = 0;
    for (auto _ : state) {
        scene.player->UpdateAimedActor(kAimRange, kAimCone);
        aimed += scene.player->GetAimedObjectId() != 0xFFFFFFFFu;
    }
    if (aimed != 0) state.SkipWithError("something was aimed at: the crowd is not where the bench wants it");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCrowd);
}

void PeerAimedActor(benchmark::State& state)
{
    PlayerScene scene(kCrowd);
    if (!scene.Ready(state)) return;
    PhyWorld* physics = PhyWorld::GetExisting();
    const csPlayerCameraScreenAim& aim = *scene.player->GetCameraScreenAim();
    const float fov = 1.0471976f, threshold = 0.05f;
    int64_t picked = 0;
    for (auto _ : state) {
        const VECTOR3 o = aim.GetShootPosition();
        const VECTOR3 u = Normalize(aim.GetShootDirection());
        PhyRaycastInput ray(o - u * kRayBack, o + u * kRayLength, kRayFilter, false, scene.fixture.player_actor);
        PhyRaycastOutput hit;
        if (physics) physics->WorldRayCast(ray, hit);
        float best = 1e9f;
        int winner = -1;
        for (size_t i = 0; i < scene.enemies.size(); ++i) {
            Actor* enemy = scene.enemies[i];
            if (enemy->IsDead() || enemy->IsHidden()) continue;
            const VECTOR3 c = enemy->GetCenterPosition();
            const float d = mtLength(c - o);
            if (d < 0.001f || d > kAimRange) continue;
            const float miss = std::max(mtLength(c - (o + u * d)) - enemy->GetHeight() * 0.5f, 0.0f);
            const float score = fov * miss / d;
            if (score <= threshold && score < best) {
                best = score;
                winner = int(i);
            }
        }
        picked += winner >= 0;
        benchmark::DoNotOptimize(hit.hit);
    }
    benchmark::DoNotOptimize(picked);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCrowd);
}

void OursPlayerFrame(benchmark::State& state)
{
    PlayerScene scene(0);
    if (!scene.Ready(state)) return;
    ScriptedPlayer& player = *scene.player;
    for (auto _ : state) {
        player.AdvanceTime(kPlayerStep);
        player.AfterAdvanceTime();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void PeerPlayerFrame(benchmark::State& state)
{
    PlayerScene scene(0);
    if (!scene.Ready(state)) return;
    Actor& actor = *scene.fixture.player_actor;
    Camera* camera = actor.GetCamera();
    PhyWorld* physics = PhyWorld::GetExisting();
    const VECTOR3 view = scene.player->GetCameraRotation();
    for (auto _ : state) {
        // The aim ray from the eye along the view.
        const VECTOR3 eye = actor.GetPosition() + VECTOR3(0.0f, 1.5f, 0.0f);
        const VECTOR3 u(std::sin(view.y) * std::cos(view.x), -std::sin(view.x), std::cos(view.y) * std::cos(view.x));
        PhyRaycastInput ray(eye - u * kRayBack, eye + u * kRayLength, kRayFilter, false, &actor);
        PhyRaycastOutput hit;
        if (physics) physics->WorldRayCast(ray, hit);
        // The capsule standing still.
        PhyCharacterMoveInput input;
        input.yaw = view.y;
        PhyCharacterMoveOutput output;
        actor.GetPhyCharacter().Move(input, output);
        // The camera at the eye, turned by the view.
        if (camera) {
            camera->SetPosition(output.position + VECTOR3(0.0f, 1.5f, 0.0f));
            camera->SetRotation(view);
        }
        benchmark::DoNotOptimize(hit.hit);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

BENCHMARK(OursAimedActor)->Name("ours:player/aimed_actor_200")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerAimedActor)->Name("peer:player/aimed_actor_200")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("player/aimed_actor_200", 0.667);  // within 1.5x of the ray and a plain scoring loop
BENCHMARK(OursPlayerFrame)->Name("ours:player/frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerPlayerFrame)->Name("peer:player/frame")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("player/frame", 0.333);  // within 3x of one ray, one capsule move and the camera
