// The inventory and the local player's HUD: a weapon change gives the crosshair the new weapon's
// family, which the crosshair's next step turns into its style.
#include <gtest/gtest.h>

#include "actors/ActorProperties.h"
#include "actors/hud/ActorHud.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

TEST(InventoryHud, TheLocalPlayersCrosshairTakesTheNewWeaponsFamily)
{
    InventoryFixture f;
    ActorProperties properties(&f.owner);
    {
        ActorHud hud(&properties);
        ASSERT_EQ(ActorHud::getPlayerHudPtr(), &hud);
        ASSERT_NE(f.inv().AddWeapon(kHeldRifle, 10, 0, true), nullptr);
        wsWeapon* pistol = f.inv().AddWeapon(kHeldPistol, 10, 0, true);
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
}  // namespace tvk::test
