// Profiler and frame statistics over the manual clock: a scripted sequence of frames gives exact
// section times, runs, the peak frame, the printed report and the frame-time history.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/DebugTexts.h"
#include "foundation/Profiler.h"
#include "platform/Clock.h"
#include "support/DebugDrawRecorder.h"

using tvk::test::DebugDrawRecorder;
namespace clk = tvk::platform;

namespace {

constexpr uint64_t kTicksPerMs = 1000000;  // the platform counter counts nanoseconds

// The report's lines: (label, value) pairs with the value's colour, read from the debug texts.
struct Line {
    std::string label, value;
    int color;
    bool operator==(const Line&) const = default;
};

std::vector<Line> Report()
{
    std::vector<Line> lines;
    for (int32_t at = 0; at < DebugTexts::s_text_buffer_offset;) {
        const char* r = DebugTexts::s_text_buffer + at;
        const std::string text(r + 3);
        EXPECT_EQ(int8_t(r[1]), 2) << text;  // scale 2
        if (r[2] == 0)
            lines.push_back({text, "", 0});
        else if (!lines.empty()) {
            EXPECT_EQ(int8_t(r[2]), 30) << text;
            lines.back().value = text;
            lines.back().color = int8_t(r[0]);
        }
        at += int32_t(text.size()) + 4;
    }
    DebugTexts::s_text_buffer_offset = 0;
    return lines;
}

void Section(uint32_t column, uint32_t indent, const char* name, uint32_t ms)
{
    Profiler::BeginSection(0, column, indent, name);
    clk::AdvanceManualTick(ms);
    Profiler::EndSection(0, column);
}

tvk::ProfilerCounts Counts() { return tvk::ProfilerCounts{1, 2, 3, 40, 5}; }

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::ResetProfiler();
        DebugTexts::Destroy();
        clk::SetManualTick(1000);
        Profiler::Enable();
        Profiler::Init(2, 32);
    }
    void TearDown() override
    {
        tvk::ResetProfiler();
        DebugTexts::Destroy();
        clk::ResetClock();
    }

    // MainLoop of 40 ms: Render 10, ObjAdv 5, Physics 2 and (as "Particles" in the same column) 3.
    static void FirstFrame()
    {
        Profiler::BeginSection(0, 0, 0, "MainLoop");
        Section(1, 1, "Render", 10);
        Section(6, 1, "ObjAdv", 5);
        Section(8, 1, "Physics", 2);
        Section(8, 1, "Particles", 3);
        clk::AdvanceManualTick(20);
        Profiler::EndSection(0, 0);
    }
};

TEST_F(ProfilerTest, ScriptedFramesGiveTheReportsValues)
{
    tvk::SetProfilerCountsSource(&Counts);
    Profiler::SetDisplayedRow(0);
    FirstFrame();
    tvk::ProfilerCell physics{};
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 8, physics));
    EXPECT_STREQ(physics.name, "Physics");
    EXPECT_EQ(physics.runs, 2);
    EXPECT_EQ(physics.ticks, 5 * kTicksPerMs);
    EXPECT_EQ(physics.longest, 3 * kTicksPerMs);

    Profiler::ReportFrame();
    EXPECT_EQ(tvk::ProfilerPeakFrameTicks(), 40 * kTicksPerMs);
    const std::vector<Line> first = {
        {"FPS:", "25", 4},
        {"Actors:", "6 (3 alive)", 0},
        {"RenderObjs:", "40", 0},
        {"ActHavokObjs:", "5", 0},
        {"=================================", "", 0},
        {"MainLoop:", "040 ms (100%); max: 0040 ms", 0},
        {"..Render:", "010 ms (025%); max: 0010 ms", 0},
        {"..ObjAdv:", "005 ms (012%); max: 0005 ms", 0},
        {"..Physics:", "005 ms (012%); max: 0005 ms", 0},
        {"..Other:", "020 ms (050%)", 0},
    };
    EXPECT_EQ(Report(), first);
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 8, physics));
    EXPECT_EQ(physics.runs, 0);  // cleared for the next frame
    EXPECT_EQ(physics.peakRuns, 2);

    // Second frame, 10 ms: ObjAdv opened twice is an error; the peak frame stays.
    Profiler::BeginSection(0, 0, 0, "MainLoop");
    Profiler::BeginSection(0, 6, 1, "ObjAdv");
    Profiler::BeginSection(0, 6, 1, "ObjAdv");
    clk::AdvanceManualTick(10);
    Profiler::EndSection(0, 6);
    Profiler::EndSection(0, 0);
    Profiler::ReportFrame();
    const std::vector<Line> second = Report();
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(second[0], (Line{"FPS:", "100", 0}));
    EXPECT_EQ(second[5], (Line{"MainLoop:", "010 ms (100%); max: 0040 ms", 0}));
    EXPECT_EQ(second[6], (Line{"..Render:", "000 ms (000%); max: 0010 ms", 0}));
    EXPECT_EQ(second[7], (Line{"..ObjAdv:", "Error measuring. Parity failed !", 2}));
    EXPECT_EQ(tvk::ProfilerPeakFrameTicks(), 40 * kTicksPerMs);

    // Third frame: the cell measures again; a longer frame (60 ms, 16 fps) becomes the peak.
    Profiler::BeginSection(0, 0, 0, "MainLoop");
    Section(6, 1, "ObjAdv", 7);
    clk::AdvanceManualTick(53);
    Profiler::EndSection(0, 0);
    Profiler::ReportFrame();
    const std::vector<Line> third = Report();
    EXPECT_EQ(third[0], (Line{"FPS:", "16", 2}));
    EXPECT_EQ(third[7], (Line{"..ObjAdv:", "007 ms (011%); max: 0007 ms", 0}));
    EXPECT_EQ(third[6], (Line{"..Render:", "000 ms (000%); max: 0000 ms", 0}));
}

TEST_F(ProfilerTest, OtherRowsShowThePeakFrameAndRunCounts)
{
    FirstFrame();
    Profiler::BeginSection(1, 3, 2, "Sort");
    clk::AdvanceManualTick(4);
    Profiler::EndSection(1, 3);
    Profiler::BeginSection(1, 3, 2, "Sort");
    clk::AdvanceManualTick(6);
    Profiler::EndSection(1, 3);
    Profiler::SetDisplayedRow(1);
    Profiler::ReportFrame();
    EXPECT_EQ(Report(), (std::vector<Line>{{"Peak Frame:", "40 ms", 0},
                                           {"....Sort:", "010ms/002cl; max:0010/0006ms/0002cl", 0}}));
}

TEST_F(ProfilerTest, RowMinusOneTracksThePeakButPrintsNothing)
{
    FirstFrame();
    Profiler::ReportFrame();
    EXPECT_EQ(DebugTexts::s_text_buffer_offset, 0);
    EXPECT_EQ(tvk::ProfilerPeakFrameTicks(), 40 * kTicksPerMs);
    tvk::ProfilerCell render{};
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 1, render));
    EXPECT_EQ(render.peakTicks, 10 * kTicksPerMs);
    // A cell that never ran has no name.
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 2, render));
    EXPECT_EQ(render.name, nullptr);
}

TEST_F(ProfilerTest, MisuseAndBadArgumentsAreIgnoredOrMarked)
{
    // Closing an idle cell marks it; the next frame starts clean.
    Profiler::BeginSection(0, 4, 1, "Idle");
    Profiler::EndSection(0, 4);
    Profiler::EndSection(0, 4);
    tvk::ProfilerCell cell{};
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 4, cell));
    EXPECT_EQ(cell.state, 2);
    Profiler::ReportFrame();
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 4, cell));
    EXPECT_EQ(cell.state, 0);

    // Bad rows, columns, indents and names do nothing.
    Profiler::BeginSection(2, 0, 0, "row");
    Profiler::BeginSection(0, 32, 0, "column");
    Profiler::BeginSection(0, 5, 32, "indent");
    Profiler::BeginSection(0, 5, 1, nullptr);
    Profiler::EndSection(2, 0);
    ASSERT_TRUE(tvk::ProfilerGetCell(0, 5, cell));
    EXPECT_EQ(cell.name, nullptr);
    EXPECT_EQ(cell.state, 0);
    EXPECT_FALSE(tvk::ProfilerGetCell(2, 0, cell));

    // Disabled, nothing is timed or reported; Init makes no grid.
    tvk::ResetProfiler();
    Profiler::Init(1, 32);
    EXPECT_FALSE(tvk::ProfilerGetCell(0, 0, cell));
    Profiler::BeginSection(0, 0, 0, "MainLoop");
    Profiler::SetDisplayedRow(0);
    Profiler::ReportFrame();
    EXPECT_EQ(DebugTexts::s_text_buffer_offset, 0);
}

TEST_F(ProfilerTest, FrameStatisticsFollowTheViewportAndHoldTheirMaximum)
{
    DebugDrawRecorder recorder(4);
    Profiler::DrawFrameStats();  // the first call has no previous frame
    const uint32_t frames[] = {10, 10, 50};
    for (uint32_t ms : frames) {
        clk::AdvanceManualTick(ms);
        Profiler::DrawFrameStats();
    }
    tvk::FrameStats stats = tvk::GetFrameStats();
    ASSERT_EQ(stats.length, 4u);
    EXPECT_EQ(std::vector<float>(stats.history, stats.history + 4), (std::vector<float>{0, 10, 10, 50}));
    EXPECT_EQ(stats.sample, 0u);
    EXPECT_EQ(stats.display, 50.0f);

    // Held for 20 frames, then 10% of the way down per frame.
    for (int i = 0; i < 20; ++i) {
        clk::AdvanceManualTick(10);
        Profiler::DrawFrameStats();
    }
    EXPECT_EQ(tvk::GetFrameStats().display, 50.0f);
    clk::AdvanceManualTick(10);
    Profiler::DrawFrameStats();
    EXPECT_FLOAT_EQ(tvk::GetFrameStats().display, 46.0f);
    clk::AdvanceManualTick(30);
    Profiler::DrawFrameStats();
    EXPECT_FLOAT_EQ(tvk::GetFrameStats().display, 44.4f);
    clk::AdvanceManualTick(60);
    Profiler::DrawFrameStats();
    EXPECT_EQ(tvk::GetFrameStats().display, 60.0f);  // a new maximum at once

    // A narrower viewport keeps the newest entries in their order (10, 30, 60); the new frame
    // then takes the oldest one's place, and reading the ring from the next sample gives the
    // frames oldest first.
    recorder.SetViewportWidth(3);
    clk::AdvanceManualTick(5);
    Profiler::DrawFrameStats();
    stats = tvk::GetFrameStats();
    ASSERT_EQ(stats.length, 3u);
    EXPECT_EQ(std::vector<float>(stats.history, stats.history + 3), (std::vector<float>{5, 30, 60}));
    EXPECT_EQ(stats.sample, 1u);
    EXPECT_EQ(stats.lastFrameMs, 5.0f);

    // Without a renderer there is no history, and nothing breaks.
    recorder.SetViewportWidth(0);
    clk::AdvanceManualTick(5);
    Profiler::DrawFrameStats();
    EXPECT_EQ(tvk::GetFrameStats().length, 0u);
}

}  // namespace
