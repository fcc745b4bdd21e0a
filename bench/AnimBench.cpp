// Benchmark of the animation's frame: a 60-bone skeleton posed from three blended looping clips
// through the mixer and its keyframed chain (each clip sampled, the samples blended, absolute
// transforms from relative ones, the skinning matrices written into the renderable objects)
// against a hand-written loop doing the same over the same quantised keys in plain arrays.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "BenchAims.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "foundation/math/Transform.h"
#include "support/AnimFixture.h"
#include "world/World.h"

namespace {

// Times posing one figure by two routes, the mixer and a plain loop over raw keys. Both runs build
// their own PoseFigure, which writes the clips, starts them in the mixer, then copies the playing
// clips' packed keys, weights and bone order into plain arrays. The mixer run then only advances
// the mixer, while the plain run samples, blends and chains the copied data itself. The copying
// has to follow the start of playback, because the weights are read from the live instances.
constexpr int kPoseBones = 60;
constexpr int kPoseClips = 3;
constexpr float kPoseStep = 1.0f / 60.0f;
constexpr const char* kPoseClipNames[kPoseClips] = {"anims/bench/a.ani", "anims/bench/b.ani", "anims/bench/c.ani"};

// One second at 30 frames a second, every bone keyed at frames 0, 10, 20 and 30 with turns that
// differ per clip and per bone.
tvk::ClipDescription PoseBenchClip(int clip)
{
    tvk::ClipDescription description;
    description.fps = 30;
    // Frames 0 to 30 inclusive make 31 frames, so the last key falls exactly one second in at 30
    // frames a second.
    description.frame_count = 31;
    for (int b = 0; b < kPoseBones; ++b) {
        std::vector<VECTOR3> positions;
        std::vector<QUAT> rotations;
        for (int k = 0; k < 4; ++k) {
            positions.emplace_back(0.01f * float(k), 0.1f, 0.0f);
            // Spreads the turns over -30 to 29 degrees without a random generator, so every run
            // gets the same keys. Bone 0 of clip 1 at key 1 gives 0 + 13 + 29 = 42, hence 12
            // degrees.
            const float angle = float((b * 7 + clip * 13 + k * 29) % 60) - 30.0f;
            // Clip 0 turns about (1, 0, 1), clip 1 about Y and clip 2 about Z, so blending them
            // mixes different axes.
            rotations.push_back(tvk::test::Turn(VECTOR3(float(clip == 0), float(clip == 1), float(clip != 1)), angle));
        }
        description.nodes.push_back(tvk::test::KeyedNode(("bone" + std::to_string(b)).c_str(), {0, 10, 20, 30}, positions, rotations));
    }
    return description;
}

// The keys of one clip's node as the clip holds them.
struct PosePlainTrack {
    // Positions and rotations have separate frame lists, so the two are searched independently
    // when sampling.
    std::vector<uint16_t> positionFrames, rotationFrames;
    std::vector<VECTOR3> positions;
    std::vector<uint32_t> rotations;  // two words a key
};

// The setup shared by both benchmarks: the mixer with its three clips playing, plus the plain
// copies of what it plays. `ready` stays false unless exactly three animations play and each
// weighs more than 0.05; the copies are complete only when it is true.
struct PoseFigure {
    PoseFigure()
    {
        for (int c = 0; c < kPoseClips; ++c) fixture.WriteClip(kPoseClipNames[c], PoseBenchClip(c));
        fixture.WriteText("anims/bench/figure.def", "#animation\n{\nfile = anims/bench/a.ani\ncategories = a\n"
                                                   "file = anims/bench/b.ani\ncategories = b\n"
                                                   "file = anims/bench/c.ani\ncategories = c\n}\n");
        container = fixture.Container("models/bench/chain.msh", tvk::test::ChainMesh(kPoseBones));
        mixer.SetMeshContainer(container);
        mixer.SetAnimationDescriptorPath("anims/bench/figure.def");
        fixture.settle();
        // Each clip blends in over a long time, so at a fixed world time all three keep a weight.
        world.SetTimeValue(0.0f);
        for (const char* category : {"a", "b", "c"}) {
            mixer.PlayAnimationExF(1.0f, 100.0f, 0.0f, false, asAnimationMixer::AM_MASTER,
                                   mixer.GetAnimationIndex(1, category), nullptr, 0.0f, true);
            // Staggers the starts at world times 0, 30 and 60 and leaves the clock at 90. The
            // timed loops never move this clock, so the weights copied below keep matching the
            // blend.
            world.SetTimeValue(world.GetTimeValue() + 30.0f);
            mixer.AdvanceTime(0.0f);
        }
        asAbstractAnimableObject* chain = mixer.GetAnimableObject();
        ready = chain && chain->GetAnimationCount() == kPoseClips;
        for (int i = 0; ready && i < kPoseClips; ++i) {
            const asAnimationInstance* instance = chain->GetAnimation(i);
            // A clip with next to no weight would make the blend cheaper than the three-clip case
            // being measured, so the figure is refused.
            ready = instance->GetWeight() > 0.05f;
            weights[i] = instance->GetWeight();
            const asAnimation* clip = instance->GetClip();
            for (int b = 0; b < kPoseBones; ++b) {
                const asAnimation::Node* node = clip->GetNode(b);
                PosePlainTrack& track = tracks[i][b];
                track.positionFrames.assign(node->position_frames.get(), node->position_frames.get() + node->position_count);
                track.rotationFrames.assign(node->rotation_frames.get(), node->rotation_frames.get() + node->rotation_count);
                track.positions.assign(node->positions.get(), node->positions.get() + node->position_count);
                // Two packed words a key, hence twice the count.
                track.rotations.assign(node->rotations.get(), node->rotations.get() + 2 * node->rotation_count);
                // Looked up by name because a clip's node order need not be the skeleton's. Each
                // clip repeats the look-up with the same names, so the entries come out the same.
                bones[b] = container->GetIndex(("bone" + std::to_string(b)).c_str());
            }
        }
        parents.assign(container->GetParentMap(), container->GetParentMap() + kPoseBones);
        for (int b = 0; b < kPoseBones; ++b) offsets[b] = *container->GetBoneMatrix(b);
    }

    // Declared before the world and the mixer, so it is built first and destroyed last, after both
    // of them.
    tvk::test::AnimFixture fixture;
    World world{true};
    MeshContainer* container = nullptr;
    asAnimationMixer mixer;
    bool ready = false;
    float weights[kPoseClips] = {};
    PosePlainTrack tracks[kPoseClips][kPoseBones];
    int32_t bones[kPoseBones] = {};  // the clip's node order in the skeleton
    std::vector<int32_t> parents;
    MATRIX4 offsets[kPoseBones];
};

void BM_MixerPose(benchmark::State& state)
{
    // The engine state (roots, loader, managers, world) is the run's own.
    PoseFigure figure;
    // No return is needed: once an error is set, the benchmark loop below runs no iterations.
    if (!figure.ready) state.SkipWithError("the figure's three clips are not playing");
    for (auto _ : state) {
        figure.mixer.AdvanceTime(kPoseStep);
        benchmark::DoNotOptimize(figure.mixer.GetAnimableObject());
    }
}

// The key interval of a frame, as a linear scan (tracks hold a handful of keys).
int32_t PosePlainSearch(const std::vector<uint16_t>& frames, uint16_t frame)
{
    // Intervals are half open: with keys 0, 10, 20 and 30, frame 10 gives 1 and frame 30 gives -1.
    // Writing `i + 1 < size` keeps an empty or single-key track from reading past its end.
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        if (frames[i] <= frame && frame < frames[i + 1]) return int32_t(i);
    return -1;
}

QUAT PosePlainUnpack(const uint32_t* words)
{
    // Maps 16 bits to about -1 to 1: 0 gives -1, 32767 gives 0 and 65534 gives 1. The mask lets
    // the caller pass a whole word for its low half and a shifted one for its high half.
    const auto c = [](uint32_t value) { return (float(value & 0xFFFF) - 32767.0f) / 32767.0f; };
    return QUAT(c(words[0]), c(words[0] >> 16), c(words[1]), c(words[1] >> 16));
}

// Samples one track at a time in seconds; the track needs at least one key of each sort. The
// truncated frame picks the interval, but the exact time sets the blend: 0.35 s is frame 10,
// interval 10 to 20, and (0.35 - 0.333) / 0.333 = 0.05 of the way along.
void PosePlainSample(const PosePlainTrack& track, float time, VECTOR3& position, QUAT& rotation)
{
    const uint16_t frame = uint16_t(int32_t(time * 30.0f));
    const int32_t p = PosePlainSearch(track.positionFrames, frame);
    // No interval holds the frame, so the last key is held.
    if (p < 0) {
        position = track.positions.back();
    } else {
        const float t0 = float(track.positionFrames[p]) / 30.0f, t1 = float(track.positionFrames[p + 1]) / 30.0f;
        position = track.positions[p] + (track.positions[p + 1] - track.positions[p]) * ((time - t0) / (t1 - t0));
    }
    const int32_t r = PosePlainSearch(track.rotationFrames, frame);
    if (r < 0) {
        rotation = PosePlainUnpack(&track.rotations[track.rotations.size() - 2]);
    } else {
        const float t0 = float(track.rotationFrames[r]) / 30.0f, t1 = float(track.rotationFrames[r + 1]) / 30.0f;
        mtSlerp(rotation, PosePlainUnpack(&track.rotations[size_t(r) * 2]), PosePlainUnpack(&track.rotations[size_t(r + 1) * 2]),
                (time - t0) / (t1 - t0));
    }
}

void BM_PlainPose(benchmark::State& state)
{
    PoseFigure figure;
    if (!figure.ready) state.SkipWithError("the figure's three clips are not playing");
    float times[kPoseClips] = {};
    VECTOR3 relPositions[kPoseBones], absPositions[kPoseBones];
    QUAT relRotations[kPoseBones], absRotations[kPoseBones];
    MATRIX4 skins[kPoseBones];
    for (auto _ : state) {
        // The clips last one second, so the wrap at 1.0 loops them.
        for (float& time : times) time = std::fmod(time + kPoseStep, 1.0f);
        for (int b = 0; b < kPoseBones; ++b) {
            float total = 0.0f;
            VECTOR3 position;
            QUAT rotation;
            for (int c = 0; c < kPoseClips; ++c) {
                VECTOR3 p;
                QUAT q;
                PosePlainSample(figure.tracks[c][b], times[c], p, q);
                // The first clip is taken whole; it has no earlier sum to blend with.
                if (total == 0.0f) {
                    position = p;
                    rotation = q;
                } else {
                    // Blends into a running average, so the weights need not add up to one. With
                    // weights 0.2, 0.3 and 0.5 the steps are 0.6 and then 0.5, which leaves the
                    // positions' shares at 0.2, 0.3 and 0.5.
                    const float t = figure.weights[c] / (figure.weights[c] + total);
                    position = position * (1.0f - t) + p * t;
                    mtSlerp(rotation, rotation, q, t);
                }
                total += figure.weights[c];
            }
            // Stored by skeleton index, not clip node, because the parent pass below walks the
            // skeleton's order.
            relPositions[figure.bones[b]] = position;
            relRotations[figure.bones[b]] = rotation;
        }
        // Parents come before their children in the chain.
        for (int b = 0; b < kPoseBones; ++b) {
            const int32_t parent = figure.parents[b];
            if (parent < 0) {
                absPositions[b] = relPositions[b];
                absRotations[b] = relRotations[b];
            } else {
                MATRIX4 turn;
                mtQuatToMatrix(absRotations[parent], turn);
                VECTOR3 offset;
                // The bone's offset is given in its parent's space, so it is turned by the
                // parent's absolute rotation before the parent's position is added.
                mtTransform3(turn, relPositions[b], offset);
                absPositions[b] = absPositions[parent] + offset;
                mtQuatMultiply(absRotations[b], relRotations[b], absRotations[parent]);
            }
            MATRIX4 m;
            mtMatrixFromAffineParts(m, absPositions[b], absRotations[b]);
            mtMultiply(figure.offsets[b], m, skins[b]);
        }
        // Makes the matrices count as used, so the compiler cannot drop the work that fills them.
        benchmark::DoNotOptimize(skins);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_MixerPose)->Name("ours:pose a 60-bone figure from 3 blended clips")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPose)->Name("peer:pose a 60-bone figure from 3 blended clips")->Unit(benchmark::kMicrosecond);

}  // namespace

// The ratio is the peer's time over ours: a plain loop of 10 us allows the mixer 20 us. The name
// must match the benchmark names after their "ours:" and "peer:" prefixes.
TVK_BENCH_AIM("pose a 60-bone figure from 3 blended clips", 0.5);  // within 2x of the plain loop over the same keys
