// The game core's links to the HUD: the weapons' reload indicator reaches the local player's
// crosshair, and the HUD's questions about the crosshair get the weapons' and controller's answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/hud/HudAimFixture.h"
#include "actors/hud/HudHost.h"
#include "controllers/PlayerControllerFixture.h"
#include "core/HudLinks.h"
#include "core/WeaponRulesLinks.h"
#include "files/XMLClass.h"
#include "objects/DamageInfo.h"
#include "particles/HitEffectManager.h"
#include "support/DefenceWeapon.h"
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

// A held weapon that keeps the hit clips it is asked to play.
class KickedWeapon : public DefenceWeapon {
public:
    void PlayHitAnimation(const char* name, bool low) override { clips.push_back(std::string(name) + (low ? " low" : "")); }
    std::vector<std::string> clips;
};

class HoldsKickedWeapon : public StanceEventRecorder {
public:
    ControllerWeapon* GetWeapon(Actor&) override { return &weapon; }
    KickedWeapon weapon;
};

// A hit effect on the local player kicks it through its controller (a hit move, the weapon playing
// the kick's clip) and slows its controller while the effect runs; only an actor with a controller
// tells the hit's side. (Before, the links answered nothing: no kick, no slow-down, no side.)
TEST(HudLinks, AHitEffectKicksTheLocalPlayerAndSlowsItsController)
{
    InstallHudLinks();
    {
        PlayerControllerFixture fixture;
        ASSERT_TRUE(fixture.ready);
        ScriptedPlayer& player = fixture.AddPlayer();
        fixture.scene.world.AddPlayer(fixture.player_actor);
        HoldsKickedWeapon holder;
        ControllerInventoryLink::Install(&holder);
        HitEffectHost* host = HitEffectHost::Installed();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(host->IsPlayer(fixture.player_actor));
        EXPECT_TRUE(host->HasController(fixture.player_actor));
        Actor bystander;
        EXPECT_FALSE(host->HasController(&bystander));
        EXPECT_FALSE(host->HasController(nullptr));

        HitEffectManager& hits = *HitEffectManager::GetInstance();
        XMLClass document;
        ASSERT_EQ(document.Read(R"(<?xml version="1.0"?><hit_effects>
            <effect_type name="slow" speed_modifier="0.5" speed_modifier_duration="1"/>
            <effect_type name="slower" speed_modifier="0.7" speed_modifier_duration="1"
                kick_animation_category_left="kick_l" kick_animation_category_right="kick_r"/></hit_effects>)",
                                0),
                  0u);
        hits.ParseXmlElement(&document);
        DamageInfo hit;
        hit.SetHitObject(fixture.player_actor);
        hit.SetSourcePosition(VECTOR3(4.0f, 0.0f, 0.0f));
        hit.SetDirection(VECTOR3(-1.0f, 0.0f, 0.0f));  // against the side axis: from the right
        hits.AddHitEffect("slower", hit);
        EXPECT_TRUE(player.IsHitMove());
        EXPECT_EQ(holder.weapon.clips, std::vector<std::string>{"kick_r"});
        hits.AddHitEffect("slow", hit);
        EXPECT_EQ(holder.weapon.clips.size(), 1u) << "a second kick waits for the first hit move to end";

        hits.AdvanceTime(0.1f);
        EXPECT_FLOAT_EQ(player.GetInputSpeedHitModifier(), 0.6f) << "the running effects' average";
        hits.AdvanceTime(1.0f);
        EXPECT_FLOAT_EQ(player.GetInputSpeedHitModifier(), 1.0f) << "both ended: full speed";
        HitEffectManager::DeleteInstance();
        ControllerInventoryLink::Install(&fixture.recorder);
    }
    RemoveHudLinks();
}

}  // namespace
}  // namespace tvk::test
