// The demo's menus in game_exe, as a player meets them: the legal screen while the game starts,
// the title page and the main menu (its title sliding in), looked at in screenshots; keys from
// TVK_INPUT_SCRIPT start the demo level through "LoadMap" (its loading page filling its bar), change
// an option that the next start still has, roll the credits, or leave the game through the quit box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "core/SettingsData.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::RunCommand;
using tvk::test::ShellQuote;

// A screenshot, read at points of the GUI's virtual screen.
struct Image : tvk::test::Screenshot {
    // The pixel at a point of the GUI's virtual screen (720 units high).
    uint32_t AtVirtual(float vx, float vy) const
    {
        const float scale = float(height) / 720.0f;
        const uint32_t x = uint32_t(vx * scale), y = uint32_t(vy * scale);
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    float VirtualWidth() const { return float(height) / float(width) < 0.666f ? 1280.0f : 960.0f; }
    // The pixels of a virtual rectangle (every other one) that `match` accepts.
    template <class Match>
    int Count(float x0, float y0, float x1, float y1, Match match) const
    {
        int count = 0;
        for (float x = x0; x < x1; x += 2)
            for (float y = y0; y < y1; y += 2) count += match(AtVirtual(x, y));
        return count;
    }
    // The mean x of the pixels `match` accepts in a virtual band (-1 when there are none).
    template <class Match>
    float MeanX(float y0, float y1, Match match) const
    {
        double sum = 0;
        int count = 0;
        for (float x = 0; x < VirtualWidth(); x += 2)
            for (float y = y0; y < y1; y += 2)
                if (match(AtVirtual(x, y))) sum += x, ++count;
        return count > 20 ? float(sum / count) : -1.0f;
    }
};

uint32_t Red(uint32_t rgb) { return rgb >> 16; }
uint32_t Green(uint32_t rgb) { return (rgb >> 8) & 0xFF; }
uint32_t Blue(uint32_t rgb) { return rgb & 0xFF; }

// The demo pages' colours.
constexpr uint32_t kBackground = 0x101828, kTitle = 0xE8B84A, kButton = 0x2A3A5A, kButtonFocused = 0xC89B3C;
// The keys that lead from the legal screen through the title page to the main menu.
constexpr const char* kToMainMenu = "15 down Enter\n16 up Enter\n40 down Enter\n41 up Enter\n";

class GuiMenusTest : public ::testing::Test {
protected:
    std::string Run(const std::string& env, int expected_status = 0)
    {
        const std::string root = (tvk::test::BinaryDir() / "demo_data").string();
        const std::string exe = (tvk::test::BinaryDir() / "game_exe").string();
        const std::string command = "cd " + ShellQuote(root) + " && exec env TVK_DATA_ROOT=" + ShellQuote(root) +
                                    " TVK_USER_ROOT=" + ShellQuote(user.path().string()) +
                                    " TVK_LOG=1 TVK_FIXED_STEP=30 " + env + " " + ShellQuote(exe) + " -windowed 2>&1";
        std::string output;
        EXPECT_EQ(RunCommand(command, &output), expected_status) << tvk::test::LastLines(output, 60);
        return output;
    }
    std::string Script(const std::string& text) { return user.write("input.txt", text).string(); }
    size_t At(const std::string& output, const std::string& line, size_t from = 0)
    {
        const size_t position = output.find(line, from);
        EXPECT_NE(position, std::string::npos) << "missing: " << line << "\n" << output;
        return position;
    }

    tvk::test::TempDir user;
};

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
    Image legal;
    ASSERT_TRUE(legal.Load(user.path() / "SShots" / "sshot00000.tga"));
    const float centre = legal.VirtualWidth() / 2.0f;
    int title_pixels = 0;
    for (float x = centre - 350; x < centre + 350; x += 2)
        for (float y = 150; y < 280; y += 2) title_pixels += legal.AtVirtual(x, y) == kTitle;
    EXPECT_GT(title_pixels, 200) << "the title is drawn in its colour";
    for (const auto& [x, y] : {std::pair{centre - 360, 140.0f}, std::pair{centre + 360, 290.0f},
                               std::pair{centre, 290.0f}, std::pair{20.0f, 200.0f}})
        EXPECT_EQ(legal.AtVirtual(x, y), kBackground) << x << "," << y;

    // The focused button's frame in its highlighted colour, the others in their own.
    Image menu;
    ASSERT_TRUE(menu.Load(user.path() / "SShots" / "sshot00001.tga"));
    const float left = menu.VirtualWidth() / 2.0f - 180.0f + 4.0f;
    EXPECT_EQ(menu.AtVirtual(left, 408), kButtonFocused) << "\"Play demo\"";
    EXPECT_EQ(menu.AtVirtual(left, 488), kButton) << "\"Options\"";
    EXPECT_EQ(menu.AtVirtual(left, 568), kButton) << "\"Credits\"";
    EXPECT_EQ(menu.AtVirtual(left, 648), kButton) << "\"Quit\"";
    EXPECT_EQ(menu.AtVirtual(left, 448), kBackground) << "between the buttons";
}

TEST_F(GuiMenusTest, TheMainMenusTitleSlidesIn)
{
    // The main menu shows when Enter goes up on the title page (frame 41); its title comes in
    // from the left over 0.8 s (24 frames).
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(Script(kToMainMenu)) +
                                " TVK_SCREENSHOT_AT=50,57,90 TVK_MAX_FRAMES=95");
    At(out, "screenshot: SShots\\sshot00002.tga after frame 90");
    // The title's gold, fading in over the dark background.
    const auto gold = [](uint32_t c) { return Red(c) > Blue(c) + 40 && Green(c) > Blue(c) + 20; };
    float centres[3];
    for (int i = 0; i < 3; ++i) {
        Image shot;
        ASSERT_TRUE(shot.Load(user.path() / "SShots" / ("sshot0000" + std::to_string(i) + ".tga")));
        centres[i] = shot.MeanX(100, 200, gold);
        if (i == 2) {
            EXPECT_NEAR(centres[i], shot.VirtualWidth() / 2.0f, 20.0f) << "at its place, centred";
            EXPECT_GT(shot.Count(0, 100, shot.VirtualWidth(), 200, [](uint32_t c) { return c == kTitle; }), 200)
                << "in its full colour";
        }
    }
    EXPECT_GT(centres[0], -1.0f) << "the title is on the screen at frame 50";
    EXPECT_LT(centres[0] + 50.0f, centres[1]) << "and further right at frame 57";
    EXPECT_LT(centres[1] + 50.0f, centres[2]);
}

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
    std::filesystem::remove_all(user.path() / "SShots");
    const std::string again = Script(std::string(kToMainMenu) + "60 down Down\n61 up Down\n70 down Enter\n71 up Enter\n");
    Run("TVK_INPUT_SCRIPT=" + ShellQuote(again) + " TVK_SCREENSHOT_AT=90 TVK_MAX_FRAMES=92");
    Image shot;
    ASSERT_TRUE(shot.Load(user.path() / "SShots" / "sshot00000.tga"));
    // The choices are 720 wide from the centre less 360, split in half, with arrows 56 wide.
    const float value_left = shot.VirtualWidth() / 2.0f + 56.0f, value_right = value_left + 248.0f;
    const auto hard = [](uint32_t c) { return Red(c) > 170 && Green(c) < 110 && Blue(c) < 110; };
    const auto normal = [](uint32_t c) { return Red(c) > 170 && Green(c) > 140 && Blue(c) < 110; };
    EXPECT_GT(shot.Count(value_left, 250, value_right, 306, hard), 20);
    EXPECT_EQ(shot.Count(value_left, 250, value_right, 306, normal), 0);
}

TEST_F(GuiMenusTest, TheLoadingPageFillsItsBarFromTheLoadsProgress)
{
    const std::string script = Script(std::string(kToMainMenu) + "80 down Enter\n81 up Enter\n");
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(script) + " TVK_SCREENSHOT_AT=86 TVK_MAX_FRAMES=1500");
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
    Image shot;
    ASSERT_TRUE(shot.Load(user.path() / "SShots" / "sshot00000.tga"));
    const float centre = shot.VirtualWidth() / 2.0f;
    EXPECT_EQ(shot.AtVirtual(centre + 296, 588), kButton) << "the bar's right end";
    EXPECT_EQ(shot.AtVirtual(centre - 310, 588), kBackground) << "beside the bar";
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
    Image shot;
    ASSERT_TRUE(shot.Load(user.path() / "SShots" / "sshot00000.tga"));
    EXPECT_GT(shot.Count(0, 0, shot.VirtualWidth(), 720, [](uint32_t c) { return c == kTitle; }), 50)
        << "a title line of the credits on the screen";
}

TEST_F(GuiMenusTest, KeysPlayTheDemoThroughLoadMap)
{
    const std::string script = Script(
        "# Enter on the legal screen, on the title page, then Down, Up and Enter on \"Play demo\".\n"
        "15 down Enter\n16 up Enter\n40 down Enter\n41 up Enter\n60 down Down\n61 up Down\n"
        "70 down Up\n71 up Up\n80 down Enter\n81 up Enter\n");
    // The yard loads while the frames run unthrottled: how many frames its load spans depends on
    // the machine, so the run leaves it plenty.
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(script) + " TVK_MAX_FRAMES=1500");
    const size_t menu = At(out, "GS MainMenu ENTERED");
    const size_t load = At(out, "GS LoadMap ENTERED", menu);
    EXPECT_LT(load, At(out, "load map: loading \"maps\\demo\\yard.qew\"", load));
    At(out, "GS GameSPBase ENTERED", load);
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
