// game_exe on the demo yard through the player's eyes, with the yard's pick-ups and its mounted
// gun: every item spawner spawns on its second frame (the spare pistol, two metres up, falls to
// the ground); the player turns to the skull on its crate and takes it with a shot through the
// scope, spends the rest of the magazine (the rifle reloads from its reserve), walks onto the
// ammunition box (taken by touch, worth 10 experience: its 10 rounds top the reserve up again),
// which comes back more than 10 s later; he steps over to "range_mg" and
// mans it with E (the gun's mesh hidden, its weapon the active item), a long downward mouse move
// stops the view at 45 degrees down, fire held overheats the gun after 3 s (no shot until the heat
// is below 1.5, the HUD gauge red at full, then black again), and E again hides the gauge and
// makes the rifle the active item again.
//
// The pictures: the load's frames vary, so the normal build takes a shot every few frames over the
// gun's part of the run and the test picks them by the world time the log gives each; the heat
// gauge's fill, where the HUD draws it, is black and grows while the gun heats, red and shrinks
// while it cools from overheating, black again after that, and gone once the gun is left. The run
// draws 320 x 240 in the normal build (the bar is 40 x 2 pixels there); the sanitizer runs take no
// shots and draw the window of the runs that look at no pixel.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_INPUT_SCRIPT=keys game_exe
// maps\demo\yard_fp.qew -windowed` (the yard whose script leaves the player's own camera current:
// a shot leaves from the current camera). The script counts frames of play ("clock play"), so its
// moments are the same under every build; the run ends after 27 s of world time (30 s when it takes pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "gameplay/objects/MountedWeapon.h"
#include "support/DemoDataOverlay.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"
#include "weapons/PlayersEyesRun.h"

namespace tvk::test {
namespace {

// Frames of play at 30 a second: the turn to the skull and the sights, five shots (the first
// takes the skull), the sights down and the turn back once the rifle has reloaded, the walk onto
// the box, a side step over to the gun, E at it, the look down, fire held 5.3 s (3 s to overheat,
// about 1.6 s to cool below 1.5, then more shots), E again.
constexpr const char* kKeys =
    "clock play\n"
    "2 move 84 0\n"
    "3 move 84 0\n"
    "4 move 84 0\n"
    "5 move 84 0\n"
    "6 move 0 16\n"
    "40 down Mouse2\n"
    "41 up Mouse2\n"
    "80 down Mouse1\n"
    "81 up Mouse1\n"
    "120 down Mouse1\n"
    "121 up Mouse1\n"
    "160 down Mouse1\n"
    "161 up Mouse1\n"
    "200 down Mouse1\n"
    "201 up Mouse1\n"
    "240 down Mouse1\n"
    "241 up Mouse1\n"
    "390 down Mouse2\n"
    "391 up Mouse2\n"
    "395 move -84 0\n"
    "396 move -84 0\n"
    "397 move -84 0\n"
    "398 move -84 0\n"
    "399 move 0 -16\n"
    "430 down W\n"
    "462 up W\n"
    "470 down D\n"
    "492 up D\n"
    "500 down E\n"
    "501 up E\n"
    "550 move 0 400\n"
    "551 move 0 400\n"
    "552 move 0 400\n"
    "553 move 0 400\n"
    "554 move 0 400\n"
    "555 move 0 400\n"
    "580 down Mouse1\n"
    "740 up Mouse1\n"
    "760 down E\n"
    "761 up E\n";

constexpr const char* kMgShot = "weapon \"models\\weapons\\mg\\mg.xml\": plays \"shot\"";
constexpr const char* kRifleBack =
    "mounted gun 'range_mg': left: the inventory's active item is \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\" at ";

// The shots: every few frames from before the fire to about the run's end (the frames of play and
// the load's, 20 to 40 in the normal build, up to some 150 on a loaded machine), the last ones after
// the gun is left (frame 760 of play). A run that takes pictures goes on 3 s longer for them, so
// that a long load still leaves pictures after the gun; the others stop at 27 s of world time.
constexpr int kFirstShot = 600, kShotStep = 6, kLastShot = 936;
constexpr const char* kWorldTime = kPixelsChecked ? "30" : "27";

struct YardItemsRun {
    int status = -1;
    std::string log;
    TempDir user;
};

const YardItemsRun& RunYardItems()
{
    static YardItemsRun run;
    static const bool made = [] {
        DemoDataOverlay root;
        if (!BuildYardThroughThePlayersEyes(root, run.user.path(), run.log)) return true;
        const std::string keys = (run.user.path() / "keys.txt").string();
        std::ofstream(keys) << kKeys;
        std::string shots;
        if (kPixelsChecked) {
            shots = " TVK_SCREENSHOT_WAIT=drawn TVK_SCREENSHOT_AT=";
            for (int frame = kFirstShot; frame <= kLastShot; frame += kShotStep)
                shots += (frame == kFirstShot ? "" : ",") + std::to_string(frame);
        }
        const std::string window = kPixelsChecked ? "-windowed -videomode:320x240" : SmallGameWindowSwitches();
        // The frame cap only guards against a load that never ends.
        run.status = RunGameOnDataRoot(root.path(),
                                       "TVK_FIXED_STEP=30 TVK_MAX_WORLD_TIME=" + std::string(kWorldTime) +
                                           " TVK_MAX_FRAMES=20000 TVK_INPUT_SCRIPT=" + ShellQuote(keys) + shots,
                                       "'maps\\demo\\yard_fp.qew' " + window, run.user.path(),
                                       &run.log);
        return true;
    }();
    (void)made;
    return run;
}

// A spawner's trace line: what, the world frame and time.
struct SpawnerLine {
    std::string what;
    int frame = 0;
    float time = 0.0f;
    size_t at = 0;
};

std::vector<SpawnerLine> SpawnerLines(const std::string& log, const std::string& spawner)
{
    std::vector<SpawnerLine> lines;
    const std::regex line("item spawner '" + spawner + R"(': (.+?) at frame (\d+), ([0-9.]+) s \(pickup \d+, experience (\d+))");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        lines.push_back({(*it)[1], std::stoi((*it)[2]), std::stof((*it)[3]), size_t(it->position())});
    return lines;
}

// The time and heat of the gun's trace line that begins with `what`; npos when absent.
size_t GunLine(const std::string& log, const std::string& what, float* time, float* heat, size_t from = 0)
{
    const std::regex line("mounted gun 'range_mg': " + what + R"( at ([0-9.]+) s \(mesh (\w+), slot -?\d+, pitch limits -45\.\.45, heat ([0-9.]+)\))");
    std::smatch m;
    if (from > log.size() || !std::regex_search(log.cbegin() + long(from), log.cend(), m, line)) return std::string::npos;
    if (time) *time = std::stof(m[1]);
    if (heat) *heat = std::stof(m[3]);
    return from + size_t(m.position());
}

TEST(YardItemsAndGun, EverySpawnerSpawnsOnItsSecondFrameAndTheBoxAndSkullAreTaken)
{
    const YardItemsRun& run = RunYardItems();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    for (const char* spawner : {"yard_ammo", "yard_health", "yard_pistol", "yard_skull"}) {
        const std::vector<SpawnerLine> lines = SpawnerLines(run.log, spawner);
        ASSERT_FALSE(lines.empty()) << spawner << "\n" << LastLines(run.log, 80);
        EXPECT_EQ(lines[0].what, "spawned its item") << spawner;
        EXPECT_EQ(lines[0].frame, 2) << spawner;
        EXPECT_NE(run.log.find(std::string("yard: ") + spawner + " OnItemSpawnerSpawn", lines[0].at), std::string::npos)
            << spawner << ": its script hears the spawn";
    }

    // The box: taken by touch once the rifle's reload has drawn on the reserve, which it tops up
    // again, and spawned again more than 10 s later.
    const std::vector<SpawnerLine> box = SpawnerLines(run.log, "yard_ammo");
    ASSERT_GE(box.size(), 3u) << LastLines(run.log, 80);
    EXPECT_EQ(box[1].what, "its item was taken");
    EXPECT_NE(run.log.find("yard: yard_ammo OnPickupItem", box[1].at), std::string::npos);
    EXPECT_EQ(box[2].what, "spawned its item");
    EXPECT_GT(box[2].time - box[1].time, 10.0f);
    EXPECT_LT(box[2].time - box[1].time, 10.2f);
    const size_t reload = run.log.find("weapon \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\": plays \"reload_auto\"");
    EXPECT_LT(reload, box[1].at);
    const std::regex given(R"(ammunition box: (\d+) "models\\weapons\\bullets\\rifle\.xml" rounds given, the reserve (\d+) -> (\d+))");
    std::smatch topped;
    ASSERT_TRUE(std::regex_search(run.log.cbegin() + long(reload), run.log.cbegin() + long(box[1].at), topped, given))
        << LastLines(run.log, 80);
    // Five shots and the reload took 5 of the reserve's 45: the box's 10 fill it to its 50.
    EXPECT_EQ(std::stoi(topped[2]), 40) << "the reload drew on the reserve";
    EXPECT_EQ(std::stoi(topped[1]), 10) << "the box's whole count";
    EXPECT_EQ(std::stoi(topped[3]), 50) << "the rifle's reserve is full again";

    // The skull: taken by the first shot through the scope, never by touch.
    const size_t rifle_shot = run.log.find("weapon \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\": plays \"aim_shot\"");
    const std::vector<SpawnerLine> skull = SpawnerLines(run.log, "yard_skull");
    ASSERT_GE(skull.size(), 2u) << LastLines(run.log, 80);
    EXPECT_EQ(skull[1].what, "its item was taken");
    EXPECT_LT(rifle_shot, skull[1].at);
    EXPECT_LT(skull[1].time, 3.5f) << "by the first shot";
    EXPECT_NE(run.log.find("yard: yard_skull OnPickupItem", skull[1].at), std::string::npos);
    EXPECT_EQ(SpawnerLines(run.log, "yard_health").size(), 1u) << "the health pack stays where it lies";

    // The pistol, spawned two metres up, falls and comes to rest on the yard's ground (y 0).
    const std::regex rest(R"(item "models\\weapons\\pistol\\pistol\.xml": at rest at \S+ (\S+) \S+)");
    std::smatch pistol;
    ASSERT_TRUE(std::regex_search(run.log.cbegin() + long(SpawnerLines(run.log, "yard_pistol")[0].at), run.log.cend(),
                                  pistol, rest))
        << LastLines(run.log, 80);
    EXPECT_NEAR(std::stof(pistol[1]), 0.0f, 0.02f);
}

TEST(YardItemsAndGun, ThePlayerMansTheGunItOverheatsAndCoolsAndTheRifleComesBack)
{
    const YardItemsRun& run = RunYardItems();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::string& log = run.log;
    const size_t used = log.find("yard: range_mg OnUseFPWeapon by player");
    ASSERT_NE(used, std::string::npos) << LastLines(log, 80);
    float taken_at = 0.0f;
    const size_t taken = GunLine(log, "taken over: the inventory's active item is the gun's weapon", &taken_at, nullptr);
    ASSERT_NE(taken, std::string::npos) << LastLines(log, 80);
    EXPECT_NE(log.find("(mesh hidden", taken), std::string::npos);

    // The long downward move: the view's pitch (down is positive) stops at 45 degrees and stays.
    const std::regex look(R"(player 'player': look \S+ (\S+) at ([0-9.]+) s, .*view (\S+) \S+ \S+)");
    float lowest = 0.0f, last_while_moving = 0.0f;
    int moving = 0;
    for (std::sregex_iterator it(log.begin() + long(taken), log.end(), look), end; it != end; ++it) {
        // The view's pitch may come out a whole turn up (2 pi for level).
        float pitch = std::stof((*it)[3]);
        if (pitch > 3.14159265f) pitch -= 6.28318531f;
        lowest = std::max(lowest, pitch);
        if (std::stof((*it)[1]) > 0.01f) {
            last_while_moving = pitch;
            ++moving;
        }
    }
    EXPECT_GT(moving, 6) << "the move and its tail";
    EXPECT_NEAR(lowest, 0.785398f, 1e-5f) << "the gun's lower limit, 45 degrees";
    EXPECT_NEAR(last_while_moving, 0.785398f, 1e-5f) << "held there while the mouse goes on";

    // Fire held: the first heat at the first shot, overheated 3 s later (the gauge red and full),
    // no shot until the heat fell below 1.5 (the gauge black again, about half), then shots again.
    const size_t first_shot = log.find(kMgShot, taken);
    ASSERT_NE(first_shot, std::string::npos) << LastLines(log, 80);
    const std::regex gauge(R"(mounted gun 'range_mg': heat gauge colour (0x[0-9A-F]+), progress ([0-9.]+) at ([0-9.]+) s)");
    std::vector<std::smatch> gauges;
    for (std::sregex_iterator it(log.begin() + long(first_shot), log.end(), gauge), end; it != end; ++it)
        gauges.push_back(*it);
    ASSERT_GE(gauges.size(), 3u) << LastLines(log, 80);
    EXPECT_EQ(gauges[0][1], "0xAA000000");
    EXPECT_EQ(gauges[1][1], "0xAAFF0000");
    EXPECT_FLOAT_EQ(std::stof(gauges[1][2]), 1.0f);
    EXPECT_EQ(gauges[2][1], "0xAA000000");
    EXPECT_NEAR(std::stof(gauges[2][2]), 1.5f / 3.0f, 0.02f);

    float hot_at = 0.0f, hot_heat = 0.0f, cool_at = 0.0f, cool_heat = 0.0f;
    const size_t hot = GunLine(log, "overheated: shooting off", &hot_at, &hot_heat, first_shot);
    const size_t cool = GunLine(log, "cooled below the recovery threshold: shooting on", &cool_at, &cool_heat, first_shot);
    ASSERT_NE(hot, std::string::npos) << LastLines(log, 80);
    ASSERT_NE(cool, std::string::npos) << LastLines(log, 80);
    EXPECT_NEAR(hot_at - std::stof(gauges[0][3]), 3.0f, 0.05f) << "three seconds of fire";
    EXPECT_GE(hot_heat, 3.0f);
    EXPECT_LT(cool_heat, 1.5f);
    EXPECT_GT(cool_at - hot_at, 1.5f) << "more than 1.5 s without a shot";
    const std::string silent = log.substr(hot, cool - hot);
    EXPECT_EQ(silent.find(kMgShot), std::string::npos) << "no shot while overheated";
    EXPECT_NE(log.find(kMgShot, cool), std::string::npos) << "the gun fires again";

    // E again: the gun shown, the rifle the active item again.
    const size_t released = log.find("yard: range_mg OnReleaseFPWeapon by player", cool);
    ASSERT_NE(released, std::string::npos) << LastLines(log, 80);
    const size_t hidden = log.find("mounted gun 'range_mg': heat gauge hidden", released);
    const size_t left = log.find(kRifleBack, released);
    ASSERT_NE(left, std::string::npos) << LastLines(log, 80);
    EXPECT_LT(hidden, left) << "the gun's heat gauge goes with the gun";
    EXPECT_NE(log.find("(mesh shown", left), std::string::npos);
}

// ---- The heat gauge in the pictures

enum class GaugeColour { None, Black, Red };

struct GaugeSeen {
    GaugeColour colour = GaugeColour::None;
    int fill = 0;   // pixels from the bar's left end
    int width = 0;  // the bar's whole width
};

// The HUD's "reload_progress" bar: 120 x 6 units, its middle 60 units below the screen's, on the
// GUI's virtual screen 720 units high. Its fill, from the left, is the gun's colour at alpha 0xAA
// over the view (black: a third of what lies behind; red: 170 in red over a third of it), and it
// shows nothing beyond its fill. A row of the bar is read against the view 3 rows above it.
GaugeSeen ReadGauge(const Screenshot& shot)
{
    const float unit = float(shot.height) / 720.0f, middle = 0.5f * float(shot.width);
    const int x0 = int(std::lround(middle - 60.0f * unit)), x1 = int(std::lround(middle + 60.0f * unit));
    const int y0 = int(std::lround(0.5f * float(shot.height) + 57.0f * unit));
    const int y1 = int(std::lround(0.5f * float(shot.height) + 63.0f * unit));
    const int y = (y0 + y1 - 1) / 2, behind = y0 - 3;
    const auto at = [&](int px, int py) { return &shot.rgb[(size_t(py) * shot.width + size_t(px)) * 3]; };
    GaugeSeen seen;
    seen.width = x1 - x0;
    for (int x = x0; x < x1; ++x) {
        const uint8_t* p = at(x, y);
        const uint8_t* view = at(x, behind);
        const bool dimmed_green = p[1] <= view[1] / 2 + 4 && p[2] <= view[2] / 2 + 4;
        GaugeColour colour = GaugeColour::None;
        if (dimmed_green && p[0] >= 150) colour = GaugeColour::Red;
        else if (dimmed_green && p[0] <= view[0] / 2 + 4) colour = GaugeColour::Black;
        if (colour == GaugeColour::None || (seen.fill > 0 && colour != seen.colour)) break;
        seen.colour = colour;
        ++seen.fill;
    }
    return seen;
}

// The world time and the heat of the first gauge line of that colour from `from` on; npos when
// there is none, else where it is.
size_t GaugeLine(const std::string& log, const char* colour, size_t from, float& time, float& heat)
{
    const std::regex line(std::string("mounted gun 'range_mg': heat gauge colour ") + colour +
                          R"(, progress [0-9.]+ at ([0-9.]+) s \(heat ([0-9.]+))");
    std::smatch m;
    if (from > log.size() || !std::regex_search(log.cbegin() + long(from), log.cend(), m, line)) return std::string::npos;
    time = std::stof(m[1]);
    heat = std::stof(m[2]);
    return from + size_t(m.position());
}

TEST(YardItemsAndGun, TheHeatGaugeFillsBlackTurnsRedWhenTheGunOverheatsAndGoesWithTheGun)
{
    if (!kPixelsChecked) GTEST_SKIP() << "the normal build judges the pictures";
    const YardItemsRun& run = RunYardItems();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::string& log = run.log;

    // The gauge's moments from the log: the first heat, overheated, cooled below 1.5, the gun left.
    float first_at = 0.0f, first_heat = 0.0f, hot_at = 0.0f, hot_heat = 0.0f, cool_at = 0.0f, cool_heat = 0.0f;
    float left_at = 0.0f;
    ASSERT_NE(GaugeLine(log, "0xAA000000", 0, first_at, first_heat), std::string::npos) << LastLines(log, 80);
    const size_t hot = GaugeLine(log, "0xAAFF0000", 0, hot_at, hot_heat);
    ASSERT_NE(hot, std::string::npos) << LastLines(log, 80);
    ASSERT_NE(GaugeLine(log, "0xAA000000", hot, cool_at, cool_heat), std::string::npos) << LastLines(log, 80);
    ASSERT_NE(GunLine(log, "left: the inventory's active item is \"[^\"]*\"", &left_at, nullptr), std::string::npos)
        << LastLines(log, 80);
    ASSERT_TRUE(first_at < hot_at && hot_at < cool_at && cool_at < left_at);

    // The heat rises by the frame's time while the gun fires; overheated, it holds while the
    // trigger's last shot is recent, then falls evenly; the fill is the heat over 3 s.
    constexpr float kOverheatTime = 3.0f;
    const float falls_from = hot_at + MountedWeapon::kFiringWindow;
    const auto heat_at = [&](float t) {
        if (t < hot_at) return first_heat + (t - first_at);
        if (t < falls_from) return hot_heat;
        return hot_heat + (t - falls_from) * (cool_heat - hot_heat) / (cool_at - falls_from);
    };
    // A frame's slack about each moment: a shot names the world time after its frame. The bar fades
    // out within this time once the gun is left.
    constexpr float kSlack = 1.0f / 15.0f, kFadeOut = 0.25f;
    int heating = 0, overheated = 0, cooled = 0, gone = 0;
    for (const LoggedShot& logged : ShotsLogged(log)) {
        Screenshot shot;
        ASSERT_TRUE(shot.Load(run.user.path() / "SShots" / logged.file)) << logged.file;
        const GaugeSeen seen = ReadGauge(shot);
        const float t = logged.world_time;
        const float fill = float(seen.width) * std::min(heat_at(t) / kOverheatTime, 1.0f);
        SCOPED_TRACE(logged.file + " at " + std::to_string(t) + " s: fill " + std::to_string(seen.fill) + " of " +
                     std::to_string(seen.width));
        if (t > first_at + kSlack && t < hot_at - kSlack) {
            ++heating;
            EXPECT_EQ(seen.colour, GaugeColour::Black) << "heating";
            EXPECT_NEAR(float(seen.fill), fill, 1.5f);
        } else if (t > hot_at + kSlack && t < cool_at - kSlack) {
            ++overheated;
            EXPECT_EQ(seen.colour, GaugeColour::Red) << "overheated";
            EXPECT_NEAR(float(seen.fill), fill, 1.5f);
        } else if (t > cool_at + kSlack && t < left_at - kSlack) {
            ++cooled;
            EXPECT_EQ(seen.colour, GaugeColour::Black) << "firing allowed again";
            EXPECT_GT(seen.fill, 0);
        } else if (t > left_at + kFadeOut) {
            ++gone;
            EXPECT_EQ(seen.colour, GaugeColour::None) << "the gauge went with the gun";
        }
    }
    EXPECT_GE(heating, 10) << "shots while the gun heats";
    EXPECT_GE(overheated, 5) << "shots while it is overheated";
    EXPECT_GE(cooled, 2) << "shots after it cooled";
    EXPECT_GE(gone, 1) << "shots after the gun was left";
}

}  // namespace
}  // namespace tvk::test
