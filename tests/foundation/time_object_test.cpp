/*
 * Checks how TimeObject turns a manual millisecond tick into frame steps and a running total. The
 * fixture fixes the tick and the default divisor, and Step moves the tick before it advances the
 * clock, so a test decides exactly how much time a frame sees. Tests of elapsed time spend one
 * AdvanceTime first, because a first frame takes the stored step instead. The later tests pass the
 * state through an scStream and copy its flag across by hand, since flags travel outside the byte
 * buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "foundation/TimeObject.h"
#include "foundation/scStream.h"
#include "platform/Clock.h"

using tvk::platform::AdvanceManualTick;
using tvk::platform::SetManualTick;

// The tick, the default divisor and the environment variable belong to the process, not to a
// clock, so they are set before each test and put back after it.
class TimeObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::platform::ResetClock();
        // This comes after the reset, which can bring in a divisor from TVK_FIXED_STEP; 0 means
        // real time.
        tvk::platform::SetFixedStepDivisor(0.0);
        SetManualTick(1000);
    }
    void TearDown() override
    {
        // The variable goes before the reset, so that the reset does not pick it up again for the
        // next test.
        unsetenv("TVK_FIXED_STEP");
        tvk::platform::ResetClock();
    }
    // Advances the tick by ms, then the clock; returns the step taken.
    static double Step(TimeObject& clock, uint32_t ms)
    {
        // The tick must move first: AdvanceTime measures from the tick it last recorded to the
        // present one.
        AdvanceManualTick(ms);
        clock.AdvanceTime();
        return clock.GetTimeDelta();
    }
};

TEST_F(TimeObjectTest, FirstAdvanceTakesTheStoredStepWhateverTimePassed)
{
    TimeObject clock;
    EXPECT_FLOAT_EQ(clock.GetTimeDelta(), 0.05f);
    EXPECT_FLOAT_EQ(float(Step(clock, 10000)), 0.05f);
    EXPECT_FLOAT_EQ(clock.GetTimeValue(), 0.05f);
    // The first frame ignores the 10 s for its step but still records the tick, 1000 + 10000, as
    // the base for the next one.
    EXPECT_EQ(clock.GetTimeTicks(), 11000u);

    TimeObject custom;
    custom.SetTimeDelta(0.02f);
    EXPECT_FLOAT_EQ(float(Step(custom, 500)), 0.02f);
}

TEST_F(TimeObjectTest, StepIsScaledElapsedTimeClampedToAQuarterSecond)
{
    struct Case {
        float scale;
        uint32_t ms;
        float step;
    };
    // The clamp applies after scaling: 1000 ms at 0.2 gives 0.2 and passes, although the raw
    // second is above the limit, while 200 ms at 2.0 gives 0.4 and is cut to 0.25.
    const Case cases[] = {
        {1.0f, 16, 0.016f}, {1.0f, 400, 0.25f}, {1.0f, 250, 0.25f}, {0.5f, 100, 0.05f}, {0.2f, 1000, 0.2f}, {2.0f, 200, 0.25f},
    };
    for (const Case& c : cases) {
        TimeObject clock;
        clock.SetTimeScale(c.scale);
        // Uses up the first frame, which would return 0.05 whatever the scale and time of the
        // case.
        clock.AdvanceTime();
        EXPECT_FLOAT_EQ(float(Step(clock, c.ms)), c.step) << c.scale << " x " << c.ms << " ms";
    }
}

TEST_F(TimeObjectTest, ElapsedTimeWrapsWithTheTick)
{
    SetManualTick(0xFFFFFFCEu);  // 50 ms before the wrap
    TimeObject clock;
    clock.AdvanceTime();
    // The tick goes from 4294967246 to 50, and the unsigned difference is still 100 ms.
    EXPECT_FLOAT_EQ(float(Step(clock, 100)), 0.1f);
}

TEST_F(TimeObjectTest, FixedDivisorMakesEveryStepEqual)
{
    TimeObject clock;
    clock.SetTimeSpeed(60.0f);
    clock.AdvanceTime();
    // Elapsed time plays no part here, so even 5000 ms gives 1/60 and not the clamp. The expected
    // value is rounded to float first because the step carries only float precision.
    for (uint32_t ms : {1u, 16u, 100u, 5000u}) EXPECT_DOUBLE_EQ(Step(clock, ms), double(float(1.0 / 60.0)));
    clock.SetTimeScale(0.5f);
    EXPECT_DOUBLE_EQ(Step(clock, 3), double(float(0.5 / 60.0)));
    clock.SetTimeSpeed(0.0f);  // back to real time
    // 100 ms at scale 0.5 gives 0.05. The fixed steps kept recording the tick, so the more than 5
    // s they covered do not show up now.
    EXPECT_FLOAT_EQ(float(Step(clock, 100)), 0.05f);
}

TEST_F(TimeObjectTest, EnvironmentFixedStepIsTheDefaultDivisor)
{
    setenv("TVK_FIXED_STEP", "60", 1);
    // Resetting after the variable is set lets 60 replace the divisor of 0 from SetUp.
    tvk::platform::ResetClock();
    SetManualTick(1000);
    TimeObject clock;
    EXPECT_FLOAT_EQ(clock.GetTimeSpeed(), 60.0f);
    clock.AdvanceTime();
    EXPECT_FLOAT_EQ(float(Step(clock, 123)), float(1.0 / 60.0));
    clock.SetTimeSpeed(0.0f);
    // Restarting goes back to the default divisor from the environment, not to 0.
    clock.RestartTime();
    EXPECT_FLOAT_EQ(clock.GetTimeSpeed(), 60.0f);
}

TEST_F(TimeObjectTest, PausedTimeIsSkipped)
{
    TimeObject clock;
    clock.AdvanceTime();
    Step(clock, 20);
    clock.SetTimePause(true);
    EXPECT_TRUE(clock.GetTimePause());
    EXPECT_EQ(Step(clock, 1000), 0.0);  // paused: no step, however many frames pass
    EXPECT_EQ(Step(clock, 1000), 0.0);
    // This second passes without an AdvanceTime, so resuming has to take the present tick itself;
    // otherwise the next step would be 1.03 s, clamped to 0.25.
    AdvanceManualTick(1000);
    clock.SetTimePause(false);
    EXPECT_FALSE(clock.GetTimePause());
    EXPECT_FLOAT_EQ(float(Step(clock, 30)), 0.03f);  // the 3 s of pause do not count
    clock.SetTimePause(false);                      // resuming a running clock changes nothing
    EXPECT_FLOAT_EQ(float(Step(clock, 40)), 0.04f);

    // Asking for a pause again while paused changes nothing: the whole pause is skipped.
    clock.SetTimePause(true);
    // The pause lasts 2000 + 3000 ms. Were the second request to restart it, the first 2 s would
    // count and the step would be clamped to 0.25.
    Step(clock, 2000);
    clock.SetTimePause(true);
    AdvanceManualTick(3000);
    clock.SetTimePause(false);
    EXPECT_FLOAT_EQ(float(Step(clock, 16)), 0.016f);

    TimeObject early;  // paused before its first frame: nothing passes, then a first frame
    early.SetTimePause(true);
    Step(early, 100);
    Step(early, 100);
    EXPECT_EQ(early.GetTimeValue(), 0.0f);
    early.SetTimePause(false);
    // The paused advances did not use up the first frame, so the step is the stored 0.05 and not
    // 0.25 from the 900 ms.
    EXPECT_FLOAT_EQ(float(Step(early, 900)), 0.05f);
    EXPECT_FLOAT_EQ(early.GetTimeValue(), 0.05f);
}

TEST_F(TimeObjectTest, ScaleRescalesTheCurrentStep)
{
    TimeObject clock;
    clock.AdvanceTime();
    Step(clock, 20);
    clock.SetTimeScale(2.0f);
    // The step already taken is rescaled by new over old scale without another advance: 0.02 * 2 /
    // 1 = 0.04.
    EXPECT_FLOAT_EQ(clock.GetTimeDelta(), 0.04f);
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 2.0f);
    // Scale 0 stops time; coming back from it keeps the step finite.
    clock.SetTimeScale(0.0f);
    EXPECT_EQ(clock.GetTimeDelta(), 0.0f);
    clock.SetTimeScale(1.0f);
    // A step of 0 holds no trace of its unscaled length, so it stays 0 until the next advance
    // measures time again.
    EXPECT_EQ(clock.GetTimeDelta(), 0.0f);
    EXPECT_FLOAT_EQ(float(Step(clock, 10)), 0.01f);
}

TEST_F(TimeObjectTest, NegativeScalesStopTimeAndNonNumbersAreIgnored)
{
    TimeObject clock;
    clock.AdvanceTime();
    Step(clock, 20);
    // A negative scale is stored as 0, while the NaN and infinity below leave the previous scale
    // in place.
    clock.SetTimeScale(-1.0f);
    EXPECT_EQ(clock.GetTimeScale(), 0.0f);
    EXPECT_EQ(clock.GetTimeDelta(), 0.0f);
    EXPECT_EQ(Step(clock, 20), 0.0);
    clock.SetTimeScale(1.0f);
    clock.SetTimeScale(std::nanf(""));
    clock.SetTimeScale(INFINITY);
    EXPECT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(float(Step(clock, 20)), 0.02f);
}

TEST_F(TimeObjectTest, RestartReturnsToConstructionValues)
{
    TimeObject clock;
    clock.SetTimeScale(3.0f);
    clock.SetTimeSpeed(30.0f);
    clock.SetTimePause(true);
    clock.AdvanceTime();
    clock.SetTimeValue(9.0f);
    clock.RestartTime();
    EXPECT_FLOAT_EQ(clock.GetTimeDelta(), 0.05f);
    EXPECT_EQ(clock.GetTimeValue(), 0.0f);
    EXPECT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_EQ(clock.GetTimeSpeed(), 0.0f);
    EXPECT_FALSE(clock.GetTimePause());
    // A tick of 0 marks a clock that has had no frame, so its next advance is a first frame.
    EXPECT_EQ(clock.GetTimeTicks(), 0u);
}

TEST_F(TimeObjectTest, StateSurvivesSaveAndLoadAndNextAdvanceIsAFirstFrame)
{
    TimeObject clock;
    clock.SetTimeScale(0.5f);
    clock.SetTimeSpeed(30.0f);
    clock.SetTimeValue(12.5f);
    clock.AdvanceTime();
    Step(clock, 10);
    clock.SetTimePause(true);

    uint8_t buffer[64];
    scStream out;
    out.Initialize(buffer, sizeof buffer, 0);
    ASSERT_TRUE(clock.SaveState(out));
    // Three doubles of 8 bytes hold the total, scale and speed; the pause is the single flag. The
    // tick and the step are not stored.
    EXPECT_EQ(out.GetDataSize(), 24u);
    EXPECT_EQ(out.GetFlagCursor(), 1u);

    scStream in;
    in.Initialize(buffer, sizeof buffer, int(out.GetDataSize()));
    in.SetNumFlags(1);
    in.GetFlagsPtr()[0] = out.GetFlagsPtr()[0];
    TimeObject restored;
    // The target has already run, so loading must also replace its recorded tick and its step.
    restored.AdvanceTime();
    Step(restored, 100);
    ASSERT_TRUE(restored.LoadState(in));
    EXPECT_FLOAT_EQ(restored.GetTimeDelta(), 0.5f / 30.0f) << "a fixed-step clock goes on with its fixed step";
    EXPECT_EQ(restored.GetTimeTicks(), 0u);
    EXPECT_DOUBLE_EQ(restored.GetTimeValue(), clock.GetTimeValue());
    EXPECT_EQ(restored.GetTimeScale(), 0.5f);
    EXPECT_EQ(restored.GetTimeSpeed(), 30.0f);
    EXPECT_TRUE(restored.GetTimePause());

    restored.SetTimePause(false);  // resuming before any frame keeps the next advance a first frame
    float before = restored.GetTimeValue();
    EXPECT_FLOAT_EQ(float(Step(restored, 5000)), 0.5f / 30.0f);
    // The total is a float near 12.5, where neighbouring values lie about 1e-6 apart, so the
    // difference of two totals is only roughly the step.
    EXPECT_NEAR(restored.GetTimeValue() - before, 0.5f / 30.0f, 1e-5);
}

TEST_F(TimeObjectTest, ALoadedRealTimeClockTakesTheStoredFirstStepAndAFixedOneItsFixedStepAtMostTheClamp)
{
    const struct {
        double scale, speed;
        // The stored 0.05 is not scaled, so scale 2 still gives 0.05. A fixed step is scale /
        // speed: 1 / 2 = 0.5 is cut to 0.25, and scale 0 gives no step.
        float first_step;
    } cases[] = {{1.0, 0.0, 0.05f}, {2.0, 0.0, 0.05f}, {1.0, 30.0, 1.0f / 30.0f}, {1.0, 2.0, 0.25f}, {0.0, 30.0, 0.0f}};
    for (const auto& c : cases) {
        uint8_t buffer[32] = {};
        scStream out;
        out.Initialize(buffer, sizeof buffer, 0);
        // The values go in the order LoadState reads them: total, scale, speed, then the pause
        // flag.
        ASSERT_TRUE(out.WriteDouble(4.0) && out.WriteDouble(c.scale) && out.WriteDouble(c.speed));
        out.WriteFlag(false);
        scStream in;
        in.Initialize(buffer, sizeof buffer, int(out.GetDataSize()));
        in.SetNumFlags(1);
        in.GetFlagsPtr()[0] = out.GetFlagsPtr()[0];
        TimeObject clock;
        clock.AdvanceTime();
        Step(clock, 100);
        ASSERT_TRUE(clock.LoadState(in));
        EXPECT_FLOAT_EQ(float(Step(clock, 5000)), c.first_step) << c.scale << " " << c.speed;
        EXPECT_NEAR(clock.GetTimeValue(), 4.0f + c.first_step, 1e-5) << c.scale << " " << c.speed;
    }
}

TEST_F(TimeObjectTest, SaveAndLoadReportShortStreams)
{
    TimeObject clock;
    uint8_t buffer[20];
    scStream out;
    out.Initialize(buffer, sizeof buffer, 0);
    // Two doubles fill 16 of the 20 bytes and the third fails, which ends the save before the
    // flag.
    EXPECT_FALSE(clock.SaveState(out));  // 24 bytes do not fit
    EXPECT_EQ(out.GetFlagCursor(), 0u);  // nothing more written

    scStream in;
    in.Initialize(buffer, sizeof buffer, sizeof buffer);
    EXPECT_FALSE(clock.LoadState(in));
    uint8_t full[24] = {};
    scStream noflag;
    // All 24 bytes are present, but no flag count is set, so only the read of the flag can fail.
    noflag.Initialize(full, sizeof full, sizeof full);
    EXPECT_FALSE(clock.LoadState(noflag));  // the flag is missing
}

TEST_F(TimeObjectTest, ALoadedClockThatRunsBackwardsOrHoldsNonNumbersFails)
{
    const double nan = std::nan("");
    const struct {
        double total, scale, speed;
        bool loads;
    } cases[] = {
        {1.0, 0.0, 0.0, true}, {1.0, -0.5, 0.0, false}, {1.0, nan, 0.0, false}, {nan, 1.0, 0.0, false},
        {INFINITY, 1.0, 0.0, false}, {1.0, 1.0, -30.0, false}, {1.0, 1.0, nan, false},
    };
    for (const auto& c : cases) {
        uint8_t buffer[32] = {};
        scStream out;
        out.Initialize(buffer, sizeof buffer, 0);
        ASSERT_TRUE(out.WriteDouble(c.total) && out.WriteDouble(c.scale) && out.WriteDouble(c.speed));
        out.WriteFlag(false);
        scStream in;
        in.Initialize(buffer, sizeof buffer, int(out.GetDataSize()));
        in.SetNumFlags(1);
        in.GetFlagsPtr()[0] = out.GetFlagsPtr()[0];
        TimeObject clock;
        EXPECT_EQ(clock.LoadState(in), c.loads) << c.total << " " << c.scale << " " << c.speed;
        if (!c.loads) {
            // Even after a failed load the scale is usable; a NaN would fail this comparison as
            // well.
            EXPECT_GE(clock.GetTimeScale(), 0.0f);
        }
    }
}
