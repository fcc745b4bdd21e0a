// The frame of a pack of animals against their mixers and sphere tests in a plain loop.
//   animals_frame/100  a frame of the world over 100 animals of the demo template "wolf" under the
//                      animal controller (the template's mixer over the demo wolf's mesh, standing
//                      in the controller's idle clip), each with a damage sphere open about its head
//                      and its template's push sphere, and four actors (the local player among them)
//                      standing beyond their reach: the world's advance and after-advance; against
//                      100 mixers of the same template element over the same mesh playing the idle
//                      clip, advanced and after-advanced, each damage sphere's centre read from the
//                      pose and tested against the four actors' capsules and each push sphere
//                      against the player's, in a plain loop (the peer). The aim: within 1.3 times
//                      the peer's time (a ratio of 0.77 or more).
// After the measured frames each side shows that it did the same work: every animal stands shown
// with its sphere still open (nobody was within reach), and every one of the peer's tests ran.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchAims.h"
#include "actors/Actor.h"
#include "actors/ActorTestWorld.h"
#include "actors/Animal.h"
#include "actors/AnimalSphereMath.h"
#include "actors/baTemplateManager.h"
#include "anim/AnimationEvent.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerAnimal.h"
#include "core/ControllerLinks.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"
#include "support/ActorFiles.h"
#include "support/AnimFixture.h"

namespace animal_frame_bench {

constexpr int kAnimals = 100;
constexpr int kActors = 4;
constexpr float kStep = 1.0f / 60.0f;
// Frames run before the measured ones: the bodies are built and the idle under way.
constexpr int kSettleFrames = 30;
constexpr const char* kWolfTemplate = "wolf";
constexpr const char* kWolfMesh = "Models/animals/wolf/wolf.msh";
constexpr const char* kIdleClip = "anim\\animals\\wolf\\idle.ani";
// The damage sphere each animal keeps open about its head, longer than any run.
constexpr const char* kSphereBone = "CATRigHead";
constexpr float kSphereRadius = 0.35f, kSphereTime = 1.0e6f, kSphereDamage = 20.0f;
// The template's push sphere.
constexpr const char* kPushBone = "spine";
constexpr float kPushRadius = 0.45f;
// The actors stand in a row this far south of the pack; their capsules.
constexpr float kActorsAway = 30.0f, kActorHeight = 1.8f, kActorWidth = 0.4f;

VECTOR3 AnimalSpot(int i) { return VECTOR3(2.0f * float(i % 10), 0.0f, 2.0f * float(i / 10)); }
VECTOR3 ActorSpot(int i) { return VECTOR3(3.0f * float(i), 0.0f, -kActorsAway); }

// The files both sides read: the demo actor files and the wolf's mesh and clips. Each run of a case
// makes its own (the engine's caches with them).
struct PackFiles {
    PackFiles()
    {
        tvk::test::WriteDemoActorFiles(fixture.meshes.materials.harness.roots.data());
        container = fixture.DemoMesh("anim/animals/wolf", kWolfMesh);
    }
    // The template's "mixer" element; null when the template does not read.
    static XMLElement* MixerElement()
    {
        XMLElement* root = baTemplateManager::getXMLClass("models\\animals\\wolf\\wolf_template.xml");
        return root ? root->GetElement("mixer") : nullptr;
    }

    tvk::test::AnimFixture fixture;
    tvk::test::ActorCachesScope caches;
    MeshContainer* container = nullptr;
};

// ---- Ours: the pack in the world

struct Pack {
    Pack()
    {
        tvk::InstallControllerLinks();
        world.world.SetTimeSpeed(1.0f / kStep);
        for (int i = 0; i < kActors; ++i) {
            auto* actor = new Actor();
            actor->SetID(uint32_t(10 + i));
            actor->setInputType(i == 0 ? ControllableObject::kFirstLocalPlayer : INPUT_AI);
            MATRIX4 place = MATRIX4::IdentityMatrix;
            place.SetTranslation(ActorSpot(i));
            actor->SetBaseMatrix(place);
            actor->SetCurrentMatrix(place);
            world.world.AddObjectToWorld(actor, true);
            world.world.RegisterObjectToAdvanceTime(actor);
            if (i == 0) world.world.AddPlayer(actor);
        }
        for (int i = 0; i < kAnimals; ++i) {
            auto* wolf = static_cast<Animal*>(Animal::createNew());
            wolf->SetID(uint32_t(100 + i));
            wolf->setInputType(INPUT_AI);
            wolf->setXMLTemplate(kWolfTemplate);
            MATRIX4 place = MATRIX4::IdentityMatrix;
            place.SetTranslation(AnimalSpot(i));
            wolf->SetBaseMatrix(place);
            world.world.AddObjectToWorld(wolf, true);
            wolf->SetHidden(false);
            wolf->Initialize();
            wolves.push_back(wolf);
        }
        files.fixture.settle();
        // The first frame builds the bodies from the arrived resources.
        world.world.AdvanceTime();
        AnimationEventData sphere;
        sphere.bind_pin = CalcStringCRC32(kSphereBone);
        sphere.damage_sphere_radius = kSphereRadius;
        sphere.damage_sphere_duration = kSphereTime;
        sphere.damage_sphere_damage = kSphereDamage;
        for (Animal* wolf : wolves) {
            if (!wolf->GetAnimableObject() || !dynamic_cast<csControllerAnimal*>(wolf->GetControllerActor())) return;
            wolf->AddDamageSphere(&sphere);
            if (wolf->GetDamageSpheres().GetCount() != 1 || wolf->GetPushSpheres().GetCount() != 1) return;
        }
        for (int frame = 0; frame < kSettleFrames; ++frame) Frame();
        ready = true;
    }
    ~Pack() { tvk::RemoveControllerLinks(); }
    void Frame() { world.world.AdvanceTime(); }
    bool DidFrames(int64_t)
    {
        for (Animal* wolf : wolves)
            if (wolf->GetHidden() || !wolf->GetAnimableObject() || wolf->GetDamageSpheres().GetCount() != 1) return false;
        return true;
    }

    PackFiles files;
    tvk::test::ActorTestWorld world;
    std::vector<Animal*> wolves;
    bool ready = false;
};

// ---- The peer: the same mixers and sphere tests in a plain loop

struct Mixers {
    Mixers()
    {
        XMLElement* element = PackFiles::MixerElement();
        MeshFile* mesh = files.container ? files.container->GetMesh(0) : nullptr;
        if (!element || !mesh) return;
        sphere_bone = files.container->GetIndex(CalcStringCRC32(kSphereBone));
        push_bone = CalcStringCRC32(kPushBone);
        for (int i = 0; i < kActors; ++i)
            capsules.push_back({ActorSpot(i), ActorSpot(i) + VECTOR3(0.0f, kActorHeight, 0.0f), kActorWidth});
        for (int i = 0; i < kAnimals; ++i) {
            owners.push_back(std::make_unique<tvk::test::EventOwner>());
            auto mixer = std::make_unique<asActorAnimationMixer>();
            mixer->SetOwner(owners.back().get());
            mixer->ParseXMLElement(element);
            mixer->SetMesh(mesh);
            MATRIX4 place = MATRIX4::IdentityMatrix;
            place.SetTranslation(AnimalSpot(i));
            mixer->SetRootMatrix(place);
            asAbstractAnimableObject* chain = mixer->GetAnimableObject();
            if (!chain) return;
            chain->InsertNewAnimation(new asAnimationInstance(files.fixture.managers.clips->load(kIdleClip, 1, false), true));
            if (chain->GetAnimationCount() != 1) return;
            mixers.push_back(std::move(mixer));
        }
        for (int frame = 0; frame < kSettleFrames; ++frame) Frame();
        tests = 0;
        touches = 0;
        ready = true;
    }
    void Frame()
    {
        for (size_t i = 0; i < mixers.size(); ++i) {
            mixers[i]->AdvanceTime(kStep);
            mixers[i]->AfterAdvanceTime();
            asAbstractAnimableObject& pose = *mixers[i]->GetAnimableObject();
            VECTOR3 centre;
            if (pose.GetNodePosition(sphere_bone, &centre)) {
                for (const tvk::ActorCapsule& capsule : capsules) {
                    touches += tvk::SphereTouchesCapsule(centre, kSphereRadius, capsule) ? 1 : 0;
                    ++tests;
                }
            }
            VECTOR3 impulse;
            if (pose.GetAffineParts(push_bone, &centre, nullptr)) {
                touches += tvk::PushSphereImpulse(centre, kPushRadius, capsules[0], AnimalSpot(int(i)), impulse) ? 1 : 0;
                ++tests;
            }
        }
    }
    bool DidFrames(int64_t frames) const { return touches == 0 && tests == frames * kAnimals * (kActors + 1); }

    PackFiles files;
    int32_t sphere_bone = -1;
    uint32_t push_bone = 0;
    std::vector<tvk::ActorCapsule> capsules;
    std::vector<std::unique_ptr<tvk::test::EventOwner>> owners;
    std::vector<std::unique_ptr<asActorAnimationMixer>> mixers;
    int64_t tests = 0;
    int64_t touches = 0;
    bool ready = false;
};

// ---- Both sides

template <class Side>
void RunFrames(benchmark::State& state)
{
    Side side;
    if (!side.ready) {
        state.SkipWithError("the pack is not all standing with its spheres");
        return;
    }
    for (auto _ : state) {
        side.Frame();
        benchmark::ClobberMemory();
    }
    if (!side.DidFrames(int64_t(state.iterations()))) state.SkipWithError("an animal missed a frame or a test");
    state.SetItemsProcessed(int64_t(state.iterations()) * kAnimals);
}

void OursAnimalsFrame(benchmark::State& state) { RunFrames<Pack>(state); }
void PeerAnimalsFrame(benchmark::State& state) { RunFrames<Mixers>(state); }

}  // namespace animal_frame_bench

BENCHMARK(animal_frame_bench::OursAnimalsFrame)->Name("ours:animals_frame/100")->Unit(benchmark::kMicrosecond);
BENCHMARK(animal_frame_bench::PeerAnimalsFrame)->Name("peer:animals_frame/100")->Unit(benchmark::kMicrosecond);
TVK_BENCH_AIM("animals_frame/100", 1.0 / 1.3);  // within 1.3x of the mixers and sphere tests in a plain loop
