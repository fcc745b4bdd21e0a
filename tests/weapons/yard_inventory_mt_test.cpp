// game_exe on the demo yard: the player's own weapon (its "Weapon" property, the bolt-action rifle)
// goes into its inventory's rifle slot as the level loads and is the active item. The map load
// collects the level's weapons and hands them to the inventories on the map-loading task, while
// the main thread shows the loading page (under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <string>

#include "support/SharedYardRun.h"
#include "support/ToolRunner.h"

namespace {

TEST(YardInventory, ThePlayerHoldsItsRifleInSlotZeroFromTheStart)
{
    const tvk::test::GameRun& run = tvk::test::SharedYardRun();
    ASSERT_EQ(run.status, 0) << tvk::test::LastLines(run.log, 60);
    const std::string& output = run.log;
    const size_t added =
        output.find("inventory of 'player': \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\" in entry 0, active");
    ASSERT_NE(added, std::string::npos) << output;
    const size_t first_frame = output.find("world: first frame of");
    ASSERT_NE(first_frame, std::string::npos) << output;
    EXPECT_LT(added, first_frame) << "added as the level loads";
    const size_t streamed = output.find("weapon streaming: ");
    ASSERT_NE(streamed, std::string::npos) << output;
    const std::string line = output.substr(streamed, output.find('\n', streamed) - streamed);
    EXPECT_NE(line.find("go into the inventories on a loading task"), std::string::npos) << line;
    EXPECT_LT(streamed, added) << "the collected weapon goes in through the streaming";
    EXPECT_LT(output.find("load map: loading frame 1 shown"), streamed) << "the loading page is up meanwhile";
    EXPECT_EQ(output.find("inventory of 'player'", added + 1), std::string::npos) << "and nothing else";
}

}  // namespace
