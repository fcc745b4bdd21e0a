// game_exe on the still yard with a scripted mouse: the player controller turns the bound mouse
// axes into the view's yaw and pitch through the look chain, and a long upward move stops at the
// pitch limit of 80 degrees.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_INPUT_SCRIPT=moves game_exe
// maps\demo\yard_still.qew -windowed`. The frames a load takes depend on the machine (loading
// frames are not paced: a few dozen on a quiet machine, hundreds under a sanitizer), so the script
// repeats its moves every 100 frames (five moves of 30 counts to the right, then eight of 400
// counts upward) for as long as any load takes, and the run ends once the world has played 7 s,
// two rounds of moves at least. The player controller logs each frame of look input with the axes (counts / 2500
// after the input's smoothing), the settings and the view angles that came out.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr int kLookEvery = 100, kLookRounds = 90;
// World seconds the run plays: more than two rounds of moves (100 frames at 30 a second each).
constexpr const char* kLookWorldSeconds = "7";
constexpr int kRightMoves = 5, kRightCounts = 30;
constexpr int kUpAt = 20, kUpMoves = 8, kUpCounts = 400;
// The input front: counts per axis unit (clamped to 1), each poll the mean of the last and the new.
constexpr float kCountsPerUnit = 100.0f, kAxisScale = 1000.0f, kLookDivisor = 2500.0f;
constexpr float kPitchLimitUp = 6.2831855f - 1.3962634f;

struct LookLine {
    float h = 0.0f, v = 0.0f, time = 0.0f, sensitivity = 0.0f, fov_scale = 0.0f, pitch = 0.0f, yaw = 0.0f;
};

struct LookRun {
    int status = -1;
    std::string log;
    std::vector<LookLine> lines;
};

const LookRun& RunPlayerLook()
{
    static LookRun run;
    static const bool made = [] {
        TempDir user;
        const std::string moves = (user.path() / "moves.txt").string();
        {
            std::ofstream out(moves);
            for (int round = 1; round <= kLookRounds; ++round) {
                const int at = round * kLookEvery;
                for (int i = 0; i < kRightMoves; ++i) out << at + i << " move " << kRightCounts << " 0\n";
                for (int i = 0; i < kUpMoves; ++i) out << at + kUpAt + i << " move 0 " << -kUpCounts << "\n";
            }
        }
        // The frame cap only guards against a load that never ends.
        const int frames = (kLookRounds + 10) * kLookEvery;
        run.status = RunGameOnDemoData("TVK_FIXED_STEP=30 TVK_MAX_WORLD_TIME=" + std::string(kLookWorldSeconds) +
                                           " TVK_MAX_FRAMES=" + std::to_string(frames) +
                                           " TVK_INPUT_SCRIPT=" + ShellQuote(moves),
            "'maps\\demo\\yard_still.qew' " + SmallGameWindowSwitches(), user.path(), &run.log);
        static const std::regex line(
            R"(player 'player': look (\S+) (\S+) at (\S+) s, sensitivity (\S+), fov scale (\S+), view (\S+) (\S+) \S+)");
        for (std::sregex_iterator it(run.log.begin(), run.log.end(), line), end; it != end; ++it) {
            const std::smatch& m = *it;
            run.lines.push_back({std::stof(m[1]), std::stof(m[2]), std::stof(m[3]), std::stof(m[4]), std::stof(m[5]),
                                 std::stof(m[6]), std::stof(m[7])});
        }
        return true;
    }();
    (void)made;
    return run;
}

// The axis values a run of moves gives, poll by poll from a settled axis: each poll's value is the
// mean of the last one and the new counts (clamped to one unit), as the action reads it / 2500.
std::vector<float> AxisChain(int moves, int counts, int polls)
{
    std::vector<float> chain;
    float axis = 0.0f;
    for (int i = 0; i < polls; ++i) {
        const float input = i < moves ? std::fmax(std::fmin(float(counts) / kCountsPerUnit, 1.0f), -1.0f) : 0.0f;
        axis = (axis + input) * 0.5f;
        chain.push_back(axis * kAxisScale / kLookDivisor);
    }
    return chain;
}

float LookFactor(const LookLine& line) { return (line.sensitivity * 0.32f + 1.3f) * 0.3f * line.fov_scale; }

TEST(YardPlayerLook, MouseMovesTurnTheViewThroughTheLookChainAndThePitchStopsAt80Degrees)
{
    const LookRun& run = RunPlayerLook();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::vector<float> right = AxisChain(kRightMoves, kRightCounts, 12);
    // The first round of moves that met a playing level: its first look line is the chain's first.
    size_t start = run.lines.size();
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (std::fabs(run.lines[i].h - right[0]) < 1e-6f && std::fabs(run.lines[i].v) < 1e-6f &&
            (i == 0 || std::fabs(run.lines[i - 1].h) < 1e-4f)) {
            start = i;
            break;
        }
    }
    ASSERT_LT(start + right.size(), run.lines.size()) << LastLines(run.log, 80);

    // The turn to the right: the axis follows the chain of the counts, and each frame's yaw change
    // is the axis times the look factor; the pitch does not move.
    float yaw = run.lines[start].yaw - right[0] * LookFactor(run.lines[start]);
    const float pitch = run.lines[start].pitch;
    for (size_t k = 0; k < right.size(); ++k) {
        const LookLine& line = run.lines[start + k];
        EXPECT_NEAR(line.h, right[k], 1e-6f) << "poll " << k;
        EXPECT_NEAR(line.time - run.lines[start].time, float(k) / 30.0f, 2e-3f) << "poll " << k << ": one a frame";
        yaw += line.h * LookFactor(line);
        EXPECT_NEAR(line.yaw, yaw, 1e-4f) << "poll " << k;
        EXPECT_NEAR(line.pitch, pitch, 1e-5f) << "poll " << k;
    }
    EXPECT_GT(yaw - (run.lines[start].yaw - right[0] * LookFactor(run.lines[start])), 0.3f) << "a real turn";

    // The large upward move: the pitch stops at the limit 80 degrees up (2pi less 80 degrees).
    size_t up = start;
    while (up < run.lines.size() && run.lines[up].v > -0.1f) ++up;
    ASSERT_LT(up, run.lines.size());
    // The upward move's lines: while the vertical axis is still negative (its tail prints as -0).
    size_t end = up;
    while (end < run.lines.size() && std::signbit(run.lines[end].v)) ++end;
    ASSERT_GT(end - up, size_t(kUpMoves)) << "the move and its tail";
    float lowest = 10.0f;
    for (size_t k = up; k < end; ++k) lowest = std::fmin(lowest, run.lines[k].pitch);
    EXPECT_NEAR(lowest, kPitchLimitUp, 1e-4f) << "the pitch stops at 80 degrees up";
    EXPECT_NEAR(run.lines[end - 1].pitch, kPitchLimitUp, 1e-4f) << "and stays there while the mouse goes on";
}

}  // namespace
}  // namespace tvk::test
