// The demo yard as game_exe draws it, at both shading settings a player can pick ("shadow_quality"
// 1 and 2, saved in the profile as the options page saves them): a crate's faces ordered by how
// much they face the sun (the one turned away lit by the ambient light only), the crates' shadow
// on the ground darker than the open ground beside it, and the ground neither the clear colour nor
// saturated. Region means, not a golden image, so that a change of filtering or of the sun's
// colour keeps the test. Also the screenshot schedule's refusal of a value that does not parse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ProfileSetting.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::LastLines;
using tvk::test::RunCommand;
using tvk::test::ShellQuote;

struct YardShot : tvk::test::Screenshot {
    // The mean of channel c (0 red, 1 green, 2 blue, 3 the three averaged) over a rectangle given
    // in fractions of the picture, so that the window's size does not matter.
    float Mean(float x0, float y0, float x1, float y1, int c = 3) const
    {
        double sum = 0;
        size_t count = 0;
        for (uint32_t y = uint32_t(y0 * height); y < uint32_t(y1 * height); ++y)
            for (uint32_t x = uint32_t(x0 * width); x < uint32_t(x1 * width); ++x, ++count) {
                const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
                sum += c == 3 ? (p[0] + p[1] + p[2]) / 3.0 : p[c];
            }
        return count ? float(sum / count) : 0.0f;
    }
};

// Regions of the yard camera's view (fractions of the picture) around the crate pair, which the
// yard's other lights do not reach: the left crate's top (N.L 0.71 to the sun) and its face
// towards the camera (turned away: ambient only), the pair's shadow on the ground and open ground
// in front of the pair.
struct Region {
    float x0, y0, x1, y1;
};
constexpr Region kCrateTop{0.445f, 0.6417f, 0.492f, 0.6479f};
constexpr Region kCrateFront{0.445f, 0.658f, 0.492f, 0.708f};
constexpr Region kCrateShadow{0.406f, 0.719f, 0.4375f, 0.731f};
constexpr Region kOpenGround{0.453f, 0.742f, 0.516f, 0.7625f};
// Steps between the faces and between shadowed and open ground (means of 8-bit channels).
constexpr float kFaceMargin = 10.0f, kShadowMargin = 16.0f;

class YardPictureTest : public ::testing::Test {
protected:
    // The game's own profile with "shadow_quality" changed to `quality` and saved, as the options
    // page changes and saves it: a first short start makes the profile, then its settings change.
    void PrepareProfile(int quality)
    {
        Run("TVK_MAX_FRAMES=3");
        std::string error;
        ASSERT_TRUE(tvk::test::SetProfileSetting(user.path(), "shadow_quality", std::to_string(quality).c_str(), error))
            << error;
    }
    std::string Run(const std::string& env)
    {
        const std::string root = (tvk::test::BinaryDir() / "demo_data").string();
        const std::string exe = (tvk::test::BinaryDir() / "game_exe").string();
        const std::string command = "cd " + ShellQuote(root) + " && exec env TVK_DATA_ROOT=" + ShellQuote(root) +
                                    " TVK_USER_ROOT=" + ShellQuote(user.path().string()) +
                                    " TVK_LOG=1 TVK_FIXED_STEP=30 " + env + " " + ShellQuote(exe) + " " + tvk::test::GameWindowSwitches() + " 2>&1";
        std::string output;
        EXPECT_EQ(RunCommand(command, &output), 0) << LastLines(output, 60);
        return output;
    }
    // Runs the yard and returns two screenshots taken 20 to 60 frames into the level: shots are
    // scheduled every kShotStep frames, since how many frames the load takes depends on the
    // machine, and the game is asked to quit (as a terminal's Ctrl-C does) once they exist.
    std::vector<YardShot> RunYard(int quality)
    {
        std::string frames;
        for (uint32_t f = kShotStep; f <= kLastFrame; f += kShotStep) frames += (frames.empty() ? "" : ",") + std::to_string(f);
        const std::string root = (tvk::test::BinaryDir() / "demo_data").string();
        const std::string exe = (tvk::test::BinaryDir() / "game_exe").string();
        const std::string log = (user.path() / "run.log").string();
        const std::string command =
            "cd " + ShellQuote(root) + " && : > " + ShellQuote(log) + " && (exec env TVK_DATA_ROOT=" + ShellQuote(root) +
            " TVK_USER_ROOT=" + ShellQuote(user.path().string()) + " TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SCREENSHOT_AT=" +
            frames + " TVK_MAX_FRAMES=" + std::to_string(kLastFrame) + " " + ShellQuote(exe) +
            " 'maps\\demo\\yard_still.qew' " + tvk::test::GameWindowSwitches() + " > " + ShellQuote(log) + " 2>&1) & game=$!; " +
            "while kill -0 $game 2>/dev/null; do "
            "if [ \"$(awk '/world: first frame/ { f = 1 } f && /screenshot: SShots/ { n++ } END { print n + 0 }' " +
            ShellQuote(log) + ")\" -ge 3 ]; then kill -TERM $game; break; fi; sleep 0.2; done; wait $game";
        EXPECT_EQ(RunCommand(command), 0);
        const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(log);
        const std::string out(bytes.begin(), bytes.end());
        std::vector<YardShot> shots;
        EXPECT_NE(out.find("(shadow quality " + std::to_string(quality) + ")"), std::string::npos)
            << "the renderer starts with the profile's setting\n" << out;
        const size_t first = out.find("world: first frame of \"maps\\demo\\yard_still.qew\"");
        EXPECT_NE(first, std::string::npos) << out;
        if (first == std::string::npos) return shots;
        // The shots after the level's first frame, in order.
        uint32_t seen = 0;
        for (size_t at = out.find("screenshot: ", first); at != std::string::npos && shots.size() < 2;
             at = out.find("screenshot: ", at + 1)) {
            // The second and third: 20 to 40 and 40 to 60 frames into the level.
            if (++seen != shots.size() + 2) continue;
            const size_t name = at + std::string("screenshot: SShots\\").size();
            const std::string file = out.substr(name, out.find(' ', name) - name);
            shots.emplace_back();
            EXPECT_TRUE(shots.back().Load(user.path() / "SShots" / file)) << file;
            if (const char* keep = std::getenv("TVK_YARD_SHOT_DIR"))
                std::filesystem::copy_file(user.path() / "SShots" / file,
                                           std::filesystem::path(keep) / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(shots.size()) + ".tga"),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        EXPECT_EQ(shots.size(), 2u) << "the shots 20 and 40 frames into the level\n" << out;
        shots.resize(2);
        return shots;
    }
    void ExpectTheYardLit(const YardShot& shot, const char* set)
    {
        ASSERT_GT(shot.width, 0u) << set;
        auto mean = [&](const Region& r, int c = 3) { return shot.Mean(r.x0, r.y0, r.x1, r.y1, c); };
        EXPECT_GT(mean(kCrateTop), mean(kCrateFront) + kFaceMargin) << set << ": the top faces the sun, the front turned away";
        EXPECT_GT(mean(kCrateFront), 12.0f) << set << ": a face turned away still has its ambient light";
        EXPECT_GT(mean(kOpenGround), mean(kCrateShadow) + kShadowMargin) << set << ": the crate's shadow on the ground";
        for (int c = 0; c < 3; ++c) EXPECT_LT(mean(kOpenGround, c), 240.0f) << set << ": the ground is not saturated, channel " << c;
        EXPECT_GT(mean(kOpenGround), 40.0f) << set << ": the ground is drawn and lit";
    }

    static constexpr uint32_t kShotStep = 20, kLastFrame = 3000;
    tvk::test::TempDir user;
};

TEST_F(YardPictureTest, TheNormalSetShadesTheCratesAndTheirShadow)
{
    PrepareProfile(1);
    const std::vector<YardShot> shots = RunYard(1);
    ASSERT_EQ(shots.size(), 2u);
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    ExpectTheYardLit(shots[0], "shadow quality 1, 20 frames in");
    ExpectTheYardLit(shots[1], "shadow quality 1, 40 frames in");
}

TEST_F(YardPictureTest, TheHighSetShadesTheCratesAndTheirShadow)
{
    PrepareProfile(2);
    const std::vector<YardShot> shots = RunYard(2);
    ASSERT_EQ(shots.size(), 2u);
    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    ExpectTheYardLit(shots[0], "shadow quality 2, 20 frames in");
    ExpectTheYardLit(shots[1], "shadow quality 2, 40 frames in");
}

TEST_F(YardPictureTest, TheScreenshotScheduleWritesTheFramesNamedOrRefusesTheWhole)
{
    Run("TVK_SCREENSHOT_AT=3,5 TVK_MAX_FRAMES=6");
    EXPECT_TRUE(std::filesystem::exists(user.path() / "SShots" / "sshot00000.tga"));
    EXPECT_TRUE(std::filesystem::exists(user.path() / "SShots" / "sshot00001.tga"));
    EXPECT_FALSE(std::filesystem::exists(user.path() / "SShots" / "sshot00002.tga"));
    std::filesystem::remove_all(user.path() / "SShots");

    const std::string out = Run("TVK_SCREENSHOT_AT=3,x TVK_MAX_FRAMES=6");
    EXPECT_FALSE(std::filesystem::exists(user.path() / "SShots"));
    EXPECT_NE(out.find("screenshot: TVK_SCREENSHOT_AT \"3,x\" refused"), std::string::npos) << out;
}

}  // namespace
