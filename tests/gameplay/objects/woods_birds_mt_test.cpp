// game_exe on the demo woods as its crows are demonstrated: the spawner "woods_birds" loads the
// crow's mesh and clips and starts its birds perching; the player's shot (the left button from frame
// 120 on) reaches the shot trigger about them, whose script scares them into flight.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_INPUT_SCRIPT=keys game_exe
// maps\demo\woods.qew -windowed`; the run quits once the crows take off.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr const char* kTakeOff = "woods: the crows take off";

TEST(WoodsBirds, AShotScaresThePerchedCrowsIntoFlight)
{
    TempDir user;
    const std::string keys = (user.path() / "keys.txt").string();
    {
        // A shot every two seconds from frame 120: the input counts frames from the start, and
        // on a busy machine the level may still be loading at the first one.
        std::ofstream out(keys);
        for (int frame = 120; frame < 2900; frame += 60) out << frame << " down Mouse1\n" << frame + 4 << " up Mouse1\n";
    }
    std::string log;
    const int status = RunGameUntilLogged(BinaryDir() / "demo_data",
                                          "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=3000 TVK_INPUT_SCRIPT=" + ShellQuote(keys),
                                          "'maps\\demo\\woods.qew' " + SmallGameWindowSwitches(), user.path(),
                                          {kTakeOff}, &log);
    ASSERT_EQ(status, 0) << LastLines(log, 80);
    const size_t clips = log.find("animation: \"anim\\birds\\crow\\attack.ani\" finalised on a loading task, 6 nodes, 1 events");
    const size_t taken_off = log.find(kTakeOff);
    ASSERT_NE(taken_off, std::string::npos) << LastLines(log, 80);
    EXPECT_NE(log.find("mesh: \"models\\birds\\crow.msh\" finalised"), std::string::npos);
    EXPECT_LT(clips, taken_off) << "the crow's clips load with the level";
    EXPECT_EQ(log.find("Bird spawner"), std::string::npos) << "the definition reads";
}

}  // namespace
}  // namespace tvk::test
