// game_exe on the demo yard seen through the player's own camera: the close-fight key (F) strikes
// with the rifle, the close-combat mode playing the rifle's "combat_short" blow and popping itself
// once the blow is over, after which the rifle is back in its normal mode.
//
// The same run takes the yard's health pack: the player steps over to it (left and back from his
// start) while he strikes, holds E there at full health (the pack refuses him and stays), and once
// the yard's script has wounded him (health 70, without regeneration) holds E again: the pack heals
// exactly what is missing up to his base health. The yard's script wounds the player at 2 s, when
// the pack, which its spawner laid on its second frame, may not yet be taken (a spawned item waits
// 50 advances), and the player starts below his base health (the template's 200 of a local
// player's 250), so this run's yard starts him at his base health and wounds him at 4 s.
//
// The input counts the frames of play only, so the blow and the holds fall at the same moments
// however long the load; the run ends once the world has played 5.5 s.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "weapons/PlayersEyesRun.h"

namespace tvk::test {
namespace {

constexpr const char* kCloseFightRifle = "weapon \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\": ";

constexpr const char* kCloseCombatKeys =
    "clock play\n"
    // Left and back towards the pack (4 m left, 2 m back), the blow on the way.
    "2 down A\n2 down S\n20 up S\n28 up A\n30 down F\n32 up F\n"
    // E held at full health, once the blow is over and the pack may be taken; E held again once
    // the script has wounded the player.
    "62 down E\n87 up E\n125 down E\n150 up E\n";

const PlayersEyesRun& CloseCombatRun()
{
    static PlayersEyesRun run;
    static const bool made = [] {
        RunYardThroughThePlayersEyes(kCloseCombatKeys, {}, "TVK_MAX_WORLD_TIME=5.5 TVK_MAX_FRAMES=6000", run, {}, {},
                                     {{"timer:Wait(2, \"ShowHud\")", "player:SetHealth(player:GetBaseHealth()) timer:Wait(4, \"ShowHud\")"}});
        return true;
    }();
    (void)made;
    return run;
}

TEST(YardCloseCombat, TheCloseFightKeyStrikesWithTheRiflesBlowAndTheModePopsAfterIt)
{
    const PlayersEyesRun& run = CloseCombatRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 60);
    const size_t mode = run.log.find(std::string(kCloseFightRifle) + "mode wsModeCloseCombat");
    ASSERT_NE(mode, std::string::npos) << LastLines(run.log, 60);
    const size_t blow = run.log.find(std::string(kCloseFightRifle) + "plays \"combat_short\"", mode);
    EXPECT_NE(blow, std::string::npos) << "the blow is the rifle's own clip";
    // The mode ends itself with the blow: the weapon's mode goes back to none (its normal one).
    EXPECT_NE(run.log.find(std::string(kCloseFightRifle) + "mode none", blow), std::string::npos) << LastLines(run.log, 40);
}

TEST(YardHealthPack, RefusedAtFullHealthItHealsExactlyWhatTheScriptsWoundLeftMissing)
{
    const PlayersEyesRun& run = CloseCombatRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 60);
    const std::string& log = run.log;
    const std::regex refused(R"(health pack: refused by 'player' at full health ([0-9.]+) of ([0-9.]+))");
    std::smatch full;
    ASSERT_TRUE(std::regex_search(log, full, refused)) << LastLines(log, 80);
    EXPECT_EQ(full[1], full[2]);
    const size_t refused_at = size_t(full.position());
    const size_t wounded = log.find("yard: hud health 70", refused_at);
    ASSERT_NE(wounded, std::string::npos) << "the refusal comes before the script's wound\n" << LastLines(log, 80);
    EXPECT_EQ(log.find("yard: yard_health OnPickupItem"), log.find("yard: yard_health OnPickupItem", wounded))
        << "the refused pack stays";

    const std::regex healed(R"(health pack: 'player' healed by ([0-9.]+), health ([0-9.]+) -> ([0-9.]+) of ([0-9.]+))");
    std::smatch heal;
    ASSERT_TRUE(std::regex_search(log.cbegin() + long(wounded), log.cend(), heal, healed)) << LastLines(log, 80);
    const float base = std::stof(full[2]);
    EXPECT_EQ(std::stof(heal[2]), 70.0f);
    EXPECT_EQ(std::stof(heal[1]), base - 70.0f) << "exactly what was missing (the pack holds 999)";
    EXPECT_EQ(std::stof(heal[3]), base);
    EXPECT_EQ(std::stof(heal[4]), base);
    const size_t taken = log.find("item spawner 'yard_health': its item was taken", wounded);
    EXPECT_NE(taken, std::string::npos) << "the pack leaves the world";
    EXPECT_NE(log.find("yard: yard_health OnPickupItem", wounded), std::string::npos);
}

}  // namespace
}  // namespace tvk::test
