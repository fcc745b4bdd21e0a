// The game core's links to the inventories: an actor's inventory made, given the actor's own
// weapon and destroyed through the actors' link, and the answers the weapon, its input controller,
// actor weapon loading and the actor controller get from it.
#include <gtest/gtest.h>

#include "actors/ActorWeaponLink.h"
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
