// The first-person weapon movement against plain arithmetic on the same clips.
//
// Ours: one wsWeaponMovement update of a local player's weapon (UpdateOffsets: the breath clip's
// two pins sampled against the reference clip through the inventory's first-person mixer, the
// look lag and BlendAimPose). Peer: the same four samples taken from the clips directly, turned
// into the same deltas, and the camera's angles, lag, aim pose and run blend in a plain loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "BenchAims.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asWeaponAnimationMixer.h"
#include "foundation/CRC32.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/ControllableObject.h"
#include "support/AnimFixture.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponMovement.h"
#include "world/World.h"

namespace {

// Both loops step by this same amount, so clip time, lag and run blend integrate over equal
// frames.
constexpr float kMovementStep = 1.0f / 60.0f;

// Gives every caller the same weapon and mixer, whatever owner is asked about. Both pointers are
// borrowed and start null, so they are filled in before the host is installed.
class MovementHost : public tvk::WeaponPlayerHost {
public:
    bool HasInventory(ControllableObject*) override { return true; }
    wsItem* GetActiveItem(ControllableObject*) override { return weapon; }
    asAnimationMixer* GetWeaponMixer(ControllableObject*) override { return mixer; }
    wsItem* weapon = nullptr;
    asAnimationMixer* mixer = nullptr;
};

// A held rifle whose first-person mixer has a 2 s breath and the reference pose.
struct MovementRig {
    MovementRig()
    {
        using namespace tvk;
        using namespace tvk::test;
        ClipDescription breath;
        breath.fps = 30;
        // Frames 0 to 60 make 60 intervals, which at 30 fps is 2 s.
        breath.frame_count = 61;
        // The first pin ends on the pose it starts from, so its motion has no jump when the clip
        // wraps.
        breath.nodes = {KeyedNode("pin_point", {0, 30, 60}, {VECTOR3(0, 0, 0), VECTOR3(0, 0.01f, 0), VECTOR3(0, 0, 0)},
                                  {QUAT(0, 0, 0, 1), Turn(VECTOR3(1, 0, 0), 1), QUAT(0, 0, 0, 1)}),
                        KeyedNode("pin_cam", {0, 60}, {VECTOR3(0, 0, 0), VECTOR3(0, 0.005f, 0)},
                                  {QUAT(0, 0, 0, 1), Turn(VECTOR3(0, 1, 0), 1)})};
        // Both nodes are constant, so the reference pose is the same at whatever time it is
        // sampled.
        ClipDescription rest;
        rest.fps = 30;
        rest.frame_count = 2;
        rest.nodes = {ConstantNode("pin_point", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1)),
                      ConstantNode("pin_cam", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
        fixture.WriteClip("anims/movement_breath.ani", breath);
        fixture.WriteClip("anims/movement_default.ani", rest);
        // The category names written here are the keys used below to look both clips up again.
        fixture.WriteText("anims/rifle.def", "#animation\n{\nfile = anims/movement_breath.ani\ncategories = movement_breath\n"
                                             "file = anims/movement_default.ani\ncategories = movement_default\n}\n");
        mixer.SetMeshContainer(fixture.Figure());
        mixer.SetAnimationDescriptorPath("anims/rifle.def");
        fixture.settle();
        weapon.SetOwner(&owner);
        weapon.setInputType(INPUT_LOCAL_PLAYER);
        weapon.SetPosOffset(0.1f, -0.2f, 0.3f);
        host.weapon = &weapon;
        host.mixer = &mixer;
        tvk::WeaponPlayerHost::Install(&host);
        movement.Init(&weapon);
        const asAnimationDescriptor& descriptor = *mixer.GetAnimationDescriptor();
        // Raw pointers into clips the descriptor holds; they are usable only while the rig's mixer
        // keeps that descriptor.
        breath_clip = descriptor.GetAnimationDescription(mixer.GetAnimationIndex(1, "movement_breath"))->clip.get();
        rest_clip = descriptor.GetAnimationDescription(mixer.GetAnimationIndex(1, "movement_default"))->clip.get();
    }
    ~MovementRig()
    {
        // The destructor body runs before any member is destroyed, so the installed pointer is
        // cleared while the host still exists.
        tvk::WeaponPlayerHost::Install(nullptr);
        wsWeaponMovement::ResetStatics();
    }

    // Members are destroyed in reverse order: the movement goes before the weapon it was
    // initialised with, and the fixture goes last.
    tvk::test::AnimFixture fixture;
    World world{true};
    asWeaponAnimationMixer mixer;
    ControllableObject owner;
    wsWeapon weapon;
    MovementHost host;
    wsWeaponMovement movement;
    const asAnimation* breath_clip = nullptr;
    const asAnimation* rest_clip = nullptr;
};

// Goes through a matrix to get angles. Callers subtract the results component by component, with
// no wrapping at a full turn, which suits small turns like those in the clips.
VECTOR3 Euler(const QUAT& q)
{
    MATRIX4 m;
    mtQuatToMatrix(q, m);
    VECTOR3 angles;
    m.GetRotation(angles);
    return angles;
}

void BM_MovementUpdate(benchmark::State& state)
{
    // Built outside the timed loop; the movement's state carries over from one iteration to the
    // next.
    MovementRig rig;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.movement.UpdateOffsets(kMovementStep, 0.0f, wsWeaponMovement::kBreath, false));
        VECTOR3 offset;
        rig.movement.GetPositionOffset(offset);
        benchmark::DoNotOptimize(offset);
    }
}

void BM_PlainMovementUpdate(benchmark::State& state)
{
    MovementRig rig;
    // Hashed once here, so the loop times sampling and not string hashing.
    const uint32_t nodes[2] = {CalcStringCRC32("pin_point"), CalcStringCRC32("pin_cam")};
    const float length = rig.breath_clip->GetAnimationLength();
    float time = 0.0f, run = 0.0f, velocity = 0.0f, lag = 0.0f, lagVelocity = 0.0f, lastYaw = 0.0f;
    MATRIX4 camera;
    mtIdentity(camera);
    const VECTOR3 poses[2] = {VECTOR3(0.01f, 0.0f, 0.0f), VECTOR3(0.0f, -0.01f, 0.0f)};
    for (auto _ : state) {
        // Layout: 0 and 1 are the position and angle deltas of "pin_point", 2 and 3 those of
        // "pin_cam". Only entry 0 enters the offset below.
        VECTOR3 deltas[4];
        for (int i = 0; i < 2; ++i) {
            VECTOR3 at, reference;
            QUAT turn, referenceTurn;
            rig.breath_clip->GetPositionAndRotation(nodes[i], time, at, turn);
            rig.rest_clip->GetPositionAndRotation(nodes[i], 0.0f, reference, referenceTurn);
            deltas[2 * i] = at - reference;
            deltas[2 * i + 1] = Euler(turn) - Euler(referenceTurn);
        }
        time += kMovementStep;
        // Subtracting the length keeps the remainder past the end, and once is enough because a
        // step is far shorter than the clip.
        if (time >= length) time -= length;
        // The camera's turn since the last frame drives the lag, which picks the aim pose.
        VECTOR3 angles;
        camera.GetRotation(angles);
        const float turn = angles.y - lastYaw;
        lastYaw = angles.y;
        // A damped pull toward the clamped turn rate. From rest, a turn of 0.01 gives a target of
        // 0.01 * 0.2 * 60 = 0.12, then a velocity of 0.12 / 60 * 0.8 = 0.0016, which is added to
        // the lag. The camera here stays at identity, so turn and lag remain 0 while the
        // arithmetic still runs.
        lagVelocity = (lagVelocity + kMovementStep * (std::clamp(turn * 0.2f / kMovementStep, -1.0f, 1.0f) - lag)) * 0.8f;
        lag = std::clamp(lag + lagVelocity, -1.0f, 1.0f);
        // The pose leans against the lag at a fifth of its size: a lag of 1 gives x = -0.2, both
        // weights -0.1 and a pose of (-0.001, 0.001, 0).
        const float x = std::clamp(lag * -0.2f, -1.0f, 1.0f);
        const float right = 0.5f * x, down = 0.5f * x;
        const VECTOR3 pose = right * poses[0] + down * poses[1];
        // Pulls the run blend toward 0, where it already starts, so the weapon's own offset keeps
        // its full weight below.
        velocity = (velocity + kMovementStep * (0.0f - run) * 2.0f) * 0.8f;
        run = std::clamp(run + velocity, 0.0f, 1.0f);
        // In the first iteration pose and delta are zero, leaving (0.1, -0.2, 0.3). Near 1 s the
        // breath delta is 0.01 in y, so y becomes about -0.21.
        const VECTOR3 offset = pose + (1.0f - run) * rig.weapon.GetPosOffset() - deltas[0];
        benchmark::DoNotOptimize(offset);
        // Keeps the three deltas that the offset doesn't use from being optimised away.
        benchmark::DoNotOptimize(deltas);
    }
}

}  // namespace

// The text after the prefix is identical in both names and in the aim; change all three together.
BENCHMARK(BM_MovementUpdate)->Name("ours:one first-person weapon movement update")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PlainMovementUpdate)->Name("peer:one first-person weapon movement update")->Unit(benchmark::kNanosecond);
TVK_BENCH_AIM("one first-person weapon movement update", 0.5);  // within 2x of the plain samples and arithmetic
