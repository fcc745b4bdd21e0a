// The single-player round's menus in game_exe, on one scratch user root (its profile folder keeps
// the level's checkpoint between the runs), each run started from the main menu so that the level
// plays with the signed-in profile:
//   1. "Play demo", then Escape, Down, Down, Enter and Left, Enter now and then: the in-game menu
//      opens over the yard, and "Quit to menu" with "Yes" leaves the level for the main menu (the
//      level wrote its checkpoint at its start);
//   2. "Load checkpoint" from a startup checkpoint flagged for the weapon selection: "weapon_sel_1"
//      comes first, the pistol starts the level through "LoadMap" in the player's hands, and W held
//      runs him out of the ring, which saves a checkpoint;
//   3. "Load checkpoint" once more: the player holds the pistol again.
// Apart from the round, a yard started on the command line shows the level end's fade in pictures.
// The checkpoint the ring saves and its load: sp_checkpoint_mt_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Checkpoint.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "support/GuiMenusFixture.h"
#include "support/Screenshot.h"
#include "support/SpRoundLog.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

constexpr int kMenuFirstLevelKey = 120, kMenuLastLevelKey = 8800;
constexpr int kMenuKeysEvery = 200, kMenuShotDelay = 15;

// "Play demo" from the main menu, then `every` frames `keys` (frame offsets from its start).
std::string PlayThenRepeat(int every, const std::string& keys)
{
    std::string script = std::string(kToMainMenu) + "60 down Enter\n61 up Enter\n";
    for (int frame = kMenuFirstLevelKey; frame <= kMenuLastLevelKey; frame += every) {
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

struct MenuRound {
    TempDir user;
    int quit_status = -1, weapons_status = -1, pistol_status = -1;
    std::string quit_log, weapons_log, pistol_log;

    MenuRound()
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
        for (int frame = kMenuFirstLevelKey + kMenuShotDelay; frame <= kMenuLastLevelKey; frame += kMenuKeysEvery)
            shots += (shots.empty() ? "" : ",") + std::to_string(frame);
        quit_status = RunGameUntilLogged(data,
                                         "TVK_FIXED_STEP=30 " + std::string(kSpRoundMaxFrames) + " TVK_SCREENSHOT_AT=" + shots +
                                             " TVK_INPUT_SCRIPT=" + ShellQuote(quit),
                                         GameWindowSwitches(), user.path(), {"GS GameSPBase EXITED", "GS MainMenu ENTERED"},
                                         &quit_log);

        // The level's checkpoint rewritten as one that asks for the weapon selection: Up reaches
        // "Load checkpoint", Down the pistol, Enter, then W held out of the ring.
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
        // sanitized builds stop once the pistol's level runs.
        std::vector<std::string> pick_ends{"GS GameSPBase ENTERED"};
        if (!kSanitizedBuild) pick_ends.push_back("checkpoint: stored with result");
        weapons_status = RunGameUntilLogged(data, "TVK_FIXED_STEP=30 " + std::string(kSpRoundMaxFrames) + " TVK_INPUT_SCRIPT=" + ShellQuote(pick),
                                            GameWindowSwitches(), user.path(), pick_ends, &weapons_log);
        if (kSanitizedBuild) return;
        // The level the pistol started saved a checkpoint as the player ran out of the ring: it
        // loads with the pistol.
        const std::string load =
            user.write("load.txt", std::string(kToMainMenu) + "60 down Up\n61 up Up\n70 down Enter\n71 up Enter\n").string();
        pistol_status = RunGameUntilLogged(data, "TVK_FIXED_STEP=30 " + std::string(kSpRoundMaxFrames) + " TVK_INPUT_SCRIPT=" + ShellQuote(load),
                                           GameWindowSwitches(), user.path(), {"GS GameSPBase ENTERED"}, &pistol_log);
    }
};

const MenuRound& TheMenuRound()
{
    static const MenuRound round;
    return round;
}

TEST(SpMenuRound, EscapeOpensTheMenuAndQuitReachesTheMainMenu)
{
    const MenuRound& round = TheMenuRound();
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

TEST(SpMenuRound, AWeaponScreenCheckpointOpensTheWeaponPageAndThePistolStartsTheLevel)
{
    const MenuRound& round = TheMenuRound();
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

TEST(SpMenuRound, ThePistolsCheckpointLoadsWithThePistol)
{
    if (kSanitizedBuild) GTEST_SKIP() << "the pistol's checkpoint is saved and loaded in the build without sanitizers";
    const MenuRound& round = TheMenuRound();
    const std::string& log = round.weapons_log;
    ASSERT_EQ(round.weapons_status, 0) << LastLines(log, 80);
    const size_t level = FindInRun(log, "GS GameSPBase ENTERED", FindInRun(log, "GS LoadMap ENTERED"));
    // The ring's checkpoint holds the pistol, and loading it gives the pistol back.
    const LoggedRounds saved = RoundsOf(MomentLines(log, "saved", level));
    ASSERT_EQ(round.pistol_status, 0) << LastLines(round.pistol_log, 80);
    const LoggedRounds back = RoundsOf(MomentLines(round.pistol_log, "restored", 0));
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
