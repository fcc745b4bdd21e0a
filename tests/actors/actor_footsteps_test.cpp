// Footsteps: a step event casts a short ray down from the stepping bone onto the ground and plays
// the ground's set (the demo "dirt") through the sound controller, reports its noise to the AI,
// and shakes the camera by the set's step shake; the step table, the step material override, the
// player's hearing and the control kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorAiHost.h"
#include "anim/AnimationEvent.h"
#include "core/MaterialLinks.h"
#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "foundation/CRC32.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "scene/Camera.h"
#include "physics/PhyWorld.h"
#include "scene/Mesh.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "actors/ActorTestWorld.h"
#include "actors/FootstepsFixture.h"
#include "actors/KeyframedBody.h"
#include "support/AnimFixture.h"
#include "support/MathExpect.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "support/SoundFixtures.h"

// The shake the camera runs, for checks of what a step started.
struct CameraShakeProbe {
    static float Amplitude(const Camera& c) { return c.m_shake_amplitude; }
    static float Frequency(const Camera& c) { return c.m_shake_frequency; }
    static float Duration(const Camera& c) { return c.m_shake_duration; }
};

namespace tvk::test {
namespace {

// Where the dirt's sounds of a step play: at the hit point for AI and remote actors (heard from 5
// to 30, 20 in multiplayer), one unit above and ahead of a local player (10 to 100); the noise
// the AI hears comes from every actor that is not AI, in single player only.
TEST_F(FootstepsTest, StepsOnTheDemoDirtPlayItsSoundsAndTheAIHearsThePlayers)
{
    ASSERT_FALSE(dirt.isNull());
    ASSERT_TRUE(dirt->GetWalkSnd() && dirt->GetFallSnd());
    const VECTOR3 hit(kActorAt.x, 0.0f, kActorAt.z);
    const float yaw = 1.5707964f;  // facing +x
    const VECTOR3 ahead = kActorAt + VECTOR3(1.0f, 1.0f, 0.0f);
    struct Case {
        const char* what;
        int32_t kind;
        bool multiplayer;
        bool landing;
        const char* step;
        bool fall_sound;
        VECTOR3 at;
        float near_distance;
        float far_distance;
        bool heard;
        bool ai_step;
    };
    const Case cases[] = {
        {"an AI step", INPUT_AI, false, false, nullptr, false, hit, 5.0f, 30.0f, false, true},
        {"an AI step of a named type", INPUT_AI, false, false, "Dirt", false, hit, 5.0f, 30.0f, false,
         true},
        {"a named type the dirt has no entry for", INPUT_AI, false, false, "Snow", false, hit, 5.0f,
         30.0f, false, true},
        {"an AI landing", INPUT_AI, false, true, nullptr, true, hit, 5.0f, 30.0f, false, true},
        {"a remote player", INPUT_REMOTE_PLAYER, false, false, nullptr, false, hit, 5.0f, 30.0f,
         true, false},
        {"the local player", ControllableObject::kFirstLocalPlayer, false, false, nullptr, false, ahead, 10.0f, 100.0f,
         true, false},
        {"the local player lands", ControllableObject::kFirstLocalPlayer, false, true, nullptr, true, ahead, 10.0f,
         100.0f, true, false},
        {"an AI step in multiplayer", INPUT_AI, true, false, nullptr, false, hit, 5.0f, 20.0f, false,
         true},
        {"a remote player in multiplayer", INPUT_REMOTE_PLAYER, true, false, nullptr, false, hit,
         5.0f, 20.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionManager::SetSessionType(c.multiplayer ? SessionManager::SESSION_SERVER : SessionManager::SESSION_NONE);
        WalkingActor* actor = AddWalker(c.kind);
        actor->SetTeamID(4);
        auto* controller = new YawController();
        controller->yaw = yaw;
        actor->SetControllerActor(controller);
        BaseActor::ResetStep();
        noise.heard.clear();
        sounds.Frame(1.0f);  // a wave starts again in its category only after a while
        NewSounds();

        actor->StepEvent(c.landing, &Event(c.step));
        const std::vector<SoundObject3d*> played = NewSounds();
        ASSERT_EQ(played.size(), 1u);
        Sound* expected = c.fall_sound ? dirt->GetFallSnd() : dirt->GetWalkSnd();
        EXPECT_EQ(played[0]->GetWaveData(), expected->GetWave());
        ExpectNear(played[0]->GetPosition(), c.at, 1e-4f);
        EXPECT_FLOAT_EQ(played[0]->GetDistanceMin(), c.near_distance);
        EXPECT_FLOAT_EQ(played[0]->GetDistanceMax(), c.far_distance);
        EXPECT_EQ(BaseActor::WasStepInThisFrame(), c.ai_step);
        ASSERT_EQ(noise.heard.size(), c.heard ? 1u : 0u);
        if (c.heard) {
            ExpectNear(noise.heard[0].position, hit, 1e-4f);
            EXPECT_EQ(noise.heard[0].team, 4u);
            EXPECT_EQ(noise.heard[0].noise, dirt->GetNoise());
            EXPECT_EQ(noise.heard[0].source, actor);
        }
        scene.world.RemovePlayer(actor);
        scene.world.RemoveObjectFromWorld(actor, true);
        delete actor;
    }
    SessionManager::ResetSessionType();
}

// The player hears a step up to the audible distance: the event's own, or that of the actor's step
// table entry for the step's name (the later of two entries of one name), whose ray length
// replaces the 0.2 units above and below the bone.
TEST_F(FootstepsTest, TheStepTableAndThePlayersHearingDecideWhetherAStepIsMade)
{
    WalkingActor* walker = AddWalker(INPUT_AI);
    TestActor* player = scene.AddPlayer(7);
    player->SetCurrentMatrix(TranslationMatrix(kActorAt + VECTOR3(0.0f, kFootHeight, 5.0f)));  // 5 units from the bone
    const uint32_t dirt_step = CalcStringCRC32("Dirt");
    struct Entry {
        float ray;
        float audible;
        uint32_t name;
    };
    struct Case {
        const char* what;
        std::vector<Entry> table;
        float event_audible;
        bool heard;  // within the player's hearing: the AI's step flag is set
        bool sounds;
    };
    const Case cases[] = {
        {"beyond the event's distance", {}, 4.9f, false, false},
        {"within the event's distance", {}, 5.1f, true, true},
        {"the table's distance for the name", {{0.2f, 5.1f, dirt_step}}, 4.9f, true, true},
        {"the table's distance, shorter", {{0.2f, 4.9f, dirt_step}}, 5.1f, false, false},
        {"an entry of another name", {{0.2f, 4.9f, CalcStringCRC32("Snow")}}, 5.1f, true, true},
        {"the later of two entries", {{0.2f, 4.9f, dirt_step}, {0.2f, 5.1f, dirt_step}}, 4.9f, true, true},
        {"the later of two entries, shorter", {{0.2f, 5.1f, dirt_step}, {0.2f, 4.9f, dirt_step}}, 5.1f, false, false},
        {"a ray too short to reach the ground", {{0.01f, 6.0f, dirt_step}}, 6.0f, true, false},
        {"a longer ray", {{1.0f, 6.0f, dirt_step}}, 6.0f, true, true},
    };
    for (const Case& c : cases) {
        walker->StepTable().Resize(0);
        for (const Entry& entry : c.table)
            walker->StepTable().Add(StepTypeParams{entry.ray, entry.audible, entry.name});
        BaseActor::ResetStep();
        sounds.Frame(1.0f);
        NewSounds();
        walker->StepEvent(false, &Event("Dirt", c.event_audible));
        EXPECT_EQ(NewSounds().size(), c.sounds ? 1u : 0u) << c.what;
        EXPECT_EQ(BaseActor::WasStepInThisFrame(), c.heard) << c.what;
    }
}

// A script's material replaces the ground's set; one the material manager does not know falls back
// to the ground.
TEST_F(FootstepsTest, TheStepMaterialOverrideReplacesTheGroundsSet)
{
    ASSERT_FALSE(gravel_material.isNull());
    const SPtrReference<MaterialProperties> gravel = gravel_material->GetMaterialProperties();
    ASSERT_FALSE(gravel.isNull());
    Sound* crunch = gravel->GetStepSnd(CalcStringCRC32("Dirt"));
    ASSERT_NE(crunch, nullptr);
    WalkingActor* walker = AddWalker(INPUT_AI);
    struct Case {
        const char* what;
        const char* material;  // null: cancel
        const char* step;
        Sound* sound;          // null: none plays
    };
    const Case cases[] = {
        {"the gravel's step of the name", "materials\\test\\gravel", "Dirt", crunch},
        {"the gravel has no walk sounds", "materials\\test\\gravel", nullptr, nullptr},
        {"a material nobody loaded", "materials\\test\\nowhere", "Dirt", dirt->GetStepSnd(CalcStringCRC32("Dirt"))},
        {"cancelled", nullptr, nullptr, dirt->GetWalkSnd()},
    };
    for (const Case& c : cases) {
        if (c.material) walker->SetStepMaterialOverride(c.material);
        else walker->CancelStepMaterialOverride();
        if (c.material) {
            EXPECT_STREQ(walker->GetStepMaterialOverride(), c.material) << c.what;
            walker->SetStepMaterialOverride(walker->GetStepMaterialOverride());  // set again to itself
            EXPECT_STREQ(walker->GetStepMaterialOverride(), c.material) << c.what;
        } else {
            EXPECT_EQ(walker->GetStepMaterialOverride(), nullptr) << c.what;
        }
        sounds.Frame(1.0f);
        NewSounds();
        walker->StepEvent(false, &Event(c.step));
        const std::vector<SoundObject3d*> played = NewSounds();
        ASSERT_EQ(played.size(), c.sound ? 1u : 0u) << c.what;
        if (c.sound) {
            EXPECT_EQ(played[0]->GetWaveData(), c.sound->GetWave()) << c.what;
        }
    }

    // A player's landing on gravel, which has no fall sounds: no sound, but the AI hears it.
    WalkingActor* player = AddWalker(kFirstLocalPlayerKind, kActorAt + VECTOR3(3.0f, 0.0f, 0.0f));
    player->SetStepMaterialOverride("materials\\test\\gravel");
    noise.heard.clear();
    sounds.Frame(1.0f);
    NewSounds();
    player->StepEvent(true, &Event());
    EXPECT_TRUE(NewSounds().empty());
    ASSERT_EQ(noise.heard.size(), 1u);
    ASSERT_NE(gravel->GetNoise(), nullptr);
    EXPECT_EQ(noise.heard[0].noise, gravel->GetNoise());
}

// The set's particle (a landing's fall particle, a named step's particle, else a random step
// particle) starts at the hit point along the ground's normal, owned by the ground.
TEST_F(FootstepsTest, TheSetsParticleStartsAtTheHitOwnedByTheGround)
{
    ObjectFactory::getInstance().registerObjects();  // emitters are made by type
    WalkingActor* walker = AddWalker(INPUT_AI);
    const VECTOR3 hit(kActorAt.x, 0.0f, kActorAt.z);
    // The ground's normal where the step strikes it, as the physics world reports it.
    const PhyRaycastInput ray(hit + VECTOR3(0.0f, 1.0f, 0.0f), hit - VECTOR3(0.0f, 1.0f, 0.0f), 0, false, walker);
    PhyRaycastOutput ground;
    PhyWorld::GetExisting()->WorldRayCast(ray, ground);
    ASSERT_TRUE(ground.hit);
    struct Case {
        const char* what;
        const char* material;  // null: the ground's dirt
        bool landing;
        const char* step;
        const char* particle;  // null: none starts
    };
    const Case cases[] = {
        {"a named step on gravel", "materials\\test\\gravel", false, "Dirt", "particles\\test\\spray"},
        {"a landing on gravel", "materials\\test\\gravel", true, nullptr, "particles\\test\\thud"},
        {"an unnamed step on gravel, which has no step particles", "materials\\test\\gravel", false, nullptr, nullptr},
        {"the dirt has no fall particle", nullptr, true, nullptr, nullptr},
        {"the dirt's named step has no particle", nullptr, false, "Dirt", nullptr},
    };
    for (const Case& c : cases) {
        if (c.material) walker->SetStepMaterialOverride(c.material);
        else walker->CancelStepMaterialOverride();
        const size_t before = Emitter::GetDynamicEmitters().size();
        sounds.Frame(1.0f);
        walker->StepEvent(c.landing, &Event(c.step));
        const std::vector<Emitter*>& started = Emitter::GetDynamicEmitters();
        ASSERT_EQ(started.size(), before + (c.particle ? 1u : 0u)) << c.what;
        if (!c.particle) continue;
        const Emitter* emitter = started.back();
        EXPECT_STREQ(emitter->GetFileName(), c.particle) << c.what;
        EXPECT_EQ(emitter->GetOwner(), ground_mesh) << c.what;
        ExpectNear(emitter->GetPosition(), hit, 1e-4f);
        ExpectNear(emitter->GetCurrentMatrix().GetZVector(), ground.normal, 1e-4f);  // along the normal
    }
    Emitter::ResetEmitters();
}

// The set's step shake for the step's name shakes the current camera, fading with the distance
// from the hit to the player over the audible distance. Without a player, or with an audible
// distance of 0 or less, there is nothing to scale by and nothing shakes.
TEST_F(FootstepsTest, AStepShakesTheCameraByTheDistanceToThePlayer)
{
    WalkingActor* walker = AddWalker(INPUT_AI);
    walker->SetStepMaterialOverride("materials\\test\\gravel");
    auto* camera = new Camera();
    camera->GenerateID();
    scene.world.AddObjectToWorld(camera, false);
    scene.world.SetCurrentCamera(camera);
    const VECTOR3 hit(kActorAt.x, 0.0f, kActorAt.z);
    const VECTOR3 bone = kActorAt + VECTOR3(0.0f, kFootHeight, 0.0f);
    struct Case {
        const char* what;
        bool player;
        VECTOR3 player_at;
        float audible;
        bool shakes;
        float amplitude;  // of the set's 2
    };
    const Case cases[] = {
        {"the player on the hit point", true, hit, 10.0f, true, 2.0f},
        {"halfway", true, hit + VECTOR3(0.0f, 0.0f, 5.0f), 10.0f, true, 1.0f},
        // 10 from the hit, a little less from the bone above it.
        {"at the audible distance", true, hit + VECTOR3(0.0f, 6.0f, 8.0f), 10.0f, true, 0.0f},
        {"no player", false, hit, 10.0f, false, 0.0f},
        {"an audible distance of 0", true, bone, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera->StopShaking();
        TestActor* player = nullptr;
        if (c.player) {
            player = scene.AddPlayer(50);
            player->SetCurrentMatrix(TranslationMatrix(c.player_at));
        }
        sounds.Frame(1.0f);
        walker->StepEvent(false, &Event("Dirt", c.audible));
        EXPECT_EQ(camera->IsShaking(), c.shakes);
        if (c.shakes) {
            EXPECT_NEAR(CameraShakeProbe::Amplitude(*camera), c.amplitude, 1e-4f);
            EXPECT_FLOAT_EQ(CameraShakeProbe::Frequency(*camera), 5.0f);
            EXPECT_FLOAT_EQ(CameraShakeProbe::Duration(*camera), 0.1f + 0.2f + 0.3f);
        }
        if (player) {
            scene.world.RemovePlayer(player);
            scene.world.RemoveObjectFromWorld(player, true);
            delete player;
        }
    }
}

}  // namespace
}  // namespace tvk::test
