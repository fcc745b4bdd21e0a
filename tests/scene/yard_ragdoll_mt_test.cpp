// game_exe on the demo yard (its still-camera build): the dynamic test figure, held lying 1.5 m
// above the ground, falls as a ragdoll and settles on the ground. The log gives its height at the
// start, where it settles and where its bodies fall asleep; the screenshots show its colour (a flat
// magenta no other thing in the yard has) at its start height in the level's first frames and,
// once it has settled, only in the ground band.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::RunCommand;
using tvk::test::ShellQuote;

struct RagdollShot : tvk::test::Screenshot {
    bool Magenta(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        return p[0] >= 60 && p[2] >= 60 && p[0] >= p[1] + 40 && p[2] >= p[1] + 40;
    }
    // The first and last rows holding the figure's colour; false when none does.
    bool MagentaRows(uint32_t& top, uint32_t& bottom) const
    {
        bool any = false;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                if (!Magenta(x, y)) continue;
                if (!any) top = y;
                bottom = y;
                any = true;
                break;
            }
        return any;
    }
};

// Shots every second frame: the level's first frame comes later on a busy machine, so the game
// runs until a shot was taken after the figure's bodies fell asleep (which follows its settling).
constexpr int kRagdollShotStep = 2, kRagdollLastFrame = 3000;
// The ground band where the figure lands, 10 to 12 m from the camera (whose eye is 3 m up).
constexpr float kGroundBandTop = 0.72f;
// World seconds by which the fallen figure's bodies sleep (it lands within one).
constexpr double kAsleepBy = 12.0;

struct RagdollRun {
    std::string log;
    RagdollShot start, settled;
};

float HeightAfter(const std::string& log, const std::string& text)
{
    const size_t at = log.find(text);
    float height = -1000.0f;
    if (at == std::string::npos || std::sscanf(log.c_str() + at + text.size(), "%f", &height) != 1) return -1000.0f;
    return height;
}

// The shot named by the first "screenshot:" line after `from`.
bool ShotAfter(const tvk::test::TempDir& user, const std::string& log, size_t from, RagdollShot& shot)
{
    const std::string marker = "screenshot: SShots\\";
    const size_t at = log.find(marker, from);
    if (at == std::string::npos) return false;
    const size_t name = at + marker.size();
    return shot.Load(user.path() / "SShots" / log.substr(name, log.find(' ', name) - name));
}

void RunRagdollYard(const tvk::test::TempDir& user, RagdollRun& run)
{
    std::string frames;
    for (int f = kRagdollShotStep; f <= kRagdollLastFrame; f += kRagdollShotStep)
        frames += (frames.empty() ? "" : ",") + std::to_string(f);
    const std::string root = (tvk::test::BinaryDir() / "demo_data").string();
    const std::string exe = (tvk::test::BinaryDir() / "game_exe").string();
    const std::string log = (user.path() / "run.log").string();
    const std::string command =
        "cd " + ShellQuote(root) + " && (exec env TVK_DATA_ROOT=" + ShellQuote(root) + " TVK_USER_ROOT=" +
        ShellQuote(user.path().string()) + " TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SCREENSHOT_AT=" + frames +
        " TVK_MAX_FRAMES=" + std::to_string(kRagdollLastFrame) + " " + ShellQuote(exe) +
        " 'maps\\demo\\yard_still.qew' " + tvk::test::GameWindowSwitches() + " > " + ShellQuote(log) + " 2>&1) & game=$!; while kill -0 $game 2>/dev/null; do " +
        "if [ \"$(awk '/ragdoll settled/ { f = 1 } f && /screenshot: SShots/ { n++ } r && /screenshot: SShots/ { m++ } " +
        "/Mesh .ragdoll.: at rest/ { r = 1 } END { print (m ? n : 0) + 0 }' " +
        ShellQuote(log) + ")\" -ge 1 ]; then kill -TERM $game; break; fi; sleep 0.2; done; wait $game";
    EXPECT_EQ(RunCommand(command), 0);
    const std::vector<uint8_t> bytes = tvk::test::ReadWholeFile(log);
    run.log.assign(bytes.begin(), bytes.end());
    const size_t first = run.log.find("world: first frame of \"maps\\demo\\yard_still.qew\"");
    const size_t settled = run.log.find("Mesh 'ragdoll': ragdoll settled");
    ASSERT_NE(first, std::string::npos) << run.log;
    ASSERT_NE(settled, std::string::npos) << run.log;
    ASSERT_TRUE(ShotAfter(user, run.log, first, run.start)) << run.log;
    ASSERT_TRUE(ShotAfter(user, run.log, settled, run.settled)) << run.log;
}

TEST(YardRagdoll, TheDynamicFigureFallsFromItsStartAndSettlesOnTheGround)
{
    tvk::test::TempDir user;
    RagdollRun run;
    RunRagdollYard(user, run);
    if (HasFatalFailure()) return;

    const float start = HeightAfter(run.log, "Mesh 'ragdoll': falls as a ragdoll from height ");
    const float rest = HeightAfter(run.log, "Mesh 'ragdoll': ragdoll settled at height ");
    EXPECT_NEAR(start, 1.5f, 0.05f) << "it starts where the level holds it\n" << run.log;
    EXPECT_GE(rest, 0.0f) << "it lies on the ground, not under it";
    EXPECT_LE(rest, 0.3f) << "it has fallen";
    // Its parts lie still, so its bodies fall asleep within seconds of landing: a part standing on
    // its end (its mass centre, its bone, below the rest of it) keeps rocking long after.
    const std::string asleep = "Mesh 'ragdoll': at rest at (";
    const size_t at = run.log.find(asleep);
    ASSERT_NE(at, std::string::npos) << "its bodies fall asleep\n" << run.log;
    float x = 0.0f, y = -1000.0f, z = 0.0f;
    ASSERT_EQ(std::sscanf(run.log.c_str() + at + asleep.size(), "%f, %f, %f", &x, &y, &z), 3);
    EXPECT_GE(y, 0.0f) << "asleep on the ground";
    const size_t shot = run.log.find("screenshot: SShots\\", at);
    const size_t time = run.log.find("world time ", shot);
    ASSERT_NE(time, std::string::npos) << run.log;
    EXPECT_LT(std::atof(run.log.c_str() + time + 11), kAsleepBy) << "asleep soon after it landed\n" << run.log;

    if (!tvk::test::kPixelsChecked) return;  // a small window under the sanitizers
    uint32_t startTop = 0, startBottom = 0, top = 0, bottom = 0;
    ASSERT_TRUE(run.start.MagentaRows(startTop, startBottom)) << "the figure is in view at its start";
    ASSERT_TRUE(run.settled.MagentaRows(top, bottom)) << "and where it settles";
    SCOPED_TRACE("start rows " + std::to_string(startTop) + " to " + std::to_string(startBottom) + ", settled rows " +
                 std::to_string(top) + " to " + std::to_string(bottom));
    EXPECT_LT(float(startTop), kGroundBandTop * float(run.start.height)) << "it starts above the ground band";
    EXPECT_GE(float(top), kGroundBandTop * float(run.settled.height))
        << "once settled its colour is only in the ground band";
    EXPECT_GT(top, startBottom) << "and nowhere at its start height";
}

}  // namespace
