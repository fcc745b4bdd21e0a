// game_exe on the demo yard with a scripted player who holds W: the player controller turns the
// bound "Forward" into a run along the player's facing, at the player's speed approached through
// the world player's smoothing (a tenth of the way each frame), and lets it go when W comes up.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_INPUT_SCRIPT=keys game_exe
// maps\demo\yard.qew -windowed`. The frames a load takes depend on the machine, so the script
// holds W for 45 frames of every 90 and the run ends once the world has played 7 s, which holds a
// whole walk however many frames the load took (loading frames are not paced); the player
// controller logs each change of its movement input with the place and facing it starts from.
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

constexpr int kWalkEvery = 90, kWalkHeld = 45, kLastWalk = 9000;
// World seconds the run plays: a walk that began before the level played is cut short, and the
// next whole one (every 3 s, 1.5 s long) ends within 4.5 s of the first world frame.
constexpr const char* kWalkWorldSeconds = "7";
// The player's running speed in single player, and the share of the gap to it each frame closes.
constexpr float kPlayerRunSpeed = 5.6f, kPlayerSmoothing = 0.1f, kFrame = 1.0f / 30.0f;

struct PlayerMoveInput {
    int direction = 0;
    float time = 0.0f, x = 0.0f, z = 0.0f, yaw = 0.0f;
    int movement = 0, stage = 0;
};

struct PlayerWalkRun {
    int status = -1;
    std::string log;
    std::vector<PlayerMoveInput> inputs;
};

const PlayerWalkRun& RunPlayerWalk()
{
    static PlayerWalkRun run;
    static const bool made = [] {
        TempDir user;
        const std::string keys = (user.path() / "keys.txt").string();
        {
            std::ofstream out(keys);
            for (int frame = kWalkEvery; frame <= kLastWalk; frame += kWalkEvery)
                out << frame << " down W\n" << frame + kWalkHeld << " up W\n";
        }
        run.status = RunGameUntilLogged(BinaryDir() / "demo_data",
                                        "TVK_FIXED_STEP=30 TVK_MAX_WORLD_TIME=" + std::string(kWalkWorldSeconds) +
                                            " TVK_MAX_FRAMES=9000 TVK_INPUT_SCRIPT=" + ShellQuote(keys),
                                        "'maps\\demo\\yard.qew' " + SmallGameWindowSwitches(), user.path(),
                                        {"frame loop: world time"}, &run.log);
        static const std::regex line(
            R"(player 'player': move input (-?\d+) at ([0-9.]+) s, position (\S+) (\S+) (\S+), yaw (\S+), state (\d+) (\d+) (\d+))");
        for (std::sregex_iterator it(run.log.begin(), run.log.end(), line), end; it != end; ++it) {
            const std::smatch& m = *it;
            run.inputs.push_back({std::stoi(m[1]), std::stof(m[2]), std::stof(m[3]), std::stof(m[5]), std::stof(m[6]),
                                  std::stoi(m[7]), std::stoi(m[9])});
        }
        return true;
    }();
    (void)made;
    return run;
}

TEST(YardPlayerWalk, HoldingWRunsThePlayerAlongItsFacingAtTheSmoothedPlayerSpeed)
{
    const PlayerWalkRun& run = RunPlayerWalk();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    // The first whole walk: W went down in a playing level (a walk whose press fell in the load
    // starts with the first world frame and is shorter).
    size_t first = run.inputs.size();
    for (size_t i = 0; i + 1 < run.inputs.size(); ++i) {
        const float held = run.inputs[i + 1].time - run.inputs[i].time;
        if (run.inputs[i].direction == 0 && run.inputs[i + 1].direction == -1 && held > (kWalkHeld - 3) * kFrame) {
            first = i;
            break;
        }
    }
    ASSERT_LT(first, run.inputs.size()) << LastLines(run.log, 80);
    const PlayerMoveInput& start = run.inputs[first];
    const PlayerMoveInput& stop = run.inputs[first + 1];
    EXPECT_EQ(start.direction, 0) << "forward";
    EXPECT_EQ(start.stage, 2) << "standing";
    EXPECT_EQ(stop.direction, -1);
    EXPECT_EQ(stop.movement, 2) << "it ran until W came up";
    EXPECT_NEAR(stop.yaw, start.yaw, 1e-4f) << "the walk does not turn the player";

    // The distance the smoothed velocity covers in the frames between the two lines.
    const int frames = int(std::lround((stop.time - start.time) / kFrame));
    ASSERT_GT(frames, 5);
    float speed = 0.0f, expected = 0.0f;
    for (int i = 0; i < frames; ++i) {
        speed += (kPlayerRunSpeed - speed) * kPlayerSmoothing;
        expected += speed * kFrame;
    }
    const float dx = std::sin(start.yaw), dz = std::cos(start.yaw);
    const float along = (stop.x - start.x) * dx + (stop.z - start.z) * dz;
    const float across = (stop.x - start.x) * dz - (stop.z - start.z) * dx;
    // A move is an impulse that the physics step after it integrates, against damping and friction:
    // the capsule trails the smoothed velocity by up to two frames' worth of the speed reached.
    EXPECT_GT(along, expected - 2.0f * speed * kFrame) << frames << " frames";
    EXPECT_LT(along, expected + 0.02f) << frames << " frames";
    EXPECT_NEAR(across, 0.0f, 0.02f);
}

}  // namespace
}  // namespace tvk::test
