// The single-player round's checkpoint in game_exe, on one scratch user root (its profile folder
// keeps the checkpoint between the runs), each run started from the main menu so that the level
// plays with the signed-in profile:
//   1. "Play demo", then W held and the rifle fired now and then: the player runs out of the
//      yard's checkpoint ring, the level asks for a checkpoint, shows "saving", and the saved
//      game's writer task stores "checkpoint.qes" in the profile's folder (over the one the level
//      wrote at its start); running on, the player reaches the strip at the lane's end, and the
//      level ends with its fade and goes back to the main menu;
//   2. "Load checkpoint" in the main menu: the load task opens the file, "LoadMap" restores the
//      level from it, and the player stands where he stood when it was saved, his rifle holding
//      the rounds it held.
// The in-game menu, the weapon selection and the level end's fade: sp_menu_round_mt_test.cpp.
// A level loads while its frames run unthrottled, so its length in frames depends on the machine:
// the keys that act in a level come again and again (or stay down), and each run ends at the line
// it waits for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/GuiMenusFixture.h"
#include "support/SpRoundLog.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFirstLevelKey = 120, kLastLevelKey = 8800;
constexpr int kFireEvery = 15;
constexpr const char* kRagdollSettled = "Mesh 'ragdoll': ragdoll settled at height ";
// The last of the yard's scripted starts (the walker brought down 7.7 s in): a loaded run that has
// logged it has also come to every start a level script's main function would make again.
constexpr const char* kWalkerDown = "yard: walker OnDestroy";
// The rounds of the yard rifle's magazine.
constexpr int kRifleMagazine = 5;

struct CheckpointRound {
    TempDir user;
    int saved_status = -1, loaded_status = -1;
    std::string saved_log, loaded_log;

    CheckpointRound()
    {
        const fs::path data = BinaryDir() / "demo_data";
        // W goes down while the level loads and stays down (however many frames the load takes);
        // the rifle is fired every half second, so that it holds fewer rounds than a full
        // magazine when the ring asks for the checkpoint.
        std::string walk_keys = std::string(kToMainMenu) + "60 down Enter\n61 up Enter\n" + std::to_string(kFirstLevelKey) +
                                " down W\n" + std::to_string(kLastLevelKey) + " up W\n";
        for (int frame = kFirstLevelKey + 1; frame < kLastLevelKey; frame += kFireEvery)
            walk_keys += std::to_string(frame) + " down Mouse1\n" + std::to_string(frame + 1) + " up Mouse1\n";
        const std::string walk = user.write("walk.txt", walk_keys).string();
        saved_status = RunGameUntilLogged(data, "TVK_FIXED_STEP=30 " + std::string(kSpRoundMaxFrames) + " TVK_INPUT_SCRIPT=" + ShellQuote(walk),
                                          GameWindowSwitches(), user.path(),
                                          {"checkpoint: stored with result", "GS GameSPBase EXITED"}, &saved_log);
        // Up from "Play demo" reaches "Load checkpoint".
        const std::string load =
            user.write("load.txt", std::string(kToMainMenu) + "60 down Up\n61 up Up\n70 down Enter\n71 up Enter\n").string();
        loaded_status = RunGameUntilLogged(data, "TVK_FIXED_STEP=30 " + std::string(kSpRoundMaxFrames) + " TVK_INPUT_SCRIPT=" + ShellQuote(load),
                                           GameWindowSwitches(), user.path(), {"GS GameSPBase ENTERED", kRagdollSettled, kWalkerDown},
                                           &loaded_log);
    }
};

const CheckpointRound& TheRound()
{
    static const CheckpointRound round;
    return round;
}

// How often `line` is in `log` between `from` and `to`.
int CountInRun(const std::string& log, const std::string& line, size_t from, size_t to = std::string::npos)
{
    int count = 0;
    for (size_t at = log.find(line, from); at != std::string::npos && at < to; at = log.find(line, at + line.size()))
        ++count;
    return count;
}

TEST(SpCheckpointRound, LeavingTheRingSavesACheckpointOnTheWriterTask)
{
    const CheckpointRound& round = TheRound();
    const std::string& log = round.saved_log;
    ASSERT_EQ(round.saved_status, 0) << LastLines(log, 80);
    const size_t left = FindInRun(log, "yard: the player left the checkpoint ring", FindInRun(log, "GS GameSPBase ENTERED"));
    const size_t asked = FindInRun(log, "checkpoint: requested", left);
    const size_t shown = FindInRun(log, "checkpoint: \"saving\" shown", asked);
    const size_t written = FindInRun(log, "_part0) written for storing", shown);
    EXPECT_NE(log.find("maps\\demo\\yard.qew_part0", shown), std::string::npos) << "the description names the yard";
    const size_t stored = FindInRun(log, "checkpoint.qes\" stored on the writer task (0)", written);
    FindInRun(log, "checkpoint: stored with result 0", stored);
    EXPECT_TRUE(PlayerPlace(log, "saved", shown).found);

    // The file in the signed-in profile's folder.
    bool in_profile = false;
    for (const auto& entry : fs::recursive_directory_iterator(round.user.path()))
        if (entry.path().filename() == "checkpoint.qes") in_profile = entry.path().parent_path() != round.user.path();
    EXPECT_TRUE(in_profile);
}

TEST(SpCheckpointRound, TheLanesEndEndsTheLevelBackToTheMainMenu)
{
    const CheckpointRound& round = TheRound();
    const std::string& log = round.saved_log;
    ASSERT_EQ(round.saved_status, 0) << LastLines(log, 80);
    const size_t stored = FindInRun(log, "checkpoint: stored with result 0");
    const size_t end = FindInRun(log, "yard: the player reached the lane's end", stored);
    const size_t rules = FindInRun(log, "rules: the level ended (1), back to the main menu", end);
    EXPECT_LT(rules, FindInRun(log, "GS GameSPBase EXITED", rules));
}

TEST(SpCheckpointRound, LoadCheckpointFromTheMainMenuPutsThePlayerBack)
{
    const CheckpointRound& round = TheRound();
    const std::string& log = round.loaded_log;
    ASSERT_EQ(round.loaded_status, 0) << LastLines(log, 80);
    const size_t menu = FindInRun(log, "GS MainMenu ENTERED");
    const size_t opened = FindInRun(log, "checkpoint.qes\" opened on the load task", menu);
    const size_t loads = FindInRun(log, "checkpoint: \"maps\\demo\\yard.qew\" part 0 loads", opened);
    const size_t restored = FindInRun(log, "checkpoint: restored", FindInRun(log, "GS LoadMap ENTERED", loads));
    FindInRun(log, "GS GameSPBase ENTERED", restored);

    // The last checkpoint: the one the ring asked for (the level's own at its start came before).
    const LoggedPlace saved =
        PlayerPlace(round.saved_log, "saved", round.saved_log.find("yard: the player left the checkpoint ring"));
    const LoggedPlace back = PlayerPlace(log, "restored");
    ASSERT_TRUE(saved.found && back.found);
    EXPECT_NEAR(back.x, saved.x, 0.01f);
    EXPECT_NEAR(back.y, saved.y, 0.01f);
    EXPECT_NEAR(back.z, saved.z, 0.01f);
    // Out of the ring of 4 around the start it was saved in.
    EXPECT_GT(std::hypot(back.x + 10.0f, back.z + 10.0f), 3.5f);

    // The crates where they lay: both dropped ones at rest on the ground, not at their heights in
    // the level file.
    const std::vector<std::string> then =
        MomentLines(round.saved_log, "saved", round.saved_log.find("yard: the player left the checkpoint ring"));
    const std::vector<std::string> now = MomentLines(log, "restored", 0);
    ASSERT_EQ(now.size(), then.size()) << LastLines(log, 80);
    const std::regex lies(R"re("(crate\S*)" lies at (\S+) (\S+) (\S+))re");
    int crates = 0;
    for (size_t i = 0; i < then.size(); ++i) {
        std::smatch a, b;
        if (!std::regex_match(then[i], a, lies)) continue;
        ++crates;
        ASSERT_TRUE(std::regex_match(now[i], b, lies)) << then[i] << " / " << now[i];
        EXPECT_EQ(a[1], b[1]);
        EXPECT_LT(std::stof(a[3]), 1.0f) << then[i];
        for (int axis = 2; axis <= 4; ++axis) EXPECT_NEAR(std::stof(b[axis]), std::stof(a[axis]), 0.01f) << then[i];
    }
    EXPECT_GE(crates, 2) << "crate_high and crate_low";

    // The yard's ragdoll (a figure of five loose bodies) comes back lying where it lay: it does not
    // stand up and fall all over again, and it settles at the height it had.
    const std::regex ragdoll(R"re("ragdoll" lies at \S+ (\S+) \S+)re");
    float ragdoll_then = -1.0f;
    for (const std::string& line : then) {
        std::smatch m;
        if (std::regex_match(line, m, ragdoll)) ragdoll_then = std::stof(m[1]);
    }
    ASSERT_GE(ragdoll_then, 0.0f) << "the ragdoll lies on the ground by the save";
    const size_t falls = FindInRun(log, "Mesh 'ragdoll': falls as a ragdoll from height ", restored);
    EXPECT_LT(std::stof(log.substr(log.find("height ", falls) + 7)), ragdoll_then + 0.05f) << log.substr(falls, 80);
    const size_t settled = FindInRun(log, kRagdollSettled, restored);
    EXPECT_NEAR(std::stof(log.substr(settled + std::strlen(kRagdollSettled))), ragdoll_then, 0.05f);

    // The rifle as it was: the rounds left in its magazine after the shots, and its reserve.
    const LoggedRounds rounds_then = RoundsOf(then), rounds_now = RoundsOf(now);
    ASSERT_TRUE(rounds_then.found && rounds_now.found) << LastLines(log, 80);
    EXPECT_NE(rounds_then.weapon.find("rifle"), std::string::npos) << rounds_then.weapon;
    EXPECT_LT(rounds_then.held, kRifleMagazine) << "a shot went off before the save";
    EXPECT_EQ(rounds_now.weapon, rounds_then.weapon);
    EXPECT_EQ(rounds_now.held, rounds_then.held);
    EXPECT_EQ(rounds_now.reserve, rounds_then.reserve);
}

TEST(SpCheckpointRound, ALoadedCheckpointMakesTheLevelScriptsStartsOnlyOnce)
{
    const CheckpointRound& round = TheRound();
    const std::string& log = round.loaded_log;
    ASSERT_EQ(round.loaded_status, 0) << LastLines(log, 80);
    const size_t saved_at = FindInRun(round.saved_log, "checkpoint: requested",
                                      FindInRun(round.saved_log, "yard: the player left the checkpoint ring"));
    ASSERT_LT(saved_at, round.saved_log.find(kWalkerDown, saved_at)) << "the walker was still up at the save";
    const size_t restored = FindInRun(log, "checkpoint: restored");
    // Each start the yard's scripts make once (the HUD at 2 s, the wound at 3 s, the crate's push at
    // 4 s): done before the save, or by the checkpoint's own timers after the load, never both and
    // never twice.
    for (const char* start : {"yard: hud health ", "yard: soldier_1 health ", "yard: crate_low pushed"}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(CountInRun(round.saved_log, start, 0, saved_at) + CountInRun(log, start, restored), 1)
            << LastLines(log, 80);
    }
    EXPECT_EQ(CountInRun(log, kWalkerDown, restored), 1) << "the walker brought down once";
}

}  // namespace
}  // namespace tvk::test
