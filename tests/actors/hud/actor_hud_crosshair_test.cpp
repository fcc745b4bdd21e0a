// The crosshairs: reload spin, aimed red, red-cross pulse, shot pulse, styles by weapon, the flash,
// the blur trail (and its bounds on outside positions) and when the pieces show.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "actors/hud/HudAimFixture.h"
#include "actors/hud/HudPlace.h"
#include "gui/Gui.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

TEST(ActorHudCrosshair, AReloadWithoutDurationTurnsOnceAQuarterSecond)
{
    HudAimFixture f;
    f.hud->Crosshair_OnReloadStart(0, 0.0f);
    f.hud->Crosshair_AdvanceTime(0.125f);
    EXPECT_FLOAT_EQ(f.Area("crosshair_circle")->GetRotation(), 0.0f);
    f.hud->Crosshair_AdvanceTime(0.125f);
    EXPECT_NEAR(f.Area("crosshair_circle")->GetRotation(), kHudPi, 1e-5f);
    EXPECT_NEAR(f.Area("crosshair_shoot")->GetRotation(), kHudPi, 1e-5f);
    // Reloading fades the crosshair to 0.35.
    EXPECT_EQ(AlphaOf(f.Color("crosshair_circle")), uint32_t(0.35f * 255.0f));

    // A second start goes on from where the spin is; the end turns both back.
    f.hud->Crosshair_OnReloadStart(0, 1.0f);
    EXPECT_FLOAT_EQ(f.hud->GetReloadProgress(0), 0.25f);
    f.hud->Crosshair_OnReloadEnd(0);
    EXPECT_EQ(f.hud->GetReloadProgress(0), -1.0f);
    EXPECT_EQ(f.Area("crosshair_circle")->GetRotation(), 0.0f);
}

TEST(ActorHudCrosshair, AimedRedShowsOverAFadedCrosshairUnlessShootingGallery)
{
    struct Case {
        const char* what;
        float size;
        bool gallery;
        uint32_t circle;
    };
    const uint32_t player = GameParams::PLAYER_COLOR[0] & 0x00ffffffu;
    const Case cases[] = {
        {"faded out by its size", 4.0f, false, 0xffff3020u},
        {"shooting gallery", 4.0f, true, player},
        {"half faded, gallery", 3.0f, true, (uint32_t(0.5f * 255.0f) << 24) | player},
    };
    for (const Case& c : cases) {
        HudAimFixture f;
        f.title.gallery = c.gallery;
        f.actors.world.SetCrossHairSize(c.size);
        f.hud->Crosshair_SetAimedState(0, ActorHud::CAS_RED);
        f.hud->Crosshair_AdvanceTime(0.1f);
        EXPECT_EQ(f.Color("crosshair_circle"), c.circle) << c.what;
        EXPECT_EQ(f.Color("crosshair_shoot"), c.circle) << c.what;
    }
}

TEST(ActorHudCrosshair, TheRedCrossPulsesBetweenHalfAndFullAlphaAndHidesTheCrosshair)
{
    HudAimFixture f;
    f.hud->Crosshair_WiiRedCrossShow(0);
    f.hud->Crosshair_AdvanceTime(kHudPi / 10.0f);
    EXPECT_TRUE(f.Area("wii_cross")->IsVisible());
    EXPECT_EQ(AlphaOf(f.Color("wii_cross")), 255u);
    EXPECT_EQ(AlphaOf(f.Color("crosshair_circle")), 0u);
    f.hud->Crosshair_AdvanceTime(kHudPi / 10.0f);
    EXPECT_EQ(AlphaOf(f.Color("wii_cross")), 127u);

    // Aimed state 2 pulses without the flag and keeps the crosshair.
    f.hud->Crosshair_WiiRedCrossHide(0);
    f.hud->Crosshair_SetAimedState(0, ActorHud::CAS_RED_CROSS_PULSE);
    f.hud->Crosshair_AdvanceTime(0.1f);
    EXPECT_TRUE(f.Area("wii_cross")->IsVisible());
    EXPECT_EQ(AlphaOf(f.Color("crosshair_circle")), 255u);

    f.hud->Crosshair_SetAimedState(0, ActorHud::CAS_NORMAL);
    f.hud->Crosshair_AdvanceTime(0.1f);
    EXPECT_FALSE(f.Area("wii_cross")->IsVisible());
}

TEST(ActorHudCrosshair, AShotPulsesTheSizeAndRunsThePlayersEvent)
{
    HudAimFixture f;
    f.hud->StatusBar_OnShot(0);
    EXPECT_FLOAT_EQ(f.PageTime(), 0.6f);
    const struct {
        float dt, size;
    } steps[] = {{0.05f, 84.0f * 1.3f}, {0.025f, 84.0f * 0.7f}, {0.03f, 84.0f}};
    for (const auto& step : steps) {
        f.hud->Crosshair_AdvanceTime(step.dt);
        EXPECT_NEAR(f.Area("crosshair_area")->GetSize().x, step.size, 1e-3f);
        EXPECT_NEAR(f.Area("crosshair_area")->GetSize().y, step.size, 1e-3f);
    }
    EXPECT_EQ(f.hud->GetShotPulseTime(0), -1.0f);
}

TEST(ActorHudCrosshair, StylesFollowTheWeaponFamilyOrTheCatalogue)
{
    struct Case {
        int32_t grip, item_type;
        const char* catalogue;
        float circle, blur;
    };
    const Case cases[] = {
        {1, 1, nullptr, 0.2f, 0.25f},                // shotgun
        {1, 2, nullptr, 0.1f, 0.15f},                // another two-handed gun: the rifle's
        {5, 0, nullptr, 0.3f, 0.35f},                // knife
        {5, 0, "crosshair_special", 0.4f, 0.45f},    // the catalogue entry wins
    };
    for (const Case& c : cases) {
        HudAimFixture f;
        f.host.catalogue_style = c.catalogue;
        f.host.catalogue_blur = c.catalogue ? "crosshair_special_blur" : nullptr;
        f.hud->Crosshair_SetTypeState(0, ActorHud::CrosshairTypeForGrip(c.grip, c.item_type));
        EXPECT_TRUE(f.hud->IsCrosshairTypeChanged(0));
        f.hud->Crosshair_AdvanceTime(0.0f);
        EXPECT_FALSE(f.hud->IsCrosshairTypeChanged(0));
        for (const char* ring : {"crosshair_circle", "crosshair_shoot", "crosshair_circle_TPC"})
            EXPECT_FLOAT_EQ(f.Pulse(ring), c.circle) << ring << " grip " << c.grip;
        EXPECT_FLOAT_EQ(f.Pulse("ch_blur_10"), c.blur) << c.grip;
    }
    EXPECT_EQ(ActorHud::CrosshairTypeForGrip(0, 1), ActorHud::CTS_PISTOL);
    EXPECT_EQ(ActorHud::CrosshairTypeForGrip(7, 1), ActorHud::CTS_RIFLE);
}

TEST(ActorHudCrosshair, TheFlashLightensTheColourTwiceASecond)
{
    HudAimFixture f;
    GameParams::PLAYER_COLOR[0] = 0xff000000u;
    f.host.flashing = true;
    f.hud->Crosshair_AdvanceTime(0.0625f);  // a quarter of a flash: halfway to white
    EXPECT_EQ(f.Color("crosshair_circle"), 0xff7f7f7fu);
    f.hud->Crosshair_AdvanceTime(0.0625f);  // the peak
    EXPECT_EQ(f.Color("crosshair_circle"), 0xffffffffu);
    f.host.flashing = false;
    f.hud->Crosshair_AdvanceTime(0.0625f);
    EXPECT_EQ(f.Color("crosshair_circle"), 0xff000000u);
    EXPECT_EQ(f.hud->GetFlashTime(0), -1.0f);
    GameParams::ResetStatics();
}

TEST(ActorHudCrosshair, TheBlurTrailFollowsAMovingCrosshairOnly)
{
    HudAimFixture f;
    EXPECT_EQ(f.hud->GetBlurAreaCount(0), 9);  // ten numbers with one missing
    for (int k = 0; k < 8; ++k) f.hud->Crosshair_SetPosition(0, VECTOR2(0.1f, 0.1f));
    f.hud->Crosshair_AdvanceTime(0.1f);
    EXPECT_FALSE(f.Area("ch_blur_01")->IsVisible()) << "a still crosshair leaves no trail";

    // Seven steps of 0.001 make a trail of 0.007 × 300 = 2 areas.
    for (int k = 1; k <= 7; ++k) f.hud->Crosshair_SetPosition(0, VECTOR2(0.1f + 0.001f * float(k), 0.1f));
    f.hud->Crosshair_AdvanceTime(0.1f);
    EXPECT_TRUE(f.Area("ch_blur_01")->IsVisible());
    EXPECT_TRUE(f.Area("ch_blur_02")->IsVisible());
    EXPECT_FALSE(f.Area("ch_blur_03")->IsVisible());
    // The first sits on the crosshair, faintest alpha 25 there.
    EXPECT_NEAR(f.Area("ch_blur_01")->Placement().position.x, 0.107f, 1e-6f);
    EXPECT_EQ(AlphaOf(f.Color("ch_blur_01")), 25u);
    EXPECT_EQ(AlphaOf(f.Color("ch_blur_02")), uint32_t((1.0f - 1.0f / 2.4f) * 25.0f));
    EXPECT_FLOAT_EQ(f.Area("ch_blur_02")->GetSize().x, 84.0f);

    // Hidden crosshairs (the GUI holding the controls) take their trail with them.
    f.host.allowed = false;
    f.hud->Crosshair_AdvanceTime(0.1f);
    EXPECT_FALSE(f.Area("ch_blur_01")->IsVisible());
    EXPECT_FALSE(f.Area("crosshair_area")->IsVisible());
}

// The HUD leaves an element that is already as it asks alone: what another writer did between
// frames must still be undone, and every area of a long trail sits on its segment of the history.
TEST(ActorHudCrosshair, TheTrailIsSetAgainEachFrameWhateverElseTouchedIt)
{
    HudAimFixture f;
    std::vector<GuiArea*> blur;
    for (int k = 1; k <= 10; ++k) {
        const std::string name = std::string("ch_blur_") + (k < 10 ? "0" : "") + std::to_string(k);
        if (GuiArea* area = f.Area(name.c_str())) blur.push_back(area);
    }
    ASSERT_EQ(blur.size(), 9u);
    // Steps of 0.002, 0.004, ... 0.014: a trail of 0.056 × 300, so all nine areas show.
    VECTOR2 history[8];
    float x = 0.0f;
    for (int k = 0; k < 8; ++k) {
        x += 0.002f * float(k);
        f.hud->Crosshair_SetPosition(0, VECTOR2(x, -0.5f * x));
        history[7 - k] = VECTOR2(x, -0.5f * x);
    }
    f.hud->Crosshair_AdvanceTime(0.1f);
    for (size_t j = 0; j < blur.size(); ++j) {
        ASSERT_TRUE(blur[j]->IsVisible()) << j;
        const float u = float(j) * 7.0f / 9.0f;
        const int s = u <= 1.0f ? 0 : int(std::ceil(u)) - 1;
        const float t = u - float(s);
        EXPECT_FLOAT_EQ(blur[j]->Placement().position.x, history[s].x * (1.0f - t) + history[s + 1].x * t) << j;
        EXPECT_FLOAT_EQ(blur[j]->Placement().position.y, history[s].y * (1.0f - t) + history[s + 1].y * t) << j;
    }

    // Another writer hides one, fades one in and fades one out; the next frame shows all three
    // at once, as the GUI's own call does.
    blur[0]->SetVisible(false, false);
    blur[1]->SetVisible(false, false);
    blur[1]->SetVisible(true, true);
    blur[2]->SetVisible(false, true);
    ASSERT_NE(blur[1]->GetCurrentVisibleTime(), 0.0f);
    f.hud->Crosshair_AdvanceTime(0.1f);
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(blur[size_t(j)]->IsVisible()) << j;
        EXPECT_EQ(blur[size_t(j)]->GetCurrentVisibleTime(), 0.0f) << j;
    }

    // And hides again what another writer showed once the trail is gone.
    for (int k = 0; k < 8; ++k) f.hud->Crosshair_SetPosition(0, VECTOR2(x, 0.0f));
    f.hud->Crosshair_AdvanceTime(0.1f);
    ASSERT_FALSE(blur[4]->IsVisible());
    blur[4]->SetVisible(true, false);
    f.hud->Crosshair_AdvanceTime(0.1f);
    EXPECT_FALSE(blur[4]->IsVisible());
}

TEST(ActorHudCrosshair, ATrailLengthFromOutsidePositionsIsBoundedBeforeConversion)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float length;
        int32_t count;
    } cases[] = {{std::nanf(""), 0}, {-1.0f, 0}, {1e30f, 100}, {inf, 100}, {0.1f, 30}, {0.5f, 100}};
    for (const auto& c : cases) EXPECT_EQ(ActorHud::BlurTrailCount(c.length, 100), c.count) << c.length;

    HudAimFixture f;
    f.hud->Crosshair_SetPosition(0, VECTOR2(3e38f, 0.0f));
    f.hud->Crosshair_SetPosition(0, VECTOR2(-3e38f, std::nanf("")));
    f.hud->Crosshair_AdvanceTime(0.1f);
    EXPECT_EQ(f.hud->GetBlurAreaCount(0), 9);
}

TEST(ActorHudCrosshair, PiecesShowOnlyForLivingPlayersWhileTheGameRuns)
{
    HudAimFixture f;
    f.hud->Crosshair_AdvanceTime(0.0f);
    EXPECT_TRUE(f.Area("crosshair_area")->IsVisible());
    EXPECT_FALSE(f.Area("crosshair_area_2")->IsVisible()) << "no second player";

    f.actors.world.Pause(true);
    f.hud->Crosshair_AdvanceTime(0.0f);
    EXPECT_FALSE(f.Area("crosshair_area")->IsVisible());
    f.actors.world.Pause(false);

    f.host.allowed = false;
    f.host.rail = true;  // the rail mode shows the crosshair and hides the circles
    f.hud->Crosshair_AdvanceTime(0.0f);
    EXPECT_TRUE(f.Area("crosshair_area")->IsVisible());
    EXPECT_FALSE(f.Area("crosshair_circle")->IsVisible());
}

TEST(ActorHudCrosshair, NameTagsAreHiddenOutsideMultiplayer)
{
    HudAimFixture f;
    HudActor* other = f.Object(VECTOR3(0.0f, 0.0f, 5.0f), 40);
    f.Area("crosshair_player")->SetVisible(true, false);
    f.Area("teammate_01")->SetVisible(true, false);
    f.hud->Crosshair_SetPlayer(other, true);
    const uint32_t ids[] = {40};
    f.hud->Crosshair_ShowTeamMates(ids, 1);
    EXPECT_FALSE(f.Area("crosshair_player")->IsVisible());
    EXPECT_FALSE(f.Area("teammate_01")->IsVisible());
}

// The demo's own page: a crosshair swept across a third of the screen leaves all hundred blur
// areas along its path, faint and in the player's colour, its arms take that colour, and the red
// cross sits on the crosshair with its pulse; standing still, the trail goes.
TEST(ActorHudCrosshair, OnTheDemoPageASweptCrosshairLeavesAHundredBlurAreasAndTheRedCrossSitsOnIt)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(SourceDir() / "data/gui/pages/hud.xml");
    HudAimFixture f(std::string(bytes.begin(), bytes.end()));
    ASSERT_NE(f.Page(), nullptr);
    f.hud->AdvanceTime(0.0f);
    f.hud->ShowHud(true);
    ASSERT_EQ(f.hud->GetBlurAreaCount(0), ActorHud::kBlurAreas);
    // Eight positions 0.05 apart: a trail of 0.35, 105 areas' worth.
    for (int k = 0; k < 8; ++k) f.hud->Crosshair_SetPosition(0, VECTOR2(-0.2f + 0.05f * float(k), 0.1f));
    f.hud->Crosshair_SetAimedState(0, ActorHud::CAS_RED_CROSS_PULSE);
    f.hud->AdvanceTime(1.0f / 30.0f);

    const uint32_t player = GameParams::PLAYER_COLOR[0] & 0x00ffffffu;
    EXPECT_EQ(f.Color("crosshair_circle"), 0xff000000u | player);
    for (const char* arm : {"crosshair_left", "crosshair_right", "crosshair_top", "crosshair_bottom"})
        EXPECT_EQ(f.Color(arm), 0xff000000u | player) << arm;
    for (int k = 1; k <= 100; ++k) {
        const std::string name = std::string("ch_blur_") + (k < 10 ? "0" : "") + std::to_string(k);
        GuiArea* blur = f.Area(name.c_str());
        ASSERT_TRUE(blur->IsVisible()) << name;
        EXPECT_EQ(blur->GetColor() & 0x00ffffffu, player) << name;
        EXPECT_LE(AlphaOf(blur->GetColor()), 25u) << name;
    }
    // The newest copy sits on the crosshair, the oldest at the start of the sweep.
    EXPECT_NEAR(hud::PlacedAt(f.Area("ch_blur_01")).x, 0.15f, 1e-5f);
    EXPECT_NEAR(hud::PlacedAt(f.Area("ch_blur_100")).x, -0.2f + 0.35f / 100.0f, 1e-4f);
    GuiArea* red = f.Area("wii_cross");
    ASSERT_TRUE(red->IsVisible());
    EXPECT_NEAR(hud::PlacedAt(red).x, 0.15f, 1e-6f);
    EXPECT_NEAR(hud::PlacedAt(red).y, 0.1f, 1e-6f);

    for (int k = 0; k < 8; ++k) f.hud->Crosshair_SetPosition(0, VECTOR2(0.15f, 0.1f));
    f.hud->AdvanceTime(1.0f / 30.0f);
    for (int k = 1; k <= 100; ++k) {
        const std::string name = std::string("ch_blur_") + (k < 10 ? "0" : "") + std::to_string(k);
        EXPECT_FALSE(f.Area(name.c_str())->IsVisible()) << name;
    }
}

}  // namespace
}  // namespace tvk::test
