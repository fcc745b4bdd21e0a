// The demo's menus in game_exe: keys from TVK_INPUT_SCRIPT move the main menu's focus and start the
// demo level through "LoadMap", whose loading page fills its bar from the load's progress. One start
// of the game serves both tests; it ends once the level is in play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/GuiMenusFixture.h"

namespace {

using tvk::test::kMenuBackground;
using tvk::test::kMenuButton;

// Enter on the legal screen and on the title page, then Down, Up and Enter on "Play demo"; the
// loading page's screenshot after frame 86. The yard loads while the frames run unthrottled: how
// many frames its load spans depends on the machine (thousands under ThreadSanitizer on busy
// cores), so the run may take up to 8000 of them, and ends
// as soon as the level has run its first frame.
struct DemoStart {
    tvk::test::TempDir user;
    std::string log;
    int status = -1;

    DemoStart()
    {
        const std::string script =
            user.write("input.txt",
                       "# Enter on the legal screen, on the title page, then Down, Up and Enter on \"Play demo\".\n"
                       "15 down Enter\n16 up Enter\n40 down Enter\n41 up Enter\n60 down Down\n61 up Down\n"
                       "70 down Up\n71 up Up\n80 down Enter\n81 up Enter\n")
                .string();
        status = tvk::test::RunGameUntilLogged("TVK_FIXED_STEP=30 TVK_SCREENSHOT_AT=86 TVK_MAX_FRAMES=8000 TVK_INPUT_SCRIPT=" +
                                                   tvk::test::ShellQuote(script),
                                               tvk::test::GameWindowSwitches(), user.path(), "world: first frame of", &log);
    }
};

class GuiMenusLoadTest : public tvk::test::GuiMenusTest {
protected:
    static const DemoStart& Start()
    {
        static const DemoStart start;
        return start;
    }
    void SetUp() override { ASSERT_EQ(Start().status, 0) << tvk::test::LastLines(Start().log, 60); }
};

TEST_F(GuiMenusLoadTest, TheLoadingPageFillsItsBarFromTheLoadsProgress)
{
    const std::string& out = Start().log;
    const size_t load = At(out, "GS LoadMap ENTERED");
    EXPECT_LT(load, At(out, "screenshot: SShots\\sshot00000.tga after frame 86"));
    EXPECT_LT(At(out, "screenshot: SShots\\sshot00000.tga after frame 86"), At(out, "GS GameSPBase ENTERED"))
        << "the screenshot is of the loading page";
    // The values the bar read, in order: rising to 1.
    std::vector<double> values;
    for (size_t at = out.find("load map: LOAD_PROGRESS ", load); at != std::string::npos;
         at = out.find("load map: LOAD_PROGRESS ", at + 1))
        values.push_back(std::atof(out.c_str() + at + std::strlen("load map: LOAD_PROGRESS ")));
    ASSERT_GE(values.size(), 2u) << out;
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]);
    EXPECT_EQ(values.back(), 1.0);

    // The bar, 600 by 24 at 120 above the bottom, in its colour around its fill.
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    tvk::test::MenuImage shot;
    ASSERT_TRUE(shot.Load(Start().user.path() / "SShots" / "sshot00000.tga"));
    const float centre = shot.VirtualWidth() / 2.0f;
    EXPECT_EQ(shot.AtVirtual(centre + 296, 588), kMenuButton) << "the bar's right end";
    EXPECT_EQ(shot.AtVirtual(centre - 310, 588), kMenuBackground) << "beside the bar";
}

TEST_F(GuiMenusLoadTest, KeysPlayTheDemoThroughLoadMap)
{
    const std::string& out = Start().log;
    const size_t menu = At(out, "GS MainMenu ENTERED");
    const size_t load = At(out, "GS LoadMap ENTERED", menu);
    EXPECT_LT(load, At(out, "load map: loading \"maps\\demo\\yard.qew\"", load));
    At(out, "GS GameSPBase ENTERED", load);
}

}  // namespace
