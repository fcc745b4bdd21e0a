// The game core's links to the HUD: the weapons' reload indicator reaches the local player's
// crosshair, and the HUD's questions about the crosshair get the weapons' and controller's answers.
#include <gtest/gtest.h>

#include "actors/hud/HudAimFixture.h"
#include "actors/hud/HudHost.h"
#include "core/HudLinks.h"
#include "core/WeaponRulesLinks.h"
#include "particles/HitEffectManager.h"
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

TEST(HudLinks, AHitOnTheLocalPlayerShowsOnItsDamageBars)
{
    InstallHudLinks();
    {
        HudAimFixture f;
        HitEffectHost* host = HitEffectHost::Installed();
        ASSERT_NE(host, nullptr);
        HudActor* shooter = f.Object(VECTOR3(5.0f, 0.0f, 0.0f), 60);
        EXPECT_TRUE(host->IsPlayer(f.player));
        EXPECT_FALSE(host->IsPlayer(shooter));
        host->SetDamageBars(f.player, shooter, 10.0f);
        EXPECT_TRUE(f.Area("damage_bars_area1")->IsVisible());
        EXPECT_EQ(f.hud->GetNextDamageBar(), 1);
    }
    RemoveHudLinks();
    EXPECT_EQ(HitEffectHost::Installed(), nullptr);
}

}  // namespace
}  // namespace tvk::test
