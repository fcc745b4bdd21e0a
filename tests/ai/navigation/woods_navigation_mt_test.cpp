// game_exe on the demo woods as its path graph is demonstrated: `TVK_LOG=1 TVK_FIXED_STEP=30
// TVK_SEED=7 game_exe maps\demo\woods.qew -windowed`. The level loads the graph the data build
// wrote (several hundred points round the trees and rocks) without a loading problem, and the
// stand's gate, open at the start, is shut by its script one second (30 steps) into the level:
// "OnActivate" once. The run quits once the gate has said so.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr const char* kGateShut = "woods: stand_gate OnActivate";

TEST(WoodsNavigation, TheGraphLoadsWithTheLevelAndTheGateShutsASecondIn)
{
    TempDir user;
    std::string log;
    const int status = RunGameUntilLogged(BinaryDir() / "demo_data", "TVK_FIXED_STEP=30 TVK_SEED=7 TVK_MAX_FRAMES=3000",
                                          "'maps\\demo\\woods.qew' " + SmallGameWindowSwitches(), user.path(),
                                          {kGateShut}, &log);
    ASSERT_EQ(status, 0) << LastLines(log, 80);

    const std::regex loaded(R"re(AI pathgraph "AIPathGraph" loaded: (\d+) points, (\d+) links, (\d+) edges)re");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(log, match, loaded)) << LastLines(log, 80);
    EXPECT_GE(std::stoi(match[1]), 300) << match[0];
    EXPECT_GE(std::stoi(match[2]), std::stoi(match[1])) << match[0];
    EXPECT_GT(std::stoi(match[3]), 0) << match[0] << ": the trees' and rocks' outline";
    EXPECT_EQ(log.find("Problem with loading AI pathgraph"), std::string::npos);

    const size_t shut = log.find(kGateShut);
    ASSERT_NE(shut, std::string::npos) << LastLines(log, 80);
    EXPECT_EQ(log.find(kGateShut, shut + 1), std::string::npos) << "the gate shuts once";
    EXPECT_LT(log.find("AI pathgraph \"AIPathGraph\" loaded"), shut);
}

}  // namespace
}  // namespace tvk::test
