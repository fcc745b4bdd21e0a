// The input controllers items and weapons own, and how a change of control schema reaches every
// weapon: the list of live weapon controllers, the schemas a loaded set makes reachable, the
// profile's keys, the game core's calls, the actors' masking and the aim reset that follows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "core/BulletLinks.h"
#include "core/GameCore.h"
#include "core/pc/GameCorePC.h"
#include "files/XMLClass.h"
#include "support/LevelFixture.h"
#include "weapons/TestModes.h"
#include "weapons/WeaponInHand.h"
#include "weapons/WeaponInputRig.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsItem.h"
#include "world/World.h"

namespace {

using tvk::test::WeaponInputRig;

// A second file with a "weapon" set: schema 1 of a controller that loads both.
const char* const kSecondBindings = "#weapon\n{\n    Fire = Z, KeyButton\n}\n";

// Gives each test a rig with one weapon already made and a second key file to load. The first
// file's set is schema 0 of a weapon and the second file's, once loaded, schema 1. A schema is
// reachable only when its set is loaded, so most tests start from a weapon with both.
class WeaponInputSchemas : public ::testing::Test {
protected:
    WeaponInputSchemas()
    {
        // The file has to be in the data root before the next line creates the bindings from its
        // path.
        rig.rig.roots.data().write("config/key_binding2.txt", kSecondBindings);
        csKeyBindings::Create("config\\key_binding2.txt", "weapon");
    }
    // Schemas set through GameCore are static and would otherwise carry over into the next test.
    ~WeaponInputSchemas() override { GameCore::ResetStatics(); }

    // A weapon whose controller loads both files' sets, in order.
    std::unique_ptr<tvk::test::LauncherWeapon> TwoSchemaWeapon()
    {
        // MakeWeapon has loaded the first file's set already, so the load below adds the second
        // set as schema 1.
        auto weapon = rig.MakeWeapon();
        WeaponInputRig::Controller(*weapon).LoadBindings("config\\key_binding2.txt", "weapon");
        return weapon;
    }
    // Two numbers for each weapon, the schema and then the MP schema: {1, 0, 1, 0} is two weapons,
    // both on schema 1 with MP schema 0.
    std::vector<int32_t> Schemas(std::initializer_list<wsWeapon*> weapons)
    {
        std::vector<int32_t> out;
        for (wsWeapon* weapon : weapons) {
            out.push_back(WeaponInputRig::Controller(*weapon).GetActiveSchema());
            out.push_back(WeaponInputRig::Controller(*weapon).GetActiveSchemaMP());
        }
        return out;
    }

    WeaponInputRig rig;
};

TEST_F(WeaponInputSchemas, EveryItemOwnsAControllerAndEveryWeaponIsListed)
{
    wsItem item;
    ASSERT_NE(item.GetInputController(), nullptr);
    EXPECT_EQ(item.GetController(), item.GetInputController());
    EXPECT_EQ(item.GetInputController()->GetControlledObject(), &item);
    // A plain item's controller is not a weapon controller, which is why the list below does not
    // count it.
    EXPECT_EQ(dynamic_cast<wsWeaponInputController*>(item.GetInputController()), nullptr);

    // The one entry is the rig's own weapon.
    EXPECT_EQ(wsWeaponInputController::GetList().size(), 1u);
    {
        auto pistol = rig.MakeWeapon();
        EXPECT_EQ(pistol->GetController(), pistol->GetInputController());
        EXPECT_EQ(wsWeaponInputController::GetList().size(), 2u);
        EXPECT_EQ(wsWeaponInputController::GetList().back(), &WeaponInputRig::Controller(*pistol));
        // A second Initialize keeps the controller and its sets.
        pistol->Initialize();
        EXPECT_EQ(WeaponInputRig::Controller(*pistol).GetSchemasCount(), 1);
    }
    // The second weapon's controller left the list when the weapon was destroyed at the end of the
    // block.
    EXPECT_EQ(wsWeaponInputController::GetList().size(), 1u);
    rig.weapon.reset();
    EXPECT_TRUE(wsWeaponInputController::GetList().empty());
    // The list gives up its storage together with its last controller, so nothing stays allocated
    // once all weapons are gone.
    EXPECT_EQ(wsWeaponInputController::GetListCapacity(), 0u);
}

TEST_F(WeaponInputSchemas, TheDefinitionsControllerElementLoadsTheSets)
{
    // Built by hand and not by the rig, so that it starts without any set and the count below
    // comes from the XML alone.
    tvk::test::LauncherWeapon weapon;
    weapon.Initialize();
    weapon.SetOwner(&rig.player);
    XMLClass xml;
    const char* text = "<?xml version=\"1.0\"?>\n<weapon><controller>"
                       "<bindings def=\"config\\key_binding.txt\" section=\"weapon\"/>"
                       "<bindings def=\"config\\key_binding2.txt\"/>"
                       "<bindings def=\"config\\key_binding2.txt\" section=\"weapon\"/>"
                       "</controller></weapon>\n";
    ASSERT_EQ(xml.Read(text, 0), 0);
    weapon.ParseXMLElement(&xml);
    // Three elements give two sets: the one without a section adds none.
    EXPECT_EQ(WeaponInputRig::Controller(weapon).GetSchemasCount(), 2);
    rig.Press("Fire");
    EXPECT_EQ(rig.Frame(&weapon), WS_RQ_FIRE);
}

TEST_F(WeaponInputSchemas, ALoadedSetTakesTheFirstPlayersSchemaOnceItIsReachable)
{
    // The wanted schemas are set before the weapon exists, so each load has them to ask for.
    rig.host.schema = 1;
    rig.host.schema_mp = 1;
    auto weapon = rig.MakeWeapon();  // one set: schema 1 is not reachable yet
    EXPECT_EQ(Schemas({weapon.get()}), (std::vector<int32_t>{0, 0}));
    WeaponInputRig::Controller(*weapon).LoadBindings("config\\key_binding2.txt", "weapon");
    // Loading the second set makes index 1 valid, and the load itself moves the controller there
    // without a separate update.
    EXPECT_EQ(Schemas({weapon.get()}), (std::vector<int32_t>{1, 1}));
    rig.Press("Fire");
    // The rig still presses the key that the first set gives "Fire", which means nothing in the
    // schema now active.
    EXPECT_EQ(rig.Frame(weapon.get()), 0u);  // "Fire" is Z in the second set
}

TEST_F(WeaponInputSchemas, TheProfilesKeysAreAskedForEverySetWhenThereIsPlayerData)
{
    auto weapon = TwoSchemaWeapon();
    // Both sets were loaded while there was no player data, and the profile was not asked for a
    // single key.
    EXPECT_TRUE(rig.host.profile_asks.empty());
    rig.host.player_data = true;
    WeaponInputRig::Controller(*weapon).OverwriteBindingsWithProfile();
    std::vector<int32_t> slots;
    for (const auto& ask : rig.host.profile_asks) {
        EXPECT_EQ(ask.player, 0);
        slots.push_back(ask.slot);
    }
    // The same seven slots, 8 to 14, are asked for once per set, so two sets give fourteen
    // questions in the order of the sets.
    EXPECT_EQ(slots, (std::vector<int32_t>{8, 9, 10, 11, 12, 13, 14, 8, 9, 10, 11, 12, 13, 14}));
    // The sets keep the keys of their files.
    rig.Press("Fire");
    EXPECT_EQ(rig.Frame(weapon.get()), WS_RQ_FIRE);
}

TEST_F(WeaponInputSchemas, ASchemaReachesEveryWeapon)
{
    auto rifle = TwoSchemaWeapon();
    auto pistol = TwoSchemaWeapon();
    wsWeaponInputController::SetActiveSchemaForAllWeapons(1);
    // Only the first number of each pair moves. The MP schema has its own setter.
    EXPECT_EQ(Schemas({rifle.get(), pistol.get()}), (std::vector<int32_t>{1, 0, 1, 0}));
    // Two sets allow the indices 0 and 1. An index beyond them leaves each controller where it was
    // instead of being cut down to the last set.
    wsWeaponInputController::SetActiveSchemaForAllWeapons(2);  // no third set: kept
    wsWeaponInputController::SetActiveSchemaMPForAllWeapons(1);
    EXPECT_EQ(Schemas({rifle.get(), pistol.get()}), (std::vector<int32_t>{1, 1, 1, 1}));
    rig.host.schema = 0;
    rig.host.schema_mp = 0;
    // Takes no schema of its own: each controller asks the host again, so the host's values have
    // to be set first.
    wsWeaponInputController::UpdateActiveSchemaForAllWeapons();
    EXPECT_EQ(Schemas({rifle.get(), pistol.get()}), (std::vector<int32_t>{0, 0, 0, 0}));
}

// The game core's side, as the options pages drive it.
class CoreSchemas : public tvk::test::WeaponInputHost {
public:
    using WeaponInputHost::WeaponInputHost;
    // Answers with what GameCore holds, not with a value set by the test, so a weapon that asks
    // its host gets the schema the core was just given.
    int32_t GetControlSchema(int32_t slot) override { return GameCore::GetControllerActiveSchema(slot); }
};

TEST_F(WeaponInputSchemas, TheGameCoresSchemaChangeReachesEveryWeapon)
{
    auto rifle = TwoSchemaWeapon();
    CoreSchemas core(rig.rig.input.get());
    // The schema comes first and the player's slot second.
    GameCore::SetControllerActiveSchema(1, 0);
    EXPECT_EQ(Schemas({rifle.get()}), (std::vector<int32_t>{1, 0}));
    GameCore::SetControllerActiveSchema(-1, 0);  // refused: nothing moves
    EXPECT_EQ(Schemas({rifle.get()}), (std::vector<int32_t>{1, 0}));
    GameCore::SetControllerActiveSchema(0, 0);
    EXPECT_EQ(Schemas({rifle.get()}), (std::vector<int32_t>{0, 0}));
}

TEST_F(WeaponInputSchemas, TheGameCoresSchemaChangeReachesThePlayersControllers)
{
    CoreSchemas core(rig.rig.input.get());
    tvk::test::ObjectStatics statics;
    // The core finds the player's controller through the world, so the actor must be filed there
    // both as an object and as a player before the schema changes.
    auto world = std::make_unique<World>(true);
    csBaseController controller;
    auto* player = new Actor();
    player->SetID(31);
    player->SetInputType(INPUT_LOCAL_PLAYER);
    controller.Initialize(player);
    controller.LoadBindings("config\\key_binding.txt", "weapon");
    // The second set is needed for the change to show, as schema 1 is out of reach with one set.
    controller.LoadBindings("config\\key_binding2.txt", "weapon");
    player->SetController(&controller);
    world->AddObjectToWorld(player, false);
    world->AddPlayer(player);
    GameCore::SetControllerActiveSchema(1, 0);
    EXPECT_EQ(controller.GetActiveSchema(), 1);
    // The controller is declared after the world and would be destroyed before it. So the player
    // lets go of it here and the world is taken down while the controller still exists.
    player->SetController(nullptr);
    world.reset();
}

TEST_F(WeaponInputSchemas, TheControlsLayoutReachesEveryWeapon)
{
    auto rifle = TwoSchemaWeapon();
    CoreSchemas core_host(rig.rig.input.get());
    auto core = std::make_unique<GameCorePC>();
    // The attribute counts layouts from 1 and the schemas count from 0, so "2" selects schema 1
    // and "1" selects schema 0.
    EXPECT_TRUE(core->SetAttribute("controls_layout", "2"));
    EXPECT_EQ(Schemas({rifle.get()}), (std::vector<int32_t>{1, 0}));
    EXPECT_TRUE(core->SetAttribute("controls_layout", "1"));
    EXPECT_EQ(Schemas({rifle.get()}), (std::vector<int32_t>{0, 0}));
}

TEST_F(WeaponInputSchemas, TheActorsMaskingReachesTheWeaponMask)
{
    tvk::InstallBulletLinks();
    // Two bits are set at once, so that clearing one later shows whether the other survives.
    rig.player.SetMaskInput(csBaseController::MI_WEAPON_SHOOT | csBaseController::MI_TRANSLATION);
    EXPECT_EQ(wsWeaponInputController::GetWeaponMaskInput(),
              csBaseController::MI_WEAPON_SHOOT | csBaseController::MI_TRANSLATION);
    rig.Press("Fire");
    // The key is down, but the shoot bit keeps the request from being made.
    EXPECT_EQ(rig.Frame(), 0u);
    rig.player.ClearMaskInput(csBaseController::MI_WEAPON_SHOOT);
    EXPECT_EQ(wsWeaponInputController::GetWeaponMaskInput(), csBaseController::MI_TRANSLATION);
    // The links are installed globally, so they are removed again for the tests that follow.
    tvk::RemoveBulletLinks();
}

// Makes the weapon count as aiming while this mode is active, and counts deactivations to show
// whether the aim was ended by a reset.
class AimMode : public tvk::test::RecordingMode {
public:
    AimMode() : RecordingMode(WS_WM_AIM, "wsModeAim") {}
    bool IsAiming() override { return true; }
    void OnWeaponDeactivate() override { ++deactivations; }
    int deactivations = 0;
};

TEST_F(WeaponInputSchemas, AChangedSchemaTakesThePlayersWeaponOutOfItsAim)
{
    // A mounted weapon keeps its aim through a schema change, so the same steps run once for each
    // kind with opposite expectations.
    for (bool mounted : {false, true}) {
        tvk::test::ObjectStatics statics;
        auto world = std::make_unique<World>(true);
        auto* player = new Actor();
        player->SetID(30);
        player->SetInputType(INPUT_LOCAL_PLAYER);
        world->AddObjectToWorld(player, false);
        world->AddPlayer(player);

        // On the second pass this replaces the first pass's mode, so the count of deactivations
        // starts at 0 again.
        auto* aim = static_cast<AimMode*>(rig.weapon->AddMode(std::make_unique<AimMode>()));
        rig.weapon->SetMountedWeapon(mounted);
        rig.weapon->PushWeaponMode(aim);
        rig.weapon->ProcessModeChange();
        ASSERT_TRUE(rig.weapon->IsAiming());
        tvk::test::WeaponInHand hand(rig.weapon.get());

        // The weapon has one set and is on schema 0 already, so it is the call that ends the aim,
        // not a different value.
        wsWeaponInputController::SetActiveSchemaForAllWeapons(0);
        EXPECT_EQ(rig.weapon->IsAiming(), mounted);
        EXPECT_EQ(aim->deactivations, mounted ? 0 : 1);
        if (!mounted) {
            EXPECT_TRUE(rig.weapon->GetModeStack().GetStack().empty());
            EXPECT_EQ(aim->GetState(), wsModeBase::WS_MS_INACTIVE);
        }
        world.reset();
        // The mounted pass leaves its aim on the stack, so it is taken off here.
        rig.weapon->GetModeStack().Clear();
    }
}

// The reset needs the world to find the player whose weapon is to leave its aim. With no world the
// update passes without touching the mode, even though the weapon is in hand.
TEST_F(WeaponInputSchemas, WithoutAWorldTheAimStays)
{
    auto* aim = static_cast<AimMode*>(rig.weapon->AddMode(std::make_unique<AimMode>()));
    rig.weapon->PushWeaponMode(aim);
    rig.weapon->ProcessModeChange();
    tvk::test::WeaponInHand hand(rig.weapon.get());
    wsWeaponInputController::UpdateActiveSchemaForAllWeapons();
    EXPECT_TRUE(rig.weapon->IsAiming());
}

}  // namespace
