// The compass bar, the damage-direction bars, the boss health bar and the objective markers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/hud/HudAimFixture.h"
#include "actors/hud/HudPlace.h"
#include "actors/BaseActor.h"
#include "objects/ObjectTypes.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// The per-frame texts (distances, counts, the timer) are left alone when they already hold the
// same characters as a plain safe text, and written again whatever else another writer left.
TEST(ActorHudTexts, ATextIsWrittenUnlessItAlreadyHoldsTheSameSafeCharacters)
{
    // Pairs a name for the failure message with a step that leaves the text in some earlier state.
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    struct Case {
        const char* name;
        void (*before)(GuiText*);
    };
    const Case cases[] = {
        {"the same characters", [](GuiText* t) { t->SetTextASCII("12.5", true); }},
        {"other characters", [](GuiText* t) { t->SetTextASCII("99", true); }},
        {"a longer text", [](GuiText* t) { t->SetTextASCII("12.50", true); }},
        {"a shorter text", [](GuiText* t) { t->SetTextASCII("12.", true); }},
        {"the same characters, unsafe", [](GuiText* t) { t->SetTextASCII("12.5", false); }},
        {"a library text", [](GuiText* t) { t->SetTextID(121000); }},
        {"no text", [](GuiText* t) { t->SetTextASCII(nullptr, true); }},
        {"the same characters with key names",
         [](GuiText* t) {
             t->SetAttribute("parse_text", "1");
             t->SetTextASCII("12.5", true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that no text or attribute is left over from the one
        // before.
        HudAimFixture f;
        GuiText* text = f.Text("compass_bar_text");
        ASSERT_NE(text, nullptr);
        c.before(text);
        // Whatever stood there, the outcome must be the same: these characters, marked safe, with
        // no library id. The longer and shorter cases catch a comparison that stops at the end of
        // one of the two strings.
        tvk::hud::WriteText(text, "12.5");
        EXPECT_EQ(f.TextOf("compass_bar_text"), "12.5");
        EXPECT_TRUE(text->GetText().safe);
        EXPECT_EQ(text->GetText().text_id, kGuiNoTextId);
    }
}

TEST(ActorHudCompass, TheObjectiveDistanceShowsWithADecimalUpTo20)
{
    // One distance on each side of the limit: 12 keeps its decimal, and 35 is shown whole.
    const struct {
        float distance;
        const char* text;
    } cases[] = {{12.0f, "12.0"}, {35.0f, "35"}};
    for (const auto& c : cases) {
        HudAimFixture f;
        f.host.primary = f.Object(VECTOR3(0.0f, 0.0f, c.distance), 50);
        f.hud->CompassBar_AdvanceTime(0.1f);
        EXPECT_EQ(f.TextOf("compass_bar_text"), c.text);
        EXPECT_TRUE(f.Area("compass_bar_icon")->IsVisible());
        // Straight ahead: the icon at the centre, at its page height.
        EXPECT_NEAR(f.Area("compass_bar_icon")->Placement().position.x, 0.0f, 1e-6f);
        // The page gives these heights as 30% and 40%. The update moves the elements sideways
        // only, so the heights must survive it.
        EXPECT_FLOAT_EQ(f.Area("compass_bar_icon")->Placement().position.y, 0.3f);
        EXPECT_FLOAT_EQ(f.Area("compass_bar_text")->Placement().position.y, 0.4f);
    }
    // The fixtures of the loop are gone by now, so this one's doubles are the installed ones. The
    // icon is made visible first, to prove that the update hides it when there is no objective.
    HudAimFixture none;
    none.Area("compass_bar_icon")->SetVisible(true, false);
    none.hud->CompassBar_AdvanceTime(0.1f);
    EXPECT_FALSE(none.Area("compass_bar_icon")->IsVisible());
    EXPECT_FALSE(none.Area("compass_bar_text")->IsVisible());
}

TEST(ActorHudCompass, ATargetAtTheOwnersPositionHasNoBearing)
{
    HudAimFixture f;
    // The offset to the target has zero length, so it has no direction. The checks for finite
    // values below make sure that no division by that length reaches the shown bearing or heading.
    f.host.primary = f.Object(VECTOR3(0.0f, 0.0f, 0.0f), 50);
    f.hud->CompassBar_AdvanceTime(0.1f);
    EXPECT_FALSE(f.Area("compass_bar_icon")->IsVisible());
    EXPECT_FALSE(f.Area("compass_bar_text")->IsVisible());
    EXPECT_TRUE(std::isfinite(f.hud->GetShownBearing()));
    EXPECT_TRUE(std::isfinite(f.hud->GetShownHeading()));
}

TEST(ActorHudCompass, TheStripShowsTheHeadingLessTheRotation)
{
    HudAimFixture f;
    f.hud->CompassBar_SetRotation(90.0f);
    EXPECT_NEAR(f.hud->CompassBar_GetRotation(), 90.0f, 1e-4f);
    // Looking along +x (a heading of 90 degrees) less 90 degrees of rotation: north.
    f.hud->SetOwnerView(VECTOR3(1.0f, 0.0f, 0.0f), &f.camera);
    f.hud->CompassBar_AdvanceTime(0.1f);
    EXPECT_NEAR(f.hud->GetShownHeading(), 0.0f, 1e-5f);
    // For north the strip shows u from 17/256 to 129/256, a window 112/256 wide, and v from 1/8 to
    // 1/4.
    const VECTOR4 uv = f.Area("compass_bar_area2")->GetUV();
    EXPECT_NEAR(uv.x, 0.06640625f, 1e-6f);
    EXPECT_NEAR(uv.z, 0.50390625f, 1e-6f);
    EXPECT_FLOAT_EQ(uv.y, 0.125f);
    EXPECT_FLOAT_EQ(uv.w, 0.25f);
    // A target to the right: the icon goes right, capped at the bar's end.
    f.hud->CompassBar_SetRotation(0.0f);
    // The owner still looks along +x, so a target along -z lies 90 degrees to the right. Zero is
    // the centre of the bar and 0.5 its right end, where the icon stops.
    f.host.primary = f.Object(VECTOR3(0.0f, 0.0f, -10.0f), 50);
    f.hud->CompassBar_AdvanceTime(0.1f);
    EXPECT_NEAR(f.Area("compass_bar_icon")->Placement().position.x, 0.5f, 1e-5f);
}

TEST(ActorHudDamageBars, TheSeventhHitReusesTheFirstBar)
{
    HudAimFixture f;
    HudActor* source = f.Object(VECTOR3(5.0f, 0.0f, 0.0f), 60);
    // Six hits use up the six bars, so the next index wraps round to 0.
    for (int k = 0; k < 6; ++k) f.hud->DamageBars_SetDamage(source, 10.0f);
    EXPECT_EQ(f.hud->GetNextDamageBar(), 0);
    f.hud->DamageBars_AdvanceTime(1.0f);
    f.hud->DamageBars_SetDamage(source, 10.0f);
    EXPECT_EQ(f.hud->GetNextDamageBar(), 1);
    // A hit starts its bar's timer at 1.5. The first six have lost 1.0 since then and stand at
    // 0.5, while the reused first bar starts again at the full 1.5.
    EXPECT_FLOAT_EQ(f.hud->GetDamageTimer(0), 1.5f);
    EXPECT_FLOAT_EQ(f.hud->GetDamageTimer(1), 0.5f);
    // To the right of a player looking along +z.
    EXPECT_NEAR(f.Area("damage_bars_area1")->GetRotation(), kHudPi / 2.0f, 1e-5f);
    // Bar 2 had 0.5 left and runs out, but bar 1 goes from 1.5 to 0.9 and stays.
    f.hud->DamageBars_AdvanceTime(0.6f);
    EXPECT_FALSE(f.Area("damage_bars_area2")->IsVisible()) << "ran out and fades";
    EXPECT_TRUE(f.Area("damage_bars_area1")->IsVisible());
}

TEST(ActorHudDamageBars, AlphaFollowsTheDamageWithinItsCaps)
{
    // The alpha values span 0.2 to 0.8 of 255. The middle case gives 0.5 * 255 = 127.5, cut to 127
    // by the cast. A damage that is not a number must give alpha 0 rather than an undefined
    // conversion.
    const struct {
        float damage;
        uint32_t alpha;
    } cases[] = {{40.0f, uint32_t(0.8f * 255.0f)}, {0.0f, uint32_t(0.2f * 255.0f)}, {20.0f, uint32_t(0.5f * 255.0f)},
                 {std::nanf(""), 0u}};
    for (const auto& c : cases) {
        HudAimFixture f;
        f.hud->DamageBars_SetDamage(f.Object(VECTOR3(0.0f, 0.0f, 3.0f), 60), c.damage);
        EXPECT_EQ(AlphaOf(f.Color("damage_bars_area1")), c.alpha) << c.damage;
        // Only the alpha may depend on the damage; the colour part stays white.
        EXPECT_EQ(f.Color("damage_bars_area1") & 0x00ffffffu, 0x00ffffffu);
    }
}

TEST(ActorHudDamageBars, ASourceAtTheOwnersPositionShowsNoBar)
{
    HudAimFixture f;
    f.hud->DamageBars_SetDamage(f.Object(VECTOR3(0.0f, 0.0f, 0.0f), 60), 10.0f);
    // The hit has no direction, so it must not use up a bar: the next index is still 0.
    EXPECT_EQ(f.hud->GetNextDamageBar(), 0);
    EXPECT_FALSE(f.Area("damage_bars_area1")->IsVisible());
    // Starts at a value other than 0, so the check below proves that the distance is written even
    // though the call returns false.
    float distance = 1.0f;
    float angle = 0.0f;
    EXPECT_FALSE(f.hud->DamageBars_GetDistanceAndAngle(VECTOR3(0.0f, 0.0f, 0.0f), distance, angle));
    EXPECT_EQ(distance, 0.0f);
}

TEST(ActorHudBossHealth, TheBarShowsTheBossHealthRatio)
{
    HudAimFixture f;
    HudActor* boss = f.Object(VECTOR3(0.0f, 0.0f, 8.0f), 70);
    // The bar's value is a ratio, so 30 of 100 reads as 0.3.
    boss->health = 30.0f;
    f.hud->ShowBossHealth(boss);
    EXPECT_FLOAT_EQ(f.PageTime(), 0.7f);
    EXPECT_TRUE(f.Area("boss_health_area")->IsVisible());
    f.hud->BossHealth_AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(f.Bar("boss_health_progress_bar")->GetValue(), 0.3f);
    EXPECT_EQ(f.hud->GetBossHealthActor(), boss);

    // The page time was last set to 0.7 by the show event, so 0.9 can only come from the hit event
    // that this drop causes.
    boss->health = 20.0f;
    f.hud->BossHealth_AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(f.PageTime(), 0.9f) << "a drop runs the hit event";

    // Health below zero ends the display: the hide event runs, the area goes and the HUD lets go
    // of the boss.
    boss->health = -1.0f;
    f.hud->BossHealth_AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(f.PageTime(), 0.8f);
    EXPECT_FALSE(f.Area("boss_health_area")->IsVisible());
    EXPECT_EQ(f.hud->GetBossHealthActor(), nullptr);
}

TEST(ActorHudBossHealth, ADeletedBossHidesTheBar)
{
    HudAimFixture f;
    // This boss is held by the test and is not put into the world, so the test decides when it
    // dies.
    auto boss = std::make_unique<HudActor>();
    f.hud->ShowBossHealth(boss.get());
    // The HUD must forget the boss at the moment of deletion, before any update, or the next one
    // would read a dead object. Hiding the area is left to that update.
    boss.reset();
    EXPECT_EQ(f.hud->GetBossHealthActor(), nullptr);
    f.hud->BossHealth_AdvanceTime(0.1f);
    EXPECT_FALSE(f.Area("boss_health_area")->IsVisible());
    EXPECT_FLOAT_EQ(f.PageTime(), 0.8f);
}

TEST(ActorHudBossHealth, APulseFlashesForOneSecondOfRealTime)
{
    HudAimFixture f;
    GuiProgress* bar = f.Bar("boss_health_progress_bar");
    f.hud->ShowBossHealth(f.Object(VECTOR3(0.0f, 0.0f, 8.0f), 70));
    f.hud->BossHealth_Pulse();
    // At half speed 0.25 of game time is 0.25 / 0.5 = 0.5 seconds of real time, so half of the
    // one-second pulse remains.
    f.actors.world.SetTimeScale(0.5f);
    f.hud->BossHealth_AdvanceTime(0.25f);
    EXPECT_FLOAT_EQ(f.hud->GetBossPulse(), 0.5f);
    // Halfway from the page colours to white and light grey, alpha included.
    EXPECT_EQ(bar->GetColor_h(), 0xffa0b0c0u);
    // The grey is 0xcc, or 204, for the colour channels: 0x10 is 16, and (16 + 204) / 2 = 110 or
    // 0x6e. Alpha goes towards 255, from 0x80 to 0xc0.
    EXPECT_EQ(bar->GetColor(), 0xc06e767eu);
    // This is a full second of real time with only half a second left, so the pulse must stop at
    // exactly 0 and not go below it.
    f.hud->BossHealth_AdvanceTime(0.5f);
    EXPECT_EQ(f.hud->GetBossPulse(), 0.0f);
    EXPECT_EQ(bar->GetColor(), 0x80102030u);
    // Ends the HUD while the page lives on in the fixture's GUI, so bar can still be read.
    f.hud.reset();
    EXPECT_EQ(bar->GetColor_h(), 0xff406080u) << "the page colours come back with the HUD's end";
}

TEST(ActorHudBossHealth, TheIconFollowsTheKindOfBoss)
{
    HudAimFixture f;
    HudActor* animal = f.Object(VECTOR3(0.0f, 0.0f, 8.0f), 70);
    animal->SetType(OT_ANIMAL);
    // This name id selects the style boss_icon_bear, which the page marks with a pulsing time of
    // 2.1.
    f.host.animal_name_id = 6021;
    f.hud->ShowBossHealth(animal);
    EXPECT_TRUE(f.Area("boss_icon")->IsVisible());
    EXPECT_FLOAT_EQ(f.Pulse("boss_icon"), 2.1f);
    // An id without an icon must hide the one left from the previous call, not keep showing it.
    f.host.animal_name_id = 17;
    f.hud->ShowBossHealth(animal);
    EXPECT_FALSE(f.Area("boss_icon")->IsVisible());
    f.hud->HideBossHealth();
    EXPECT_EQ(f.hud->GetBossHealthActor(), nullptr);
}

TEST(ActorHudTargets, MarkersShowNearRedAndFarWhite)
{
    HudAimFixture f;
    // One target for each range: near at 3, middle at 25 and far at 120. Markers are filled in
    // list order, so the first target uses targets_icon1.
    f.host.targets = {f.Object(VECTOR3(0.0f, 0.0f, 3.0f), 80), f.Object(VECTOR3(0.0f, 0.0f, 25.0f), 81),
                      f.Object(VECTOR3(0.0f, 0.0f, 120.0f), 82)};
    f.hud->Targets_AdvanceTime(0.1f);
    EXPECT_EQ(f.Color("targets_icon1"), 0xffff0000u);
    EXPECT_FLOAT_EQ(f.Pulse("targets_icon1"), 1.2f) << "a spinning circle when near";
    EXPECT_EQ(f.TextOf("targets_text1"), "3.0");
    // Same white as the far range but at half alpha, 0x80, with the square style's pulsing time of
    // 1.3.
    EXPECT_EQ(f.Color("targets_icon2"), 0x80ffffffu);
    EXPECT_FLOAT_EQ(f.Pulse("targets_icon2"), 1.3f);
    EXPECT_EQ(f.TextOf("targets_text2"), "25");
    EXPECT_TRUE(f.Area("targets_icon3")->IsVisible());
    // At 120 the icon stays and the distance text is dropped. Marker 4 has no target and must be
    // hidden.
    EXPECT_FALSE(f.Area("targets_text3")->IsVisible());
    EXPECT_FALSE(f.Area("targets_icon4")->IsVisible());

    // The targets are still in the list, so it is the defence mode alone that hides the markers.
    f.host.defense = true;
    f.hud->Targets_AdvanceTime(0.1f);
    EXPECT_FALSE(f.Area("targets_icon1")->IsVisible());
}

TEST(ActorHudTargets, OffScreenTargetsGetEdgeArrows)
{
    const struct {
        // The first target is far to the right and the second far above, both only 1 ahead. Zero
        // is the centre of the screen and y grows downwards, so the upper edge is -0.5. An arrow
        // with rotation 0 points right, and one turned by minus a quarter circle points up.
        VECTOR3 where;
        float x, y, rotation;
    } cases[] = {{VECTOR3(50.0f, 0.0f, 1.0f), 0.5f, 0.0f, 0.0f}, {VECTOR3(0.0f, 50.0f, 1.0f), 0.0f, -0.5f, -kHudPi / 2.0f}};
    for (const auto& c : cases) {
        HudAimFixture f;
        f.host.targets = {f.Object(c.where, 80)};
        f.hud->Targets_AdvanceTime(0.1f);
        GuiArea* icon = f.Area("targets_icon1");
        EXPECT_FLOAT_EQ(f.Pulse("targets_icon1"), 1.1f);
        EXPECT_NEAR(icon->Placement().position.x, c.x, 1e-5f);
        EXPECT_NEAR(icon->Placement().position.y, c.y, 1e-5f);
        EXPECT_NEAR(icon->GetRotation(), c.rotation, 1e-5f);
        // An edge arrow shows no distance, so its text is empty.
        EXPECT_EQ(f.TextOf("targets_text1"), "");
    }
}

TEST(ActorHudCompass, ScriptsSetTheRotationAndPickTheBoss)
{
    HudAimFixture f;
    ScriptTestState state;
    // The script gets the fixture's own HUD, so what it does can be checked from C++ on the same
    // object.
    ScriptBinding<ActorHud>::Push(state.L(), f.hud.get(), false);
    lua_setglobal(state.L(), "hud");
    HudActor* boss = f.Object(VECTOR3(0.0f, 0.0f, 8.0f), 70);
    ScriptBinding<BaseActor>::Push(state.L(), boss, false);
    lua_setglobal(state.L(), "boss");

    ASSERT_TRUE(state.Run("hud:CompassBar_SetRotation(45)").ok);
    EXPECT_NEAR(f.hud->CompassBar_GetRotation(), 45.0f, 1e-4f);
    // The argument is a valid script object of the wrong kind. The call must still succeed and
    // leave the boss unset, so a script mistake neither stops the script nor confuses the HUD.
    ASSERT_TRUE(state.Run("hud:ShowBossHealth(hud)").ok);
    EXPECT_EQ(f.hud->GetBossHealthActor(), nullptr) << "an object that is no actor does nothing";
    ASSERT_TRUE(state.Run("hud:ShowBossHealth(boss)").ok);
    EXPECT_EQ(f.hud->GetBossHealthActor(), boss);
    ASSERT_TRUE(state.Run("hud:HideBossHealth()").ok);
    EXPECT_EQ(f.hud->GetBossHealthActor(), nullptr);
}

// The demo's own page: the yard level script's call shows soldier 1's health with the human boss's
// icon, a hit on the boss runs the page's hit event (the icon lights up), and a hit on the player
// shows a damage bar turned to its source.
TEST(ActorHudBossHealth, TheDemoPageShowsTheYardsBossBarAndTheDamageBars)
{
    // Replaces the test page with the shipped one, so this test depends on the element names and
    // events in that file.
    const std::vector<uint8_t> bytes = ReadWholeFile(SourceDir() / "data/gui/pages/hud.xml");
    HudAimFixture f(std::string(bytes.begin(), bytes.end()));
    ASSERT_NE(f.Page(), nullptr);
    // Checked first because the readers of the fixture use these elements without a null check; a
    // renamed element stops the test here with its name.
    for (const char* name : {"boss_health_area", "boss_icon", "damage_bars_area1"})
        ASSERT_NE(f.Area(name), nullptr) << name;
    ASSERT_NE(f.Bar("boss_health_progress_bar"), nullptr);
    ScriptTestState state;
    ScriptBinding<ActorHud>::Push(state.L(), f.hud.get(), false);
    lua_setglobal(state.L(), "hud");
    HudActor* soldier = f.Object(VECTOR3(0.0f, 0.0f, 20.0f), 371);
    soldier->SetType(OT_ACTOR);  // a human soldier
    ScriptBinding<BaseActor>::Push(state.L(), soldier, false);
    lua_setglobal(state.L(), "soldier_1");

    ASSERT_TRUE(state.Run("hud:ShowBossHealth(soldier_1)").ok);
    EXPECT_EQ(f.hud->GetBossHealthActor(), soldier);
    EXPECT_TRUE(f.Area("boss_health_area")->IsVisible());
    EXPECT_TRUE(f.Area("boss_icon")->IsVisible());
    // Must be off before the hit, or the check after it would prove nothing.
    EXPECT_FALSE(f.Area("boss_icon")->IsHighlited());
    f.hud->BossHealth_AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(f.Bar("boss_health_progress_bar")->GetValue(), 1.0f);
    // The update before this one saw 100, so the fall to 40 counts as a hit and the bar goes from
    // 1.0 to 0.4.
    soldier->health = 40.0f;
    f.hud->BossHealth_AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(f.Bar("boss_health_progress_bar")->GetValue(), 0.4f);
    EXPECT_TRUE(f.Area("boss_icon")->IsHighlited()) << "the page's hit event ran";

    // The source lies along +x and the owner looks along +z, so the bar is turned a quarter circle
    // to the right.
    f.hud->DamageBars_SetDamage(f.Object(VECTOR3(5.0f, 0.0f, 0.0f), 372), 20.0f);
    EXPECT_TRUE(f.Area("damage_bars_area1")->IsVisible());
    EXPECT_NEAR(f.Area("damage_bars_area1")->GetRotation(), kHudPi / 2.0f, 1e-5f);
}

}  // namespace
}  // namespace tvk::test
