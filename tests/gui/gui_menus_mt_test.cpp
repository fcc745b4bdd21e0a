// The demo's menus in game_exe, as a player meets them: the legal screen while the game starts,
// the title page and the main menu (its title sliding in), looked at in screenshots; keys from
// TVK_INPUT_SCRIPT leave the game through the quit box. The options and credits pages, and the
// demo's start through "LoadMap", have files of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/GuiMenusFixture.h"

namespace {

using tvk::test::GuiMenusTest;
using tvk::test::Red;
using tvk::test::Green;
using tvk::test::Blue;
using tvk::test::kMenuBackground;
using tvk::test::kMenuTitle;
using tvk::test::kMenuButton;
using tvk::test::kMenuButtonFocused;
using tvk::test::kToMainMenu;
using tvk::test::ShellQuote;

TEST_F(GuiMenusTest, TheLegalScreenLeadsToTheTitleAndTheMainMenu)
{
    const std::string out = Run("TVK_SCREENSHOT_AT=20,240 TVK_MAX_FRAMES=260");
    for (const char* page : {"$globals", "$confirm_3_wide", "legal_screen", "startup", "mainmenu", "options", "loading2"})
        At(out, std::string("GUI: page \"") + page + "\"");
    EXPECT_LT(At(out, "GUI: current page \"legal_screen\""), At(out, "GS change to Boot requested"))
        << "the legal screen shows while the post-initialisation runs";
    EXPECT_LT(At(out, "GS Boot ENTERED"), At(out, "GS Startup ENTERED"));
    EXPECT_LT(At(out, "GS Startup ENTERED"), At(out, "GS MainMenu ENTERED"));
    At(out, "screenshot: SShots\\sshot00001.tga after frame 240");

    // The title's colour inside its rectangle, the background around it.
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    tvk::test::MenuImage legal;
    ASSERT_TRUE(legal.Load(user.path() / "SShots" / "sshot00000.tga"));
    const float centre = legal.VirtualWidth() / 2.0f;
    int title_pixels = 0;
    for (float x = centre - 350; x < centre + 350; x += 2)
        for (float y = 150; y < 280; y += 2) title_pixels += legal.AtVirtual(x, y) == kMenuTitle;
    EXPECT_GT(title_pixels, 200) << "the title is drawn in its colour";
    for (const auto& [x, y] : {std::pair{centre - 360, 140.0f}, std::pair{centre + 360, 290.0f},
                               std::pair{centre, 290.0f}, std::pair{20.0f, 200.0f}})
        EXPECT_EQ(legal.AtVirtual(x, y), kMenuBackground) << x << "," << y;

    // The focused button's frame in its highlighted colour, the others in their own.
    tvk::test::MenuImage menu;
    ASSERT_TRUE(menu.Load(user.path() / "SShots" / "sshot00001.tga"));
    const float left = menu.VirtualWidth() / 2.0f - 180.0f + 4.0f;
    EXPECT_EQ(menu.AtVirtual(left, 408), kMenuButtonFocused) << "\"Play demo\"";
    EXPECT_EQ(menu.AtVirtual(left, 488), kMenuButton) << "\"Options\"";
    EXPECT_EQ(menu.AtVirtual(left, 568), kMenuButton) << "\"Credits\"";
    EXPECT_EQ(menu.AtVirtual(left, 648), kMenuButton) << "\"Quit\"";
    EXPECT_EQ(menu.AtVirtual(left, 448), kMenuBackground) << "between the buttons";
}

TEST_F(GuiMenusTest, TheMainMenusTitleSlidesIn)
{
    // The main menu shows when Enter goes up on the title page (frame 41); its title comes in
    // from the left over 0.8 s (24 frames).
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(Script(kToMainMenu)) +
                                " TVK_SCREENSHOT_AT=50,57,90 TVK_MAX_FRAMES=95");
    At(out, "screenshot: SShots\\sshot00002.tga after frame 90");
    // The title's gold, fading in over the dark background.
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    const auto gold = [](uint32_t c) { return Red(c) > Blue(c) + 40 && Green(c) > Blue(c) + 20; };
    float centres[3];
    for (int i = 0; i < 3; ++i) {
        tvk::test::MenuImage shot;
        ASSERT_TRUE(shot.Load(user.path() / "SShots" / ("sshot0000" + std::to_string(i) + ".tga")));
        centres[i] = shot.MeanX(100, 200, gold);
        if (i == 2) {
            EXPECT_NEAR(centres[i], shot.VirtualWidth() / 2.0f, 20.0f) << "at its place, centred";
            EXPECT_GT(shot.Count(0, 100, shot.VirtualWidth(), 200, [](uint32_t c) { return c == kMenuTitle; }), 200)
                << "in its full colour";
        }
    }
    EXPECT_GT(centres[0], -1.0f) << "the title is on the screen at frame 50";
    EXPECT_LT(centres[0] + 50.0f, centres[1]) << "and further right at frame 57";
    EXPECT_LT(centres[1] + 50.0f, centres[2]);
}

TEST_F(GuiMenusTest, QuitAsksFirstAndYesEndsTheGame)
{
    const std::string script = Script(
        "# Down three times and Enter on \"Quit\", Left to \"Yes\" in the box and Enter.\n"
        "15 down Enter\n16 up Enter\n40 down Enter\n41 up Enter\n60 down Down\n61 up Down\n"
        "65 down Down\n66 up Down\n70 down Down\n71 up Down\n80 down Enter\n81 up Enter\n100 down Left\n"
        "101 up Left\n110 down Enter\n111 up Enter\n");
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(script) + " TVK_MAX_FRAMES=400");
    At(out, "GUI: current page \"$confirm_1\"");
    At(out, "frame loop: ended after 111 frames");
    EXPECT_EQ(out.find("GS LoadMap ENTERED"), std::string::npos);
}

}  // namespace
