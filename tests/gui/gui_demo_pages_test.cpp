// The demo's page files with a recording canvas: the loading page fills its bar from the load's
// progress, the options page reads the player's settings when it shows and writes them back as
// its choices change, and the HUD page holds the elements, styles and events its modules look up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiArea.h"
#include "gui/GuiChoice.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "gui/GuiText.h"
#include "support/GuiFixture.h"
#include "support/TestSupport.h"

namespace {

using tvk::test::GuiFixture;

GuiPage* DemoPage(GuiFixture& f, const char* file)
{
    const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(tvk::test::SourceDir() / "data/gui/pages" / file);
    return f.AddPage(std::string(bytes.begin(), bytes.end()));
}

TEST(GuiDemoPages, TheLoadingPageFillsNoneHalfAndAllOfItsBar)
{
    struct Case {
        const char* progress;
        float fill;  // the fill's width: the bar (600) less 3 on each side, times the value
    };
    for (const Case& c : {Case{"0.000000", 0.0f}, Case{"0.500000", 297.0f}, Case{"1.000000", 594.0f}}) {
        GuiFixture f;
        for (const char* file : {"loading.xml", "loading2.xml"}) {
            GuiPage* page = DemoPage(f, file);
            ASSERT_NE(page, nullptr) << file;
            f.host.values["state LoadMap.LOAD_PROGRESS"] = c.progress;
            f.gui->ShowPage(page);
            f.Frames(3);  // the page reads the progress every 0.05 s
            EXPECT_FLOAT_EQ(page->GetProgress("bar")->GetValue(), std::stof(c.progress)) << file;
            f.canvas.ClearDraws();
            f.Frames(1);
            // Background, bar and fill: the fill is the last quad, starting 3 inside the bar.
            ASSERT_GE(f.canvas.quads.size(), 3u) << file;
            const auto& bar = f.canvas.quads[f.canvas.quads.size() - 2];
            const auto& fill = f.canvas.quads.back();
            EXPECT_FLOAT_EQ(bar.corners[1].x - bar.corners[0].x, 600.0f) << file;
            EXPECT_FLOAT_EQ(fill.corners[0].x, bar.corners[0].x + 3.0f) << file;
            EXPECT_NEAR(fill.corners[1].x - fill.corners[0].x, c.fill, 1e-3f) << file << " " << c.progress;
            f.gui->HidePage(page);
        }
    }
}

TEST(GuiDemoPages, TheOptionsPageReadsAndWritesThePlayersSettings)
{
    GuiFixture f;
    f.host.values["options -1.difficulty"] = "2";
    f.host.values["options -1.music_volume"] = "7";
    f.host.values["options -1.bullet_camera"] = "1";
    GuiPage* page = DemoPage(f, "options.xml");
    ASSERT_NE(page, nullptr);
    f.gui->SetCurrentPage(page, false, true);
    EXPECT_EQ(page->GetChoice("difficulty")->GetIndex(), 2);
    EXPECT_EQ(page->GetChoice("music_volume")->GetIndex(), 7);
    EXPECT_EQ(page->GetChoice("bullet_camera")->GetIndex(), 1);
    EXPECT_EQ(f.host.trace.back(), "core OptionsLoad=") << "the settings count as unchanged once read";
    f.host.trace.clear();
    f.Frames(10);
    page->SetCurrentButton(page->GetChoice("difficulty"), 1);
    EXPECT_TRUE(page->OnKeyDown(0, 0, 2));
    EXPECT_EQ(f.host.trace, (std::vector<std::string>{"options -1.difficulty=1", "core OptionsSetDirtyFlag="}));
    f.host.trace.clear();
    EXPECT_TRUE(page->OnKeyDown(0, 0, 5));
    EXPECT_EQ(f.host.trace.front(), "core OptionsSave=1") << "back saves the settings";
}

// The compass, damage-direction, boss and marker modules find their pieces by these names (a
// missing one is skipped silently, so the yard would show nothing of it); the styles and events
// are the ones they set and run.
TEST(GuiDemoPages, TheHudPageHoldsTheCompassDamageBossAndMarkerElements)
{
    GuiFixture f;
    GuiPage* page = DemoPage(f, "hud.xml");
    ASSERT_NE(page, nullptr);
    std::vector<std::string> areas = {"compass_bar", "compass_bar_icon", "compass_bar_back", "compass_bar_star",
                                      "damage_bars", "targets", "boss_health_area", "boss_icon",
                                      "crosshair_circle", "crosshair_shoot"};
    std::vector<std::string> texts = {"compass_bar_text"};
    for (int k = 1; k <= 4; ++k) areas.push_back("compass_bar_area" + std::to_string(k));
    for (int k = 1; k <= 6; ++k) {
        areas.push_back("damage_bars_area" + std::to_string(k));
        areas.push_back("targets_icon" + std::to_string(k));
        texts.push_back("targets_text" + std::to_string(k));
    }
    for (const std::string& name : areas) EXPECT_NE(page->GetArea(name.c_str(), false), nullptr) << name;
    for (const std::string& name : texts) EXPECT_NE(page->GetText(name.c_str()), nullptr) << name;
    EXPECT_NE(page->GetProgress("boss_health_progress_bar"), nullptr);
    for (const char* style : {"compass_bar_icon_up", "compass_bar_icon_down", "compass_bar_icon_normal",
                              "targets_arrow", "targets_circle", "targets_square", "defence_boss_icon_kovrel",
                              "boss_icon_bear", "boss_icon_hyena", "boss_icon_rhino", "crosshair_rifle"})
        EXPECT_NE(page->GetStyle(style, false), nullptr) << style;
    for (const char* event : {"boss_health_show", "boss_health_hit", "boss_health_hide"})
        EXPECT_NE(page->GetEvent(event, false), nullptr) << event;
    // Hidden until the HUD shows them.
    EXPECT_FALSE(page->GetArea("boss_health_area", false)->IsVisible());
    EXPECT_FALSE(page->GetArea("damage_bars_area1", false)->IsVisible());
}

// The crosshair module finds player 1's red cross, arms and blur trail by these names; all sit in
// the module's area (hiding it hides them), and the red cross and the trail wait hidden until the
// HUD shows them.
TEST(GuiDemoPages, TheHudPageHoldsTheRedCrossTheArmsAndAHundredBlurAreas)
{
    GuiFixture f;
    GuiPage* page = DemoPage(f, "hud.xml");
    ASSERT_NE(page, nullptr);
    GuiArea* module = page->GetArea("crosshair", false);
    ASSERT_NE(module, nullptr);
    const auto inModule = [&](const std::string& name) {
        GuiArea* area = page->GetArea(name.c_str(), false);
        for (GuiArea* up = area ? area->GetParentArea() : nullptr; up; up = up->GetParentArea())
            if (up == module) return area;
        return static_cast<GuiArea*>(nullptr);
    };
    for (const char* arm : {"crosshair_left", "crosshair_right", "crosshair_top", "crosshair_bottom"})
        EXPECT_NE(inModule(arm), nullptr) << arm;
    GuiArea* red = inModule("wii_cross");
    ASSERT_NE(red, nullptr);
    EXPECT_FALSE(red->IsVisible());
    for (int k = 1; k <= 100; ++k) {
        const std::string name = std::string("ch_blur_") + (k < 10 ? "0" : "") + std::to_string(k);
        GuiArea* blur = inModule(name);
        ASSERT_NE(blur, nullptr) << name;
        EXPECT_FALSE(blur->IsVisible()) << name;
    }
    EXPECT_EQ(page->GetArea("ch_blur_101", false), nullptr);
    for (const char* style : {"red_cross", "crosshair_rifle_blur", "crosshair_shotgun_blur", "crosshair_pistol_blur",
                              "crosshair_knife_blur"})
        EXPECT_NE(page->GetStyle(style, false), nullptr) << style;
}

}  // namespace
