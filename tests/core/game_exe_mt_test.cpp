// game_exe on the demo data root, as `make run` starts it: it reaches "Boot" and exits 0 after its
// frame limit, a map on the command line takes the start-up road, a level's configuration script
// changes states, adds debug texts and plays sounds while the level loads, SIGTERM ends a run in
// order, and an engine that cannot open its window stops with a message and status 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

using tvk::test::RunCommand;
using tvk::test::ShellQuote;

class GameExeTest : public ::testing::Test {
protected:
    // The command that runs game_exe in the demo data root with the environment and arguments,
    // its stderr joined to the captured output.
    std::string Command(const std::string& env, const std::string& args, const std::string& redirect = "2>&1") const
    {
        const std::string root = (tvk::test::BinaryDir() / "demo_data").string();
        const std::string exe = (tvk::test::BinaryDir() / "game_exe").string();
        return "cd " + ShellQuote(root) + " && exec env TVK_DATA_ROOT=" + ShellQuote(root) + " TVK_USER_ROOT=" +
               ShellQuote(user.path().string()) + " " + env + " " + ShellQuote(exe) + " " + args + " " + redirect;
    }

    tvk::test::TempDir user;
};

TEST_F(GameExeTest, RunsToBootAndExitsAfterItsFrameLimit)
{
    std::string output;
    // Two of its three shots come after the limit: the run says so rather than leave them missing.
    EXPECT_EQ(RunCommand(Command("TVK_LOG=1 TVK_MAX_FRAMES=120 TVK_SCREENSHOT_AT=100,150,200", tvk::test::SmallGameWindowSwitches()), &output), 0)
        << tvk::test::LastLines(output, 60);
    EXPECT_NE(output.find("GS Boot ENTERED"), std::string::npos) << output;
    EXPECT_NE(output.find("after frame 100, world time"), std::string::npos) << output;
    const size_t ended = output.find("frame loop: ended after 120 frames");
    const size_t missed = output.find("screenshot: 2 of 3 scheduled shots not taken (the next one was due after frame 150)");
    EXPECT_NE(ended, std::string::npos) << output;
    EXPECT_NE(missed, std::string::npos) << output;
    EXPECT_LT(ended, missed);
    EXPECT_NE(output.find("shutdown: system clock"), std::string::npos) << output;
}

TEST_F(GameExeTest, BringsTheNetworkUpAndReadsTheMultiplayerMapList)
{
    // The user root's settings file is read before the data root's: an ephemeral port, so that
    // parallel runs never meet on one.
    user.write("Config/net.cfg", "#Net\n{\nPort = 0;\n}\n");
    std::string output;
    ASSERT_EQ(RunCommand(Command("TVK_LOG=1 TVK_MAX_FRAMES=120", tvk::test::SmallGameWindowSwitches()), &output), 0) << tvk::test::LastLines(output, 60);
    const auto at = [&](const std::string& line) {
        const size_t position = output.find(line);
        EXPECT_NE(position, std::string::npos) << line;
        return position;
    };
    EXPECT_LT(at("Adapter 0:"), at("   IP: 127.0.0.1"));
    EXPECT_LT(at("   Default gateway: "), at("Network init: Trying online mode"));
    EXPECT_LT(at("Network init: Trying online mode"), at("Network initialization took "));
    EXPECT_LT(at("Network initialization took "), at("GS Boot ENTERED"));
    at("start-up: multiplayer map 0: DM \"maps\\demo\\yard.qew\"");
    EXPECT_LT(at("shutdown: network root"), at("shutdown: system clock"));
}

TEST_F(GameExeTest, AMapOnTheCommandLineStartsWithTheStartUpState)
{
    std::string output;
    EXPECT_EQ(RunCommand(Command("TVK_LOG=1 TVK_MAX_FRAMES=10", "maps\\\\range01.qew " + tvk::test::SmallGameWindowSwitches()), &output), 0) << tvk::test::LastLines(output, 60);
    EXPECT_NE(output.find("GS Startup ENTERED"), std::string::npos) << output;
    EXPECT_EQ(output.find("GS Boot ENTERED"), std::string::npos) << output;
}

TEST_F(GameExeTest, AMapOnTheCommandLineLoadsAndPlaysTheLevel)
{
    std::string output;
    // Loading frames are not paced, so a frame count says nothing of how far a loaded machine got:
    // the run ends on the world's time (the frame cap only guards against a load that never ends).
    ASSERT_EQ(RunCommand(Command("TVK_LOG=1 TVK_MAX_WORLD_TIME=1 TVK_MAX_FRAMES=200000",
                                 "maps\\\\test\\\\empty.qew " + tvk::test::SmallGameWindowSwitches()),
                         &output),
              0)
        << output;
    const auto at = [&](const std::string& line) {
        const size_t position = output.find(line);
        EXPECT_NE(position, std::string::npos) << line;
        return position;
    };
    // Startup -> LoadMap -> GameSPBase, five loading frames before the loader, its progress, the
    // rules' OnLevelBegin, then world frames until the world has run its second.
    EXPECT_LT(at("GS Startup ENTERED"), at("GS LoadMap ENTERED"));
    EXPECT_LT(at("load map: loading frame 5 shown"), at("map loader: level \"maps\\test\\empty.qew\", version 43"));
    EXPECT_EQ(output.find("load map: loading frame 6"), std::string::npos);
    EXPECT_LT(at("load map: progress 0.70"), at("load map: progress 1.00"));
    EXPECT_LT(at("load map: progress 1.00"), at("map loader: the rules hear OnLevelBegin"));
    EXPECT_LT(at("map loader: the rules hear OnLevelBegin"), at("GS GameSPBase ENTERED"));
    EXPECT_LT(at("GS GameSPBase ENTERED"), at("world: first frame of \"maps\\test\\empty.qew\""));
    EXPECT_LT(at("world: first frame of \"maps\\test\\empty.qew\""), at("frame loop: world time "));
    EXPECT_LT(at("frame loop: ended after "), at("world: \"maps\\test\\empty.qew\" destroyed after"));
}

TEST_F(GameExeTest, ALevelsConfigurationScriptChangesStatesAndPlaysSoundsWhileTheLevelLoads)
{
    // maps/test/threads.qew: on the map-loading task its script asks for the level again, pushes
    // and pops a state, adds debug texts, plays a sound and fades in the level's ambient sound.
    const std::string mix = (user.path() / "mix.wav").string();
    std::string output;
    // Ends once the second load's world has run a second (its loading frames are not paced, so no
    // frame count would do on a loaded machine); the frame cap only guards against a hang.
    ASSERT_EQ(RunCommand(Command("TVK_LOG=1 TVK_MAX_WORLD_TIME=1 TVK_MAX_FRAMES=200000 TVK_AUDIO_WAV=" + ShellQuote(mix),
                                 "maps\\\\test\\\\threads.qew " + tvk::test::SmallGameWindowSwitches()),
                         &output),
              0)
        << output;
    const auto at = [&](const std::string& line, size_t from = 0) {
        const size_t position = output.find(line, from);
        EXPECT_NE(position, std::string::npos) << line << "\n" << output;
        return position;
    };
    const std::string loader = "map loader: level \"maps\\test\\threads.qew\"";
    const size_t first_load = at(loader);
    const size_t queued = at("GS change to LoadMap requested on another thread: queued for the main thread");
    EXPECT_LT(first_load, queued);
    EXPECT_LT(queued, at("GS push of Boot requested on another thread: queued for the main thread"));
    EXPECT_LT(queued, at("GS Boot ENTERED"));
    const size_t second_load = at(loader, first_load + 1);
    EXPECT_LT(at("GS Boot EXITED"), second_load);
    // The first load's own end may reach the gameplay state before the queued "LoadMap" is taken
    // (which frame sees which first is timing); the second load must end in the gameplay state.
    const size_t played = at("GS GameSPBase ENTERED", second_load);
    EXPECT_LT(played, at("world: first frame of \"maps\\test\\threads.qew\"", played));
    EXPECT_EQ(output.find(loader, second_load + 1), std::string::npos) << "loaded twice, as the script asked";

    // The ambient sound the script faded in sounds in the level's frames, at the end of the mix.
    const std::vector<uint8_t> file = tvk::test::ReadWholeFile(mix);
    ASSERT_GT(file.size(), 44u);
    std::vector<int16_t> samples((file.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(tvk::LoadLE16(file.data() + 44 + 2 * i));
    constexpr size_t kTenthOfASecond = 44100 / 10 * 2;
    ASSERT_GT(samples.size(), kTenthOfASecond);
    const std::vector<int16_t> end(samples.end() - kTenthOfASecond, samples.end());
    EXPECT_GT(tvk::test::ChannelRms(end, 0), 100.0);
}

TEST_F(GameExeTest, QuittingWhileAMapLoadsLeavesTheEngineToTheProcessEnd)
{
    // Three frames end the run while "LoadMap" shows its loading frames and its loader task waits.
    std::string output;
    ASSERT_EQ(RunCommand(Command("TVK_LOG=1 TVK_MAX_FRAMES=3", "maps\\\\test\\\\empty.qew " + tvk::test::SmallGameWindowSwitches()), &output), 0)
        << output;
    EXPECT_NE(output.find("GS LoadMap ENTERED"), std::string::npos) << output;
    EXPECT_EQ(output.find("GS GameSPBase ENTERED"), std::string::npos) << output;
    EXPECT_NE(output.find("game_exe: a map load or a world destruction may still run"), std::string::npos) << output;
    EXPECT_EQ(output.find("shutdown: system clock"), std::string::npos) << output;
}

TEST_F(GameExeTest, TerminationEndsTheRunInOrder)
{
    const std::string log = (user.path() / "run.log").string();
    const std::string script = Command("TVK_LOG=1", tvk::test::SmallGameWindowSwitches(), "> " + ShellQuote(log) + " 2>&1") +
                               " & pid=$!; for i in $(seq 600); do grep -q 'frame loop: started' " + ShellQuote(log) +
                               " 2>/dev/null && break; sleep 0.1; done; kill -TERM $pid; wait $pid; echo status $?; cat " +
                               ShellQuote(log);
    std::string output;
    RunCommand("sh -c " + ShellQuote(script), &output);
    EXPECT_NE(output.find("status 0"), std::string::npos) << output;
    EXPECT_NE(output.find("shutdown: system clock"), std::string::npos) << output;
}

TEST_F(GameExeTest, AnEngineThatCannotStartStopsWithStatusOne)
{
    std::string output;
    EXPECT_EQ(RunCommand(Command("SDL_VIDEODRIVER=no_such_driver", "-windowed"), &output), 1) << tvk::test::LastLines(output, 60);
    EXPECT_NE(output.find("Talvek: the engine could not start"), std::string::npos) << output;
}

}  // namespace
