// The player's use of a mounted gun through the inventory: "OnInteract" takes the gun over (its
// mesh hidden, the inventory's active item its weapon, "OnUseFPWeapon") and leaves it again after
// the interaction lock; senders that are not the local player, a gun without a weapon and a
// masked weapon change do nothing; overheating blocks and frees the weapon's shooting; a deleted
// user is forgotten.
#include <gtest/gtest.h>

#include <memory>

#include "core/InventoryLinks.h"
#include "gameplay/objects/MountedWeaponFixture.h"
#include "input/BaseController.h"
#include "weapons/TestModes.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeaponInputController.h"

namespace tvk::test {
namespace {

class MountedWeaponPlayerTest : public ::testing::Test, public MountedWeaponFixture {
protected:
    MountedWeaponPlayerTest()
    {
        InstallInventoryLinks();
        files.write("w/test.def", "#weapons\n{\n}\n#slot\n{\n    type = \"rifle\";\n}\n");
        catalogue = std::make_unique<wsItemsList>();
        catalogue->LoadList("w\\test.def");
        g_items_list = catalogue.get();
        player = AddActor(10, ControllableObject::kFirstLocalPlayer);
        actors.world.AddPlayer(player);
    }
    ~MountedWeaponPlayerTest() override
    {
        wsWeaponInputController::ClearWeaponMaskInput(csBaseController::MI_WEAPON_CHANGE);
        for (auto& [actor, inventory] : inventories) actor->AttachInventory(nullptr);
        inventories.clear();
        g_items_list = nullptr;
        RemoveInventoryLinks();
    }

    // An actor of the world with an empty inventory.
    Actor* AddActor(uint32_t id, int32_t input)
    {
        auto* actor = static_cast<Actor*>(Actor::createNew());
        actor->SetID(id);
        actor->setInputType(input);
        actors.world.AddObjectToWorld(actor, true);
        auto inventory = std::make_unique<wsInventory>();
        inventory->SetOwner(actor);
        actor->AttachInventory(inventory.get());
        inventories.emplace_back(actor, std::move(inventory));
        return actor;
    }
    // A gun whose weapon puts itself away over a few inventory frames.
    EventGun* AddGun()
    {
        EventGun* gun = Add(kGunWeapon);
        if (gun->GetWeapon()) gun->GetWeapon()->AddMode(std::make_unique<PutAwayMode>());
        return gun;
    }
    void Frames(MountedWeapon& gun, int n)
    {
        for (int i = 0; i < n; ++i) {
            gun.AdvanceTime(kStep);
            player->GetInventory()->AdvanceTime(kStep);
        }
    }

    std::unique_ptr<wsItemsList> catalogue;
    std::vector<std::pair<Actor*, std::unique_ptr<wsInventory>>> inventories;
    Actor* player = nullptr;
};

TEST_F(MountedWeaponPlayerTest, InteractingTakesTheGunOverAndLeavesItAfterTheLock)
{
    EventGun* gun = AddGun();
    ASSERT_NE(gun->GetWeapon(), nullptr);
    wsInventory& inventory = *player->GetInventory();

    EXPECT_TRUE(gun->OnEvent("OnInteract", player));
    EXPECT_EQ(gun->Count("OnUseFPWeapon"), 1);
    EXPECT_TRUE(gun->IsHidden());
    EXPECT_EQ(gun->GetUser(), player);
    EXPECT_EQ(inventory.GetActiveItem(), gun->GetWeapon());
    EXPECT_EQ(inventory.GetMountedWeapon(), gun);
    EXPECT_TRUE(gun->IsLocked());
    EXPECT_EQ(gun->GetPreviousWeaponSlot(), -1);

    // Within the lock a second interaction does nothing.
    Frames(*gun, 15);
    EXPECT_TRUE(gun->OnEvent("OnInteract", player));
    Frames(*gun, 5);
    EXPECT_EQ(inventory.GetActiveItem(), gun->GetWeapon());
    EXPECT_EQ(gun->Count("OnReleaseFPWeapon"), 0);

    Frames(*gun, 15);
    EXPECT_FALSE(gun->IsLocked());
    EXPECT_TRUE(gun->OnEvent("OnInteract", player));
    Frames(*gun, 5);
    EXPECT_EQ(gun->Count("OnReleaseFPWeapon"), 1);
    EXPECT_FALSE(gun->IsHidden());
    EXPECT_EQ(gun->GetUser(), nullptr);
    EXPECT_EQ(inventory.GetMountedWeapon(), nullptr);
    EXPECT_NE(inventory.GetActiveItem(), gun->GetWeapon());
}

TEST_F(MountedWeaponPlayerTest, OthersAGunWithoutWeaponAndAMaskedChangeDoNothing)
{
    EventGun* gun = AddGun();
    Actor* bot = AddActor(11, INPUT_AI);
    EXPECT_TRUE(gun->OnEvent("OnInteract", bot)) << "consumed";
    EXPECT_EQ(gun->GetUser(), nullptr);
    EXPECT_EQ(bot->GetInventory()->GetMountedWeapon(), nullptr);

    EventGun* bare = Add();
    EXPECT_TRUE(bare->OnEvent("OnInteract", player));
    EXPECT_EQ(bare->GetUser(), nullptr);
    EXPECT_EQ(player->GetInventory()->GetMountedWeapon(), nullptr);

    gun->SetInteractive(false);
    gun->OnEvent("OnInteract", player);
    EXPECT_EQ(gun->GetUser(), nullptr) << "not Interactive";
    gun->SetInteractive(true);

    wsWeaponInputController::SetWeaponMaskInput(csBaseController::MI_WEAPON_CHANGE);
    gun->OnEvent("OnInteract", player);
    gun->OnEvent("OnInInteractiveRange", player);
    EXPECT_EQ(gun->GetUser(), nullptr);
    EXPECT_FALSE(player->GetInventory()->IsMountedWeaponInRange());
    wsWeaponInputController::ClearWeaponMaskInput(csBaseController::MI_WEAPON_CHANGE);
    gun->OnEvent("OnInInteractiveRange", player);
    EXPECT_TRUE(player->GetInventory()->IsMountedWeaponInRange());
}

// Overheat time 3, recovery threshold 1.5, speed 1: three seconds of fire block the weapon; it
// shoots again once the heat is below 1.5.
TEST_F(MountedWeaponPlayerTest, ContinuousFireOverheatsTheWeaponUntilTheHeatFallsBelowTheThreshold)
{
    EventGun* gun = AddGun();
    ASSERT_TRUE(gun->OnEvent("OnInteract", player));
    wsWeapon* weapon = gun->GetWeapon();
    ASSERT_TRUE(weapon->IsShootingEnabled());
    int frames_to_overheat = 0;
    while (!gun->IsOverheated() && frames_to_overheat < 200) {
        weapon->SetLastShootTime(0.05f);
        gun->AdvanceTime(kStep);
        ++frames_to_overheat;
    }
    EXPECT_NEAR(frames_to_overheat * kStep, 3.0f, kStep + 1e-4f);
    EXPECT_FALSE(weapon->IsShootingEnabled());
    int frames_to_recover = 0;
    while (gun->IsOverheated() && frames_to_recover < 200) {
        weapon->SetLastShootTime(1.0f);
        gun->AdvanceTime(kStep);
        ++frames_to_recover;
    }
    EXPECT_GT(frames_to_recover * kStep, 1.5f - 1e-4f);
    EXPECT_LT(frames_to_recover * kStep, 1.5f + 3.0f * kStep);
    EXPECT_TRUE(weapon->IsShootingEnabled());
    EXPECT_LT(gun->GetHeat(), 1.5f);
}

TEST_F(MountedWeaponPlayerTest, ADeletedUserIsForgotten)
{
    EventGun* gun = AddGun();
    auto* user = static_cast<Actor*>(Actor::createNew());
    user->setInputType(ControllableObject::kFirstLocalPlayer);
    gun->UseFPWeapon(user);
    ASSERT_EQ(gun->GetUser(), user);
    EXPECT_TRUE(gun->IsHidden());
    delete user;
    EXPECT_EQ(gun->GetUser(), nullptr);
    EXPECT_TRUE(gun->scIsEmpty());
    gun->ReleaseFPWeapon();  // nobody to release
    Step(*gun, 3);
    EXPECT_EQ(gun->GetUser(), nullptr);
}

}  // namespace
}  // namespace tvk::test
