// Actor controllers against plain code doing the same work.
//   controller/change_state   a walking controller asked again and again to walk forward (the
//                             request normalised, its transition and master clips picked, the
//                             playing clip found to fit, the velocity set: the state machine's own
//                             work, no clip played), against the two bare picks of the descriptor
//                             that every change makes, on the same transition and master
//                             categories (the peer). The aim: within 2 times the peer's time (a
//                             ratio of 0.5 or more).
//   controller/walk100        a frame of 100 walking actors (each controller's AdvanceTime and
//                             AfterAdvanceTime), against a plain loop moving the same capsules
//                             through PhyCharacter::Move and copying their positions into the
//                             actors' matrices (the peer). The aim: within 1.5 times (0.67).
#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "BenchAims.h"
#include "controllers/ControllerFixture.h"
#include "physics/PhyCharacter.h"

namespace {

constexpr int kWalkers = 100;
constexpr float kWalkStep = 1.0f / 30.0f;

using tvk::test::ControllerFixture;
using tvk::test::SteppingActor;

// The fixture with one actor standing.
struct OneActor {
    OneActor() : actor(fixture.AddActor(1)) {}
    bool Ready(benchmark::State& state)
    {
        if (!fixture.ready || !actor->GetControllerActor()) state.SkipWithError("the controller fixture did not load");
        return fixture.ready && actor->GetControllerActor();
    }
    ControllerFixture fixture;
    SteppingActor* actor;
};

sChangeStateStruct Forward(int32_t type)
{
    sChangeStateStruct request;
    request.movementType = type;
    request.moveDirection = MDT_FORWARD;
    return request;
}

void OursChangeState(benchmark::State& state)
{
    OneActor setup;
    if (!setup.Ready(state)) return;
    csControllerActor& controller = ControllerFixture::ControllerOf(*setup.actor);
    const sChangeStateStruct walk = Forward(MT_WALK);
    if (controller.ChangeState(walk, true, 0.0f) == CSRV_REFUSED) state.SkipWithError("walking was refused");
    int64_t changed = 0;
    for (auto _ : state) changed += controller.ChangeState(walk, true, 0.0f);
    if (changed != int64_t(state.iterations())) state.SkipWithError("a state change was refused");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void PeerChangeState(benchmark::State& state)
{
    OneActor setup;
    if (!setup.Ready(state)) return;
    const asAnimationDescriptor& d = *setup.fixture.descriptor;
    const auto categories = [&](std::initializer_list<const char*> names) {
        std::vector<int32_t> indices;
        for (const char* name : names) indices.push_back(d.GetCategoryIndex(name));
        return indices;
    };
    // Walking forward while walking forward: the transition from the state to the request (there
    // is none in the descriptor), then the master clip of the state.
    const std::vector<int32_t> transition =
        categories({"transition", "walk", "upright", "noaim", "noinjury", "twalk", "tforward", "tupright", "tnoaim",
                    "forward", "ttforward"});
    const std::vector<int32_t> walk = categories({"master", "walk", "forward", "upright", "noaim", "noinjury"});
    int64_t found = 0;
    for (auto _ : state) {
        found += d.GetRandomAnimationIndex(int32_t(transition.size()), transition.data()) >= 0;
        found += d.GetRandomAnimationIndex(int32_t(walk.size()), walk.data()) >= 0;
    }
    benchmark::DoNotOptimize(found);
    if (found != int64_t(state.iterations())) state.SkipWithError("not exactly the master pick found a clip");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// 100 actors walking forward in a grid, each heading its own way.
struct Walkers {
    Walkers()
    {
        for (int i = 0; i < kWalkers; ++i) {
            SteppingActor* actor = fixture.AddActor(uint32_t(i + 1), INPUT_AI,
                                                    VECTOR3(float(i % 10) * 3.0f - 15.0f, 0.0f, float(i / 10) * 3.0f - 15.0f));
            csControllerActor& controller = ControllerFixture::ControllerOf(*actor);
            controller.SetYaw(float(i) * 0.1f, false);
            walking = controller.Move(MT_WALK, MDT_FORWARD, 255) && walking;
            actors.push_back(actor);
        }
    }
    bool Ready(benchmark::State& state)
    {
        if (!fixture.ready || !walking) state.SkipWithError("the walkers did not start");
        return fixture.ready && walking;
    }
    ControllerFixture fixture;
    std::vector<SteppingActor*> actors;
    bool walking = true;
};

void OursWalkers(benchmark::State& state)
{
    Walkers walkers;
    if (!walkers.Ready(state)) return;
    for (auto _ : state) {
        for (SteppingActor* actor : walkers.actors) {
            ActorController* controller = actor->GetControllerActor();
            controller->AdvanceTime(kWalkStep);
            controller->AfterAdvanceTime();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWalkers);
}

void PeerWalkers(benchmark::State& state)
{
    Walkers walkers;
    if (!walkers.Ready(state)) return;
    std::vector<float> yaws;
    std::vector<VECTOR3> velocities;
    for (SteppingActor* actor : walkers.actors) {
        csControllerActor& controller = ControllerFixture::ControllerOf(*actor);
        yaws.push_back(controller.GetYaw());
        velocities.push_back(controller.GetInputXZVelocity());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < walkers.actors.size(); ++i) {
            SteppingActor* actor = walkers.actors[i];
            const float s = std::sin(yaws[i]), c = std::cos(yaws[i]);
            PhyCharacterMoveInput input;
            input.sideSpeed = (velocities[i].x * c - velocities[i].z * s) / 3.0f;
            input.forwardSpeed = -(velocities[i].x * s + velocities[i].z * c) / 3.0f;
            input.yaw = yaws[i];
            PhyCharacterMoveOutput output;
            actor->GetPhyCharacter().Move(input, output);
            MATRIX4 matrix;
            matrix.SetRotation(VECTOR3(0.0f, yaws[i], 0.0f));
            matrix.SetTranslation(output.position);
            actor->SetCurrentMatrix(matrix);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWalkers);
}

}  // namespace

BENCHMARK(OursChangeState)->Name("ours:controller/change_state")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerChangeState)->Name("peer:controller/change_state")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("controller/change_state", 0.5);  // within 2x of the bare pick
BENCHMARK(OursWalkers)->Name("ours:controller/walk100")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerWalkers)->Name("peer:controller/walk100")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("controller/walk100", 0.667);  // within 1.5x of the plain capsule loop
