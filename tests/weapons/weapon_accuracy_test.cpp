// Accuracy of the next shot and the recoil of a local player's weapon.
#include <gtest/gtest.h>

#include <cmath>

#include "WeaponFixture.h"
#include "foundation/RndGen.h"

namespace tvk::test {
namespace {

TEST(WeaponAccuracy, AnAIShootsPerfectlyNearItsTargetAndLessFarAway)
{
    WeaponFixture f;
    auto w = f.Make("accuracy=\"0.5\"", INPUT_AI);
    // The argument is the distance to the target. At 3 the weapon's own 0.5 plays no part; at 10
    // the result has dropped to 0.86, still well above it.
    EXPECT_FLOAT_EQ(w->GetActualAccuracy(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(w->GetActualAccuracy(10.0f), 0.86f);
}

TEST(WeaponAccuracy, HeldFireLowersALocalPlayersAccuracy)
{
    struct Case {
        // Seconds of held fire. Over the first second the accuracy falls in a straight line from
        // 0.98 to 0.9, so 0.5 s gives 0.94. After that 0.9 is divided by 1.05 at 2 s and 1.1 at 3
        // s, and the divisor is still 1.1 at 5 s.
        float held;
        float expected;
    };
    // accuracy 0.9, aim accuracy 1.0: the first shot is l = 1 - 0.2 × 0.1 = 0.98.
    const Case cases[] = {{0.0f, 0.98f}, {0.5f, 0.94f}, {1.0f, 0.9f}, {2.0f, 0.9f / 1.05f}, {3.0f, 0.9f / 1.1f},
                          {5.0f, 0.9f / 1.1f}};
    WeaponFixture f;
    // No attributes are given, so the 0.9 and 1.0 used above are the values a weapon has by
    // default.
    auto w = f.Make("");
    for (const Case& c : cases) {
        w->GetBarrel(false).fire_held_time = c.held;
        EXPECT_NEAR(w->GetActualAccuracy(1.0f), c.expected, 1e-5f) << c.held;
    }
    // The larger held time of the two barrels counts.
    w->GetBarrel(false).fire_held_time = 0.0f;
    // Barrel one's 0.5 s outweighs barrel zero's 0: the result is 0.94, not the first shot's 0.98.
    w->GetBarrel(true).fire_held_time = 0.5f;
    EXPECT_NEAR(w->GetActualAccuracy(1.0f), 0.94f, 1e-5f);
}

TEST(WeaponAccuracy, MovingDividesTheHipAccuracyButNeverRaisesIt)
{
    WeaponFixture f;
    auto w = f.Make("");
    w->GetBarrel(false).fire_held_time = 1.0f;  // the base accuracy itself
    w->speed = 2.0f;
    // Speed 2 gives a divisor of 1.4, so 0.9 becomes about 0.643. At speed 0 the divisor is 1 and
    // the accuracy is unchanged.
    EXPECT_NEAR(w->GetActualAccuracy(1.0f), 0.9f / 1.4f, 1e-6f);
    w->speed = 0.0f;
    EXPECT_NEAR(w->GetActualAccuracy(1.0f), 0.9f, 1e-6f);
    w->SetHandGripMode(true);
    // 0.97 equals 0.7 of the aim accuracy 1.0 plus 0.3 of the base 0.9.
    EXPECT_NEAR(w->GetActualAccuracy(1.0f), 0.7f + 0.27f, 1e-6f);
}

TEST(WeaponAccuracy, ASemiAutomaticKickStopsOnceTheIntervalHasPassed)
{
    WeaponFixture f;
    auto w = f.MakeFiring("rate_of_fire=\"2\" auto_mode=\"false\" magazine_capacity=\"-1\"");
    // The recoil draws from the shared generator; a fixed seed gives the same kick on every run.
    g_global_rnd.Seed(7);
    WeaponFixture::Frame(*w, true, 0.03f);
    ASSERT_EQ(w->asks, 1);
    // With the firing frame this makes 3 × 0.03 = 0.09 s, still short of the 0.1 s, so the kick is
    // read at a moment when it still counts as firing.
    for (int i = 0; i < 2; ++i) WeaponFixture::Frame(*w, false, 0.03f);
    const float kicked = w->GetKickCamOffset().z;
    EXPECT_GT(kicked, 0.0f);
    // Past 0.1 s the weapon is not firing any more: the kick is damped back.
    for (int i = 0; i < 10; ++i) WeaponFixture::Frame(*w, false, 0.03f);
    EXPECT_LT(w->GetKickCamOffset().z, kicked * 0.1f);
}

TEST(WeaponAccuracy, FrameStepsAboveATenthDampTheKickToZeroInOneFrame)
{
    WeaponFixture f;
    auto w = f.MakeFiring("rate_of_fire=\"10\" magazine_capacity=\"-1\"");
    g_global_rnd.Seed(3);
    // Six frames of held fire build up a kick first, since damping one that is already zero would
    // show nothing.
    for (int i = 0; i < 6; ++i) WeaponFixture::Frame(*w, true, 0.03f);
    ASSERT_GT(w->GetKickCamOffset().z, 0.0f);
    WeaponFixture::Frame(*w, false, 0.2f);
    // The kick is expected to be zero, not just smaller: one step of 0.2 s may leave no remainder
    // and no swing to the other side.
    EXPECT_FLOAT_EQ(w->GetKickCamOffset().z, 0.0f);
    EXPECT_FLOAT_EQ(mtLength(w->GetKickCamRot()), 0.0f);
}

TEST(WeaponAccuracy, TheFieldOfViewKickFlickersAndDiesOutWhileTheShakeLasts)
{
    WeaponFixture f;
    auto w = f.Make("rail_mode_kick_fov_duration=\"0.2\" rail_mode_kick_fov_amplitude=\"0.05\"");
    EXPECT_FLOAT_EQ(w->GetKickFovAdd(), 0.0f);
    w->UpdateFovKick(0.05f);  // no shake yet: the timer has not started
    EXPECT_FLOAT_EQ(w->GetKickFovAdd(), 0.0f);
    // A shake above 0.01 starts a cycle of 0.2 s.
    w->GetBarrel(false).time_since_shot = 0.0f;
    g_global_rnd.Seed(11);
    // The size of a random kick is not known beforehand, so steps are added until the shake passes
    // 0.01. The limit of 50 keeps a weapon without recoil from looping forever.
    for (int i = 0; i < 50 && mtLength(w->GetKickCamRot()) <= 0.01f; ++i) w->KickOffset(0.05f);
    ASSERT_GT(mtLength(w->GetKickCamRot()), 0.01f);
    // Steps of 0.05 s leave 3/4, 2/4, 1/4 and 0 of the 0.2 s cycle. The amplitude 0.05 is scaled
    // by that share and its sign flips each step: 0.05 × 0.75 = 0.0375, then -0.05 × 0.5 = -0.025.
    const float expected[] = {0.0375f, -0.025f, 0.0125f, 0.0f};
    for (float value : expected) {
        w->UpdateFovKick(0.05f);
        EXPECT_NEAR(w->GetKickFovAdd(), value, 1e-5f);
    }
}

TEST(WeaponAccuracy, ARemoteOrAIOwnerHasNoRecoil)
{
    WeaponFixture f;
    auto w = f.MakeFiring("rate_of_fire=\"10\" magazine_capacity=\"-1\"", INPUT_AI);
    // The same just-fired state that gives a local player a kick in the test above, so a zero here
    // comes from who owns the weapon.
    w->GetBarrel(false).time_since_shot = 0.0f;
    w->KickOffset(0.03f);
    EXPECT_FLOAT_EQ(mtLength(w->GetKickCamOffset()), 0.0f);
}

}  // namespace
}  // namespace tvk::test
