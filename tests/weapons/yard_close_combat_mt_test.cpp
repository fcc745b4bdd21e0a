// game_exe on the demo yard seen through the player's own camera: the close-fight key (F) strikes
// with the rifle, the close-combat mode playing the rifle's "combat_short" blow and popping itself
// once the blow is over, after which the rifle is back in its normal mode.
//
// The input counts the frames of play only, so the blow falls at the same moment however long the
// load; the run ends once the world has played 4 s.
#include <gtest/gtest.h>

#include <string>

#include "weapons/PlayersEyesRun.h"

namespace tvk::test {
namespace {

constexpr const char* kCloseFightRifle = "weapon \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\": ";

TEST(YardCloseCombat, TheCloseFightKeyStrikesWithTheRiflesBlowAndTheModePopsAfterIt)
{
    PlayersEyesRun run;
    RunYardThroughThePlayersEyes("clock play\n30 down F\n32 up F\n", {}, "TVK_MAX_WORLD_TIME=4 TVK_MAX_FRAMES=6000", run);
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 60);
    const size_t mode = run.log.find(std::string(kCloseFightRifle) + "mode wsModeCloseCombat");
    ASSERT_NE(mode, std::string::npos) << LastLines(run.log, 60);
    const size_t blow = run.log.find(std::string(kCloseFightRifle) + "plays \"combat_short\"", mode);
    EXPECT_NE(blow, std::string::npos) << "the blow is the rifle's own clip";
    // The mode ends itself with the blow: the weapon's mode goes back to none (its normal one).
    EXPECT_NE(run.log.find(std::string(kCloseFightRifle) + "mode none", blow), std::string::npos) << LastLines(run.log, 40);
}

}  // namespace
}  // namespace tvk::test
