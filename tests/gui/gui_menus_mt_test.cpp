// The demo's menus in game_exe, as a player meets them: the legal screen while the game starts,
// the title page and the main menu, looked at in screenshots; keys from TVK_INPUT_SCRIPT start the
// demo level through "LoadMap", or leave the game through the quit box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::RunCommand;
using tvk::test::ShellQuote;

// A screenshot: 24-bit pixels, top row first.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;

    bool Load(const std::filesystem::path& path)
    {
        const std::vector<uint8_t> file = tvk::test::ReadWholeFile(path);
        if (file.size() < 18 || file[2] != 2 || file[16] != 24) return false;
        width = uint32_t(file[12] | file[13] << 8);
        height = uint32_t(file[14] | file[15] << 8);
        const size_t start = 18 + file[0];
        if (file.size() < start + size_t(width) * height * 3) return false;
        const bool top_first = file[17] & 0x20;
        rgb.resize(size_t(width) * height * 3);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = &file[start + size_t(top_first ? y : height - 1 - y) * width * 3];
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* out = &rgb[(size_t(y) * width + x) * 3];
                out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
            }
        }
        return true;
    }
    // The pixel at a point of the GUI's virtual screen (720 units high).
    uint32_t AtVirtual(float vx, float vy) const
    {
        const float scale = float(height) / 720.0f;
        const uint32_t x = uint32_t(vx * scale), y = uint32_t(vy * scale);
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    float VirtualWidth() const { return float(height) / float(width) < 0.666f ? 1280.0f : 960.0f; }
};

// The demo pages' colours.
constexpr uint32_t kBackground = 0x101828, kTitle = 0xE8B84A, kButton = 0x2A3A5A, kButtonFocused = 0xC89B3C;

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
        EXPECT_EQ(RunCommand(command, &output), expected_status) << output;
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

    // The focused button in its highlighted colour, the others in their own.
    Image menu;
    ASSERT_TRUE(menu.Load(user.path() / "SShots" / "sshot00001.tga"));
    const float left = menu.VirtualWidth() / 2.0f - 180.0f + 6.0f;
    EXPECT_EQ(menu.AtVirtual(left, 428), kButtonFocused) << "\"Play demo\"";
    EXPECT_EQ(menu.AtVirtual(left, 508), kButton) << "\"Options\"";
    EXPECT_EQ(menu.AtVirtual(left, 588), kButton) << "\"Quit\"";
    EXPECT_EQ(menu.AtVirtual(left, 468), kBackground) << "between the buttons";
}

TEST_F(GuiMenusTest, KeysPlayTheDemoThroughLoadMap)
{
    const std::string script = Script(
        "# Enter on the legal screen, on the title page, then Down, Up and Enter on \"Play demo\".\n"
        "15 down Enter\n16 up Enter\n40 down Enter\n41 up Enter\n60 down Down\n61 up Down\n"
        "70 down Up\n71 up Up\n80 down Enter\n81 up Enter\n");
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(script) + " TVK_MAX_FRAMES=200");
    const size_t menu = At(out, "GS MainMenu ENTERED");
    const size_t load = At(out, "GS LoadMap ENTERED", menu);
    EXPECT_LT(load, At(out, "load map: loading \"maps\\demo\\yard.qew\"", load));
    At(out, "GS GameSPBase ENTERED", load);
}

TEST_F(GuiMenusTest, QuitAsksFirstAndYesEndsTheGame)
{
    const std::string script = Script(
        "# Down, Down and Enter on \"Quit\", Left to \"Yes\" in the box and Enter.\n"
        "15 down Enter\n16 up Enter\n40 down Enter\n41 up Enter\n60 down Down\n61 up Down\n"
        "70 down Down\n71 up Down\n80 down Enter\n81 up Enter\n100 down Left\n101 up Left\n"
        "110 down Enter\n111 up Enter\n");
    const std::string out = Run("TVK_INPUT_SCRIPT=" + ShellQuote(script) + " TVK_MAX_FRAMES=400");
    At(out, "GUI: current page \"$confirm_1\"");
    At(out, "frame loop: ended after 111 frames");
    EXPECT_EQ(out.find("GS LoadMap ENTERED"), std::string::npos);
}

}  // namespace
