// The demo's menus in game_exe: keys from TVK_INPUT_SCRIPT change an option that the next start
// still has, and roll the credits back to the main menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "core/SettingsData.h"
#include "support/GuiMenusFixture.h"

namespace {

using tvk::test::GuiMenusTest;
using tvk::test::Red;
using tvk::test::Green;
using tvk::test::Blue;
using tvk::test::kMenuTitle;
using tvk::test::kToMainMenu;
using tvk::test::ShellQuote;

TEST_F(GuiMenusTest, TheOptionsPageSavesTheDifficultyForTheNextStart)
{
    // Down and Enter on "Options", Right on "Difficulty" (Normal to Hard), Escape back.
    const std::string script = Script(std::string(kToMainMenu) +
                                      "60 down Down\n61 up Down\n70 down Enter\n71 up Enter\n"
                                      "90 down Right\n91 up Right\n110 down Escape\n111 up Escape\n");
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(script) + " TVK_MAX_FRAMES=140");
    const size_t options = At(out, "GUI: current page \"options\"");
    At(out, "Saving player's data to profile completed", At(out, "GUI: current page \"mainmenu\"", options));

    // The profile's settings, read as the engine reads them.
    const std::vector<uint8_t> file = tvk::test::ReadWholeFile(user.path() / "Profiles/Profile00/settings.dat");
    ASSERT_FALSE(file.empty());
    PlayerData::Create();
    PDData sets[1];
    sets[0].settings = new SettingsData;
    ASSERT_TRUE(PlayerData::GetInstance()->Initialize(1, sets));
    uint32_t refused = 0;
    EXPECT_TRUE(PlayerData::GetInstance()->UpdateData(0, PlayerData::FLAGS_SETTINGS, file.data(), int32_t(file.size()),
                                                      &refused));
    EXPECT_EQ(refused, 0u);
    char difficulty[16] = {};
    ASSERT_TRUE(PlayerData::GetInstance()->GetSettingsParameter(0, "difficulty", difficulty, sizeof difficulty));
    EXPECT_STREQ(difficulty, "2");
    PlayerData::Destroy();

    // The next start shows the saved item, "Hard", in its red in the choice's value rectangle.
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    std::filesystem::remove_all(user.path() / "SShots");
    const std::string again = Script(std::string(kToMainMenu) + "60 down Down\n61 up Down\n70 down Enter\n71 up Enter\n");
    Run("TVK_INPUT_SCRIPT=" + ShellQuote(again) + " TVK_SCREENSHOT_AT=90 TVK_MAX_FRAMES=92");
    tvk::test::MenuImage shot;
    ASSERT_TRUE(shot.Load(user.path() / "SShots" / "sshot00000.tga"));
    // The choices are 720 wide from the centre less 360, split in half, with arrows 56 wide.
    const float value_left = shot.VirtualWidth() / 2.0f + 56.0f, value_right = value_left + 248.0f;
    const auto hard = [](uint32_t c) { return Red(c) > 170 && Green(c) < 110 && Blue(c) < 110; };
    const auto normal = [](uint32_t c) { return Red(c) > 170 && Green(c) > 140 && Blue(c) < 110; };
    EXPECT_GT(shot.Count(value_left, 250, value_right, 306, hard), 20);
    EXPECT_EQ(shot.Count(value_left, 250, value_right, 306, normal), 0);
}

TEST_F(GuiMenusTest, TheCreditsRollAndReturnToTheMainMenu)
{
    // Down, Down and Enter on "Credits".
    const std::string script = Script(std::string(kToMainMenu) +
                                      "60 down Down\n61 up Down\n65 down Down\n66 up Down\n70 down Enter\n71 up Enter\n");
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(script) + " TVK_SCREENSHOT_AT=200 TVK_MAX_FRAMES=600");
    const size_t credits = At(out, "GUI: current page \"credits\"");
    const size_t back = At(out, "GUI: current page \"mainmenu\"", credits);
    EXPECT_LT(At(out, "screenshot: SShots\\sshot00000.tga after frame 200"), back);
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    tvk::test::MenuImage shot;
    ASSERT_TRUE(shot.Load(user.path() / "SShots" / "sshot00000.tga"));
    EXPECT_GT(shot.Count(0, 0, shot.VirtualWidth(), 720, [](uint32_t c) { return c == kMenuTitle; }), 50)
        << "a title line of the credits on the screen";
}

}  // namespace
