// The inventory tells the local player's HUD about each weapon change: the status bar gets the
// bullet style of the new weapon's grip, the crosshair the new weapon's family.
#include <gtest/gtest.h>

#include "actors/ActorProperties.h"
#include "actors/hud/HudFixture.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsWeapon.h"

namespace {

using tvk::test::HudFixture;
using tvk::test::InventoryFixture;

// Properties that own a HUD, as the single-player properties do.
class PropertiesWithHud : public ActorProperties {
public:
    using ActorProperties::ActorProperties;
    void CreateHud() override { m_hud = new ActorHud(this); }
};

// The world's first player of the fixture gets properties (which it owns) with a HUD.
ActorHud* GiveHud(HudFixture& fixture)
{
    auto* properties = new PropertiesWithHud(fixture.player);
    properties->CreateHud();
    fixture.player->SetActorProperties(properties);
    return properties->GetHud();
}

TEST(InventoryHud, AWeaponChangeMarksTheStatusBarWithTheNewGripsBulletStyle)
{
    struct Case {
        const char* file;
        int32_t owner_kind;
        ActorHud::EBulletTypeStyle style;  // expected on the owner's status bar
    };
    const Case cases[] = {
        {tvk::test::kHeldPistol, ControllableObject::kFirstLocalPlayer, ActorHud::BTS_PISTOL},
        {tvk::test::kHeldRifle, ControllableObject::kFirstLocalPlayer, ActorHud::BTS_BULLET},
        {tvk::test::kHeldSniper, ControllableObject::kFirstLocalPlayer, ActorHud::BTS_NONE},
        // The second local player's inventory marks the second status bar of the same HUD.
        {tvk::test::kHeldPistol, ControllableObject::kFirstLocalPlayer + 1, ActorHud::BTS_PISTOL},
    };
    for (const Case& c : cases) {
        InventoryFixture inventory(c.owner_kind);
        HudFixture hud_fixture;
        ActorHud* hud = GiveHud(hud_fixture);
        ASSERT_NE(hud, nullptr);
        const int32_t slot = c.owner_kind - ControllableObject::kFirstLocalPlayer;
        hud->AdvanceTime(0.0f);
        ASSERT_FALSE(hud->IsWeaponChanged(slot));

        ASSERT_NE(inventory.inv().AddWeapon(c.file, 10, 0, true), nullptr) << c.file;
        EXPECT_TRUE(hud->IsWeaponChanged(slot)) << c.file;
        EXPECT_FALSE(hud->IsWeaponChanged(1 - slot)) << c.file;
        EXPECT_EQ(hud->GetBulletStyle(slot), c.style) << c.file;
    }
}

TEST(InventoryHud, AnAIsWeaponChangeLeavesThePlayersHudAlone)
{
    InventoryFixture inventory(INPUT_AI);
    HudFixture hud_fixture;
    ActorHud* hud = GiveHud(hud_fixture);
    hud->AdvanceTime(0.0f);
    ASSERT_NE(inventory.inv().AddWeapon(tvk::test::kHeldPistol, 10, 0, true), nullptr);
    for (int32_t p = 0; p < 4; ++p) EXPECT_FALSE(hud->IsWeaponChanged(p)) << p;
}

TEST(InventoryHud, TheLocalPlayersCrosshairTakesTheNewWeaponsFamily)
{
    InventoryFixture f;
    ActorProperties properties(&f.owner);
    {
        ActorHud hud(&properties);
        ASSERT_EQ(ActorHud::getPlayerHudPtr(), &hud);
        ASSERT_NE(f.inv().AddWeapon(tvk::test::kHeldRifle, 10, 0, true), nullptr);
        wsWeapon* pistol = f.inv().AddWeapon(tvk::test::kHeldPistol, 10, 0, true);
        ASSERT_NE(pistol, nullptr);
        ASSERT_EQ(pistol->GetGripType(), 0) << "the pistol grip";
        f.inv().SwitchWeapon(1, true);
        EXPECT_EQ(hud.GetCrosshairTypeState(0), ActorHud::CTS_PISTOL);
        EXPECT_TRUE(hud.IsCrosshairTypeChanged(0));
        EXPECT_EQ(hud.GetCrosshairTypeState(1), ActorHud::CTS_RIFLE) << "only the owner's own crosshair";
    }
    ActorHud::ResetStatics();
}

}  // namespace
