// The status bar (bullets, spare bullets, magazines, pictures, fire modes, grenades, weapon change),
// sprint stamina and crouch indicator, health bars, the segmented bar, awareness, battery, reload
// and the low-ammunition warning.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/hud/HudFixture.h"

namespace tvk::test {
namespace {

// A HUD shown and stepped once with the player's status.
struct StatusRun {
    // The status has to be in place before the step, because the step is what reads it. A step of
    // 0 seconds fills the texts, bars and pictures without letting time pass for the timers.
    explicit StatusRun(const HudWeaponStatus& status)
    {
        f.weapons.status[f.player] = status;
        f.hud->AdvanceTime(0.0f);
    }
    HudFixture f;
};

// Whole magazines are counted, but a rest smaller than one magazine still counts as one: 40 of 30
// gives 1, 60 of 30 gives 2, and 25 of 30 gives 1 where plain division would give 0. Only 0 spare
// bullets give "0".
TEST(ActorHudStatus, SpareBulletsCountAsMagazines)
{
    struct Case {
        int32_t spare, capacity;
        const char* magazines;
    };
    // A capacity of 0 counts what there is as one magazine instead of dividing by it.
    const Case cases[] = {{40, 30, "1"}, {25, 30, "1"}, {0, 30, "0"}, {60, 30, "2"}, {5, 0, "1"}};
    for (const Case& c : cases) {
        HudWeaponStatus s = Rifle();
        s.spare[0] = c.spare;
        s.magazine_capacity = c.capacity;
        StatusRun run(s);
        EXPECT_EQ(run.f.TextOf("status_bar_magazine_remaining_1"), c.magazines) << c.spare << " of " << c.capacity;
        EXPECT_EQ(run.f.TextOf("status_bar_bullet_count_1"), std::to_string(c.spare));
    }
}

// The loaded text joins both ammunitions with a slash, and a two-handed weapon swaps them: 12 and
// 3 read "12/3" or "3/12". The spare text gets its second number only with the attachment and
// without two hands, as in "60/7". At most twelve bullet pictures exist, so twelve is also the
// most that can show.
TEST(ActorHudStatus, BulletTextsFollowTheAmmunitionsAndTheWeapon)
{
    struct Case {
        const char* what;
        bool second, two_handed, attachment;
        int32_t text_id, remaining, game_name;
        const char* bullets;
        const char* spare;
        int shown_pictures;
    };
    // In the "one loaded" row a single picture is shown and the other four of the 5 remaining
    // bullets count as spare: 60 + 4 = 64. The "capacity shown" row puts the magazine capacity,
    // 30, where the 60 spare bullets would be. With 1000 remaining both texts are emptied, yet the
    // pictures stay full.
    const Case cases[] = {
        {"plain", false, false, false, 2001, 12, 2, "12", "60", 12},
        {"second ammunition", true, false, false, 2001, 12, 2, "12/3", "60", 12},
        {"two-handed", true, true, true, 2001, 12, 2, "3/12", "60", 12},
        {"spare of both", true, false, true, 2001, 12, 2, "12/3", "60/7", 12},
        {"one loaded", false, false, false, 170260, 5, 2, "5", "64", 1},
        {"one loaded, plain game", false, false, false, 170261, 5, 1, "5", "60", 5},
        {"capacity shown", false, false, false, 170295, 12, 2, "12", "30", 12},
        {"too many", false, false, false, 2001, 1000, 2, "", "", 12},
        {"few", false, false, false, 2001, 4, 2, "4", "60", 4},
    };
    for (const Case& c : cases) {
        // The second ammunition's numbers, 3 and 7, are set in every row, also where the weapon
        // has none. The rows without it therefore show that these numbers are left out of the
        // texts.
        HudWeaponStatus s = Rifle();
        s.has_second_ammo = c.second;
        s.two_handed = c.two_handed;
        s.special_attachment_2 = c.attachment;
        s.text_id = c.text_id;
        s.remaining[0] = c.remaining;
        s.remaining[1] = 3;
        s.spare[1] = 7;
        HudFixture f;
        f.title.game_name = c.game_name;
        f.weapons.status[f.player] = s;
        f.hud->AdvanceTime(0.0f);
        EXPECT_EQ(f.TextOf("status_bar_bullet_remaining_1"), c.bullets) << c.what;
        EXPECT_EQ(f.TextOf("status_bar_bullet_count_1"), c.spare) << c.what;
        int shown = 0;
        for (int k = 1; k <= 12; ++k) shown += f.Area(("bullet_" + std::to_string(k) + "_1").c_str())->IsVisible();
        EXPECT_EQ(shown, c.shown_pictures) << c.what;
    }
}

// Mounting hides the grenade texts but still fills them, so the count and name are expected in
// both passes and only visibility differs. The spare bullet text is emptied instead. With 3
// grenades, picture 3 is the last one shown.
TEST(ActorHudStatus, AMountedPlayerShowsNoPicturesGrenadesOrSpareBullets)
{
    HudWeaponStatus s = Rifle();
    s.has_grenades = true;
    s.grenade_count = 3;
    s.grenade_text_id = 3001;
    for (bool mounted : {false, true}) {
        s.mounted = mounted;
        StatusRun run(s);
        HudFixture& f = run.f;
        EXPECT_EQ(f.Area("bullet_1_1")->IsVisible(), !mounted);
        EXPECT_EQ(f.Area("grenade_3_1")->IsVisible(), !mounted);
        EXPECT_FALSE(f.Area("grenade_4_1")->IsVisible());
        EXPECT_EQ(f.Area("grenade_icon_1")->IsVisible(), !mounted);
        EXPECT_FALSE(f.Area("grenade_icon_2_1")->IsVisible()) << "variant 1 only";
        EXPECT_EQ(f.TextOf("status_bar_grenade_count_1"), "3");
        EXPECT_EQ(f.TextOf("status_bar_grenade_name_1"), "#3001");
        EXPECT_EQ(f.Text("status_bar_grenade_count_1")->IsVisible(), !mounted);
        EXPECT_EQ(f.TextOf("status_bar_bullet_count_1"), mounted ? "" : "60");
    }
}

// A burst count of 1 shows only the first mark, 3 only the second, and 5 both. The highlight
// follows the automatic flag alone: in the row with 3 the first mark is highlighted although it is
// hidden.
TEST(ActorHudStatus, FireModeMarksFollowTheBurstAndAutoMode)
{
    struct Case {
        int32_t burst;
        bool automatic, mode1, mode2;
    };
    const Case cases[] = {{1, false, true, false}, {3, true, false, true}, {5, true, true, true}};
    for (const Case& c : cases) {
        HudWeaponStatus s = Rifle();
        s.burst_count = c.burst;
        s.auto_mode = c.automatic;
        StatusRun run(s);
        EXPECT_EQ(run.f.Area("status_bar_auto_mode1_1")->IsVisible(), c.mode1) << c.burst;
        EXPECT_EQ(run.f.Area("status_bar_auto_mode2_1")->IsVisible(), c.mode2) << c.burst;
        EXPECT_EQ(run.f.Area("status_bar_auto_mode1_1")->IsHighlited(), c.automatic);
    }
}

TEST(ActorHudStatus, AWeaponChangeRefreshesNameEventsStylesAndPictures)
{
    // This value is static and shared by all tests in the program, so it is put back at the end.
    // The checks use EXPECT because a failing ASSERT would return early and leave the changed
    // value to the tests that follow.
    const float saved = GameParams::WEAPON_NAME_VISIBLE_TIME;
    for (float visible_time : {2.0f, 0.0f}) {
        GameParams::WEAPON_NAME_VISIBLE_TIME = visible_time;
        HudFixture f;
        HudWeaponStatus s = Rifle();
        std::snprintf(s.catalogue_name, sizeof s.catalogue_name, "rifle");
        f.weapons.status[f.player] = s;
        // The name is hidden by hand, so if it is visible afterwards the weapon change must have
        // shown it. With a visible time of 0 it has to stay hidden.
        f.Text("status_bar_weapon_name_1")->SetVisible(false, false);
        // The call only notes the change; the next AdvanceTime carries it out and clears the mark.
        // The status must be set by then, since the catalogue name "rifle" becomes part of the
        // event name.
        f.hud->StatusBar_OnWeaponChange(0, ActorHud::BTS_SHELL);
        f.hud->AdvanceTime(0.0f);
        EXPECT_FALSE(f.hud->IsWeaponChanged(0)) << "handled once";
        EXPECT_EQ(f.TextOf("status_bar_weapon_name_1"), "#2001");
        EXPECT_EQ(f.Text("status_bar_weapon_name_1")->IsVisible(), visible_time != 0.0f);
        EXPECT_FLOAT_EQ(f.hud->GetWeaponNameTimer(), visible_time);
        EXPECT_FLOAT_EQ(f.PageTime(), 1.1f) << "weapon_change_rifle_1";
        EXPECT_EQ(f.Area("bullet_1_1")->GetColor(), 0xffff0000u) << "shell_style";
    }
    // The loop's last pass left 0 here, with which the name would not show at all.
    GameParams::WEAPON_NAME_VISIBLE_TIME = 2.0f;
    HudFixture f;
    f.weapons.status[f.player] = Rifle();
    f.hud->StatusBar_OnWeaponChange(0, ActorHud::BTS_BULLET);
    // The step of 0 starts the timer at 2.0. After 1.5 seconds 0.5 is left and the name still
    // shows; another 1.0 second would take it to -0.5, but it stops at 0 and the name hides.
    f.hud->AdvanceTime(0.0f);
    f.hud->AdvanceTime(1.5f);
    EXPECT_TRUE(f.Text("status_bar_weapon_name_1")->IsVisible());
    f.hud->AdvanceTime(1.0f);
    EXPECT_FLOAT_EQ(f.hud->GetWeaponNameTimer(), 0.0f);
    EXPECT_FALSE(f.Text("status_bar_weapon_name_1")->IsVisible()) << "the name times out with its fade";
    EXPECT_FLOAT_EQ(f.PageTime(), 1.2f) << "a weapon without a catalogue entry: weapon_change_no_weapon_1";
    EXPECT_EQ(f.Area("bullet_1_1")->GetColor(), 0xff00ff00u) << "bullet_style";
    GameParams::WEAPON_NAME_VISIBLE_TIME = saved;
}

// The first row meets every condition: a title, no gallery, no cutscene item and a capacity of -1.
// Each later row breaks exactly one of them, so a failure points to the condition that is not
// being checked.
TEST(ActorHudStatus, TheInfiniteMarkNeedsATitleThatIsNoShootingGallery)
{
    struct Case {
        bool title, gallery, cutscene;
        int32_t capacity;
        bool shown;
    };
    const Case cases[] = {{true, false, false, -1, true},  {false, false, false, -1, false},
                          {true, true, false, -1, false},  {true, false, true, -1, false},
                          {true, false, false, 30, false}};
    for (const Case& c : cases) {
        HudFixture f;
        f.title.title = c.title;
        f.title.gallery = c.gallery;
        HudWeaponStatus s = Rifle();
        s.cutscene_item = c.cutscene;
        s.magazine_capacity = c.capacity;
        f.weapons.status[f.player] = s;
        f.hud->StatusBar_OnWeaponChange(0, ActorHud::BTS_BULLET);
        f.hud->AdvanceTime(0.0f);
        EXPECT_EQ(f.Area("bullet_inf_1")->IsVisible(), c.shown) << c.title << c.gallery << c.cutscene << c.capacity;
    }
}

// The base is 100 here: 99.9 is already enough to show the bar, while at 100 it hides with a fade.
// IsVisible turns false as soon as the hide begins, and a current visible time above 0 tells that
// the fade is still running. The bar's value is a fraction, so 50 gives 0.5.
TEST(ActorHudStatus, SprintStaminaShowsBelowItsBase)
{
    struct Case {
        float stamina;
        bool visible, fading;
    };
    const Case cases[] = {{50.0f, true, false}, {100.0f, false, true}, {99.9f, true, false}};
    for (const Case& c : cases) {
        HudFixture f;
        f.properties->SetSprintStamina(c.stamina);
        f.hud->AdvanceTime(0.0f);
        GuiProgress* bar = f.Bar("status_bar_sprint_stamina");
        EXPECT_EQ(bar->IsVisible(), c.visible) << c.stamina;
        EXPECT_EQ(bar->GetCurrentVisibleTime() > 0.0f, c.fading) << c.stamina;
        EXPECT_FLOAT_EQ(bar->GetValue(), c.stamina * 0.01f);
    }
}

// The bars' names count from 1 but the player numbers passed to the HUD count from 0, so
// HealthBar_Show(1, 80) acts on health_progress_2. Health is out of 100 and becomes a fraction: 70
// gives 0.7.
TEST(ActorHudStatus, HealthBarsFollowThePlayersHealth)
{
    HudFixture f;
    HudActor* second = f.AddPlayer(2, ControllableObject::kFirstLocalPlayer + 1);
    f.player->health = 70.0f;
    second->health = 25.0f;
    f.hud->AdvanceTime(0.0f);
    EXPECT_FLOAT_EQ(f.Bar("health_progress_bar_1")->GetValue(), 0.7f);
    EXPECT_FLOAT_EQ(f.Bar("health_progress_bar_2")->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(f.Bar("health_progress_bar_3")->GetValue(), 0.0f) << "no third player";

    f.hud->HealthBar_Show(1, 80.0f);
    EXPECT_TRUE(f.Area("health_progress_2")->IsHighlited());
    EXPECT_FLOAT_EQ(f.Bar("health_progress_bar_2")->GetValue(), 0.8f);
    f.hud->HealthBar_Hide(1);
    EXPECT_FALSE(f.Area("health_progress_2")->IsVisible());
    // The bonus is cut, not rounded: 25.9 gives "+25". Converting a float as large as 1e30 to int
    // is undefined in C++, so the value has to be limited before the conversion; the text then
    // shows the largest 32-bit integer.
    f.hud->HealthBar_ShowAddEffect(0, 25.9f);
    EXPECT_EQ(f.TextOf("health_bonus_number_p1"), "+25");
    EXPECT_FLOAT_EQ(f.PageTime(), 1.5f);
    f.hud->HealthBar_ShowAddEffect(0, 1e30f);
    EXPECT_EQ(f.TextOf("health_bonus_number_p1"), "+2147483647") << "clamped to the format's range";
}

// With 125 health the first two pieces take 50 each and are full, the third gets 25 of its 50 and
// stands at 0.5, and the fourth gets nothing. The number of pieces decides which parts are
// visible, not the health: part 4 shows even though it stays empty.
TEST(ActorHudStatus, TheSegmentedBarCountsFiftyHealthAPiece)
{
    HudFixture f;
    f.Area("health_progress_single")->SetVisible(true, false);
    f.hud->SegmentedHealthBar_SetHealthPieces(4);
    EXPECT_TRUE(f.Bar("health_progress_bar_part4")->IsVisible());
    EXPECT_FALSE(f.Bar("health_progress_bar_part5")->IsVisible());
    f.player->health = 125.0f;
    f.hud->AdvanceTime(0.0f);
    const float expected[] = {1.0f, 1.0f, 0.5f, 0.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(f.Bar(("health_progress_bar_part" + std::to_string(k + 1)).c_str())->GetValue(), expected[k]);
}

// The value is spread over the pieces from the first on: 0.5 of 3 pieces is 1.5, which gives 1,
// 0.5 and 0.
TEST(ActorHudStatus, AwarenessPiecesShareTheValue)
{
    HudFixture f;
    EXPECT_FALSE(f.Area("awareness_progress")->IsVisible()) << "hidden at a full value";
    EXPECT_EQ(f.hud->GetAdrenalinePieces(), 3);
    f.hud->AdrenalineSetValue(0.5f, false);
    const float expected[] = {1.0f, 0.5f, 0.0f};
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(f.Bar(("awareness_progress_bar_part" + std::to_string(k + 1)).c_str())->GetValue(), expected[k]);
    EXPECT_FALSE(f.Bar("awareness_progress_bar_part4")->IsVisible());
    EXPECT_FALSE(f.Area("awareness_progress")->IsVisible()) << "the value before was full";
    // Visibility goes by the value before the call, not the new one. Going from 1 to 0.5 leaves
    // the area hidden, and going from 0.5 to the clamped 1 shows it, so the area is one call
    // behind.
    f.hud->AdrenalineSetValue(7.0f, false);
    EXPECT_TRUE(f.Area("awareness_progress")->IsVisible()) << "the value before was below full";
    EXPECT_FLOAT_EQ(f.hud->GetAdrenalineValue(), 1.0f) << "clamped";
    // NaN is neither below 0 nor above 1, so comparing it with the two limits would let it
    // through; it has to end up as 0.
    f.hud->AdrenalineSetValue(NAN, false);
    EXPECT_FLOAT_EQ(f.hud->GetAdrenalineValue(), 0.0f);
    // With no pieces there is nothing to spread the value over. No expectation follows: the call
    // only has to come back.
    f.hud->AdrenalineSetPiecesCount(0);
    f.hud->AdrenalineSetValue(0.5f, false);
}

TEST(ActorHudStatus, TheBatteryBarsGrowInSevenStepsAndTheBatteryHidesAtTheEnd)
{
    HudFixture f;
    EXPECT_FALSE(f.Area("battery")->IsVisible());
    f.hud->BatteryProgressStart(7.0f);
    EXPECT_TRUE(f.Area("battery")->IsVisible());
    struct Step {
        float dt, height;
    };
    const Step steps[] = {{0.5f, 0.0f}, {2.0f, 2.0f * 6.1667f}, {4.0f, 6.0f * 6.1667f}};
    for (const Step& s : steps) {
        f.hud->AdvanceTime(s.dt);
        EXPECT_FLOAT_EQ(f.Area("bar_1")->GetSize().x, 19.0f);
        EXPECT_FLOAT_EQ(f.Area("bar_2")->GetSize().y, s.height) << s.dt;
    }
    f.hud->AdvanceTime(1.0f);
    EXPECT_FALSE(f.Area("battery")->IsVisible());
    EXPECT_FLOAT_EQ(f.hud->GetBatteryRemaining(), 0.0f);

    // A total that is no finite time leaves the bars empty; a stop hides the battery at once.
    f.hud->BatteryProgressStart(INFINITY);
    f.hud->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(f.Area("bar_1")->GetSize().y, 0.0f);
    f.hud->BatteryProgressStop();
    EXPECT_FALSE(f.Area("battery")->IsVisible());
}

// Hiding also passes -1, so the bar keeps its last value while it fades out.
TEST(ActorHudStatus, TheReloadBarShowsAtOnceAndHidesWithItsFade)
{
    HudFixture f;
    GuiProgress* bar = f.Bar("reload_progress");
    f.hud->Reload_SetProgress(true, 0.25f);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
    f.hud->Reload_SetProgress(true, -1.0f);
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f) << "-1 keeps the value";
    f.hud->Reload_SetColor(0xff112233u);
    EXPECT_EQ(bar->GetColor(), 0xff112233u);
    f.hud->Reload_SetProgress(false, -1.0f);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_GT(bar->GetCurrentVisibleTime(), 0.0f);
}

// 2 bullets of a magazine of 30 are about 0.07, low enough for the warning, but it stays off until
// it is enabled. Over three frames the sound must play only once, so the warning is tied to the
// change to low and not to each frame. At 3 bullets, exactly 0.1, the warning already goes, and
// the hide event sets the time to 1.4.
TEST(ActorHudStatus, TheLowAmmunitionWarningComesOnceAndGoes)
{
    HudFixture f;
    HudWeaponStatus s = Rifle();
    s.remaining[0] = 2;
    f.weapons.status[f.player] = s;
    f.hud->AdvanceTime(0.0f);
    EXPECT_FALSE(f.Area("low_ammo_area")->IsVisible()) << "disabled";
    f.hud->ShowLowAmmoNotification(true);
    for (int frame = 0; frame < 3; ++frame) f.hud->AdvanceTime(0.1f);
    EXPECT_TRUE(f.Area("low_ammo_area")->IsVisible());
    EXPECT_TRUE(f.hud->IsLowAmmoShown(0));
    EXPECT_FLOAT_EQ(f.Area("low_ammo_area")->GetVisibleTime(), 1.3f) << "the show event ran on the area";
    EXPECT_EQ(f.title.Count("low ammo sound"), 1);

    f.weapons.status[f.player].remaining[0] = 3;  // 0.1 of the magazine
    f.hud->AdvanceTime(0.1f);
    EXPECT_FALSE(f.Area("low_ammo_area")->IsVisible());
    EXPECT_FLOAT_EQ(f.Area("low_ammo_area")->GetVisibleTime(), 1.4f);

    // An empty magazine would otherwise count as low, so only the hidden flag can keep the warning
    // away here.
    f.weapons.status[f.player].remaining[0] = 0;
    f.weapons.status[f.player].hidden = true;
    f.hud->AdvanceTime(0.1f);
    EXPECT_FALSE(f.Area("low_ammo_area")->IsVisible()) << "not while the weapon is hidden";
}

// Every module is first moved away from its starting state, so that a reset which skips one is
// noticed. No step runs after Reset: the health bar is at 0 and the weapon name empty until the
// next AdvanceTime fills them.
TEST(ActorHudStatus, ResetPutsTheModulesBack)
{
    HudFixture f;
    HudWeaponStatus s = Rifle();
    s.remaining[0] = 1;
    f.weapons.status[f.player] = s;
    f.hud->ShowLowAmmoNotification(true);
    f.hud->AdvanceTime(0.0f);
    f.hud->BatteryProgressStart(3.0f);
    f.hud->StatusBar_OnWeaponChange(0, ActorHud::BTS_SHELL);
    f.hud->AdrenalineSetValue(0.3f, false);
    // The mark is shown directly, because a weapon with an ordinary capacity would not bring it
    // up.
    f.Area("bullet_inf_1")->SetVisible(true, false);
    f.hud->Reset();
    EXPECT_FALSE(f.Area("low_ammo_area")->IsVisible());
    EXPECT_FALSE(f.hud->IsLowAmmoShown(0));
    EXPECT_FALSE(f.Area("battery")->IsVisible());
    // A reset battery holds -1, which differs from the 0 left by one that has run out.
    EXPECT_FLOAT_EQ(f.hud->GetBatteryRemaining(), -1.0f);
    EXPECT_EQ(f.hud->GetBulletStyle(0), ActorHud::BTS_BULLET);
    EXPECT_FALSE(f.Area("bullet_inf_1")->IsVisible());
    EXPECT_FLOAT_EQ(f.hud->GetAdrenalineValue(), 1.0f);
    EXPECT_FLOAT_EQ(f.Bar("health_progress_bar_1")->GetValue(), 0.0f);
    EXPECT_EQ(f.TextOf("status_bar_weapon_name_1"), "");
}

// The numbers are one below the range, the first past its end, and one far outside. Each call has
// to return without touching any player's entry.
TEST(ActorHudStatus, PlayerNumbersOutsideTheFourAreIgnored)
{
    HudFixture f;
    for (int32_t player : {-1, 4, 1000}) {
        f.hud->StatusBar_OnWeaponChange(player, ActorHud::BTS_SHELL);
        f.hud->StatusBar_OnAim(player, false);
        f.hud->HealthBar_Show(player, 50.0f);
        f.hud->HealthBar_Hide(player);
        f.hud->HealthBar_ShowAddEffect(player, 5.0f);
    }
    // The calls above passed BTS_SHELL, so a write that landed on one of the real players would
    // show as a changed style.
    for (int p = 0; p < ActorHud::kPlayers; ++p) EXPECT_EQ(f.hud->GetBulletStyle(p), ActorHud::BTS_BULLET);
    f.hud->StatusBar_OnAim(0, false);
    EXPECT_FALSE(f.Area("no_aim_area_1")->IsVisible());
    EXPECT_GT(f.Area("no_aim_area_1")->GetCurrentVisibleTime(), 0.0f) << "a flash: shown, then fading out";
}

}  // namespace
}  // namespace tvk::test
