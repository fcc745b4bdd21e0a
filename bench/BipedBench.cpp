// Benchmarks of the animation layers on the two-legged test figure:
// - the leg's closed-form two-bone solve (turning the hip and knee of a posed leg so the ankle
//   reaches a target) against the usual iterative peer, cyclic coordinate descent on the three
//   joint positions until the ankle is within 1e-4 of the target;
// - a frame of 100 bipeds (and of one) through the full creature chain their mixer set-up builds (physical,
//   delta, random hit, look-at, leg IK, tilt, procedural aiming over the pose owner), looking and
//   aiming, against the same figures playing the same walk through a keyframed-only chain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "anim/IKChain.h"
#include "anim/MeshContainer.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "support/AnimFixture.h"
#include "support/BipedFixture.h"
#include "world/World.h"

namespace {

// ---- The two-bone solve

// Targets around the leg's reach, below the hip and a little forward or back.
constexpr int kLegTargets = 8;
VECTOR3 LegTarget(int i)
{
    const float angle = 0.4f * float(i) - 1.4f;
    return VECTOR3(0.05f * float(i % 3) - 0.05f, 0.95f - 0.75f * std::cos(angle * 0.5f), 0.35f * std::sin(angle));
}

void BM_TwoBoneSolve(benchmark::State& state)
{
    tvk::test::AnimFixture fixture;
    tvk::MeshFileDescription leg;
    leg.bones = {tvk::test::Bone("hip", "", VECTOR3(0.0f, tvk::test::kBipedHipY, 0.0f)),
                 tvk::test::Bone("knee", "hip", VECTOR3(0.0f, tvk::test::kBipedKneeY, 0.05f)),
                 tvk::test::Bone("ankle", "knee", VECTOR3(0.0f, tvk::test::kBipedAnkleY, 0.0f))};
    MeshContainer* container = fixture.Container("models/bench/leg.msh", leg);
    asKeyframedAnimableObject pose;
    pose.SetMeshContainer(container);
    pose.UpdateAO(0.0f);
    IKChainStruct chain;
    chain.m_bones.Add(CalcStringCRC32("hip"));
    chain.m_bones.Add(CalcStringCRC32("knee"));
    chain.m_effector = CalcStringCRC32("ankle");
    chain.m_analytical = true;
    chain.SetAnimableObject(&pose);
    const int32_t ankle = container->GetIndex("ankle");
    VECTOR3 *positions = nullptr, *relPositions = nullptr;
    QUAT *rotations = nullptr, *relRotations = nullptr;
    uint8_t* computed = nullptr;
    pose.GetArrays(&positions, &rotations, &relPositions, &relRotations, &computed);
    const int32_t nodes = container->GetObjectCount();
    // The rest pose in both forms, every node computed.
    pose.ComputeAbsFromRel(true);
    const std::vector<VECTOR3> restPositions(relPositions, relPositions + nodes);
    const std::vector<QUAT> restRotations(relRotations, relRotations + nodes);
    const std::vector<VECTOR3> restAbsPositions(positions, positions + nodes);
    const std::vector<QUAT> restAbsRotations(rotations, rotations + nodes);
    const std::vector<uint8_t> restComputed(computed, computed + nodes);
    int i = 0;
    for (auto _ : state) {
        // Each solve starts from the rest pose, as each frame starts from the animated one; like
        // the peer, which copies its rest joints, the pose is copied back, not computed again.
        std::copy(restPositions.begin(), restPositions.end(), relPositions);
        std::copy(restRotations.begin(), restRotations.end(), relRotations);
        std::copy(restAbsPositions.begin(), restAbsPositions.end(), positions);
        std::copy(restAbsRotations.begin(), restAbsRotations.end(), rotations);
        std::copy(restComputed.begin(), restComputed.end(), computed);
        chain.m_target = LegTarget(i++ % kLegTargets);
        chain.Solve(0.0f);
        benchmark::DoNotOptimize(positions[ankle]);
    }
}

// Cyclic coordinate descent on the joint positions: from the knee up, each joint turns what lies
// below it so the ankle points at the target, until the ankle is within 1e-4 of it.
void BM_CcdSolve(benchmark::State& state)
{
    const VECTOR3 rest[3] = {VECTOR3(0.0f, tvk::test::kBipedHipY, 0.0f), VECTOR3(0.0f, tvk::test::kBipedKneeY, 0.05f),
                             VECTOR3(0.0f, tvk::test::kBipedAnkleY, 0.0f)};
    int i = 0, unsolved = 0;
    for (auto _ : state) {
        VECTOR3 joints[3] = {rest[0], rest[1], rest[2]};
        const VECTOR3 target = LegTarget(i++ % kLegTargets);
        bool solved = false;
        for (int iteration = 0; iteration < 1000 && !solved; ++iteration) {
            for (int j = 1; j >= 0 && !solved; --j) {
                // The angle from atan2 of the sine and cosine: acos loses the small angles the
                // last steps need.
                const VECTOR3 from = joints[2] - joints[j], to = target - joints[j];
                const VECTOR3 normal = CrossProduct(from, to);
                const float sine = std::sqrt(mtDot(normal, normal));
                if (sine < 1e-12f) continue;
                const QUAT turn(normal * (1.0f / sine), std::atan2(sine, mtDot(from, to)));
                for (int k = j + 1; k < 3; ++k) joints[k] = joints[j] + turn * (joints[k] - joints[j]);
                const VECTOR3 miss = joints[2] - target;
                solved = mtDot(miss, miss) < 1e-8f;
            }
        }
        unsolved += !solved;
        benchmark::DoNotOptimize(joints);
    }
    if (unsolved > 0) state.SkipWithError("CCD did not reach the target within 1e-4");
}

BENCHMARK(BM_TwoBoneSolve)->Name("ours:two-bone leg solve to 1e-4");
BENCHMARK(BM_CcdSolve)->Name("peer:two-bone leg solve to 1e-4");

// ---- 100 bipeds a frame

constexpr int kBipeds = 100;
constexpr float kBipedStep = 1.0f / 60.0f;

struct BipedCrowd {
    BipedCrowd(int count, bool fullChain)
    {
        fixture.WriteClip("anims/bench/biped_walk.ani", tvk::test::BipedWalkClip());
        MeshContainer* biped = fixture.Container("models/bench/biped.msh", tvk::test::BipedMesh());
        XMLClass document;
        const std::string xml = tvk::test::BipedMixerXml();
        if (document.Read(xml.c_str(), 0) != 0) return;
        for (int i = 0; i < count; ++i) {
            owners.push_back(std::make_unique<tvk::test::EventOwner>());
            std::unique_ptr<asAnimationMixer> mixer;
            if (fullChain) {
                auto actor = std::make_unique<asActorAnimationMixer>();
                actor->SetOwner(owners.back().get());
                actor->ParseXMLElement(&document);
                mixer = std::move(actor);
            } else {
                mixer = std::make_unique<asAnimationMixer>();
                mixer->SetOwner(owners.back().get());
            }
            mixer->SetMeshContainer(biped);
            asAbstractAnimableObject* chain = mixer->GetAnimableObject();
            if (!chain) return;
            auto* walk = new asAnimationInstance(fixture.managers.clips->load("anims/bench/biped_walk.ani", 1, false), true);
            walk->SetTimePos(float(i % 30) / 30.0f);
            chain->InsertNewAnimation(walk);
            if (fullChain) {
                auto* actor = static_cast<asActorAnimationMixer*>(mixer.get());
                actor->LookAtEx(VECTOR3(-2.0f, 1.65f, 3.0f));
                actor->AimTo(VECTOR3(1.0f, 1.45f, 8.0f));
            }
            mixers.push_back(std::move(mixer));
        }
        // The look and the aim fade in before the frames are measured.
        for (int frame = 0; frame < 60; ++frame) Advance();
        ready = chainCount() == count;
    }
    void Advance()
    {
        for (auto& mixer : mixers) mixer->AdvanceTime(kBipedStep);
    }
    int chainCount() const
    {
        int count = 0;
        for (const auto& mixer : mixers) count += mixer->GetAnimableObject() && mixer->GetAnimableObject()->GetAnimationCount() == 1;
        return count;
    }

    tvk::test::AnimFixture fixture;
    World world{true};
    std::vector<std::unique_ptr<tvk::test::EventOwner>> owners;
    std::vector<std::unique_ptr<asAnimationMixer>> mixers;
    bool ready = false;
};

void BipedFrames(benchmark::State& state, int count, bool fullChain)
{
    BipedCrowd crowd(count, fullChain);
    if (!crowd.ready) state.SkipWithError("the bipeds do not all walk");
    for (auto _ : state) {
        crowd.Advance();
        benchmark::ClobberMemory();
    }
}

void BM_BipedsFullChain(benchmark::State& state) { BipedFrames(state, kBipeds, true); }
void BM_BipedsKeyframed(benchmark::State& state) { BipedFrames(state, kBipeds, false); }
// One figure: the chain's own cost, its pose and clips staying in the cache between frames.
void BM_BipedFullChain(benchmark::State& state) { BipedFrames(state, 1, true); }
void BM_BipedKeyframed(benchmark::State& state) { BipedFrames(state, 1, false); }

BENCHMARK(BM_BipedsFullChain)->Name("ours:a frame of 100 walking bipeds")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BipedsKeyframed)->Name("peer:a frame of 100 walking bipeds")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BipedFullChain)->Name("ours:a frame of one walking biped");
BENCHMARK(BM_BipedKeyframed)->Name("peer:a frame of one walking biped");

}  // namespace

TVK_BENCH_AIM("two-bone leg solve to 1e-4", 10.0);  // ten times CCD's speed or more
// The full creature chain within 3x of the keyframed-only chain (the time itself aims under 2 ms).
TVK_BENCH_AIM("a frame of 100 walking bipeds", 1.0 / 3.0);
