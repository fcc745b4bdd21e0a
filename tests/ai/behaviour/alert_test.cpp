// The shared alert bookkeeping: the noise-alarm ramp, the ultimate-noise pulse, the script flag,
// the cover-scoring signal and the AI file's ramp times.
#include <gtest/gtest.h>

#include <vector>

#include "ai/behaviour/AIAlert.h"

namespace {

// One update of the ramp: whether a noise was reported before it, the step, and what it leaves.
struct RampStep {
    bool noise;
    float dt;
    float level;
    bool alarm;
};

// Replays the steps on one alert object, so each expected level builds on the one before. A noise
// is reported ahead of its update because the update is what consumes it.
void RunRamp(AIAlert& alert, const std::vector<RampStep>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].noise) alert.NoiseAlert_Noise();
        alert.NoiseAlert_Update(steps[i].dt);
        EXPECT_FLOAT_EQ(alert.NoiseAlert_GetLevel(), steps[i].level) << "update " << i + 1;
        EXPECT_EQ(alert.NoiseAlert_IsAlert(), steps[i].alarm) << "update " << i + 1;
    }
}

// The constructor publishes the instance and the destructor clears it, so the pointer is null on
// both sides of the inner scope.
TEST(AIAlertTest, TheInstanceLivesWithTheObject)
{
    EXPECT_EQ(AIAlert::GetInstance(), nullptr);
    {
        AIAlert alert;
        EXPECT_EQ(AIAlert::GetInstance(), &alert);
        EXPECT_EQ(alert.GetDeliveries().GetCount(), 0);
        EXPECT_EQ(alert.GetDeliveries().GetCapacity(), AIAlert::kInitialDeliveryRoom);
    }
    EXPECT_EQ(AIAlert::GetInstance(), nullptr);
}

TEST(AIAlertTest, NoisySecondsRaiseTheAlarmAtTheFifthAndTheNextUpdateStartsAgain)
{
    AIAlert alert;
    alert.Initialize();
    alert.NoiseAlert_SetTimeUp(4.0f);
    alert.NoiseAlert_SetTimeSegment(1.0f);
    // With a ramp time of 4 s each noisy second adds 1/4. Reaching exactly 1.0 is not yet an
    // alarm; the fifth noise passes it with 1.25. The update after an alarm only resets the level
    // to 0, even with a noise reported, and the climb begins again after it.
    RunRamp(alert, {{true, 1.0f, 0.25f, false},
                    {true, 1.0f, 0.5f, false},
                    {true, 1.0f, 0.75f, false},
                    {true, 1.0f, 1.0f, false},
                    {true, 1.0f, 1.25f, true},
                    {true, 1.0f, 0.0f, false},
                    {true, 1.0f, 0.25f, false}});
}

TEST(AIAlertTest, ASegmentTakesOneNoiseAndQuietLowersTheLevel)
{
    AIAlert alert;
    alert.Initialize();
    alert.NoiseAlert_SetTimeUp(4.0f);
    alert.NoiseAlert_SetTimeDown(4.0f);
    alert.NoiseAlert_SetTimeSegment(1.0f);
    // The first noise adds 1/4 and opens a segment of 1 s. The 0.25 s and 0.75 s that follow use
    // it up, and the quiet end takes off 0.75 / 4 = 0.1875, leaving 0.0625. The next noise gives
    // 0.3125, one quiet second takes it back to 0.0625, and another would go below 0 but stops
    // there.
    RunRamp(alert, {{true, 0.5f, 0.25f, false},
                    {true, 0.25f, 0.25f, false},     // within the segment: ignored, and not kept
                    {false, 0.75f, 0.0625f, false},  // the segment ends in quiet: 0.75 s / 4 s lower
                    {true, 0.5f, 0.3125f, false},
                    {false, 1.0f, 0.0625f, false},
                    {false, 1.0f, 0.0f, false}});  // not below 0
    EXPECT_FLOAT_EQ(alert.NoiseAlert_GetIgnoreTimer(), 0.0f);
}

TEST(AIAlertTest, RampTimesOfATenthOrLessMoveByAWholeStep)
{
    AIAlert alert;
    alert.Initialize();
    alert.NoiseAlert_SetTimeUp(0.1f);
    alert.NoiseAlert_SetTimeDown(0.05f);
    alert.NoiseAlert_SetTimeSegment(0.5f);
    // Level changes happen only when a segment of 0.5 s ends, so the first quiet 0.25 s leaves the
    // level at 1 and the second drops it by a whole 1. In the last step the noise falls in the
    // update that ends the segment, so it is taken and lifts the level to 2, past the alarm limit.
    RunRamp(alert, {{true, 0.1f, 1.0f, false},
                    {false, 0.25f, 1.0f, false},
                    {false, 0.25f, 0.0f, false},
                    {true, 0.1f, 1.0f, false},
                    {false, 0.25f, 1.0f, false},
                    {true, 0.25f, 2.0f, true}});
}

TEST(AIAlertTest, TheUltimatePulseShowsForOneStepAndASecondSetDoesNotRestartIt)
{
    AIAlert alert;
    alert.Initialize();
    EXPECT_FALSE(alert.Alert_IsUltimateNoise());
    alert.Alert_UltimateNoiseSet();
    // The countdown goes 0.7, 0.45, 0.2 and then 0, where the step of 0.25 would overshoot. The
    // pulse shows only while the timer is exactly 0, and the step after that turns it off, so it
    // is seen for one step whatever the step length.
    EXPECT_FLOAT_EQ(alert.Alert_GetUltimateNoiseTimer(), 0.7f);
    alert.AdvanceTime(0.25f);
    alert.Alert_UltimateNoiseSet();
    EXPECT_FLOAT_EQ(alert.Alert_GetUltimateNoiseTimer(), 0.45f) << "a running countdown is not restarted";
    alert.AdvanceTime(0.25f);
    EXPECT_FALSE(alert.Alert_IsUltimateNoise());
    alert.AdvanceTime(0.25f);
    EXPECT_EQ(alert.Alert_GetUltimateNoiseTimer(), 0.0f) << "the last step lands on exactly 0";
    EXPECT_TRUE(alert.Alert_IsUltimateNoise());
    alert.Alert_UltimateNoiseSet();
    EXPECT_TRUE(alert.Alert_IsUltimateNoise()) << "a showing pulse is not restarted either";
    alert.AdvanceTime(0.25f);
    EXPECT_FALSE(alert.Alert_IsUltimateNoise());
    EXPECT_EQ(alert.Alert_GetUltimateNoiseTimer(), AIAlert::kUltimateNoiseOff);
    alert.AdvanceTime(0.25f);
    EXPECT_EQ(alert.Alert_GetUltimateNoiseTimer(), AIAlert::kUltimateNoiseOff) << "off stays off";
    // Reset is called on a countdown that has just started, which shows that it cancels a pulse
    // before it has ever shown.
    alert.Alert_UltimateNoiseSet();
    alert.Alert_UltimateNoiseReset();
    EXPECT_EQ(alert.Alert_GetUltimateNoiseTimer(), AIAlert::kUltimateNoiseOff);
}

TEST(AIAlertTest, TheFlagReportsTheHighestAlertUntilCleared)
{
    AIAlert alert;
    alert.Initialize();
    // The stored maximum of 40 stays underneath the flag's 127 and shows again once the flag is
    // cleared.
    alert.Alert_SetGlobalMax(40.0f);
    alert.Alert_SetFlag();
    EXPECT_EQ(alert.Alert_GetGlobalMax(), 127.0f);
    alert.Alert_ClearFlag();
    EXPECT_EQ(alert.Alert_GetGlobalMax(), 40.0f);
    alert.Alert_SetFlag();
    // Advancing works out the global state anew, and with no bots both the flag and the stored 40
    // are gone.
    alert.AdvanceTime(0.1f);
    EXPECT_EQ(alert.Alert_GetGlobalMax(), 0.0f) << "without live bots the flag clears itself";
    alert.Alert_SetGlobalMax(40.0f);
    alert.Alert_SetFlag();
    alert.Initialize();
    EXPECT_EQ(alert.Alert_GetGlobalMax(), 0.0f) << "a level start clears the flag and the maximum";
    EXPECT_FALSE(alert.Alert_IsCountdownRunning());
}

TEST(AIAlertTest, CoverScoringLastsUntilTheEndOfTheStep)
{
    AIAlert alert;
    alert.Initialize();
    // The signal has no timer: even a step of 0.01 s ends it, so whoever scores cover has to set
    // it again in each step.
    alert.Alert_SetCoverScoring();
    EXPECT_TRUE(alert.Alert_IsInCoverScoring());
    alert.AdvanceTime(0.01f);
    EXPECT_FALSE(alert.Alert_IsInCoverScoring());
}

TEST(AIAlertTest, TheCauseOutlivesALevelStart)
{
    AIAlert alert;
    // The cause is set before Initialize on purpose, as it is one value that a level start keeps.
    alert.Alert_SetCause(EAIAlertCause(3));
    alert.Initialize();
    EXPECT_EQ(alert.Alert_GetCause(), EAIAlertCause(3));
}

TEST(AIAlertTest, EveryLevelStartAppliesTheFileTimesOverTheDefaults)
{
    AIAlert alert;
    alert.Initialize();
    EXPECT_EQ(alert.NoiseAlert_GetTimeUp(), 1000.0f);
    EXPECT_EQ(alert.NoiseAlert_GetTimeDown(), 1.0f);
    EXPECT_EQ(alert.NoiseAlert_GetTimeSegment(), 1.0f);

    AINoiseAlertFileTimes file;
    // Only two of the three times are given, so the time down has to come from its default.
    file.time_up = 6.0f;
    file.time_segment = 0.5f;
    alert.NoiseAlert_SetFileTimes(file);
    // These values of 9 stand for changes made during a level; the next Initialize must overwrite
    // them with the file's time or the default.
    alert.NoiseAlert_SetTimeDown(9.0f);
    alert.NoiseAlert_SetTimeUp(9.0f);
    alert.Initialize();
    EXPECT_EQ(alert.NoiseAlert_GetTimeUp(), 6.0f);
    EXPECT_EQ(alert.NoiseAlert_GetTimeDown(), 1.0f) << "a time the file left out is the default";
    EXPECT_EQ(alert.NoiseAlert_GetTimeSegment(), 0.5f);

    // The noise raises the level and starts the ignore timer, so the zeros after Initialize come
    // from a real reset and not from an untouched object.
    alert.NoiseAlert_Noise();
    alert.NoiseAlert_Update(0.1f);
    alert.Initialize();
    EXPECT_EQ(alert.NoiseAlert_GetLevel(), 0.0f);
    EXPECT_EQ(alert.NoiseAlert_GetIgnoreTimer(), 0.0f);
    alert.NoiseAlert_Update(0.1f);
    EXPECT_EQ(alert.NoiseAlert_GetLevel(), 0.0f) << "no noise carried over the level start";
}

}  // namespace
