// The demo's page files with a recording canvas: the loading page fills its bar from the load's
// progress, and the options page reads the player's settings when it shows and writes them back
// as its choices change.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiChoice.h"
#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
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

}  // namespace
