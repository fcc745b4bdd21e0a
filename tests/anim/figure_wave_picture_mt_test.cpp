// game_exe on the demo yard: the test figure (four metres in front of the yard camera, the top of
// it at the bottom of the picture) stands upright while it waves, its right arm raised above the
// shoulder in some of five shots a fifth of a second apart and hanging below it in others.
// Regions of the picture, not a golden image: the figure's checker colours (the lit tops' tan and
// the shaded faces' dark brown) against the green ground, the fire beside it and its glow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::RunCommand;
using tvk::test::ShellQuote;

// Regions of the yard camera's picture (fractions of its width and height).
struct FigureRegion {
    float x0, y0, x1, y1;
};
// The head, where an upright figure has it.
constexpr FigureRegion kHead{0.475f, 0.87f, 0.515f, 0.91f};
// Right of the head and above the right shoulder, where only the raised arm reaches.
constexpr FigureRegion kAboveShoulder{0.55f, 0.85f, 0.61f, 0.93f};
// Right of the body and below the right shoulder, where the hanging arm is.
constexpr FigureRegion kBelowShoulder{0.55f, 0.95f, 0.60f, 1.0f};

struct FigureShot : tvk::test::Screenshot {
    // The share of the region's pixels in the figure's colours.
    float FigureShare(const FigureRegion& r) const
    {
        size_t figure = 0, count = 0;
        for (uint32_t y = uint32_t(r.y0 * float(height)); y < uint32_t(r.y1 * float(height)); ++y)
            for (uint32_t x = uint32_t(r.x0 * float(width)); x < uint32_t(r.x1 * float(width)); ++x, ++count) {
                const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                const int red = p[0], green = p[1], blue = p[2];
                const bool shaded = red <= 96 && green <= 80 && red >= green && green >= blue && green - blue <= 24 &&
                                    red - blue >= 8;
                const bool lit = red >= 190 && red - green >= 20 && red - green <= 64 && green - blue >= 20 &&
                                 green - blue <= 64;
                figure += shaded || lit;
            }
        return count ? float(figure) / float(count) : 0.0f;
    }
};

// Shots every six frames (a fifth of a second at the fixed step of 1/30 s); the level's first
// frame comes later on a busy machine, so the game runs until enough were taken after it.
constexpr int kWaveShotStep = 6, kWaveShotsWanted = 5, kWaveShotsSkipped = 3, kWaveLastFrame = 3000;

std::vector<FigureShot> WaveShots(const tvk::test::TempDir& user)
{
    std::string frames;
    for (int f = kWaveShotStep; f <= kWaveLastFrame; f += kWaveShotStep) frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const std::string root = (tvk::test::BinaryDir() / "demo_data").string();
    const std::string exe = (tvk::test::BinaryDir() / "game_exe").string();
    const std::string log = (user.path() / "run.log").string();
    const int needed = kWaveShotsSkipped + kWaveShotsWanted;
    const std::string command =
        "cd " + ShellQuote(root) + " && : > " + ShellQuote(log) + " && (exec env TVK_DATA_ROOT=" + ShellQuote(root) + " TVK_USER_ROOT=" +
        ShellQuote(user.path().string()) + " TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SCREENSHOT_AT=" + frames +
        " TVK_MAX_FRAMES=" + std::to_string(kWaveLastFrame) + " " + ShellQuote(exe) + " 'maps\\demo\\yard_still.qew' " + tvk::test::GameWindowSwitches() + " > " +
        ShellQuote(log) + " 2>&1) & game=$!; while kill -0 $game 2>/dev/null; do " +
        "if [ \"$(awk '/world: first frame/ { f = 1 } f && /screenshot: SShots/ { n++ } END { print n + 0 }' " +
        ShellQuote(log) + ")\" -ge " + std::to_string(needed) + " ]; then kill -TERM $game; break; fi; sleep 0.2; done; wait $game";
    EXPECT_EQ(RunCommand(command), 0);
    const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(log);
    const std::string out(bytes.begin(), bytes.end());
    std::vector<FigureShot> shots;
    const size_t first = out.find("world: first frame of \"maps\\demo\\yard_still.qew\"");
    EXPECT_NE(first, std::string::npos) << out;
    if (first == std::string::npos) return shots;
    // The shots after the first few of the level (the fire has caught), in order.
    int seen = 0;
    for (size_t at = out.find("screenshot: SShots\\", first); at != std::string::npos && int(shots.size()) < kWaveShotsWanted;
         at = out.find("screenshot: SShots\\", at + 1)) {
        if (++seen <= kWaveShotsSkipped) continue;
        const size_t name = at + std::string("screenshot: SShots\\").size();
        const std::string file = out.substr(name, out.find(' ', name) - name);
        shots.emplace_back();
        EXPECT_TRUE(shots.back().Load(user.path() / "SShots" / file)) << file;
    }
    EXPECT_EQ(int(shots.size()), kWaveShotsWanted) << out;
    return shots;
}

TEST(FigureWavePicture, TheFigureStandsAndRaisesItsArmAboveTheShoulderAndLowersIt)
{
    tvk::test::TempDir user;
    const std::vector<FigureShot> shots = WaveShots(user);
    ASSERT_EQ(int(shots.size()), kWaveShotsWanted);
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    int raised = 0, lowered = 0;
    for (size_t i = 0; i < shots.size(); ++i) {
        const FigureShot& shot = shots[i];
        ASSERT_GT(shot.width, 0u);
        const float head = shot.FigureShare(kHead), above = shot.FigureShare(kAboveShoulder),
                    below = shot.FigureShare(kBelowShoulder);
        SCOPED_TRACE("shot " + std::to_string(i) + ": head " + std::to_string(head) + ", above the shoulder " +
                     std::to_string(above) + ", below it " + std::to_string(below));
        EXPECT_GT(head, 0.8f) << "the figure stands: its head is where the upright figure has it";
        raised += above >= 0.1f && below <= 0.2f;
        lowered += above <= 0.05f && below >= 0.3f;
    }
    EXPECT_GT(raised, 0) << "the arm is above the shoulder in some shots";
    EXPECT_GT(lowered, 0) << "and below it in others";
}

}  // namespace
