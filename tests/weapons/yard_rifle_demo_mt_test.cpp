// The rifle through the player's eyes on the demo yard, driven by an input script: the sights go up
// (Mouse2) to the scope picture, five rounds go through the scope and the rifle reloads by itself
// with its bolt-open clip, the sights come down, two shots from the hip and R reload the magazine
// with the plain clip, R with a full magazine plays nothing, walking sways the rifle, and a sprint
// (Shift+W) of the raised rifle lowers it into the sprint's pose and widens the view, with fire
// held back for 0.2 s after it. The first shot from the hip flashes at the muzzle in the picture
// after it, and the flash is gone in the next. Then the player walks back to the yard's spare
// pistol and takes it up (E held: its first-person model and clips stream in while the key is
// down) into slot 1 with six magazines of rounds, a tap of Q changes to it on its release (the
// rifle's "hide", the pistol's "show", the HUD's weapon icon the pistol's) and key 1 brings the
// rifle back; Q held then asks for slot 0 every frame and nothing on its release.
//
// Frames are polls of the input; the load takes a machine's own number of them before the level
// is drawn, so the script waits well past it and the log is read for the order of what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "weapons/PlayersEyesRun.h"

namespace tvk::test {
namespace {

constexpr const char* kRifle = "weapon \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\": ";
constexpr const char* kPistol = "weapon \"models\\weapons\\pistol\\pistol.xml\": ";
constexpr const char* kPlayerFrame = "player 'player': frame at ";
// The pistol's magazine (its definition's "magazine_capacity").
constexpr int kPistolMagazine = 8;
// The screenshots: before aiming, through the scope, two after the first shot from the hip (fire
// goes down at 760, the shot is fired in the next frame and drawn in the one after), two while
// walking, a quarter second apart (about half a cycle of the run's sway), one while sprinting, and
// one between the two presses of fire after the sprint (its log line tells the first press from the
// second).
enum Shot { kHip = 0, kScope, kFlash, kAfterFlash, kWalkA, kWalkB, kSprint, kBetweenPresses, kShotCount };
const std::vector<int> kShotFrames = {100, 170, 762, 763, 1100, 1108, 1155, 1173};

constexpr const char* kKeys =
    "120 down Mouse2\n121 up Mouse2\n"
    // Five rounds through the scope, each after the bolt was worked.
    "180 down Mouse1\n181 up Mouse1\n220 down Mouse1\n221 up Mouse1\n260 down Mouse1\n261 up Mouse1\n"
    "300 down Mouse1\n301 up Mouse1\n340 down Mouse1\n341 up Mouse1\n"
    // The sights come down after the reload; two shots from the hip, then R.
    "720 down Mouse2\n721 up Mouse2\n760 down Mouse1\n761 up Mouse1\n800 down Mouse1\n801 up Mouse1\n"
    "840 down R\n841 up R\n"
    // R with a full magazine, then a walk forward.
    "1000 down R\n1001 up R\n1040 down W\n1110 up W\n"
    // A sprint (Shift with W; the player's 8 units of stamina last 1.33 s), which ends as Shift is
    // let go (frame 1165; the rifle's sprint mode is over two frames later); fire about 0.1 s after
    // that (1170) and 0.3 s after it (1177). The rifle rests after a second without a request and a
    // resting weapon keeps its lowered pose through a sprint, so R (the magazine is full: nothing
    // plays) raises it just before.
    "1125 down R\n1126 up R\n1134 down W\n1135 down LeftShift\n1165 up LeftShift\n1166 up W\n"
    "1170 down Mouse1\n1171 up Mouse1\n1177 down Mouse1\n1178 up Mouse1\n"
    // About turn, back down the lane (the sprint ended 18.6 m ahead of the start), a side step to
    // the pistol where it fell (2 m right of the start, 2 m back), E held (half a second makes
    // the pick-up), a tap of Q, and key 1 once the pistol is drawn (a change asked for while the
    // hands are busy is dropped).
    "1185 move 90 0\n1186 move 90 0\n1187 move 90 0\n1188 move 90 0\n1189 move 90 0\n"
    "1190 move 90 0\n1191 move 90 0\n1192 move 90 0\n1193 move 90 0\n1194 move 90 0\n"
    "1196 down W\n1301 up W\n1306 down A\n1331 up A\n1336 down E\n1381 up E\n"
    "1390 down Q\n1391 up Q\n1432 down 1\n1433 up 1\n"
    // Q held with the rifle back in hand: once held 300 ms it asks for slot 0 every frame, and
    // its release asks for nothing.
    "1455 down Q\n1480 up Q\n";
// The normal build plays the change to the end; a sanitizer's run, which judges only that the run
// is clean (its keys meet a level still loading), stops after the sprint to keep its time.
constexpr int kFrames = kSanitizedBuild ? 1200 : 1490;

const PlayersEyesRun& RifleRun()
{
    static PlayersEyesRun run;
    static const bool made = [] {
        RunYardThroughThePlayersEyes(kKeys, kShotFrames, "TVK_SEED=7 TVK_MAX_FRAMES=" + std::to_string(kFrames), run);
        return true;
    }();
    (void)made;
    return run;
}

// The log lines of the rifle (without the prefix), in order.
std::vector<std::string> RifleLines(const std::string& log)
{
    std::vector<std::string> lines;
    const std::string prefix = kRifle;
    size_t at = 0;
    while ((at = log.find(prefix, at)) != std::string::npos) {
        at += prefix.size();
        lines.push_back(log.substr(at, log.find('\n', at) - at));
    }
    return lines;
}

bool IsBlack(const Screenshot& shot, int x, int y)
{
    const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
    return p[0] < 16 && p[1] < 16 && p[2] < 16;
}

// A hair of the scope: a dark pixel within two of (x, y) along the row (`along_x`) or the column.
bool DarkNear(const Screenshot& shot, int x, int y, bool along_x)
{
    for (int d = -2; d <= 2; ++d) {
        const int px = along_x ? x + d : x, py = along_x ? y : y + d;
        const uint8_t* p = &shot.rgb[(size_t(py) * shot.width + size_t(px)) * 3];
        if (std::max({p[0], p[1], p[2]}) < 60) return true;
    }
    return false;
}

// The rifle's wooden stock: brown pixels in the lower right quarter.
int StockPixels(const Screenshot& shot)
{
    int count = 0;
    for (uint32_t y = shot.height / 2; y < shot.height; ++y)
        for (uint32_t x = shot.width / 2; x < shot.width; ++x) {
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + x) * 3];
            count += p[0] > 90 && p[1] * 10 < p[0] * 6 && p[2] < p[1];
        }
    return count;
}

// The sprint: the rifle's sprint mode runs while Shift is held (its "sprint" pose and the wider
// view, no idle meanwhile); after it the first press of fire (0.1 s on) shoots nothing, the second
// (0.3 s on, after the screenshot between them) shoots.
void CheckTheSprint(const std::string& log)
{
    const std::string prefix = kRifle;
    const size_t sprint = log.find(prefix + "mode wsModeSprint");
    ASSERT_NE(sprint, std::string::npos) << LastLines(log, 80);
    const size_t end = log.find(prefix + "mode none", sprint);
    ASSERT_NE(end, std::string::npos) << LastLines(log, 80);
    const std::string during = log.substr(sprint, end - sprint);
    // The sprint's pose waits for a hands clip that is playing as the sprint begins: an idle
    // that the seeded idle timer started just before (the keys count frames from start-up, so the
    // load's length moves them against that timer).
    const size_t last_play = log.rfind(prefix + "plays \"", sprint);
    const bool idle_before = last_play != std::string::npos &&
                             log.compare(last_play + prefix.size(), 11, "plays \"idle") == 0;
    if (!idle_before) {
        EXPECT_NE(during.find(prefix + "plays \"sprint\""), std::string::npos) << during;
    }
    EXPECT_NE(during.find(prefix + "field of view to 1.247 over 0.25 s"), std::string::npos) << during;
    EXPECT_EQ(during.find(prefix + "plays \"idle"), std::string::npos) << "no idle while sprinting\n" << during;
    char between_name[16];
    std::snprintf(between_name, sizeof(between_name), "sshot%05d", int(kBetweenPresses));
    const size_t between = log.find(between_name, end);
    ASSERT_NE(between, std::string::npos) << LastLines(log, 80);
    const std::string shot = prefix + "plays \"shot\"";
    EXPECT_EQ(log.find(shot, end), log.find(shot, between)) << "the press 0.1 s after the sprint shot\n"
                                                            << log.substr(end, between - end);
    const size_t fired = log.find(shot, between);
    EXPECT_NE(fired, std::string::npos) << "the press 0.3 s after the sprint shot nothing\n" << LastLines(log, 80);
    if (fired != std::string::npos) {
        EXPECT_EQ(log.find(shot, fired + 1), std::string::npos) << "one shot";
    }
}

// The change: the pistol taken up (its first-person model streamed in after E went down, with no
// file opened where play forbids it), Q puts the rifle away and draws the pistol, key 1 puts the
// pistol away and draws the rifle.
void CheckTheChange(const std::string& log)
{
    const std::string rifle = kRifle, pistol = kPistol;
    const size_t press = log.find("yard: Controller:OnAction Interact OnPressed");
    ASSERT_NE(press, std::string::npos) << LastLines(log, 80);
    const size_t taken = log.find("yard: yard_pistol OnPickupItem", press);
    ASSERT_NE(taken, std::string::npos) << LastLines(log, 80);
    // Built in play (no level load reads it), on the loader's thread, whose line may come before
    // the press's own in the log, or on the game's own when the change joined the load under way.
    const size_t play = log.find("world: first frame of");
    const size_t streamed = log.find("mesh: \"models\\weapons\\pistol\\pistol_fp.msh\" built on ", play);
    const std::vector<std::string> steps = {rifle + "mode wsModeChangeWeapon", rifle + "plays \"hide\"",
                                            pistol + "plays \"show\"",       pistol + "mode wsModeChangeWeapon",
                                            pistol + "plays \"hide\"",      rifle + "plays \"show\""};
    size_t at = taken;
    for (const std::string& step : steps) {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << "missing after the pick-up: " << step << "\n" << LastLines(log, 80);
    }
    const size_t shown = log.find(pistol + "plays \"show\"", taken);
    ASSERT_NE(play, std::string::npos);
    EXPECT_LT(streamed, shown) << "the pistol's first-person model streamed in before it was drawn";
    EXPECT_EQ(log.find("File opening is forbidden in game mode", press), std::string::npos);

    // Into slot 1, with six magazines of its rounds (the pistol's magazine holds 8).
    const std::regex into(R"(inventory of 'player': "models\\weapons\\pistol\\pistol\.xml" taken into entry (\d+), )"
                          R"(the reserve of "models\\weapons\\bullets\\pistol\.xml" (\d+) -> (\d+))");
    std::smatch entry;
    ASSERT_TRUE(std::regex_search(log.cbegin() + long(press), log.cend(), entry, into)) << LastLines(log, 80);
    EXPECT_EQ(entry[1], "1");
    EXPECT_EQ(std::stoi(entry[3]) - std::stoi(entry[2]), 6 * kPistolMagazine);

    // The tap: Q's release asks for the next item, and only then is the rifle put away; the HUD's
    // weapon icon becomes the pistol's. Key 1 makes it the rifle's again.
    const size_t q = log.find("yard: Controller:OnAction ChangeNext OnPressed", taken);
    ASSERT_NE(q, std::string::npos) << LastLines(log, 80);
    const std::regex released(R"(weapon input of 'player': change key released after (\d+) ms: (\w+))");
    std::smatch tap;
    ASSERT_TRUE(std::regex_search(log.cbegin() + long(q), log.cend(), tap, released)) << LastLines(log, 80);
    const size_t tap_at = q + size_t(tap.position());
    EXPECT_EQ(tap[2], "WS_RQ_CHANGE_NEXT");
    EXPECT_LT(std::stoi(tap[1]), 300);
    EXPECT_LT(tap_at, log.find(rifle + "mode wsModeChangeWeapon", q)) << "the put-away waits for the release";
    const size_t key_1 = log.find("yard: Controller:OnAction PrimaryWeapon OnPressed", tap_at);
    ASSERT_NE(key_1, std::string::npos);
    const size_t icon = log.find("HUD: player 1's weapon icon: \"weapon_change_pistol_1\"", tap_at);
    EXPECT_LT(icon, key_1) << "the HUD's icon changed to the pistol's";
    EXPECT_NE(log.find("HUD: player 1's weapon icon: \"weapon_change_rifle_bolt_1\"", key_1), std::string::npos);

    // The hold: each frame from the 300th ms until the release asks for slot 0, the release for
    // nothing, and the rifle stays in hand. (The held milliseconds are the platform's clock: a
    // hold the clock found shorter than 300 ms is a tap and asks for the next item.)
    const size_t hold = log.find("yard: Controller:OnAction ChangeNext OnPressed", key_1);
    ASSERT_NE(hold, std::string::npos) << LastLines(log, 80);
    std::smatch end;
    ASSERT_TRUE(std::regex_search(log.cbegin() + long(hold), log.cend(), end, released)) << LastLines(log, 80);
    const size_t end_at = hold + size_t(end.position());
    if (std::stoi(end[1]) < 300) {
        EXPECT_EQ(end[2], "WS_RQ_CHANGE_NEXT") << "held " << end[1] << " ms by the clock";
        return;
    }
    EXPECT_EQ(end[2], "nothing");
    const std::string held = "weapon input of 'player': change key held ";
    const size_t first_held = log.find(held, hold);
    ASSERT_LT(first_held, end_at) << "a hold past 300 ms asks for slot 0";
    int frames = 0, asked = 0;
    for (size_t at = log.find(kPlayerFrame, first_held); at < end_at; at = log.find(kPlayerFrame, at + 1)) ++frames;
    for (size_t at = first_held; at < end_at; at = log.find(held, at + 1)) {
        ++asked;
        EXPECT_EQ(log.compare(log.find(':', at + held.size()), 23, ": WS_RQ_PRIMARY_WEAPON\n"), 0)
            << log.substr(at, log.find('\n', at) - at);
    }
    EXPECT_EQ(asked, frames) << "one request a frame (a frame's request comes before its player line)";
    EXPECT_EQ(log.find(rifle + "mode wsModeChangeWeapon", hold), std::string::npos) << "the rifle stays";
}

// Five rounds through the scope empty the rifle's magazine, and its automatic reload takes five
// of the reserve's rounds into it.
void CheckTheRounds(const std::string& log)
{
    const std::string rifle = kRifle;
    size_t fifth = 0;
    for (int i = 0; i < 5; ++i) {
        fifth = log.find(rifle + "plays \"aim_shot\"", fifth + 1);
        ASSERT_NE(fifth, std::string::npos) << LastLines(log, 80);
    }
    const size_t reload = log.find(rifle + "plays \"reload_auto\"", fifth);
    ASSERT_NE(reload, std::string::npos) << LastLines(log, 80);
    const std::regex took(R"(the magazine took (\d+) rounds, (\d+) in it, the reserve (\d+) -> (\d+))");
    std::smatch take;
    ASSERT_TRUE(std::regex_search(log.cbegin() + long(reload), log.cend(), take, took)) << LastLines(log, 80);
    EXPECT_EQ(take[1], "5");
    EXPECT_EQ(take[2], "5");
    EXPECT_EQ(std::stoi(take[3]) - std::stoi(take[4]), 5);
}

TEST(YardRifleDemo, TheScopeTheAutomaticAndTheHandReloadTheWalkingSwayTheSprintAndTheChange)
{
    const PlayersEyesRun& run = RifleRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 60);
    // The script counts polls from start-up, and a sanitizer's load takes four or more times the
    // polls of the normal build's, so the keys meet a level still loading: the sanitizer builds
    // check that the whole run is clean, the normal build judges what the rifle did.
    if (kSanitizedBuild) GTEST_SKIP() << "the rifle's sequence is judged by the normal build";
    const std::vector<std::string> lines = RifleLines(run.log);
    // What the rifle did, in order; clips played between these are allowed.
    const std::vector<std::string> expected = {
        "mode wsModeAim",   "plays \"aim\"",         "plays \"aim_shot\"",    "plays \"aim_shot\"",
        "plays \"aim_shot\"", "plays \"aim_shot\"",  "plays \"aim_shot\"",    "mode wsModeReload",
        "plays \"reload_auto\"", "mode wsModeAim",   "mode none",             "plays \"shot\"",
        "plays \"shot\"",   "mode wsModeReload",     "plays \"reload\"",      "mode none"};
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line == expected[next]) ++next;
    EXPECT_EQ(next, expected.size()) << "missing: " << (next < expected.size() ? expected[next] : "") << "\n"
                                     << LastLines(run.log, 80);
    // Exactly five rounds through the scope, and the hand reload is the last reload: R with a full
    // magazine plays nothing.
    size_t aim_shots = 0, reloads = 0;
    for (const std::string& line : lines) {
        aim_shots += line == "plays \"aim_shot\"";
        reloads += line.rfind("plays \"reload", 0) == 0;
    }
    EXPECT_EQ(aim_shots, 5u);
    EXPECT_EQ(reloads, 2u);
    CheckTheRounds(run.log);
    CheckTheSprint(run.log);
    CheckTheChange(run.log);
    ASSERT_EQ(run.shots.size(), size_t(kShotCount));
    if (!kPixelsChecked) GTEST_SKIP() << "pictures are judged by the normal build";
    for (int i = 0; i < kShotCount; ++i) ASSERT_TRUE(run.loaded[i]) << "shot " << i;

    // From the hip the rifle is drawn in the lower right and the sides show the yard.
    const Screenshot& hip = run.shots[kHip];
    const int w = int(hip.width), h = int(hip.height);
    EXPECT_GT(FindBarrel(hip).steel, 500);
    EXPECT_GT(StockPixels(hip), 500);
    EXPECT_FALSE(IsBlack(hip, w / 20, h / 2));

    // The shot from the hip: its flash at the muzzle for a frame, none before it or after.
    EXPECT_LT(FlashPixels(hip), 20) << "no flash before a shot";
    EXPECT_GT(FlashPixels(run.shots[kFlash]), 300) << "the flash at the muzzle";
    EXPECT_LT(FlashPixels(run.shots[kAfterFlash]), 20) << "gone a frame later";

    // Through the scope: the square of the picture's height in the middle, black bands beside it,
    // its corners black, the cross hairs through the centre, no rifle.
    const Screenshot& scope = run.shots[kScope];
    const int band = (w - h) / 2;
    for (int y = h / 10; y < h; y += h / 10) {
        // The HUD's game log lies over the left band at seven tenths of the height: the level's
        // start checkpoint says "Checkpoint saved." there in its first seconds.
        const bool game_log = y > h * 13 / 20 && y < h * 15 / 20;
        // The HUD's objectives list (170 to 320 of the page's 720 rows, below the health bar, the
        // compass and a boss's bar) lies over it while the range's "Hit the plate" is new.
        const bool objectives = y >= h * 165 / 720 && y < h * 325 / 720;
        EXPECT_TRUE(game_log || objectives || IsBlack(scope, band / 2, y)) << "left band, row " << y;
        EXPECT_TRUE(IsBlack(scope, w - 1 - band / 2, y)) << "right band, row " << y;
    }
    for (const auto& [x, y] : {std::pair{band + 4, 4}, std::pair{w - band - 5, 4}, std::pair{band + 4, h - 5},
                               std::pair{w - band - 5, h - 5}})
        EXPECT_TRUE(IsBlack(scope, x, y)) << "corner " << x << ", " << y;
    EXPECT_TRUE(DarkNear(scope, w / 2, h / 4, true)) << "vertical hair";
    EXPECT_TRUE(DarkNear(scope, w / 2 - h / 4, h / 2, false)) << "horizontal hair";
    EXPECT_FALSE(IsBlack(scope, w / 2 + h / 8, h / 2 - h / 8)) << "the view between the hairs";
    EXPECT_LT(StockPixels(scope), 50) << "the scope hides the rifle";

    // Walking: a quarter second apart the rifle's box has moved by at least 4 pixels.
    const Barrel a = FindBarrel(run.shots[kWalkA]), b = FindBarrel(run.shots[kWalkB]);
    ASSERT_GT(a.steel, 500);
    ASSERT_GT(b.steel, 500);
    const int moved = std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                                std::abs(a.bottom - b.bottom)});
    EXPECT_GE(moved, 4) << "box " << a.left << "," << a.top << " - " << b.left << "," << b.top;
}

}  // namespace
}  // namespace tvk::test
