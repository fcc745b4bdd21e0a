// game_exe on the demo yard: the player's own weapon (its "Weapon" property, the bolt-action rifle)
// goes into its inventory's rifle slot as the level loads and is the active item.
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
    EXPECT_EQ(output.find("inventory of 'player'", added + 1), std::string::npos) << "and nothing else";
}

}  // namespace
