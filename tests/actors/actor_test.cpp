// Actor: construction through the object factory, the editor properties, the demo templates read
// by Initialize, player slots and the camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorRecordSeeds.h"
#include "actors/ActorTestWorld.h"
#include "objects/ObjectFactory.h"
#include "particles/EffectManager.h"
#include "objects/OrrimProperty.h"
#include "scene/Camera.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"

namespace tvk::test {
namespace {

// Members go in reverse order of declaration: the test world with its actors first, then the
// caches, then the file roots. Keep that order, so that actors are gone before the data and files
// they were loaded from.
class ActorTest : public ::testing::Test {
protected:
    FileRoots roots;
    ActorCachesScope caches;
    ActorTestWorld fixture;
    // A short name for the fixture's world. It must stay below fixture, which has to be built
    // before the reference is bound.
    World& world = fixture.world;
};

TEST_F(ActorTest, TheFactoryMakesType7WithTheActorsFirstValues)
{
    // The factory can only make types that were registered, so this comes before the first
    // createObject.
    ObjectFactory::getInstance().registerObjects();
    BaseObject* object = ObjectFactory::getInstance().createObject(uint32_t(OT_ACTOR));
    ASSERT_NE(object, nullptr);
    // createObject answers with the base type. The cast shows that type id OT_ACTOR is bound to
    // Actor itself or a class derived from it.
    auto* actor = dynamic_cast<Actor*>(object);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetType(), uint32_t(OT_ACTOR));
    EXPECT_STREQ(actor->getObjTypeName(), "Actor");
    EXPECT_STREQ(actor->GetTemplateRootPath(), "models\\actors\\");
    EXPECT_EQ(actor->GetCollisionType(), 2);
    EXPECT_TRUE(actor->GetHidden()) << "created hidden";
    EXPECT_EQ(actor->GetDieTimer(), -1.0f);
    EXPECT_EQ(actor->GetDeadBodyTimer(), -1.0f);
    EXPECT_EQ(actor->GetWeaponIndex(), -1);
    EXPECT_EQ(actor->GetAccuracy(), 50.0f);
    EXPECT_EQ(actor->GetAccuracyEffectiveDistance(), 20.0f);
    EXPECT_EQ(actor->GetCapsuleRadius(), 0.35f);
    EXPECT_EQ(actor->GetHurtFlashHold(), -1.0f);
    EXPECT_EQ(actor->GetHealth(), 100.0f) << "no properties";
    EXPECT_EQ(actor->GetBaseHealth(), 100.0f);
    // Health is kept in the properties object, which this actor has not been given. The getter
    // answers a fixed 100 and the setter drops the value, so code that runs before a template is
    // read sees full health.
    actor->SetHealth(5.0f);
    EXPECT_EQ(actor->GetHealth(), 100.0f) << "nothing to set without properties";
    EXPECT_EQ(actor->GetInventory(), nullptr);
    EXPECT_EQ(actor->GetCamera(), nullptr);
    // Property names are registered by each class in the chain: the first two belong to the actor,
    // the third to its base.
    EXPECT_TRUE(actor->hasProperty("Accuracy"));
    EXPECT_TRUE(actor->hasProperty("Weapon PS2"));
    EXPECT_TRUE(actor->hasProperty("XMLTemplate")) << "the base actor's come first";
    // The caller owns what the factory makes.
    delete object;
    // The factory is a singleton. Destroying it lets a later test register the types afresh.
    ObjectFactory::destroy();
}

// Step kinds 1 to 4 are crouch, walk, run and sprint; others answer the fixed defaults.
TEST_F(ActorTest, StepKindsOutsideOneToFourAnswerTheDefaults)
{
    Actor actor;
    struct Case {
        int32_t kind;
        float volume;
        float time;
    };
    // The rows test both edges of the range, 1 and 4, and the values just outside, 0 and 5, with
    // -1 for negative input. The volume is 100 in all of them, so it is the time, 1.0 against 0.3,
    // that tells a real step kind from the default.
    for (const Case& c : {Case{0, 100.0f, 0.3f}, Case{1, 100.0f, 1.0f}, Case{4, 100.0f, 1.0f}, Case{5, 100.0f, 0.3f},
                          Case{-1, 100.0f, 0.3f}}) {
        EXPECT_EQ(actor.GetStepVolume(c.kind), c.volume) << c.kind;
        EXPECT_EQ(actor.GetStepTimeDistance(c.kind), c.time) << c.kind;
    }
}

TEST_F(ActorTest, TheDemoSoldierReadsItsTemplateForAnAIActorInSinglePlayer)
{
    // The files must be there before the actor is added, because adding it reads the template.
    WriteDemoActorFiles(roots.data());
    Actor* soldier = fixture.AddDemoActor(11, "soldier");
    // The remaining checks read values that live in these properties, so a missing object ends the
    // test here.
    ASSERT_NE(soldier->GetActorProperties(), nullptr) << "plain properties without a factory";
    EXPECT_EQ(soldier->GetBaseHealth(), 100.0f) << "not the multiplayer bots' health of the \"ai\" section";
    EXPECT_EQ(soldier->GetDeadBodyMaxCount(), 2);
    EXPECT_EQ(soldier->GetDeadBodyMinVisibleTime(), 1.0f) << "the single-player AI's minimum visible time";
    EXPECT_EQ(soldier->GetDeadBodyHideDistance(), 30.0f);
    EXPECT_STREQ(soldier->GetMeshFile(), "models\\actors\\soldier.msh");
    EXPECT_EQ(soldier->GetCollisionType(), 4) << "an AI actor's body";
    EXPECT_EQ(soldier->GetCamera(), nullptr) << "only players get a camera";
    EXPECT_EQ(world.GetPlayerActorCount(), 0);
    // With no bound object the yaw holds a marker value and not an angle; compare with
    // kNoBoundAngle before using it.
    EXPECT_EQ(soldier->GetBoundObjectYaw(), Actor::kNoBoundAngle);
    EXPECT_EQ(soldier->GetHeartBeatSound(), nullptr);
}

TEST_F(ActorTest, TheDemoPlayerTakesSlotZeroAndTheActiveCameraAndLeavesThemOnReset)
{
    WriteDemoActorFiles(roots.data());
    // GetExisting answers the manager without making one. Taking the pointer before the actor is
    // added makes the comparison hold whether or not a manager was already there.
    EffectManager* effects = EffectManager::GetExisting();
    // The three coordinates differ, so a swapped or dropped one shows in the camera and start
    // position checks.
    Actor* player = fixture.AddDemoActor(12, "player", ControllableObject::kFirstLocalPlayer, VECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(EffectManager::GetExisting(), effects) << "the camera's field of view makes no effect manager";
    ASSERT_NE(player->GetCamera(), nullptr);
    EXPECT_EQ(world.GetCurrentCamera(), player->GetCamera());
    EXPECT_EQ(world.GetPlayerActor(0), player);
    EXPECT_EQ(world.GetPlayerActorCount(), 1);
    EXPECT_EQ(player->GetCamera()->GetPosition().y, 2.0f) << "the camera starts at the actor";
    // The id is copied out because Reset deletes the camera: afterwards the pointer could not be
    // followed, while the id can still be looked up.
    const uint32_t camera_id = player->GetCamera()->GetID();
    EXPECT_NE(camera_id, BaseObject::NO_ID);
    EXPECT_EQ(BaseObject::GetObjectFromID(camera_id), player->GetCamera()) << "found by its object id";
    EXPECT_EQ(player->GetDeadBodyMaxCount(), 1) << "the template's \"dead_body\" replaces the player's 3";
    // The soldier stands at x = 7 and is reset first. The start position staying at 0 proves that
    // his place was not stored; the player's reset then stores 1, 2 and 3.
    Actor* soldier = fixture.AddDemoActor(13, "soldier", INPUT_AI, VECTOR3(7.0f, 0.0f, 7.0f));
    soldier->Reset();
    EXPECT_EQ(world.GetPlayerStartPosition().x, 0.0f) << "only a local player's place is kept";
    player->Reset();
    EXPECT_EQ(world.GetPlayerStartPosition().x, 1.0f) << "where the player stood";
    EXPECT_EQ(world.GetPlayerStartPosition().y, 2.0f);
    EXPECT_EQ(world.GetPlayerStartPosition().z, 3.0f);
    // A deleted camera has to disappear from each place that knew it: the object ids here, then
    // the actor's own pointer and the world's current camera. The player slot is given up in the
    // same reset.
    EXPECT_EQ(BaseObject::GetObjectFromID(camera_id), nullptr) << "the camera went with its id";
    EXPECT_EQ(world.GetPlayerActor(0), nullptr);
    EXPECT_EQ(world.GetPlayerActorCount(), 0);
    EXPECT_EQ(player->GetCamera(), nullptr);
    EXPECT_EQ(world.GetCurrentCamera(), nullptr) << "the world forgets the deleted camera";
}

// The level record gives the actor its editor properties; the fuzz target's corpus holds the
// builder's seeds, and a cut record is refused whole.
TEST_F(ActorTest, TheLevelRecordSetsTheEditorPropertiesAndTheCorpusHoldsTheSeeds)
{
    // The weapon list is loaded before any record, since the records' weapons end up as indices
    // into it: 0 for soldier.qew and 1 for the other complete seeds.
    roots.data().write("models/weapons/weapons.def", DemoActorFileText("weapons/weapons.def"));
    ASSERT_TRUE(Actor::LoadWeaponsDef(Actor::kWeaponsDefinition));
    for (const NamedInput& seed : ActorRecordFuzzSeeds()) {
        // A new actor for each seed, so values set by one record cannot make the next one pass.
        Actor actor;
        const int result = LoadPlacedRecordFile(actor, seed.bytes.data(), seed.bytes.size());
        // Compares the corpus file's content with the bytes the builder makes now, so the two
        // cannot drift apart unnoticed.
        EXPECT_EQ(SyncSeedFile("actor_record", seed.name, seed.bytes), seed.bytes) << seed.name;
        if (seed.name == "cut.qew") {
            EXPECT_NE(result, 0);
            // 50 is the constructor's accuracy, while the complete records carry 75. Seeing 50
            // after an error shows that the fields ahead of the cut were not applied either.
            EXPECT_EQ(actor.GetAccuracy(), 50.0f) << "nothing of a refused record applies";
            continue;
        }
        ASSERT_EQ(result, 0) << seed.name;
        EXPECT_EQ(actor.GetAccuracy(), 75.0f) << seed.name;
        EXPECT_EQ(actor.GetAccuracyEffectiveDistance(), 35.5f) << seed.name;
        EXPECT_TRUE(actor.GetGenerateFriendlyFire()) << seed.name;
        EXPECT_FALSE(actor.GetHidden()) << seed.name;
        EXPECT_EQ(actor.GetBaseMatrix().GetTranslation().z, 5.0f) << seed.name;
        EXPECT_EQ(actor.GetWeaponIndex(), seed.name == "soldier.qew" ? 0 : 1) << seed.name;
        // The PS2 weapon has no index straight after the record is loaded. LoadPhase2 settles it,
        // here to the same index as the ordinary weapon, so don't rely on it between the two
        // steps.
        EXPECT_EQ(actor.GetWeaponIndexPS2(), -1) << seed.name;
        EXPECT_EQ(actor.LoadPhase2(), 0);
        EXPECT_EQ(actor.GetWeaponIndexPS2(), actor.GetWeaponIndex()) << seed.name;
    }
}

// The game states hear of every actor that initialises, by its id.
TEST_F(ActorTest, InitialisingTellsTheGameStatesTheActorsId)
{
    // The host installs itself when built and takes itself out when destroyed, so no pointer to
    // this local object outlives the test body. It goes before the fixture does, so the actors are
    // torn down with no host installed.
    struct EventHost : ActorGameHost {
        EventHost() { ActorGameHost::Install(this); }
        ~EventHost() override { ActorGameHost::Install(nullptr); }
        void SendStateEvent(const char* name, void* data) override
        {
            // The event's data is an untyped pointer, which for this event leads to the actor's
            // 32-bit id. It is turned into text at once, so nothing depends on the pointer after
            // the call.
            events.push_back(std::string(name) + " " + std::to_string(*static_cast<uint32_t*>(data)));
        }
        std::vector<std::string> events;
    } host;
    fixture.AddDemoActor(21, "soldier");
    fixture.AddDemoActor(22, "player", ControllableObject::kFirstLocalPlayer);
    EXPECT_EQ(host.events, (std::vector<std::string>{"OnActorInitialize 21", "OnActorInitialize 22"}));
}

// The editor's choices: the known weapons by name (unnamed ones left out) for both weapon
// properties, nothing for other names.
TEST_F(ActorTest, TheEditorChoosesWeaponsByName)
{
    // A weapon is called after the folder that holds its definition: w\rifle\r.def gives "rifle".
    // The second entry, loose.def, has no folder and so no name, and it is not offered as a
    // choice.
    roots.data().write("models/weapons/weapons.def",
                       "#weapons\n{\n    file = \"w\\rifle\\r.def\";\n    file = \"loose.def\";\n}\n");
    ASSERT_TRUE(Actor::LoadWeaponsDef(Actor::kWeaponsDefinition));
    Actor actor;
    SimpleListDynamic<const char*, 4, 0> choices;
    // The second parameter is in lower case although the property is registered as "Weapon PS2",
    // so the name is matched without regard to case.
    for (const char* parameter : {"Weapon", "weapon ps2"}) {
        // Puts something in the list that must not survive. In the second round the list also
        // still holds the "rifle" of the first, so a call that only appended would leave three
        // entries.
        choices.Add("stale");
        actor.GetParameterValues(parameter, choices);
        ASSERT_EQ(choices.GetCount(), 1) << parameter;
        EXPECT_STREQ(choices[0], "rifle") << parameter;
    }
    actor.GetParameterValues("Accuracy", choices);
    EXPECT_EQ(choices.GetCount(), 0) << "emptied first";
    actor.GetParameterValues("Template", choices);
    EXPECT_EQ(choices.GetCount(), 0) << "no character names loaded";
}

}  // namespace
}  // namespace tvk::test
