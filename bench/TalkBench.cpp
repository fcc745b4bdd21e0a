// Thirty-two speakers talking at once, one 30 Hz frame at a time: each a talk system of seven
// tracks (two phoneme, three expression, two gesture) whose morph key points weigh the mouth
// shapes of the speaker's "head" block, beside the plain loop a reader would write over the same
// key arrays: the key point found by time, its time points interpolated, the weight set in the
// head's morph state.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "BenchAims.h"
#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/asAbstractAnimableObject.h"
#include "dialogue/TalkSystem.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "scene/TrackKeyPoints.h"
#include "support/ChunkFileBuilder.h"
#include "support/MeshFixture.h"
#include "support/ObjectSeamFakes.h"
#include "support/TalkFixtures.h"

// Named: the benchmarks share unity batches.
namespace talk_bench {

constexpr int kSpeakers = 32;
constexpr float kFrame = 1.0f / 30.0f;
// The talk starts over just before its longest track (2.4 s) ends.
constexpr float kLoop = 2.3f;
const std::vector<std::string> kShapes = {"head01p", "head02p", "head03e", "head05p", "head08p"};

// One track's key point as the plain loop keeps it: start, mouth shape and time points.
struct PlainKey {
    float start;
    int shape;
    std::vector<TIME_POINT> points;
};

// The tracks every speaker plays (the talk fixture's: phoneme tracks to 1.0 and 2.4 s, expression
// tracks to 0.5 s, gesture tracks to 0.8 s), each speaker shifted by a little.
std::vector<std::vector<PlainKey>> SpeakerTracks(float shift)
{
    const std::vector<TIME_POINT> phoneme0 = {{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 0.0f}};
    const std::vector<TIME_POINT> phoneme1 = {{0.0f, 0.0f}, {0.3f, 0.6f}, {0.6f, 0.0f}};
    const std::vector<TIME_POINT> phoneme2 = {{0.0f, 0.0f}, {1.0f, 0.0f}};
    const std::vector<TIME_POINT> expression = {{0.0f, 0.2f}, {0.5f, 0.0f}};
    const std::vector<TIME_POINT> gesture = {{0.0f, 1.0f}, {0.5f, 0.0f}};
    std::vector<std::vector<PlainKey>> tracks = {{{shift, 0, phoneme0}},
                                                 {{0.2f + shift, 3, phoneme1}, {1.4f + shift, 1, phoneme2}}};
    for (int i = 0; i < TalkSystem::EXPRESSION_TRACKS; ++i) tracks.push_back({{shift, 2, expression}});
    for (int i = 0; i < TalkSystem::GESTURE_TRACKS; ++i) tracks.push_back({{0.3f + shift, 4, gesture}});
    return tracks;
}

class OneRenderable : public asAbstractAnimableObject {
public:
    void GetRenderableObjects(RenderableList& out) override { out.Add(object); }
    RenderableObject* object = nullptr;
};

class Speaker : public tvk::test::FakeGeometric {
public:
    Speaker() { SetType(OT_MESH); }
    asAbstractAnimableObject* GetAnimableObject() override { return &animable; }
    OneRenderable animable;
    RenderableObject head;
    TalkSystem talk;
};

// The speakers' shared mesh: a face block and a "head" block with the mouth shapes.
class Heads {
public:
    Heads()
    {
        tvk::MeshFileDescription file;
        file.meshes = {tvk::test::QuadMesh("face", 1.0f), tvk::test::QuadMesh("head", 0.2f)};
        fixture.Write("models/bust.msh", file);
        fixture.Write("models/bust_head.qmt",
                      tvk::test::BuildChunkFile(tvk::test::MorphChunks(int32_t(kShapes.size()), "head", kShapes, 4)).bytes);
        MeshFile* mesh = fixture.Load("models/bust.msh");
        geometry = mesh ? mesh->GetGeometrySet() : nullptr;
        if (geometry) geometry->AddReference();
    }
    ~Heads()
    {
        if (geometry) geometry->Release();
        TalkSystem::ResetStatics();
    }
    // A renderable of the mesh, its morph state ready.
    void Bind(RenderableObject& head) const
    {
        head.SetGeometrySet(geometry);
        head.InitializeMatrixArrays(2, 0);
    }
    static void Unbind(RenderableObject& head)
    {
        head.ResetRenderBlocks();
        head.SetGeometrySet(nullptr);
    }

    tvk::test::MeshFixture fixture;
    GeometrySet* geometry = nullptr;
};

void TalkFrameOurs(benchmark::State& state)
{
    Heads heads;
    if (!heads.geometry) {
        state.SkipWithError("the heads' mesh did not load");
        return;
    }
    std::vector<std::unique_ptr<Speaker>> speakers;
    for (int s = 0; s < kSpeakers; ++s) {
        auto speaker = std::make_unique<Speaker>();
        heads.Bind(speaker->head);
        speaker->animable.object = &speaker->head;
        const std::vector<std::vector<PlainKey>> tracks = SpeakerTracks(0.01f * float(s));
        for (size_t t = 0; t < tracks.size(); ++t) {
            Track& track = t < 2 ? speaker->talk.GetPhonemeTrack(int(t))
                           : t < 5 ? speaker->talk.GetExpressionTrack(int(t) - 2)
                                   : speaker->talk.GetGestureTrack(int(t) - 5);
            for (const PlainKey& key : tracks[t])
                track.AddKeyPoint(tvk::test::TalkKey(key.start, key.points, kShapes[size_t(key.shape)].c_str()));
        }
        speaker->talk.SetOwner(speaker.get());
        speakers.push_back(std::move(speaker));
    }
    float time = 0.0f;
    for (auto _ : state) {
        time += kFrame;
        const bool restart = time > kLoop;
        if (restart) time = 0.0f;
        for (auto& speaker : speakers) {
            if (restart) speaker->talk.SetTime(0.0f);
            speaker->talk.AdvanceTime(kFrame);
        }
        benchmark::DoNotOptimize(speakers[0]->head.GetMorphTargetsStruct(1));
    }
    for (auto& speaker : speakers) {
        speaker->talk.SetOwner(nullptr);
        Heads::Unbind(speaker->head);
    }
}

// The plain loop: per speaker and track, the key point holding the time, the time points around it
// interpolated, the weight set in (or, past the key, taken out of) the head's morph state.
class PlainSpeaker {
public:
    explicit PlainSpeaker(float shift) : tracks(SpeakerTracks(shift)) {}

    void Frame(float time)
    {
        for (const std::vector<PlainKey>& track : tracks)
            for (const PlainKey& key : track) {
                const float local = time - key.start;
                const float length = key.points.back().time;
                if (local < 0.0f || local > length) {
                    Remove(key.shape);
                    continue;
                }
                for (size_t i = 0; i + 1 < key.points.size(); ++i) {
                    const TIME_POINT& a = key.points[i];
                    const TIME_POINT& b = key.points[i + 1];
                    if (local > b.time) continue;
                    const float span = b.time - a.time;
                    Set(key.shape, span > 0.0f ? a.value + (b.value - a.value) * (local - a.time) / span : b.value);
                    break;
                }
            }
    }
    void Set(int shape, float weight)
    {
        int free = -1;
        for (int i = 0; i < MORPH_TARGETS_STRUCT::kSlots; ++i) {
            if (morphs.keys[i] == shape) {
                morphs.weights[i] = weight;
                return;
            }
            if (morphs.keys[i] == -1 && free == -1) free = i;
        }
        if (free == -1) return;
        morphs.keys[free] = shape;
        morphs.weights[free] = weight;
    }
    void Remove(int shape)
    {
        for (int i = 0; i < MORPH_TARGETS_STRUCT::kSlots; ++i)
            if (morphs.keys[i] == shape) morphs.keys[i] = -1;
    }

    std::vector<std::vector<PlainKey>> tracks;
    MORPH_TARGETS_STRUCT morphs;
};

void TalkFramePeer(benchmark::State& state)
{
    std::vector<PlainSpeaker> speakers;
    for (int s = 0; s < kSpeakers; ++s) speakers.emplace_back(0.01f * float(s));
    float time = 0.0f;
    for (auto _ : state) {
        time += kFrame;
        if (time > kLoop) time = 0.0f;
        for (PlainSpeaker& speaker : speakers) speaker.Frame(time);
        benchmark::DoNotOptimize(speakers[0].morphs);
    }
}

}  // namespace talk_bench

BENCHMARK(talk_bench::TalkFrameOurs)->Name("ours:talk/32_speakers_7_tracks_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(talk_bench::TalkFramePeer)->Name("peer:talk/32_speakers_7_tracks_frame")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("talk/32_speakers_7_tracks_frame", 0.5);  // within 2x of the plain sampling loop
