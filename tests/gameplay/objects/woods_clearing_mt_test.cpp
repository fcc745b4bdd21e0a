// game_exe on the demo woods as the clearing's objective is demonstrated: the check point's script
// adds "Reach the clearing" as the primary objective, and the player, walking north, comes within
// the point's range: its "OnCloseRange" completes the objective, which leaves the primary place.
// On his way he passes the cover point by the rock east of it: "OnEnter" as he comes within its
// reach, "OnLeave" as he walks on, both before the check point. The rifle ammunition west of his
// start spawns its box on its second frame.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_INPUT_SCRIPT=keys game_exe
// maps\demo\woods.qew -windowed` with W held from frame 60; the run quits once the objective is
// completed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr const char* kCompleted = "GameObjectives: primary objective [500002] was completed";

TEST(WoodsClearing, WalkingPastTheCoverToTheCheckPointCompletesThePrimaryObjective)
{
    TempDir user;
    const std::string keys = (user.path() / "keys.txt").string();
    {
        std::ofstream out(keys);
        // W held until the run ends: the input counts frames from the start, and on a busy
        // machine the level may still be loading for hundreds of them.
        out << "60 down W\n8900 up W\n";
    }
    std::string log;
    const int status = RunGameUntilLogged(BinaryDir() / "demo_data",
                                          "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=9000 TVK_INPUT_SCRIPT=" + ShellQuote(keys),
                                          "'maps\\demo\\woods.qew' " + SmallGameWindowSwitches(), user.path(),
                                          {kCompleted}, &log);
    ASSERT_EQ(status, 0) << LastLines(log, 80);
    const size_t added = log.find("GameObjectives: objective [500002] was added");
    const size_t primary = log.find("GameObjectives: primary objective was changed to [500002]");
    const size_t reached = log.find("woods: the player reached the clearing");
    const size_t completed = log.find(kCompleted);
    ASSERT_NE(completed, std::string::npos) << LastLines(log, 80);
    EXPECT_LT(added, primary);
    EXPECT_LT(primary, reached);
    EXPECT_LT(reached, completed);
    EXPECT_EQ(log.find("woods: the player reached the clearing", reached + 1), std::string::npos)
        << "the point reports its close range once";

    const size_t entered = log.find("woods: rock_cover OnEnter");
    const size_t left = log.find("woods: rock_cover OnLeave");
    ASSERT_NE(entered, std::string::npos) << LastLines(log, 80);
    EXPECT_LT(entered, left);
    EXPECT_LT(left, reached) << "the cover lies before the check point on the way north";
    EXPECT_EQ(log.find("woods: rock_cover OnEnter", entered + 1), std::string::npos) << "entered once";
    EXPECT_EQ(log.find("woods: rock_cover OnLeave", left + 1), std::string::npos) << "left once";

    const size_t spawned = log.find("item spawner 'woods_ammo': spawned its item at frame 2,");
    ASSERT_NE(spawned, std::string::npos) << LastLines(log, 80);
    EXPECT_NE(log.find("woods: woods_ammo OnItemSpawnerSpawn", spawned), std::string::npos);
    EXPECT_EQ(log.find("woods: woods_ammo OnPickupItem"), std::string::npos) << "the box lies off his way";
}

}  // namespace
}  // namespace tvk::test
