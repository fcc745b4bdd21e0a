// The frame of a squad of soldiers against their mixers driven directly.
//   soldiers_frame/100   a frame of the world over 100 actors of the demo template "soldier" in
//                        single player (the single-player properties, the template's mixer over
//                        the demo soldier's mesh walking a clip): the world's advance and
//                        after-advance, each actor's parts in their frame order and its box
//                        refitted from the pose after both passes; against 100 mixers of the same
//                        template element over the same mesh walking the same clip, advanced,
//                        after-advanced and their boxes computed in a plain loop (the peer). The
//                        aim: within 1.3 times the peer's time (a ratio of 0.77 or more).
// After the measured frames each side shows that it did the same work: every mixer's walk stands
// where the frames run put it, and every box is the one its pose gives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchAims.h"
#include "actors/Actor.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/ActorTestWorld.h"
#include "actors/baTemplateManager.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "files/XMLClass.h"
#include "support/ActorFiles.h"
#include "support/AnimFixture.h"
#include "support/BipedFixture.h"

namespace {

constexpr int kSoldiers = 100;
constexpr float kSquadStep = 1.0f / 60.0f;
// Frames run before the measured ones: the bodies are built and the walks under way.
constexpr int kSettleFrames = 30;
constexpr const char* kWalkClip = "anims/bench/soldier_walk.ani";
constexpr const char* kSoldierMesh = "Models/actors/soldier.msh";
// The actors' box margin, a fifth of the pose's largest extent on every side.
constexpr float kBoxMargin = 0.2f;

ActorProperties* MakeSinglePlayerProperties(Actor* actor) { return new ActorProperties_SPBase(actor); }

// The box of the pose with the actors' margin.
BOUNDING_VOLUME PoseBox(const asAbstractAnimableObject& pose)
{
    VECTOR3 min;
    VECTOR3 max;
    pose.GetMinMax(min, max);
    const VECTOR3 size = max - min;
    const float margin = kBoxMargin * std::max({size.x, size.y, size.z, 0.0f});
    return BOUNDING_VOLUME(min - VECTOR3(margin, margin, margin), max + VECTOR3(margin, margin, margin));
}

bool SameBox(const BOUNDING_VOLUME& a, const BOUNDING_VOLUME& b)
{
    return a.min.x == b.min.x && a.min.y == b.min.y && a.min.z == b.min.z && a.max.x == b.max.x &&
           a.max.y == b.max.y && a.max.z == b.max.z;
}

// Where soldier i's walk starts: the squad does not step in time.
float WalkStart(int i) { return float(i % 30) / 30.0f; }

// The files both sides read: the demo actor files, the soldier's mesh with the test clips its
// template names, and the walk. Each run of a case makes its own (the engine's caches with them).
struct SquadFiles {
    SquadFiles()
    {
        tvk::test::WriteDemoActorFiles(fixture.meshes.materials.harness.roots.data());
        fixture.WriteClip(kWalkClip, tvk::test::BipedWalkClip());
        mesh = fixture.DemoMesh("anim/test", kSoldierMesh)->GetMesh(0);
    }
    // The template's "mixer" element; null when the template does not read.
    XMLElement* MixerElement() const
    {
        XMLElement* root = baTemplateManager::getXMLClass(tvk::test::kDemoSoldierTemplate);
        return root ? root->GetElement("mixer") : nullptr;
    }
    // Starts the walk at soldier i's time in the mixer's chain; false without a chain.
    bool Walk(asActorAnimationMixer& mixer, int i)
    {
        asAbstractAnimableObject* chain = mixer.GetAnimableObject();
        if (!chain) return false;
        chain->InsertNewAnimation(new asAnimationInstance(fixture.managers.clips->load(kWalkClip, 1, false), true));
        // Set once the chain holds it: a pinned pose starts its clip from the beginning.
        asAnimationInstance* walk = chain->GetAnimationCount() == 1 ? chain->GetAnimation(0) : nullptr;
        if (!walk) return false;
        walk->SetTimePos(WalkStart(i));
        return true;
    }

    tvk::test::AnimFixture fixture;
    tvk::test::ActorCachesScope caches;
    MeshFile* mesh = nullptr;
};

// Whether the mixers' walks stand where `frames` frames after the start put them (within half a
// frame, the clip looping), each walk the chain's one animation.
template <class MixerOf>
bool WalksAtFrame(int64_t frames, MixerOf mixer_of)
{
    for (int i = 0; i < kSoldiers; ++i) {
        asActorAnimationMixer* mixer = mixer_of(i);
        asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
        if (!chain || chain->GetAnimationCount() != 1) return false;
        asAnimationInstance* walk = chain->GetAnimation(0);
        const double length = walk->GetLength();
        const double expected = std::fmod(double(WalkStart(i)) + double(frames) * double(kSquadStep), length);
        const double off = std::fabs(double(walk->GetTimePos()) - expected);
        if (std::min(off, length - off) > 0.5 * double(kSquadStep)) return false;
    }
    return true;
}

// ---- Ours: the soldiers in the world

struct Squad {
    Squad()
    {
        Actor::SetActorPropertiesCreationMethod(&MakeSinglePlayerProperties);
        world.world.SetTimeSpeed(1.0f / kSquadStep);
        for (int i = 0; i < kSoldiers; ++i)
            soldiers.push_back(world.AddDemoActor(uint32_t(100 + i), "soldier", INPUT_AI,
                                                  VECTOR3(2.0f * float(i % 10), 0.0f, 2.0f * float(i / 10))));
        files.fixture.settle();
        for (Actor* soldier : soldiers) soldier->Show(false);
        // The first frame builds the bodies from the arrived resources.
        world.world.AdvanceTime();
        for (int i = 0; i < kSoldiers; ++i) {
            Actor& soldier = *soldiers[size_t(i)];
            if (!soldier.GetActorProperties() || !soldier.GetAnimationMixer() || !files.Walk(*soldier.GetAnimationMixer(), i))
                return;
        }
        for (int frame = 0; frame < kSettleFrames; ++frame) Frame();
        ready = true;
    }
    void Frame() { world.world.AdvanceTime(); }
    // Every walk where the frames put it and every box the one its pose gives.
    bool DidFrames(int64_t frames)
    {
        for (Actor* soldier : soldiers)
            if (soldier->GetHidden() || !soldier->GetAnimableObject() ||
                !SameBox(*soldier->GetBoundingVolume(), PoseBox(*soldier->GetAnimableObject())))
                return false;
        return WalksAtFrame(kSettleFrames + frames, [&](int i) { return soldiers[size_t(i)]->GetAnimationMixer(); });
    }

    SquadFiles files;
    tvk::test::ActorTestWorld world;
    std::vector<Actor*> soldiers;
    bool ready = false;
};

// ---- The peer: the same mixers in a plain loop

struct Mixers {
    Mixers()
    {
        XMLElement* element = files.MixerElement();
        if (!element || !files.mesh) return;
        for (int i = 0; i < kSoldiers; ++i) {
            owners.push_back(std::make_unique<tvk::test::EventOwner>());
            auto mixer = std::make_unique<asActorAnimationMixer>();
            mixer->SetOwner(owners.back().get());
            mixer->ParseXMLElement(element);
            mixer->SetMesh(files.mesh);
            if (!files.Walk(*mixer, i)) return;
            mixers.push_back(std::move(mixer));
        }
        boxes.resize(kSoldiers);
        for (int frame = 0; frame < kSettleFrames; ++frame) Frame();
        ready = true;
    }
    void Frame()
    {
        for (size_t i = 0; i < mixers.size(); ++i) {
            mixers[i]->AdvanceTime(kSquadStep);
            mixers[i]->AfterAdvanceTime();
            boxes[i] = PoseBox(*mixers[i]->GetAnimableObject());
        }
    }
    bool DidFrames(int64_t frames)
    {
        for (size_t i = 0; i < mixers.size(); ++i)
            if (!SameBox(boxes[i], PoseBox(*mixers[i]->GetAnimableObject()))) return false;
        return WalksAtFrame(kSettleFrames + frames, [&](int i) { return mixers[size_t(i)].get(); });
    }

    SquadFiles files;
    std::vector<std::unique_ptr<tvk::test::EventOwner>> owners;
    std::vector<std::unique_ptr<asActorAnimationMixer>> mixers;
    std::vector<BOUNDING_VOLUME> boxes;
    bool ready = false;
};

// ---- Both sides

// Frames of the side (Squad or Mixers), one an iteration, then the side's proof of its work.
template <class Side>
void RunFrames(benchmark::State& state)
{
    Side side;
    if (!side.ready) {
        state.SkipWithError("the soldiers do not all walk");
        return;
    }
    for (auto _ : state) {
        side.Frame();
        benchmark::ClobberMemory();
    }
    if (!side.DidFrames(int64_t(state.iterations()))) state.SkipWithError("a soldier missed a frame or its box");
    state.SetItemsProcessed(int64_t(state.iterations()) * kSoldiers);
}

void OursSoldiersFrame(benchmark::State& state) { RunFrames<Squad>(state); }
void PeerSoldiersFrame(benchmark::State& state) { RunFrames<Mixers>(state); }

}  // namespace

BENCHMARK(OursSoldiersFrame)->Name("ours:soldiers_frame/100")->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerSoldiersFrame)->Name("peer:soldiers_frame/100")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("soldiers_frame/100", 1.0 / 1.3);  // within 1.3x of the mixers in a plain loop
