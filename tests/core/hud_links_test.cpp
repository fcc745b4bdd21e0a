// The game core's links to the HUD: the weapons' reload indicator reaches the local player's
// crosshair, and the HUD's questions about the crosshair get the weapons' and controller's answers.
#include <gtest/gtest.h>

#include "actors/hud/HudFixture.h"
#include "actors/hud/HudHost.h"
#include "core/HudLinks.h"
#include "core/WeaponRulesLinks.h"
#include "weapons/WeaponGameHost.h"

namespace tvk::test {
namespace {

TEST(HudLinks, TheReloadIndicatorReachesTheLocalPlayersCrosshair)
{
    InstallWeaponRulesLinks();
    {
        HudFixture f;
        ASSERT_EQ(ActorHud::getPlayerHudPtr(), f.hud.get());
        WeaponGameHost::Get().CrosshairReloadStart(0, 2.0f);
        EXPECT_EQ(f.hud->GetReloadProgress(0), 0.0f);
        WeaponGameHost::Get().CrosshairReloadEnd(0);
        EXPECT_EQ(f.hud->GetReloadProgress(0), -1.0f);
    }
    // Without a HUD the indicator goes nowhere.
    WeaponGameHost::Get().CrosshairReloadStart(0, 2.0f);
    RemoveWeaponRulesLinks();
}

TEST(HudLinks, AnActorWithoutWeaponOrPlayerControllerShowsNoCrosshair)
{
    InstallHudLinks();
    HudFixture f;
    HudHost& host = HudHost::Get();
    for (bool withMode : {true, false}) EXPECT_FALSE(host.IsCrosshairAllowed(f.player, withMode));
    EXPECT_FALSE(host.IsCrosshairAllowed(nullptr, true));
    EXPECT_FALSE(host.IsDefenseModeActive(f.player));
    EXPECT_EQ(host.GetAimedObject(f.player), nullptr);
    RemoveHudLinks();
    EXPECT_FALSE(host.IsCrosshairAllowed(f.player, true));
}

}  // namespace
}  // namespace tvk::test
