// FootstepsFixture: a ground of the demo dirt in a physics world and a running sound system, a
// gravel material whose set has its own step sound, shake and particles, a material whose set keeps
// footprints, actors whose body is one small "foot" part on a keyframed chain, and the noises the
// AI hears.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/ActorAiHost.h"
#include "actors/ActorTestWorld.h"
#include "actors/KeyframedBody.h"
#include "anim/AnimationEvent.h"
#include "core/MaterialLinks.h"
#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "foundation/CRC32.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "scene/Mesh.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "support/AnimFixture.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "support/SoundFixtures.h"

namespace tvk::test {

constexpr int32_t kFirstLocalPlayerKind = ControllableObject::kFirstLocalPlayer;
// The stepping bone stands this high over the actor's feet.
constexpr float kFootHeight = 0.05f;
const VECTOR3 kActorAt(1.0f, 0.0f, 2.0f);

// An actor whose body is one small part named "foot" (the stepping bone), on a keyframed chain.
class WalkingActor : public TestActor {
public:
    ~WalkingActor() override { animable.reset(); }
    asAbstractAnimableObject* GetAnimableObject() override { return animable.get(); }
    void Build(MeshFile* mesh) { animable = KeyframedBody(*this, mesh); }
    SimpleListDynamic<StepTypeParams, 4, 0>& StepTable() { return m_step_table; }

    std::unique_ptr<asAbstractAnimableObject> animable;
};

class YawController : public RecordingController {
public:
    float GetYaw() override { return yaw; }
    float yaw = 0.0f;
};

class RecordingNoise : public ActorAiHost {
public:
    RecordingNoise() { Install(this); }
    ~RecordingNoise() override { Install(nullptr); }
    void Noise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise, BaseObject* source) override
    {
        heard.push_back({position, team, noise, source});
    }
    struct Heard {
        VECTOR3 position;
        uint32_t team;
        const NoiseDescriptor* noise;
        BaseObject* source;
    };
    std::vector<Heard> heard;
};

class FootstepsTest : public ::testing::Test {
protected:
    FootstepsTest()
    {
        files.CopyDemoCrate("models");  // the demo materials and property sets
        sounds.Write("sounds/menu/selection.xbw", ToneWaveFile(0.1f, 1, 22050, 440.0f));
        sounds.Write("sounds/menu/press.xbw", ToneWaveFile(0.1f, 1, 22050, 660.0f));
        sounds.Write("sounds/test/crunch.xbw", ToneWaveFile(0.1f, 1, 22050, 880.0f));
        files.write("propsets/gravel.def",
                    "#steps\n{\ntype = Dirt\nsound = sounds\\test\\crunch.xbw\ncamera_shake = 0.1, 0.2, 0.3, 5, 2\n"
                    "particles = particles\\test\\spray\n}\n"
                    "#movement\n{\nfallparticle = particles\\test\\thud\n}\n"
                    "#noisesystem\n{\nvolume = 0.7\n}\n");
        files.write("materials/test/gravel.mtl", "#Basic Material Properties\n{\nPropset = gravel\n}\n");
        files.write("materials/test/bare.mtl", "#Basic Material Properties\n{\n}\n");
        // A ground that keeps the walker's prints, a smaller one for the left foot.
        files.write("materials/test/print_left.mtl", "#Basic Material Properties\n{\n}\n");
        files.write("materials/test/print_right.mtl", "#Basic Material Properties\n{\n}\n");
        files.write("propsets/prints.def", "#steps\n{\ntype = Dirt\nsound = sounds\\test\\crunch.xbw\n}\n"
                                           "#movement\n{\nstep_decal_left = materials\\test\\print_left.mtl, 0.2\n"
                                           "step_decal_right = materials\\test\\print_right.mtl, 0.3\n}\n");
        files.write("materials/test/prints.mtl", "#Basic Material Properties\n{\nPropset = prints\n}\n");

        MeshFileDescription ground;
        ground.meshes = {BoxShape("ground", VECTOR3(40.0f, 1.0f, 40.0f), VECTOR3(0.0f, 0.5f, 0.0f))};
        ground.meshes[0].material = "materials\\demo\\ground.mtl";
        ground.bodies = {BoxBody("ground", 0.0f, VECTOR3(40.0f, 1.0f, 40.0f))};
        files.Write("models/ground.msh", ground);
        MeshFileDescription foot;
        foot.meshes = {QuadMesh("foot", 0.05f)};
        foot.meshes[0].position = VECTOR3(0.0f, kFootHeight, 0.0f);
        files.Write("models/foot.msh", foot);
        // Loaded at once, before the level's game mode forbids it.
        foot_mesh = files.Load("models\\foot.msh");
        gravel_material = files.materials.materials->load("materials\\test\\gravel.mtl", 0);
        prints_material = files.materials.materials->load("materials\\test\\prints.mtl", 0);
        InstallMaterialLinks();

        auto* mesh = new Mesh();
        mesh->GenerateID();
        MATRIX4 below = TranslationMatrix(VECTOR3(0.0f, -1.0f, 0.0f));  // its top at y = 0
        mesh->SetCurrentMatrix(below);
        mesh->SetMotion(Mesh::M_FIXED);
        mesh->SetMesh_File("models/ground.msh");
        scene.world.AddObjectToWorld(mesh, false);
        ground_mesh = mesh;
        files.settle();
        scene.world.Initialize(nullptr, World::DEFAULT_MAP_VERSION);
        scene.world.Pause(false);
        files.settle();
        scene.world.AdvanceTime();
        files.settle();
        dirt = files.materials.sets->get("dirt");
    }
    ~FootstepsTest() override
    {
        // The references go before the managers delete what they refer to.
        dirt = SPtrReference<MaterialProperties>();
        gravel_material = SPtrReference<Material>();
        prints_material = SPtrReference<Material>();
        RemoveMaterialLinks();
        files.materials.sets->destroyAll();
    }

    WalkingActor* AddWalker(int32_t kind, const VECTOR3& at = kActorAt)
    {
        auto* actor = new WalkingActor();
        actor->SetID(next_id++);
        actor->setInputType(kind);
        actor->SetCurrentMatrix(TranslationMatrix(at));
        scene.world.AddObjectToWorld(actor, true);
        actor->Build(foot_mesh);
        return actor;
    }
    AnimationEventData& Event(const char* step_name = nullptr, float audible = 20.0f)
    {
        auto* event = new AnimationEventData();
        event->type = AET_STEP;
        event->bind_pin = CalcStringCRC32("foot");
        if (step_name) event->step_type = CalcStringCRC32(step_name);
        event->max_distance = audible;
        events.emplace_back(event);
        return *event;
    }
    // The 3D sounds started since the last call.
    std::vector<SoundObject3d*> NewSounds()
    {
        std::vector<SoundObject3d*> started;
        const auto& all = sounds.controller().Get3DSounds();
        for (int32_t i = seen; i < all.GetCount(); ++i) started.push_back(static_cast<SoundObject3d*>(all[i]));
        seen = all.GetCount();
        return started;
    }

    PhysicsScope physics;
    AnimFixture anim;
    MeshFixture& files = anim.meshes;
    SoundRig sounds{files.materials.harness};
    ActorTestWorld scene;
    RecordingNoise noise;
    Mesh* ground_mesh = nullptr;
    MeshFile* foot_mesh = nullptr;
    SPtrReference<MaterialProperties> dirt;
    SPtrReference<Material> gravel_material;
    SPtrReference<Material> prints_material;
    std::vector<std::unique_ptr<AnimationEventData>> events;
    uint32_t next_id = 100;
    int32_t seen = 0;
};

}  // namespace tvk::test
