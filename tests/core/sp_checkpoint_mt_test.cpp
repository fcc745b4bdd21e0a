// The single-player round in game_exe, on one scratch user root (its profile folder keeps the
// checkpoint between the runs), each run started from the main menu so that the level plays with
// the signed-in profile:
//   1. "Play demo", then Escape, Down, Down, Enter and Left, Enter now and then: the in-game menu
//      opens over the yard, and "Quit to menu" with "Yes" leaves the level for the main menu;
//   2. "Play demo" again, then W held and the rifle fired now and then: the player runs out of the
//      yard's checkpoint ring, the level asks for a checkpoint, shows "saving", and the saved
//      game's writer task stores "checkpoint.qes" in the profile's folder (over the one the level
//      wrote at its start); running on, the player reaches the strip at the lane's end, and the
//      level ends with its fade and goes back to the main menu;
//   3. "Load checkpoint" in the main menu: the load task opens the file, "LoadMap" restores the
//      level from it, and the player stands where he stood when it was saved, his rifle holding
//      the rounds it held;
//   4. the same from a startup checkpoint flagged for the weapon selection: "weapon_sel_1" comes
//      first, the pistol starts the level through "LoadMap" in the player's hands, and W held
//      runs him out of the ring, which saves a checkpoint;
//   5. "Load checkpoint" once more: the player holds the pistol again.
// Apart from the round, a yard started on the command line shows the level end's fade in pictures.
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

#include "core/Checkpoint.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "support/GuiMenusFixture.h"
#include "support/Screenshot.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMaxFrames = "TVK_MAX_FRAMES=9000";
constexpr int kFirstLevelKey = 120, kLastLevelKey = 8800;
constexpr int kMenuKeysEvery = 200, kMenuShotDelay = 15;
constexpr int kFireEvery = 15;
constexpr const char* kRagdollSettled = "Mesh 'ragdoll': ragdoll settled at height ";
// The rounds of the yard rifle's magazine.
constexpr int kRifleMagazine = 5;

struct Place {
    bool found = false;
    float x = 0, y = 0, z = 0;
};

// The place the log names for `when` ("saved" or "restored"), the first one from `from` on.
Place PlayerPlace(const std::string& log, const std::string& when, size_t from = 0)
{
    const std::regex line("checkpoint: " + when + R"(, the player stands at (\S+) (\S+) (\S+))");
    std::smatch m;
    Place place;
    if (from >= log.size() || !std::regex_search(log.begin() + std::ptrdiff_t(from), log.end(), m, line)) return place;
    place = {true, std::stof(m[1]), std::stof(m[2]), std::stof(m[3])};
    return place;
}

// The lines logged at the first `when` ("saved" or "restored") from `from` on, after the player's
// place (his weapon's rounds, where each dynamic mesh lies), with `when` taken out.
std::vector<std::string> MomentLines(const std::string& log, const std::string& when, size_t from)
{
    std::vector<std::string> lines;
    const std::string head = "checkpoint: " + when + ", ";
    size_t at = log.find(head + "the player stands at", from);
    if (at == std::string::npos) return lines;
    for (at = log.find('\n', at) + 1; at != 0 && log.compare(at, head.size(), head) == 0; at = log.find('\n', at) + 1)
        lines.push_back(log.substr(at + head.size(), log.find('\n', at) - at - head.size()));
    return lines;
}

// "Play demo" from the main menu, then `every` frames `keys` (frame offsets from its start).
std::string PlayThenRepeat(int every, const std::string& keys)
{
    std::string script = std::string(kToMainMenu) + "60 down Enter\n61 up Enter\n";
    for (int frame = kFirstLevelKey; frame <= kLastLevelKey; frame += every) {
        std::istringstream lines(keys);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            int offset = 0;
            std::string rest;
            words >> offset;
            std::getline(words, rest);
            script += std::to_string(frame + offset) + rest + "\n";
        }
    }
    return script;
}

// A startup checkpoint of the yard that opens the weapon selection first: its "MetaData" alone.
std::vector<uint8_t> WeaponScreenCheckpoint()
{
    SavedGame save;
    save.SetFileName("checkpoint.qes");
    const uint8_t flags = checkpoint::kFlagWeaponScreen | checkpoint::kFlagStartup;
    std::vector<uint8_t> image;
    if (save.InitializeForWriting() != SavedGame::RESULT_OK || !save.CreateChunk(checkpoint::kMetadataChunk) ||
        !save.WriteMetadata("[2] - Checkpoint", "maps\\demo\\yard.qew_part0", flags, SavedGame::SAVE_ORDINARY,
                            checkpoint::SessionID(), 2) ||
        !save.CloseChunk() || save.Finalize() != SavedGame::RESULT_OK)
        return image;
    uint32_t length = 0;
    const uint8_t* bytes = save.GetRWF()->getBuffer(length);
    image.assign(bytes, bytes + length);
    return image;
}

// The rounds line of a moment (MomentLines): the weapon's file, its rounds and its reserve.
struct Rounds {
    bool found = false;
    std::string weapon;
    int held = 0, reserve = 0;
};

Rounds RoundsOf(const std::vector<std::string>& moment)
{
    const std::regex holds(R"re(the player's "(\S+)" holds (\d+) rounds and (\d+) in reserve)re");
    for (const std::string& line : moment) {
        std::smatch m;
        if (std::regex_match(line, m, holds)) return {true, m[1], std::stoi(m[2]), std::stoi(m[3])};
    }
    return {};
}

struct CheckpointRound {
    TempDir user;
    int saved_status = -1, quit_status = -1, loaded_status = -1, weapons_status = -1, pistol_status = -1;
    std::string saved_log, quit_log, loaded_log, weapons_log, pistol_log;

    CheckpointRound()
    {
        const fs::path data = BinaryDir() / "demo_data";
        // Escape opens the menu, Down twice reaches "Quit to menu", Enter asks, Left reaches "Yes".
        const std::string quit =
            user.write("quit.txt", PlayThenRepeat(kMenuKeysEvery, "0 down Escape\n1 up Escape\n20 down Down\n21 up Down\n30 down Down\n"
                                                         "31 up Down\n40 down Enter\n41 up Enter\n60 down Left\n61 up Left\n"
                                                         "80 down Enter\n81 up Enter\n"))
                .string();
        // A screenshot half a second after each Escape: the menu has come in by then.
        std::string shots;
        for (int frame = kFirstLevelKey + kMenuShotDelay; frame <= kLastLevelKey; frame += kMenuKeysEvery)
            shots += (shots.empty() ? "" : ",") + std::to_string(frame);
        quit_status = RunGameUntilLogged(data,
                                         "TVK_FIXED_STEP=30 " + std::string(kMaxFrames) + " TVK_SCREENSHOT_AT=" + shots +
                                             " TVK_INPUT_SCRIPT=" + ShellQuote(quit),
                                         GameWindowSwitches(), user.path(), {"GS GameSPBase EXITED", "GS MainMenu ENTERED"},
                                         &quit_log);
        // W goes down while the level loads and stays down (however many frames the load takes);
        // the rifle is fired every half second, so that it holds fewer rounds than a full
        // magazine when the ring asks for the checkpoint.
        std::string walk_keys = std::string(kToMainMenu) + "60 down Enter\n61 up Enter\n" + std::to_string(kFirstLevelKey) +
                                " down W\n" + std::to_string(kLastLevelKey) + " up W\n";
        for (int frame = kFirstLevelKey + 1; frame < kLastLevelKey; frame += kFireEvery)
            walk_keys += std::to_string(frame) + " down Mouse1\n" + std::to_string(frame + 1) + " up Mouse1\n";
        const std::string walk = user.write("walk.txt", walk_keys).string();
        saved_status = RunGameUntilLogged(data, "TVK_FIXED_STEP=30 " + std::string(kMaxFrames) + " TVK_INPUT_SCRIPT=" + ShellQuote(walk),
                                          GameWindowSwitches(), user.path(),
                                          {"checkpoint: stored with result", "GS GameSPBase EXITED"}, &saved_log);
        // Up from "Play demo" reaches "Load checkpoint".
        const std::string load =
            user.write("load.txt", std::string(kToMainMenu) + "60 down Up\n61 up Up\n70 down Enter\n71 up Enter\n").string();
        loaded_status = RunGameUntilLogged(data, "TVK_FIXED_STEP=30 " + std::string(kMaxFrames) + " TVK_INPUT_SCRIPT=" + ShellQuote(load),
                                           GameWindowSwitches(), user.path(), {"GS GameSPBase ENTERED", kRagdollSettled},
                                           &loaded_log);

        // The same from a checkpoint that asks for the weapon selection: Down to the pistol, Enter,
        // then W held out of the ring.
        fs::path file;
        for (const auto& entry : fs::recursive_directory_iterator(user.path()))
            if (entry.path().filename() == "checkpoint.qes") file = entry.path();
        const std::vector<uint8_t> image = WeaponScreenCheckpoint();
        if (file.empty() || image.empty()) return;
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(image.data()),
                                                                       std::streamsize(image.size()));
        const std::string pick = user.write("pick.txt", std::string(kToMainMenu) + "60 down Up\n61 up Up\n70 down Enter\n71 up Enter\n"
                                                                                   "150 down Down\n151 up Down\n160 down Enter\n161 up Enter\n"
                                                                                   "170 down W\n8800 up W\n")
                                     .string();
        // The pistol's checkpoint and its load are the inventory's logic, played twice more: the
        // sanitized builds, where the round already runs longest, stop once the pistol's level runs
        // (its threads are those of the runs before).
        std::vector<std::string> pick_ends{"GS GameSPBase ENTERED"};
        if (!kSanitizedBuild) pick_ends.push_back("checkpoint: stored with result");
        weapons_status = RunGameUntilLogged(data, "TVK_FIXED_STEP=30 " + std::string(kMaxFrames) + " TVK_INPUT_SCRIPT=" + ShellQuote(pick),
                                            GameWindowSwitches(), user.path(), pick_ends, &weapons_log);
        if (kSanitizedBuild) return;
        // The level the pistol started saved a checkpoint as the player ran out of the ring: it
        // loads with the pistol.
        pistol_status = RunGameUntilLogged(data, "TVK_FIXED_STEP=30 " + std::string(kMaxFrames) + " TVK_INPUT_SCRIPT=" + ShellQuote(load),
                                           GameWindowSwitches(), user.path(), {"GS GameSPBase ENTERED"}, &pistol_log);
    }
};

const CheckpointRound& TheRound()
{
    static const CheckpointRound round;
    return round;
}

size_t FindInRun(const std::string& log, const std::string& line, size_t from = 0)
{
    const size_t at = log.find(line, from);
    EXPECT_NE(at, std::string::npos) << "missing: " << line << "\n" << LastLines(log, 80);
    return at == std::string::npos ? log.size() : at;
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

TEST(SpCheckpointRound, EscapeOpensTheMenuAndQuitReachesTheMainMenu)
{
    const CheckpointRound& round = TheRound();
    const std::string& log = round.quit_log;
    ASSERT_EQ(round.quit_status, 0) << LastLines(log, 80);
    const size_t level = FindInRun(log, "GS GameSPBase ENTERED");
    const size_t opened = FindInRun(log, "single player: the in-game menu opens", level);
    const size_t left = FindInRun(log, "GS GameSPBase EXITED", opened);
    EXPECT_LT(left, FindInRun(log, "GS MainMenu ENTERED", left));

    // The page over the yard, blurred: the shot taken while the menu was open.
    const std::vector<LoggedShot> shots = ShotsLogged(log);
    const LoggedShot* shot = nullptr;
    for (const LoggedShot& logged : shots)
        if (!shot && logged.at > opened && logged.at < left) shot = &logged;
    ASSERT_NE(shot, nullptr) << "a shot comes 15 frames after each Escape, before the quit";
    if (!kPixelsChecked) return;  // a small window under the sanitizers
    MenuImage picture;
    ASSERT_TRUE(picture.Load(round.user.path() / "SShots" / shot->file));
    const float left_of_buttons = picture.VirtualWidth() / 2.0f - 150.0f;
    const uint32_t resume = picture.AtVirtual(left_of_buttons, 408), load = picture.AtVirtual(left_of_buttons, 488);
    EXPECT_NE(resume, load) << "\"Resume\" has the focus";
    EXPECT_NE(load, 0u);
    // The yard shows round the buttons (the frame is not cleared to black), smoothed by the blur:
    // neighbouring pixels of the backdrop differ by under a level on average (the sharp yard of the
    // same camera measures near 2).
    double sum = 0, steps = 0;
    int count = 0;
    for (float y = 20; y < 700; y += 4)
        for (float x = 20; x < left_of_buttons - 40; x += 4) {
            const uint32_t a = picture.AtVirtual(x, y), b = picture.AtVirtual(x + 2, y);
            sum += Red(a) + Green(a) + Blue(a);
            steps += std::abs(int(Green(a)) - int(Green(b)));
            ++count;
        }
    EXPECT_GT(sum / (3.0 * count), 30.0) << shot->file;
    EXPECT_LT(steps / count, 1.0) << shot->file;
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
    const Place saved =
        PlayerPlace(round.saved_log, "saved", round.saved_log.find("yard: the player left the checkpoint ring"));
    const Place back = PlayerPlace(log, "restored");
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
    const Rounds rounds_then = RoundsOf(then), rounds_now = RoundsOf(now);
    ASSERT_TRUE(rounds_then.found && rounds_now.found) << LastLines(log, 80);
    EXPECT_NE(rounds_then.weapon.find("rifle"), std::string::npos) << rounds_then.weapon;
    EXPECT_LT(rounds_then.held, kRifleMagazine) << "a shot went off before the save";
    EXPECT_EQ(rounds_now.weapon, rounds_then.weapon);
    EXPECT_EQ(rounds_now.held, rounds_then.held);
    EXPECT_EQ(rounds_now.reserve, rounds_then.reserve);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

TEST(SpCheckpointRound, AWeaponScreenCheckpointOpensTheWeaponPageAndThePistolStartsTheLevel)
{
    const CheckpointRound& round = TheRound();
    const std::string& log = round.weapons_log;
    ASSERT_EQ(round.weapons_status, 0) << LastLines(log, 80);
    const size_t loads = FindInRun(log, "checkpoint: \"maps\\demo\\yard.qew\" part 0 loads (startup) after the weapon selection");
    const size_t page = FindInRun(log, "GS WeaponSelection ENTERED", loads);
    const size_t chosen = FindInRun(log, "weapon selection: item 1102 chosen (taken)", page);
    const size_t load_map = FindInRun(log, "GS LoadMap ENTERED", chosen);
    FindInRun(log, "rules: \"maps\\demo\\yard.qew\" begins with the chosen weapons", load_map);
    const size_t level = FindInRun(log, "GS GameSPBase ENTERED", load_map);
    // The pistol in the player's hands, and none of the level's own rifle.
    const size_t pistol = FindInRun(log, "inventory of 'player': \"models\\weapons\\pistol\\pistol.xml\" in entry", load_map);
    EXPECT_LT(pistol, level);
    EXPECT_EQ(log.compare(log.find('\n', pistol) - 8, 8, ", active"), 0) << log.substr(pistol, 120);
    EXPECT_EQ(log.find("inventory of 'player': \"models\\weapons\\rifle_bolt", load_map), std::string::npos);
}

TEST(SpCheckpointRound, ThePistolsCheckpointLoadsWithThePistol)
{
    if (kSanitizedBuild) GTEST_SKIP() << "the pistol's checkpoint is saved and loaded in the build without sanitizers";
    const CheckpointRound& round = TheRound();
    const std::string& log = round.weapons_log;
    ASSERT_EQ(round.weapons_status, 0) << LastLines(log, 80);
    const size_t level = FindInRun(log, "GS GameSPBase ENTERED", FindInRun(log, "GS LoadMap ENTERED"));
    // The ring's checkpoint holds the pistol, and loading it gives the pistol back.
    const Rounds saved = RoundsOf(MomentLines(log, "saved", level));
    ASSERT_EQ(round.pistol_status, 0) << LastLines(round.pistol_log, 80);
    const Rounds back = RoundsOf(MomentLines(round.pistol_log, "restored", 0));
    ASSERT_TRUE(saved.found && back.found) << LastLines(round.pistol_log, 80);
    EXPECT_NE(saved.weapon.find("pistol"), std::string::npos) << saved.weapon;
    EXPECT_EQ(back.weapon, saved.weapon);
    EXPECT_EQ(back.held, saved.held);
    EXPECT_EQ(back.reserve, saved.reserve);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// The level end's fade, seen from a yard started on the command line with W held to the far strip:
// the pictures of the level's last second darken frame by frame. A shot every fourth frame of a
// small window (the run ends as the level does, so a load of any length leaves a few in the fade).
TEST(SpLevelEndFade, ThePictureDarkensOverTheLevelsLastSecond)
{
    if (!kPixelsChecked) GTEST_SKIP() << "pictures are not checked under the sanitizers";
    TempDir user;
    std::string shots;
    for (int frame = 100; frame <= 4000; frame += 4) shots += (shots.empty() ? "" : ",") + std::to_string(frame);
    const std::string keys = user.write("keys.txt", "5 down W\n8800 up W\n").string();
    std::string log;
    ASSERT_EQ(RunGameUntilLogged(BinaryDir() / "demo_data",
                                 "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=4000 TVK_SCREENSHOT_AT=" + shots + " TVK_INPUT_SCRIPT=" + ShellQuote(keys),
                                 "'maps\\demo\\yard.qew' " + SmallGameWindowSwitches(), user.path(), {"GS GameSPBase EXITED"}, &log),
              0)
        << LastLines(log, 60);
    const size_t end = FindInRun(log, "yard: the player reached the lane's end");
    const size_t rules = FindInRun(log, "rules: the level ended (1)", end);
    std::vector<double> brightness;
    for (const LoggedShot& shot : ShotsLogged(log)) {
        if (shot.at < end || shot.at > rules) continue;
        Screenshot picture;
        ASSERT_TRUE(picture.Load(user.path() / "SShots" / shot.file));
        double sum = 0;
        for (uint8_t value : picture.rgb) sum += value;
        brightness.push_back(sum / double(picture.rgb.size()));
    }
    ASSERT_GE(brightness.size(), 4u) << "a shot every fourth frame of the second's 30";
    for (size_t i = 1; i < brightness.size(); ++i) EXPECT_LT(brightness[i], brightness[i - 1] + 0.5) << "shot " << i;
    EXPECT_LT(brightness.back(), brightness.front() * 0.5);
}

}  // namespace
}  // namespace tvk::test
