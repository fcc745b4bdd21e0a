// game_exe on the demo woods as the AI manager is demonstrated: `TVK_LOG=1 TVK_FIXED_STEP=30
// TVK_SEED=7 TVK_MAX_FRAMES=300 TVK_INPUT_SCRIPT=woods_shot.txt game_exe maps\demo\woods.qew
// -windowed`, run twice. The manager logs each character with its bot index (-1 for one without
// an AI template) and a bot's AI parameter set, and the noise-alert ramp times of
// "scripts\ai.xml"; the player's rifle shot at frame 100 is heard as a noise and raises the ramp;
// no voice is said in the first 5 s; the two runs log the same AI lines.
//
// The input's frames count from the world's first step (a load's frames are not counted), but the
// frame limit counts every frame of the program, and the load takes a number of them that depends
// on the machine (about 30 on a quiet one, over 200 on a busy one or under a sanitizer): the shot
// falls into the world's play only when the world ran past its frame. The checks follow what each
// run reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr int kMaxFrames = 300;
constexpr int kShotFrame = 100;
constexpr float kFrameSeconds = 1.0f / 30.0f;
// Nobody talks during the AI's first seconds.
constexpr float kFirstVoiceTime = 5.0f;

struct WoodsRun {
    int status = -1;
    std::string log;
    std::vector<std::string> ai_lines;  // the manager's lines ("AI: ..."), in order
    int world_frames = -1;              // the frames the woods were played
};

WoodsRun RunWoods()
{
    WoodsRun run;
    TempDir user;
    run.status = RunGameOnDataRoot(BinaryDir() / "demo_data",
                                   "TVK_FIXED_STEP=30 TVK_SEED=7 TVK_MAX_FRAMES=" + std::to_string(kMaxFrames) +
                                       " TVK_INPUT_SCRIPT=woods_shot.txt",
                                   "'maps\\demo\\woods.qew' " + SmallGameWindowSwitches(), user.path(), &run.log);
    std::istringstream lines(run.log);
    const std::regex destroyed(R"re(^world: "maps\\demo\\woods\.qew" destroyed after (\d+) frames$)re");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (line.rfind("AI: ", 0) == 0) run.ai_lines.push_back(line);
        else if (std::regex_match(line, match, destroyed)) run.world_frames = std::stoi(match[1]);
    }
    return run;
}

bool IsVoice(const std::string& line) { return line.rfind("AI: voice ", 0) == 0; }
bool IsNoiseOrRamp(const std::string& line)
{
    return line.rfind("AI: noise of ", 0) == 0 || line.rfind("AI: noise alert level ", 0) == 0;
}

// Checks one run's lines; true when the shot was heard.
bool CheckRun(const WoodsRun& run)
{
    const std::regex character(
        R"re(^AI: (actor|animal) "([^"]+)" has bot index (-?\d+)(, AI parameter set (\d+) \("[^"]+"\))?$)re");
    const std::regex manager(
        R"re(^AI: manager running with (\d+) bots; noise alert ramp: time up 4\.00 s, time down 10\.00 s, time segment 1\.00 s$)re");
    const std::regex noise(
        R"re(^AI: noise of team (\d+) at (-?[\d.]+) (-?[\d.]+) (-?[\d.]+): volume ([\d.]+), full to ([\d.]+) m, heard to ([\d.]+) m, for ([\d.]+) s(, ultimate)?$)re");
    const std::regex ramp(R"re(^AI: noise alert level ([\d.]+)(, the alarm)?$)re");
    const std::regex voice(R"re(^AI: voice (\d+) \(type (\d+)\) at ([\d.]+) s(, refused by the sound controller)?$)re");

    size_t at = 0;
    // The characters in the world's order: a bot's index is its place among those with bots.
    int bots = 0;
    bool player_seen = false;
    for (; at < run.ai_lines.size(); ++at) {
        std::smatch match;
        if (!std::regex_match(run.ai_lines[at], match, character)) break;
        const int index = std::stoi(match[3]);
        if (match[2] == "player") {
            player_seen = true;
            EXPECT_EQ(index, -1) << "the player has no AI template";
        } else if (match[1] == "animal") {
            EXPECT_EQ(index, bots) << run.ai_lines[at] << ": every animal of the woods has an AI template";
        }
        // A bot's line names its character's AI parameter set, a character without one has none.
        EXPECT_EQ(match[4].matched, index >= 0) << run.ai_lines[at];
        if (index >= 0) {
            EXPECT_EQ(index, bots) << run.ai_lines[at];
            ++bots;
        }
    }
    EXPECT_TRUE(player_seen);
    EXPECT_GT(bots, 0) << "the woods' animals have bots";
    std::smatch match;
    EXPECT_TRUE(at < run.ai_lines.size() && std::regex_match(run.ai_lines[at], match, manager) &&
                std::stoi(match[1]) == bots)
        << (at < run.ai_lines.size() ? run.ai_lines[at] : "no line after the characters'");
    ++at;

    bool heard = false;
    bool ramp_after_noise = false;
    for (; at < run.ai_lines.size(); ++at) {
        const std::string& line = run.ai_lines[at];
        if (std::regex_match(line, match, noise)) {
            // The rifle's shot where the player stands (data/maps/demo/woods.lvl), as the rifle's
            // file describes it.
            EXPECT_EQ(match[1], "0") << line << ": the player's team";
            EXPECT_NEAR(std::atof(match[2].str().c_str()), 0.0, 0.01) << line;
            EXPECT_NEAR(std::atof(match[4].str().c_str()), -12.0, 0.01) << line;
            EXPECT_EQ(match[5], "1.00") << line;
            EXPECT_EQ(match[6], "40.0") << line;
            EXPECT_EQ(match[7], "150.0") << line;
            EXPECT_EQ(match[8], "1.00") << line;
            EXPECT_FALSE(match[9].matched) << line;
            EXPECT_FALSE(heard) << line << ": one shot, one noise";
            heard = true;
        } else if (std::regex_match(line, match, ramp)) {
            EXPECT_TRUE(heard) << line << ": the ramp rises only with a noise";
            // A segment of 1 s over a time up of 4 s: a quarter for the one shot.
            if (!ramp_after_noise) {
                EXPECT_EQ(match[1], "0.25") << line;
            }
            ramp_after_noise = true;
        } else if (std::regex_match(line, match, voice)) {
            EXPECT_GE(std::atof(match[3].str().c_str()), kFirstVoiceTime) << line;
        } else {
            ADD_FAILURE() << "an AI line of no known form: " << line;
        }
    }
    if (heard) {
        EXPECT_TRUE(ramp_after_noise) << "the bots heard the shot";
    }
    return heard;
}

TEST(WoodsAILog, TheManagerItsBotsTheShotAndTheVoicesLogTheSameLinesInTwoRuns)
{
    const WoodsRun first = RunWoods();
    const WoodsRun second = RunWoods();
    for (const WoodsRun* run : {&first, &second}) {
        ASSERT_EQ(run->status, 0) << LastLines(run->log, 80);
        ASSERT_NE(run->log.find("frame loop: ended after 300 frames"), std::string::npos) << LastLines(run->log, 80);
    }
    // A load that takes all the frames leaves nothing of the demonstration to check: the in-process
    // checkpoint test (tests/game) plays the woods without a frame limit.
    if (first.world_frames <= 0 || second.world_frames <= 0)
        GTEST_SKIP() << "the woods' load took all of the " << kMaxFrames << " frames on this machine";
    const bool first_heard = CheckRun(first);
    const bool second_heard = CheckRun(second);
    // A world that ran well past the shot's frame heard it; one that stopped before it did not (the
    // frames between are left open: the input's polls and the world's steps need not line up).
    for (const auto& [run, heard] : {std::pair{&first, first_heard}, std::pair{&second, second_heard}}) {
        if (run->world_frames >= kShotFrame + 5) {
            EXPECT_TRUE(heard) << "played " << run->world_frames << " frames";
        }
        if (run->world_frames < kShotFrame) {
            EXPECT_FALSE(heard) << "played " << run->world_frames << " frames";
        }
    }

    // The same lines, as far as both runs went: a voice later than the shorter run's play is left
    // out, and so are the shot's lines when only one run played on to the shot.
    const float played = float(std::min(first.world_frames, second.world_frames)) * kFrameSeconds;
    const std::regex voice_time(R"re(^AI: voice \d+ \(type \d+\) at ([\d.]+) s.*$)re");
    const auto comparable = [&](const WoodsRun& run) {
        std::vector<std::string> kept;
        for (const std::string& line : run.ai_lines) {
            std::smatch match;
            if (IsVoice(line) && std::regex_match(line, match, voice_time) &&
                std::atof(match[1].str().c_str()) > played - 2 * kFrameSeconds)
                continue;
            if (first_heard != second_heard && IsNoiseOrRamp(line)) continue;
            kept.push_back(line);
        }
        return kept;
    };
    EXPECT_EQ(comparable(first), comparable(second)) << LastLines(first.log, 40) << "\n----\n" << LastLines(second.log, 40);
}

}  // namespace
}  // namespace tvk::test
