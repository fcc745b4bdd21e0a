// The aim sway: its start and reset values, the damped point it drives, the rates drawn at each
// completed turn, and the two weights that fade its outputs in and out within a second.
#include <gtest/gtest.h>

#include <cmath>

#include "controllers/PlayerCameraSway.h"
#include "controllers/PlayerCameraView.h"
#include "foundation/RndGen.h"

namespace {

void AdvanceSway(csPlayerCameraSway& sway, float seconds, float dt = 0.05f)
{
    for (int steps = int(std::lround(seconds / dt)); steps > 0; --steps) sway.AdvanceTime(dt);
}

TEST(PlayerCameraSway, StartsStillAndResetKeepsAmplitudesAndRateRange)
{
    csPlayerCameraSway sway;
    EXPECT_EQ(sway.GetRateA(), 2.0f);
    EXPECT_EQ(sway.GetRateB(), 2.5f);
    EXPECT_EQ(sway.GetRateMin(), 1.0f);
    EXPECT_EQ(sway.GetRateMax(), 2.0f);
    EXPECT_EQ(sway.GetAmplitudeA(), 0.0f);
    sway.SetAmplitudes(0.5f, 0.25f);
    sway.SetRateRange(3.0f, 4.0f);
    sway.SetWeightRising(true, true);
    AdvanceSway(sway, 1.0f);
    EXPECT_NE(sway.GetPosition().x, 0.0f);
    sway.Reset();
    EXPECT_EQ(sway.GetPosition().x, 0.0f);
    EXPECT_EQ(sway.GetOffset().x, 0.0f);
    EXPECT_EQ(sway.GetSecondOffset().x, 0.0f);
    EXPECT_EQ(sway.GetWeight1(), 0.0f);
    EXPECT_FALSE(sway.IsWeight1Rising());
    EXPECT_FALSE(sway.IsWeight2Rising());
    EXPECT_EQ(sway.GetRateA(), 2.0f);
    EXPECT_EQ(sway.GetAmplitudeA(), 0.5f) << "amplitudes stay";
    EXPECT_EQ(sway.GetRateMin(), 3.0f) << "the rate range stays";
}

TEST(PlayerCameraSway, WithoutAmplitudeThePointSettlesTowardTheCentre)
{
    csPlayerCameraSway sway;
    sway.SetAmplitudes(1.0f, 1.0f);
    AdvanceSway(sway, 1.0f);
    const float moved = std::hypot(sway.GetPosition().x, sway.GetPosition().y);
    ASSERT_GT(moved, 0.01f);
    sway.SetAmplitudes(0.0f, 0.0f);
    AdvanceSway(sway, 20.0f);
    EXPECT_LT(std::hypot(sway.GetPosition().x, sway.GetPosition().y), moved * 0.01f);
    EXPECT_LE(std::fabs(sway.GetPosition().x), 1.0f);
}

TEST(PlayerCameraSway, TheOutputsScaleThePointByTheirEasedWeights)
{
    csPlayerCameraSway sway;
    sway.SetAmplitudes(1.0f, 0.5f);
    sway.SetWeightRising(true, true);
    AdvanceSway(sway, 1.5f);
    ASSERT_EQ(sway.GetWeight1(), 1.0f);
    ASSERT_EQ(sway.GetWeight2(), 1.0f);
    const VECTOR3 p = sway.GetPosition();
    // Weight 1 at full: half the field of view of the world's camera (none here: 60 degrees).
    const float k1 = tvk::kReferenceFov * 0.5f;
    EXPECT_FLOAT_EQ(sway.GetOffset().x, p.x * k1);
    EXPECT_FLOAT_EQ(sway.GetOffset().y, p.y * k1);
    EXPECT_FLOAT_EQ(sway.GetSecondOffset().x, p.y) << "the second output crosses the axes over";
    EXPECT_FLOAT_EQ(sway.GetSecondOffset().y, p.x);
}

TEST(PlayerCameraSway, WithTheWeightFlagsOffTheOutputsFadeToZeroWithinOneSecond)
{
    csPlayerCameraSway sway;
    sway.SetAmplitudes(1.0f, 1.0f);
    sway.SetWeightRising(true, true);
    AdvanceSway(sway, 1.5f);
    ASSERT_NE(sway.GetOffset().x, 0.0f);
    sway.SetWeightRising(false, false);
    AdvanceSway(sway, 0.5f);
    EXPECT_NE(sway.GetOffset().x, 0.0f) << "still fading";
    AdvanceSway(sway, 0.5f);
    EXPECT_EQ(sway.GetOffset().x, 0.0f);
    EXPECT_EQ(sway.GetOffset().y, 0.0f);
    EXPECT_EQ(sway.GetSecondOffset().x, 0.0f);
    EXPECT_EQ(sway.GetSecondOffset().y, 0.0f);
}

TEST(PlayerCameraSway, EachCompletedTurnDrawsItsRateFromTheRange)
{
    g_global_rnd.Seed(7);
    csPlayerCameraSway sway;
    sway.SetRateRange(5.0f, 6.0f);
    // Phase A passes 2 pi after pi seconds at rate 2; the next step draws a new rate.
    AdvanceSway(sway, 3.3f, 0.1f);
    EXPECT_GE(sway.GetRateA(), 5.0f);
    EXPECT_LT(sway.GetRateA(), 6.0f);
    EXPECT_GE(sway.GetRateB(), 5.0f) << "phase B turns sooner at 2.5";
    EXPECT_LT(sway.GetRateB(), 6.0f);
}

}  // namespace
