/*
 * Exercises the clock in its three settings: real time, a millisecond tick set by hand, and a
 * fixed-step divisor taken from TVK_FIXED_STEP or set by a call. This state is shared by the whole
 * process, so the fixture removes the variable and then resets the clock after each test. A reset
 * ends the manual tick and lets the environment decide the divisor again.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Clock.h"

using namespace tvk::platform;

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("TVK_FIXED_STEP");
        ResetClock();
    }
};

TEST_F(ClockTest, RealTickAndCounterMoveForward)
{
    ResetClock();
    EXPECT_FALSE(IsManualTick());
    uint64_t c0 = HighResCounter();
    uint32_t t0 = TickMs();
    uint64_t c1 = HighResCounter();
    EXPECT_GE(c1, c0);
    EXPECT_EQ(HighResFrequency(), 1000000000u);
    EXPECT_LE(uint32_t(TickMs() - t0), 1000u);  // an unsigned difference, as callers take it
}

TEST_F(ClockTest, ManualTickDrivesTickAndCounterAndWraps)
{
    SetManualTick(0xFFFFFFF0u);
    EXPECT_TRUE(IsManualTick());
    EXPECT_EQ(TickMs(), 0xFFFFFFF0u);
    uint64_t before = HighResCounter();
    // 0xFFFFFFF0 + 0x20 is 0x100000010, whose low 32 bits are 0x10.
    AdvanceManualTick(0x20);
    EXPECT_EQ(TickMs(), 0x10u);  // wrapped like the 32-bit system tick
    EXPECT_EQ(uint32_t(TickMs() - 0xFFFFFFF0u), 0x20u);
    SetManualTick(1000);
    EXPECT_EQ(HighResCounter(), 1000 * HighResFrequency() / 1000);
    EXPECT_NE(before, HighResCounter());
    ResetClock();
    EXPECT_FALSE(IsManualTick());
}

TEST_F(ClockTest, FixedStepComesFromTheEnvironmentOrAnOverride)
{
    struct Case {
        const char* env;
        double divisor;
    };
    const Case cases[] = {
        {nullptr, 0.0}, {"60", 60.0}, {"30.5", 30.5}, {"0", 0.0}, {"-5", 0.0}, {"60fps", 0.0}, {"", 0.0}, {"nan", 0.0},
    };
    for (const Case& c : cases) {
        if (c.env) setenv("TVK_FIXED_STEP", c.env, 1);
        else unsetenv("TVK_FIXED_STEP");
        // Without the reset the divisor from the previous case could remain.
        ResetClock();
        EXPECT_EQ(FixedStepDivisor(), c.divisor) << (c.env ? c.env : "(unset)");
    }
    SetFixedStepDivisor(25.0);
    EXPECT_EQ(FixedStepDivisor(), 25.0);
    SetFixedStepDivisor(-1.0);
    EXPECT_EQ(FixedStepDivisor(), 0.0);
}
