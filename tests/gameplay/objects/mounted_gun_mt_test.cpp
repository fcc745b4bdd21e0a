// game_exe on the mounted-gun test level: the burst gun's bullets, leaving "pin_muzzle" in bursts,
// strike the crate; the spline gun sweeps five runs of alternating direction along its spline and
// stops firing; the destroyable gun, dealt 100 damage by its script, turns its bodies dynamic.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 game_exe maps\test\mounted_gun.qew -windowed`;
// the run quits once the spline gun has stopped and the crate has taken five hits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr const char* kStopped = "MountedWeapon gun_spline: automatic fire stops";
constexpr const char* kFifthHit = "mounted_gun: crate hit 5";
constexpr const char* kWrecked = "MountedWeapon gun_wreck: destroyed, 2 of 2 bodies dynamic";

TEST(MountedGunLevel, BurstsHitTheCrateTheSplineGunSweepsAndStopsTheWreckFallsApart)
{
    TempDir user;
    std::string log;
    const int status = RunGameUntilLogged(BinaryDir() / "demo_data", "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=3000",
                                          "'maps\\test\\mounted_gun.qew' " + SmallGameWindowSwitches(), user.path(),
                                          {kStopped, kFifthHit, kWrecked}, &log);
    ASSERT_EQ(status, 0) << LastLines(log, 80);
    EXPECT_NE(log.find(kFifthHit), std::string::npos) << LastLines(log, 80);
    EXPECT_NE(log.find(kWrecked), std::string::npos) << LastLines(log, 80);
    EXPECT_NE(log.find("mounted_gun: gun_wreck destroyed"), std::string::npos);

    // Five runs, alternating from forward, then fire stops; no run is reported after it.
    const std::vector<std::string> runs = {"forward ended, 4 more", "backward ended, 3 more", "forward ended, 2 more",
                                           "backward ended, 1 more", "forward ended, 0 more"};
    size_t at = 0;
    for (const std::string& run : runs) {
        at = log.find("MountedWeapon gun_spline: spline run " + run, at);
        ASSERT_NE(at, std::string::npos) << run << "\n" << LastLines(log, 80);
    }
    const size_t stopped = log.find(kStopped);
    ASSERT_NE(stopped, std::string::npos) << LastLines(log, 80);
    EXPECT_GT(stopped, at);
    EXPECT_EQ(log.find("MountedWeapon gun_spline: spline run", stopped), std::string::npos);
}

}  // namespace
}  // namespace tvk::test
