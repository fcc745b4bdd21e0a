// The game core's links to the inventories: an actor's inventory made, given the actor's own
// weapon and destroyed through the actors' link, and the answers the weapon, its input controller,
// actor weapon loading and the actor controller get from it.
#include <gtest/gtest.h>

#include "actors/ActorWeaponLink.h"
#include "actors/hud/HudWeaponStatus.h"
#include "controllers/ControllerWeapon.h"
#include "core/BulletLinks.h"
#include "core/InventoryLinks.h"
#include "weapons/ActorInventorySeam.h"
#include "weapons/InventoryFixture.h"
#include "weapons/WeaponInputSeam.h"
#include "weapons/WeaponPlayerHost.h"

namespace tvk::test {
namespace {

class InventoryLinksTest : public ::testing::Test, public InventoryFixture {
protected:
    InventoryLinksTest()
    {
        InstallBulletLinks();
        InstallInventoryLinks();
        made = ActorWeaponLink::Get().CreateInventory(&owner);
        owner.AttachInventory(made);
    }
    ~InventoryLinksTest() override
    {
        ActorWeaponLink::Get().DestroyInventory(made);
        owner.AttachInventory(nullptr);
        RemoveInventoryLinks();
        RemoveBulletLinks();
    }

    wsInventory* made = nullptr;
};

TEST_F(InventoryLinksTest, TheActorsOwnWeaponIsActiveAndEveryLayerSeesIt)
{
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetActorOwner(), &owner);
    ActorWeaponLink::Get().InitializeInventory(made);
    ActorWeaponLink::Get().AddActorWeapon(made, kHeldRifle, 1000);
    wsWeapon* rifle = made->GetActiveWeapon();
    ASSERT_NE(rifle, nullptr);

    EXPECT_EQ(ControllerInventoryLink::Get().GetWeapon(owner), rifle);
    EXPECT_EQ(WeaponPlayerHost::Get().GetActiveItem(&owner), rifle);
    EXPECT_TRUE(WeaponPlayerHost::Get().HasWeaponEntry(&owner, 0));
    EXPECT_FALSE(WeaponPlayerHost::Get().HasWeaponEntry(&owner, 1));
    EXPECT_EQ(WeaponInputSeam::Get().GetActiveItemIndex(owner), 0);
    EXPECT_TRUE(WeaponInputSeam::Get().HasWeaponInSlot(owner, 0));
    EXPECT_EQ(ActorWeaponLink::Get().GetCurrentWeaponIndex(&owner), 0);

    wsItem* pistol = ActorInventorySeam::Get().AddWeaponEx(&owner, kHeldPistol, 10, 0, true, 0);
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(made->GetItemByIndex(1), pistol);
    WeaponPlayerHost::Get().SwitchWeapon(&owner, 1);
    EXPECT_EQ(ControllerInventoryLink::Get().GetWeapon(owner), dynamic_cast<wsWeapon*>(pistol));
    EXPECT_EQ(WeaponInputSeam::Get().GetActiveItemIndex(owner), 1);
    WeaponPlayerHost::Get().SwitchToItem(&owner, true);
    EXPECT_EQ(made->GetActiveItem(), rifle);

    ActorWeaponLink::Get().HideWeapon(&owner);
    EXPECT_TRUE(ActorWeaponLink::Get().IsWeaponHidden(&owner));
    ActorWeaponLink::Get().ShowWeapon(&owner);
    EXPECT_FALSE(ActorWeaponLink::Get().IsWeaponHidden(&owner));
}

// The HUD's status bar reads the weapon's rounds, the inventory's spare ones and its grenades
// through the link.
TEST_F(InventoryLinksTest, TheHudReadsTheSpareRoundsAndGrenadesTheInventoryCarries)
{
    files.write("b/rounds.xml", ItemXml("bullet", "speed=\"800\""));
    files.write("b/frag.xml", ItemXml("bullet", "bullet_type=\"explosive\" hud_texture_ix=\"1\""));
    files.write("w/gun.xml", ItemXml("weapon",
                                     "type=\"rifle\" magazine_capacity=\"5\" max_bullets_count=\"40\" "
                                     "bullet=\"b\\rounds.xml\"",
                                     "<mesh><resource path=\"models\\box.msh\"/></mesh>"));
    ActorWeaponLink::Get().InitializeInventory(made);
    ActorWeaponLink::Get().AddActorWeapon(made, "w\\gun.xml", 20);
    wsWeapon* gun = made->GetActiveWeapon();
    ASSERT_NE(gun, nullptr);
    HudWeaponStatus status;
    ASSERT_TRUE(ActorWeaponLink::Get().GetHudWeaponStatus(&owner, status));
    EXPECT_TRUE(status.has_weapon);
    EXPECT_EQ(status.remaining[0], 5);
    EXPECT_EQ(status.spare[0], 15) << "the rounds beyond the first magazine";
    EXPECT_FALSE(status.has_grenades);
    EXPECT_FALSE(status.mounted);

    ASSERT_TRUE(made->AddBullet("b\\frag.xml", 3));
    ASSERT_TRUE(ActorWeaponLink::Get().GetHudWeaponStatus(&owner, status));
    EXPECT_TRUE(status.has_grenades);
    EXPECT_EQ(status.grenade_count, 3);
    EXPECT_EQ(status.grenade_icon_variant, 1) << "the grenade's own HUD picture";
}

TEST_F(InventoryLinksTest, WithoutAnInventoryEveryLayerSeesNone)
{
    ActorWeaponLink::Get().DestroyInventory(made);
    made = nullptr;
    owner.AttachInventory(nullptr);
    EXPECT_EQ(ControllerInventoryLink::Get().GetWeapon(owner), nullptr);
    EXPECT_FALSE(WeaponPlayerHost::Get().HasInventory(&owner));
    EXPECT_EQ(WeaponInputSeam::Get().GetActiveItemIndex(owner), WeaponInputSeam::kNoActiveItem);
    EXPECT_FALSE(ActorInventorySeam::Get().HasInventory(&owner));
    EXPECT_EQ(ActorWeaponLink::Get().GetCurrentWeaponIndex(&owner), -1);
}

}  // namespace
}  // namespace tvk::test
