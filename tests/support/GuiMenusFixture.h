// GuiMenusFixture: the demo's menus in game_exe for the menu tests: runs of the game without a map
// (keys from TVK_INPUT_SCRIPT, a fixed step), screenshots read at points of the GUI's virtual
// screen, and the demo pages' colours. Header only: it checks with GoogleTest, which only the test
// programs link.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {

// A screenshot, read at points of the GUI's virtual screen.
struct MenuImage : Screenshot {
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

inline uint32_t Red(uint32_t rgb) { return rgb >> 16; }
inline uint32_t Green(uint32_t rgb) { return (rgb >> 8) & 0xFF; }
inline uint32_t Blue(uint32_t rgb) { return rgb & 0xFF; }

// The demo pages' colours.
constexpr uint32_t kMenuBackground = 0x101828, kMenuTitle = 0xE8B84A, kMenuButton = 0x2A3A5A,
                   kMenuButtonFocused = 0xC89B3C;
// The keys that lead from the legal screen through the title page to the main menu.
constexpr const char* kToMainMenu = "15 down Enter\n16 up Enter\n40 down Enter\n41 up Enter\n";

class GuiMenusTest : public ::testing::Test {
protected:
    // Runs game_exe with the log on, a fixed step of 1/30 s and `env`; its output.
    std::string Run(const std::string& env, int expected_status = 0)
    {
        std::string output;
        EXPECT_EQ(RunGameOnDemoData("TVK_FIXED_STEP=30 " + env, GameWindowSwitches(), user.path(), &output), expected_status)
            << LastLines(output, 60);
        return output;
    }
    // Writes the input script; its path.
    std::string Script(const std::string& text) { return user.write("input.txt", text).string(); }
    // Where `line` is in the output from `from` on (a failure when it is not).
    size_t At(const std::string& output, const std::string& line, size_t from = 0)
    {
        const size_t position = output.find(line, from);
        EXPECT_NE(position, std::string::npos) << "missing: " << line << "\n" << output;
        return position;
    }

    TempDir user;
};

}  // namespace tvk::test
