// The game core's links to the actors: the zone and category tables go with the world's level
// definitions, the template cache with a reset, and everything when the links are removed; the
// host answers the actors for the game core and the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorSkin.h"
#include "actors/ActorTestWorld.h"
#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "actors/baTemplateManager.h"
#include "anim/AnimActorSeam.h"
#include "anim/AnimEventSeam.h"
#include "anim/asPhysicalAnimableObject.h"
#include "core/ActorLinks.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/LoadMapState.h"
#include "core/GuiLinks.h"
#include "core/SoundLinks.h"
#include "core/PlayerData.h"
#include "objects/GeometricObject.h"
#include "scene/CutsceneSeam.h"
#include "support/ActorFiles.h"
#include "support/AnimFixture.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "world/World.h"
#include "objects/ActorSeam.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

// The destructor body removes the links while the world and the caches still exist, because
// members are destroyed after it has run. Removing links that are already gone must stay harmless:
// one test ends with them removed and the destructor then removes them again.
class ActorLinksTest : public ::testing::Test {
protected:
    ActorLinksTest()
    {
        WriteDemoActorFiles(roots.data());
        InstallActorLinks();
        // The world's part of the links is picked out as the newest installed seam, so nothing
        // else may install a world seam between the two lines.
        actors = WorldSeam::Installed().back();
    }
    ~ActorLinksTest() override { RemoveActorLinks(); }

    // Fills each cache with the demo files.
    static void LoadDemoTables()
    {
        // A failed ASSERT leaves this helper but not the test that called it, which would then go
        // on with caches that are partly filled.
        ASSERT_NE(DamageZones::Get(kDemoDamageZonesFile, "Human_Zones"), nullptr);
        ASSERT_NE(BulletCategories::Get(kDemoBulletCategoriesFile, "Bullets"), nullptr);
        ASSERT_NE(baTemplateManager::getXMLClass(kDemoSoldierTemplate), nullptr);
    }

    // Members are destroyed in reverse order, so the demo files' roots outlast the world and the
    // caches.
    FileRoots roots;
    ActorCachesScope caches;
    World world{true};
    // Not owned, and set once in the constructor. A test that removes and reinstalls the links
    // does not refresh it, so no call goes through it after that.
    WorldSeam* actors = nullptr;
};

TEST_F(ActorLinksTest, TheTablesGoWithTheLevelsDefinitionsAndTheTemplatesWithAReset)
{
    LoadDemoTables();
    // The later resources are released first, while the tables are full. In the other order the
    // tables would already be empty and this step would prove nothing.
    actors->ReleaseLevelResources(world);
    EXPECT_EQ(DamageZones::GetCacheCount(), 1) << "not among the later resources";
    actors->ReleaseLevelDefinitions(world);
    EXPECT_EQ(DamageZones::GetCacheCount(), 0);
    EXPECT_EQ(BulletCategories::GetCacheCount(), 0);
    // The one template is the soldier's from LoadDemoTables.
    EXPECT_EQ(baTemplateManager::getCount(), 1) << "templates outlive the level's definitions";
    // Each pass loads the player's template again so that the reset has something to drop. The
    // first pass also starts with the soldier's template still cached, so a count of 0 shows that
    // the reset empties the whole cache.
    for (bool internal : {true, false}) {
        ASSERT_NE(baTemplateManager::getXMLClass(kDemoPlayerTemplate), nullptr);
        actors->OnResetEnd(world, internal);
        EXPECT_EQ(baTemplateManager::getCount(), 0) << (internal ? "internal reset" : "reset");
    }
}

TEST_F(ActorLinksTest, ALevelsPathReadsItsSkinReplacementsAndTheSkinsGoWithItsDefinitions)
{
    // The replacements are found from the level's path, so this call has to come before the first
    // skin is asked for.
    actors->OnLevelPathKnown(world, "maps\\demo\\yard.qew");
    ASSERT_EQ(ActorSkin::GetReplacements().size(), 1u);
    ActorSkin* skin = ActorSkin::GetSkin("models\\actors\\skins\\recruit.def");
    ASSERT_NE(skin, nullptr);
    // The replacement acts on the lookup itself: recruit.def was asked for, and the skin that
    // comes back was read from soldier.def.
    EXPECT_EQ(skin->GetFilePath(), "models\\actors\\skins\\soldier.def");
    actors->ReleaseLevelDefinitions(world);
    EXPECT_EQ(ActorSkin::GetSkinCount(), 0);
    // The replacements go together with the skins, otherwise the next level would inherit this
    // level's substitutions.
    EXPECT_TRUE(ActorSkin::GetReplacements().empty());
}

TEST_F(ActorLinksTest, RemovingTheLinksEmptiesEveryCache)
{
    LoadDemoTables();
    RemoveActorLinks();
    // The old pointer is compared with the installed seams but never followed, as the seam may no
    // longer exist.
    EXPECT_TRUE(std::find(WorldSeam::Installed().begin(), WorldSeam::Installed().end(), actors) == WorldSeam::Installed().end());
    EXPECT_EQ(DamageZones::GetCacheCount(), 0);
    EXPECT_EQ(BulletCategories::GetCacheCount(), 0);
    EXPECT_EQ(baTemplateManager::getCount(), 0);
    // Puts back the state the constructor left, which the destructor expects to take down.
    InstallActorLinks();
}

// A title that records what the actors' host hands it.
class HostRules : public GameDependentIface {
public:
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }
    // False is the opposite of what the host answers without a title, so the test can tell which
    // of the two replied. The multiplier of 0.25 below differs from the host's 1.0 for the same
    // reason.
    bool IsHunterSenseEnabled() override { return false; }
    void TurnOnHunterSense() override { calls.push_back("on"); }
    void TurnOffHunterSense() override { calls.push_back("off"); }
    float GetDamageToPlayerMultiplier() override { return 0.25f; }
    bool OnEvent(const char* name, void* data) override
    {
        // The data is read as a float, so a caller must pass a float's address. The cast to int
        // drops the fraction and keeps the trace short: 40.0f is recorded as "PlayerHit 40".
        calls.push_back(std::string(name) + " " + std::to_string(int(*static_cast<float*>(data))));
        return true;
    }
    void ShowDeathScreen(uint32_t reason) override { calls.push_back("death screen " + std::to_string(reason)); }
    bool AddStat(const char* name, int value) override
    {
        calls.push_back(std::string(name) + " +" + std::to_string(value));
        return true;
    }
    bool ShowDeathEffect(BaseActor*) override
    {
        calls.push_back("death effect");
        // False again differs from the host's own answer, which is true when no title is
        // installed.
        return false;
    }
    void OnActorKill(Actor* actor, WeaponStatInfo& weapon) override
    {
        // A weapon may have no name, and adding a null character pointer to a std::string is
        // undefined, so an empty text stands in for it.
        calls.push_back(std::string("kill ") + actor->GetName() + " with " + (weapon.name ? weapon.name : ""));
    }

    // One entry for each recorded call, in the order of the calls. The plain queries above leave
    // no entry.
    std::vector<std::string> calls;
};

// The same host object is asked twice, first with no title and then with one. It must look the
// title up at each call, since the title is installed after the host was fetched.
TEST_F(ActorLinksTest, TheHostAnswersAsATitleWithoutHooksUntilTheTitleInstallsItsOwn)
{
    ActorGameHost* host = ActorGameHost::Installed();
    ASSERT_NE(host, nullptr);
    // The defaults below hold when there is neither a title nor player data, so leftovers from
    // another test have to be ruled out first.
    ASSERT_EQ(GameCore::GetGameDependendIface(), nullptr);
    ASSERT_EQ(PlayerData::GetInstance(), nullptr);
    float health = 40.0f;
    EXPECT_TRUE(host->IsHunterSenseEnabled());
    // There is no result to check here or at ShowDeathScreen(4): without a title these calls have
    // to return quietly.
    host->TurnOnHunterSense();
    EXPECT_FLOAT_EQ(host->GetDamageToPlayerMultiplier(), 1.0f);
    EXPECT_FALSE(host->OnEvent("PlayerHit", &health));
    host->ShowDeathScreen(4);
    EXPECT_FALSE(host->AddStat("damage_plant_death", 1));
    EXPECT_FALSE(host->HasPlayerData());
    EXPECT_FALSE(host->HasProfileManager());
    EXPECT_FALSE(host->AddLevelStat(0, 3, 1, nullptr));
    EXPECT_FALSE(host->IsTalking(nullptr)) << "nobody talks until there is dialogue";

    HostRules rules;
    // The core is given the address of a local object, so it has to be cleared again before rules
    // goes out of scope. The checks in between are EXPECTs, which do not leave the test early and
    // so cannot skip the clearing.
    GameCore::SetGameDependendIface(&rules);
    EXPECT_FALSE(host->IsHunterSenseEnabled());
    host->TurnOnHunterSense();
    host->TurnOffHunterSense();
    EXPECT_FLOAT_EQ(host->GetDamageToPlayerMultiplier(), 0.25f);
    EXPECT_TRUE(host->OnEvent("PlayerHit", &health));
    host->ShowDeathScreen(15);
    EXPECT_TRUE(host->AddStat("damage_plant_death", 1));
    GameCore::SetGameDependendIface(nullptr);
    // "death screen 4" and the first "on" are missing because they came before the title was
    // installed.
    EXPECT_EQ(rules.calls,
              (std::vector<std::string>{"on", "off", "PlayerHit 40", "death screen 15", "damage_plant_death +1"}));

    LogCapture log;
    // The line searched for below leaves out the leading "#600", and the null text that follows
    // must be accepted as well.
    host->ConsolePrint("#600Actor::LoadSpecial - file not found: wave.anim");
    host->ConsolePrint(nullptr);
    EXPECT_TRUE(log.contains("Actor::LoadSpecial - file not found: wave.anim"));

    RemoveActorLinks();
    EXPECT_EQ(ActorGameHost::Installed(), nullptr);
    // Installed() is null once the links are gone, yet Get() still returns a host with the neutral
    // multiplier, so callers of Get() need no null check.
    EXPECT_FLOAT_EQ(ActorGameHost::Get().GetDamageToPlayerMultiplier(), 1.0f);
    InstallActorLinks();
}

TEST_F(ActorLinksTest, TheActorsClipEventsGoAheadOfTheSeamBeforeThemUntilTheLinksGo)
{
    // The fixture has already installed the links. They are taken out so that the fake seam can go
    // in first and the actors' seam on top of it.
    RemoveActorLinks();
    FakeAnimEvents below;
    InstallActorLinks();
    AnimEventSeam* actors_seam = AnimEventSeam::Installed();
    // Constructing the fake was enough to install it, so getting a different seam here means the
    // actors' one now sits in front.
    ASSERT_NE(actors_seam, &below);
    // The actors answer this themselves; the trace below holds the particle and no entry for this
    // query.
    EXPECT_EQ(actors_seam->GetDamageZoneIndex("heart"), 1) << "the actors' own";
    GeometricObject owner;
    actors_seam->StartParticle(owner, "dust", 2);
    EXPECT_EQ(below.trace, (std::vector<std::string>{"particle dust at 2"})) << "the others' go on";
    // If the seam took itself as the one to pass events to, the next StartParticle would call
    // itself without end.
    InstallActorLinks();  // again: not put ahead of itself
    actors_seam->StartParticle(owner, "dust", 2);
    // One entry from each of the two StartParticle calls; a third would mean that an event was
    // passed on twice.
    EXPECT_EQ(below.trace.size(), 2u);
    // The fake is a local and dies before the fixture's destructor runs, so the actors' seam must
    // stop referring to it here.
    RemoveActorLinks();
    EXPECT_EQ(AnimEventSeam::Installed(), &below);
}

// A title that records the hunter-sense objects it is told of.
class SenseRules : public GameDependentIface {
public:
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }
    void OnHSActivate(GeometricObject* object) override { calls.push_back({"activate", object}); }
    void OnHSDeactivate(GeometricObject* object) override { calls.push_back({"deactivate", object}); }

    // Keeps the object's address beside the call's name, so the test can check that the very same
    // object reached the title.
    std::vector<std::pair<std::string, GeometricObject*>> calls;
};

TEST_F(ActorLinksTest, TheTitleHearsOfHunterSenseObjectsWhenItIsThere)
{
    ActorGameHost* host = ActorGameHost::Installed();
    ASSERT_NE(host, nullptr);
    GeometricObject sign;
    host->OnHSActivate(&sign);  // no title: nobody to tell
    SenseRules rules;
    GameCore::SetGameDependendIface(&rules);
    host->OnHSActivate(&sign);
    host->OnHSDeactivate(&sign);
    GameCore::SetGameDependendIface(nullptr);
    using Call = std::pair<std::string, GeometricObject*>;
    // Two entries for three calls, because the first activation came before the title was
    // installed.
    EXPECT_EQ(rules.calls, (std::vector<Call>{{"activate", &sign}, {"deactivate", &sign}}));
}

TEST_F(ActorLinksTest, TheDeathEffectShowsUnlessTheTitleKeepsItsOwn)
{
    ActorGameHost* host = ActorGameHost::Installed();
    EXPECT_TRUE(host->ShowDeathEffect(nullptr));
    HostRules rules;
    GameCore::SetGameDependendIface(&rules);
    EXPECT_FALSE(host->ShowDeathEffect(nullptr));
    GameCore::SetGameDependendIface(nullptr);
    // A single entry: the first call was answered by the host alone. The null actor is passed on
    // as it is, unlike in OnActorKill.
    EXPECT_EQ(rules.calls, (std::vector<std::string>{"death effect"}));
}

// The single-player properties tell the host of an actor a local player killed; the host hands
// actors on to the title, and nothing else.
TEST_F(ActorLinksTest, TheTitleHearsOfTheActorsALocalPlayerKills)
{
    ActorGameHost* host = ActorGameHost::Installed();
    // The statics are declared ahead of the actors so that they are destroyed after them.
    ObjectStatics statics;
    ActorStatics actor_statics;
    Actor soldier;
    soldier.SetName("soldier_2");
    // A BaseActor that is not an Actor. The title's hook takes an Actor, so the host has to check
    // the type before it passes a kill on.
    TestActor animal_like;
    WeaponStatInfo weapon;
    weapon.name = "rifle_bolt";
    host->OnActorKill(&soldier, weapon);  // no title: nobody to tell
    HostRules rules;
    GameCore::SetGameDependendIface(&rules);
    host->OnActorKill(&soldier, weapon);
    host->OnActorKill(&animal_like, weapon);
    host->OnActorKill(nullptr, weapon);
    GameCore::SetGameDependendIface(nullptr);
    // Four kills are reported and one arrives: the first had no title to go to, the test actor is
    // of the wrong type and the last is null.
    EXPECT_EQ(rules.calls, (std::vector<std::string>{"kill soldier_2 with rifle_bolt"}));
}

TEST_F(ActorLinksTest, TheObjectChainAsksTheActors)
{
    ActorSeam* seam = ActorSeam::Installed();
    ASSERT_NE(seam, nullptr);
    ObjectStatics statics;
    ActorStatics actor_statics;
    // The seam finds the local player through the world set here, so it is cleared again before
    // the fixture's world goes.
    BaseObject::SetWorld(&world);
    TestObject thing;
    TestActor soldier;
    soldier.SetTeamID(TEAM_ENEMY_FORCE);
    TestActor player;
    player.setInputType(ControllableObject::kFirstLocalPlayer);
    EXPECT_FALSE(seam->IsBaseActor(&thing));
    EXPECT_TRUE(seam->IsBaseActor(&soldier));
    EXPECT_FALSE(seam->IsDead(&soldier));
    // An object that is no actor gets false from each of these questions, so callers need not
    // check the type first.
    EXPECT_FALSE(seam->IsDead(&thing));
    soldier.SetDestroyed(true);
    EXPECT_TRUE(seam->IsDead(&soldier));
    EXPECT_TRUE(seam->IsPlayerActor(&player));
    EXPECT_FALSE(seam->IsPlayerActor(&soldier));
    EXPECT_FALSE(seam->IsPlayerActor(&thing));
    EXPECT_TRUE(seam->IsHostileActor(&soldier, TEAM_PLAYER_FORCE));
    // Different teams are not enough to be hostile: the enemy force and its duel team count as one
    // side.
    EXPECT_FALSE(seam->IsHostileActor(&soldier, TEAM_ENEMY_FORCE_DUEL));
    EXPECT_FALSE(seam->IsHostileActor(&thing, TEAM_PLAYER_FORCE));
    EXPECT_EQ(seam->GetLocalPlayer(), nullptr);
    world.AddPlayer(&player);
    EXPECT_EQ(seam->GetLocalPlayer(), &player);
    // The world belongs to the fixture and outlives the player, so the player must be taken out
    // before it is destroyed.
    world.RemovePlayer(&player);
    BaseObject::SetWorld(nullptr);
    EXPECT_EQ(seam->GetLocalPlayer(), nullptr) << "no world";

    RemoveActorLinks();
    EXPECT_EQ(ActorSeam::Installed(), nullptr);
    InstallActorLinks();
}

TEST_F(ActorLinksTest, AFrameClearsTheActorsStepAndTheWorldsResetAndEndDeleteTheCombatSets)
{
    // Kept outside the block because the combat sets further down need it after the actor and its
    // figures are gone.
    ActorStatics actor_statics;
    {
        AnimFixture figures;
        ObjectStatics statics;
        TestActor actor;
        ASSERT_TRUE(GivePhysicalMixer(actor, figures));
        // The actor is shown before it is advanced so that it counts as active. With a count of 0
        // from the start, the check after BeginFrame would pass without proving anything.
        actor.SetHidden(false);
        actor.AdvanceTime(0.1f);
        ASSERT_EQ(BaseActor::GetAllActiveActors(), 1);
        TestActor::MarkStep();
        actors->BeginFrame();
        EXPECT_FALSE(BaseActor::WasStepInThisFrame());
        EXPECT_EQ(BaseActor::GetAllActiveActors(), 0);
    }

    TPCSets sets;
    // Each round fills the list again and empties it by another way: a reset, the release of the
    // level's resources, and the removal of the links.
    for (int round = 0; round < 3; ++round) {
        TPCSets::Make("TPC_Rifle");
        TPCSets::Make("TPC_Pistol");
        ASSERT_EQ(TPCSets::s_live, 2);
        if (round == 0) actors->OnResetEnd(world, false);
        if (round == 1) actors->ReleaseLevelResources(world);
        if (round == 2) RemoveActorLinks();
        // The live count shows that the sets themselves were deleted, and the list's count that no
        // stale pointers stay behind.
        EXPECT_EQ(TPCSets::s_live, 0) << round;
        EXPECT_EQ(BaseActor::GetTPCData().GetCount(), 0) << round;
    }
    InstallActorLinks();
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {

TEST(ActorLinksCamera, ViewTriggersSeeThePlayersCameraAndNoOtherActorHasOne)
{
    // This test has no fixture, so it installs and removes the links itself. The inner block makes
    // the test world and its actors go before the links do.
    InstallActorLinks();
    {
        ActorTestWorld fixture;
        Actor* player = fixture.AddDemoActor(1, "player", INPUT_LOCAL_PLAYER);
        Actor* soldier = fixture.AddDemoActor(2, "soldier", INPUT_AI);
        TestActor* animal_like = fixture.AddActor(3);
        ActorSeam* seam = ActorSeam::Installed();
        ASSERT_NE(seam, nullptr);
        // Without this check the comparison below would also pass if both sides were null.
        ASSERT_NE(player->GetCamera(), nullptr);
        EXPECT_EQ(seam->GetActorCamera(player), player->GetCamera());
        EXPECT_EQ(seam->GetActorCamera(soldier), nullptr);
        EXPECT_EQ(seam->GetActorCamera(animal_like), nullptr);
        EXPECT_EQ(seam->GetActorCamera(nullptr), nullptr);
    }
    RemoveActorLinks();
}

// Cut-scene tracks, the animation layers, the GUI and the sound layer find the world's first
// local player through the links; a soldier is no player.
TEST(ActorLinksPlayer, CutscenesAnimationGuiAndSoundSeeTheWorldsFirstPlayer)
{
    InstallActorLinks();
    {
        ActorTestWorld fixture;
        GuiLinks gui;
        SoundHost sound;
        ASSERT_EQ(CutsceneSeam::Installed().size(), 1u);
        CutsceneSeam& cutscenes = *CutsceneSeam::Installed().front();
        EXPECT_EQ(cutscenes.GetPlayer(), nullptr) << "no player yet";
        EXPECT_EQ(cutscenes.GetPlayerCamera(), nullptr);
        EXPECT_EQ(cutscenes.GetMaskInput(), 0u);
        EXPECT_EQ(gui.GetPlayerActorCount(), 0);
        EXPECT_EQ(sound.GetLocalPlayer(), nullptr);

        // The soldier is added before the player, so taking the first actor in the world instead
        // of the first local player would fail here.
        Actor* soldier = fixture.AddDemoActor(2, "soldier", INPUT_AI);
        Actor* player = fixture.AddDemoActor(1, "player", INPUT_LOCAL_PLAYER);
        EXPECT_EQ(cutscenes.GetPlayer(), player);
        EXPECT_EQ(cutscenes.GetPlayerCamera(), player->GetCamera());
        EXPECT_FALSE(cutscenes.HasPlayerController()) << "no controller exists yet";
        // Two bits are set and one is cleared, so MI_LOOK alone must remain. This shows that
        // clearing leaves the other bits as they were.
        cutscenes.SetMaskInput(Actor::MI_LOOK | Actor::MI_WEAPON);
        cutscenes.ClearMaskInput(Actor::MI_WEAPON);
        EXPECT_EQ(player->GetMaskInput(), uint32_t(Actor::MI_LOOK));
        EXPECT_EQ(cutscenes.GetMaskInput(), uint32_t(Actor::MI_LOOK));
        EXPECT_EQ(soldier->GetMaskInput(), 0u);
        EXPECT_EQ(gui.GetPlayerActorCount(), 1);
        EXPECT_EQ(sound.GetLocalPlayer(), player);
        EXPECT_TRUE(AnimActorSeam::Get().IsPlayer(*player));
        EXPECT_FALSE(AnimActorSeam::Get().IsPlayer(*soldier));
        EXPECT_FALSE(AnimActorSeam::Get().IsPhysicsBindingSuppressed());
        EXPECT_FALSE(AnimActorSeam::Get().IsSkinBeingApplied());
        asPhysicalAnimableObject::SetBindingSuppressed(true);
        EXPECT_TRUE(AnimActorSeam::Get().IsPhysicsBindingSuppressed()) << "while an actor is shown";
        EXPECT_TRUE(AnimActorSeam::Get().IsSkinBeingApplied()) << "while its skin goes on around its item";
        // The flag is static and would otherwise carry over into later tests. Both answers above
        // follow this one flag.
        asPhysicalAnimableObject::SetBindingSuppressed(false);
    }
    RemoveActorLinks();
    EXPECT_TRUE(CutsceneSeam::Installed().empty());
    EXPECT_EQ(AnimActorSeam::Installed(), nullptr);
}

// An actor initialised while "LoadMap" restores a saved game (not a checkpoint start) leaves its
// resources to the restore; the game states hear of each initialised actor.
TEST(ActorLinksStates, TheHostTellsASavedGamesRestoreAndPassesStateEvents)
{
    // The conditions are added one at a time: a state manager, a LoadMap state, a saved game, and
    // then a checkpoint start, which turns the answer back to false.
    InstallActorLinks();
    ActorGameHost& host = ActorGameHost::Get();
    EXPECT_FALSE(host.IsRestoringSavedGame()) << "no state manager";
    host.SendStateEvent("OnActorInitialize", nullptr);  // nobody to hear it
    GameStateManager::Create();
    GameStateManager* states = GameStateManager::GetInstance();
    EXPECT_FALSE(host.IsRestoringSavedGame()) << "no LoadMap state";
    auto* load = new gsLoadMap();
    states->RegisterGameState(load);
    EXPECT_FALSE(host.IsRestoringSavedGame()) << "no saved game";
    int saved = 0;
    // It is enough that the pointer is not null; the value of saved plays no part.
    load->SetParameterPtr("SAVED_GAME", &saved);
    EXPECT_TRUE(host.IsRestoringSavedGame());
    // Giving the parameter is what counts, as its pointer is null and the answer still changes.
    load->SetParameterPtr("STARTUP_CHECKPOINT", nullptr);
    EXPECT_FALSE(host.IsRestoringSavedGame()) << "a checkpoint start loads its resources";
    load->SetParameterPtr("SAVED_GAME", nullptr);
    GameStateManager::Destroy();
    RemoveActorLinks();
}

}  // namespace tvk::test
