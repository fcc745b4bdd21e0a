// A weapon lying in the world and touched by an actor: another of a kind he holds stays lying while
// he carries its full count of rounds (unless it must be taken); a new kind is taken through the
// pick-up mode of the weapon in his hands, which is put away first; without that mode at once.
// Dropped, it sounds where it lands; destroyed, the gun its owner mans takes the damage.
#include <gtest/gtest.h>

#include <memory>

#include "actors/ActorProperties.h"
#include "objects/DamageInfo.h"
#include "weapons/HeldMountedWeapon.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsModePickup.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// A rifle of its own kind whose rounds are carried up to 20.
constexpr const char* kHunting = "w\\hunting.xml";
constexpr const char* kRound = "models\\weapons\\bullets\\round.xml";

class WeaponPickUpTest : public ::testing::Test, public InventoryFixture {
protected:
    WeaponPickUpTest()
    {
        files.write("models/weapons/bullets/round.xml", "<?xml version=\"1.0\"?>\n<bullet speed=\"100\"/>\n");
        files.write("w/hunting.xml",
                    ItemXml("weapon",
                            std::string("type=\"rifle\" magazine_capacity=\"5\" max_bullets_count=\"20\" bullet=\"") +
                                kRound + "\"",
                            "<mesh><resource path=\"models\\box.msh\"/></mesh>"));
    }
    // A weapon of the item file lying in the world, which owns it.
    wsWeapon* Lay(const char* file)
    {
        wsItemTemplate* item_template = wsItemTemplate::CreateTemplate(file);
        auto* weapon = item_template ? dynamic_cast<wsWeapon*>(item_template->CreateItem(nullptr, false)) : nullptr;
        if (!weapon) return nullptr;
        weapon->SetIsItem(true);
        world.AddObjectToWorld(weapon, true);
        return weapon;
    }
    bool Holds(wsWeapon* weapon) const { return !weapon->IsItem() && weapon->GetItemInventory() == inventory.get(); }

    // Goes before the inventory: a weapon taken only for its rounds waits in the world's reset bin
    // and tells the inventory it goes.
    World world{true};
};

TEST_F(WeaponPickUpTest, AnotherOfAKindHeldIsLeftLyingWhileItsRoundsAreCarriedInFull)
{
    struct Case {
        const char* what;
        int32_t carried;
        bool forced;
        bool taken;
        int32_t after;  // the rounds carried afterwards (never above the 20)
    };
    const Case cases[] = {
        {"a full pouch", 20, false, false, 20},
        {"more than full", 25, false, false, 25},
        {"rounds wanted", 19, false, true, 20},
        {"full, but it must be taken", 20, true, true, 20},
    };
    for (const Case& c : cases) {
        inv().EmptyInventory();
        ASSERT_NE(inv().AddWeapon(kHunting, 5, 0, true), nullptr) << c.what;
        inv().RemoveBullet(kRound, 1000);
        inv().AddBullet(kRound, c.carried, true);
        wsWeapon* lying = Lay(kHunting);
        ASSERT_NE(lying, nullptr) << c.what;
        lying->setForcePickup(c.forced);
        EXPECT_TRUE(lying->PickUpItem(&owner)) << c.what;
        EXPECT_EQ(!lying->IsItem(), c.taken) << c.what;
        EXPECT_EQ(inv().GetBulletCount(kRound), c.after) << c.what;
    }
}

TEST_F(WeaponPickUpTest, ANewKindIsTakenOnceThePickUpModeHasPutTheHeldWeaponAway)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 5, 0, true);
    ASSERT_NE(rifle, nullptr);
    auto* mode = dynamic_cast<wsModePickup*>(rifle->GetMode(WS_WM_PICKUP));
    ASSERT_NE(mode, nullptr);
    wsWeapon* pistol = Lay(kHeldPistol);
    ASSERT_NE(pistol, nullptr);

    EXPECT_TRUE(pistol->PickUpItem(&owner));
    EXPECT_TRUE(pistol->IsItem()) << "not before the rifle is put away";
    EXPECT_EQ(mode->GetPickupItem(), pistol);
    EXPECT_EQ(rifle->GetPushWeaponModeType(), WS_WM_PICKUP);
    // A second touch while the mode is on its way changes nothing.
    wsWeapon* second = Lay(kHeldSniper);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->PickUpItem(&owner));
    EXPECT_EQ(mode->GetPickupItem(), pistol);

    for (int frame = 0; frame < 10 && pistol->IsItem(); ++frame) rifle->AdvanceTime(0.1f);
    EXPECT_TRUE(Holds(pistol));
    EXPECT_TRUE(second->IsItem()) << "left for the next touch";
    EXPECT_EQ(mode->GetState(), wsModeBase::WS_MS_INACTIVE);
    EXPECT_EQ(mode->GetPickupItem(), nullptr);
}

TEST_F(WeaponPickUpTest, AnItemThatGoesWhileTheWeaponIsPutAwayIsNotTaken)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 5, 0, true);
    ASSERT_NE(rifle, nullptr);
    auto* mode = dynamic_cast<wsModePickup*>(rifle->GetMode(WS_WM_PICKUP));
    ASSERT_NE(mode, nullptr);
    wsWeapon* pistol = Lay(kHeldPistol);
    ASSERT_NE(pistol, nullptr);
    EXPECT_TRUE(pistol->PickUpItem(&owner));
    world.RemoveObjectFromWorld(pistol, true);
    delete pistol;
    EXPECT_EQ(mode->GetPickupItem(), nullptr);
    for (int frame = 0; frame < 10 && rifle->GetActiveMode(); ++frame) rifle->AdvanceTime(0.1f);
    EXPECT_EQ(rifle->GetActiveMode(), nullptr) << "the rifle comes back";
    EXPECT_EQ(inv().GetItemList()[1], nullptr) << "nothing was taken";
}

TEST_F(WeaponPickUpTest, WithoutAWeaponInHandTheNewKindIsTakenAtOnce)
{
    wsWeapon* pistol = Lay(kHeldPistol);
    ASSERT_NE(pistol, nullptr);
    EXPECT_TRUE(pistol->PickUpItem(&owner));
    EXPECT_TRUE(Holds(pistol));
}

// A gun that records the damage that reaches it through the inventory of the one who mans it.
class DamagedGun : public HeldMountedWeapon {
public:
    explicit DamagedGun(const char* file)
    {
        wsItemTemplate* item_template = wsItemTemplate::CreateTemplate(file);
        weapon.reset(item_template ? dynamic_cast<wsWeapon*>(item_template->CreateItem(nullptr, false)) : nullptr);
    }
    wsWeapon* GetMountedWeapon() override { return weapon.get(); }
    void UseFPWeapon(Actor*) override {}
    void ReleaseFPWeapon() override {}
    void DoDestruct(float damage) override { damage_taken += damage; }
    uint32_t GetMountedObjectID() const override { return 77; }

    std::unique_ptr<wsWeapon> weapon;
    float damage_taken = 0.0f;
};

TEST_F(WeaponPickUpTest, ADestroyedWeaponIsDestroyedOnceAndTheMannedGunTakesTheDamage)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 5, 0, true);
    ASSERT_NE(rifle, nullptr);
    DamagedGun gun(kHeldSniper);
    ASSERT_NE(gun.weapon, nullptr);
    ASSERT_TRUE(inv().ActivateMountedWeapon(&gun, true));
    DamageInfo hit;
    hit.SetDamage(30.0f);
    rifle->DoDestruct(hit);
    EXPECT_TRUE(rifle->GetDestroyed());
    EXPECT_FLOAT_EQ(gun.damage_taken, 30.0f);
    rifle->DoDestruct(hit);
    EXPECT_FLOAT_EQ(gun.damage_taken, 30.0f) << "a destroyed weapon is not destroyed again";
    inv().DeactivateMountedWeapon();
}

}  // namespace
}  // namespace tvk::test
