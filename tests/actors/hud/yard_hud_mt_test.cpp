// game_exe on the still yard with the player's HUD: the page "hud" shows on the player's first
// advance, the level script's HUD calls run 2 s in (health 70 without regeneration, the level
// timer at 90 s, soldier_1's boss bar, a notification, a log line, the counter "1/3", the battery
// bar) and Tab opens the objectives frame at 3 s (the yard's objective pops the list up as the level
// starts, so a first Tab at 2 s closes it). A picture at about 3.6 s shows over the yard the
// health bar filled over 70 % of its width and empty beyond, the boss bar, the notification's box,
// the objectives frame, the timer, the counter and the battery bar; one after 7 s has neither the
// notification (3 s), the objectives frame (3.5 s) nor the boss bar (soldier_1 died at 5 s).
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_MAX_FRAMES=240 TVK_SCREENSHOT_AT=100,220
// TVK_INPUT_SCRIPT=keys game_exe maps\demo\yard_still.qew -windowed` with Tab down and up at frame
// 90 (and at 60). The input script counts the frames of play (a load's frames vary), the
// screenshots every frame: shots are taken over a span and the log names the world time of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

// The first picture between the objectives frame's fade-in after Tab at 3 s and the end of the
// notification at 5 s; the second once the objectives frame has closed (3 s + 3.5 s and its fade).
constexpr float kFirstFrom = 3.5f, kFirstUntil = 4.8f, kSecondFrom = 7.2f;
// The page is laid out on a screen 960 units wide.
constexpr float kGuiWidth = 960.0f;
// soldier_1's health when the first picture is taken: 44 of 100 after the script's 40 damage.
constexpr float kBossRatio = 0.44f;

struct GuiBox {
    float left, top, right, bottom;  // page units
};
// The health bar's fill (its progress element), the boss bar's, the notification's box right of the
// objectives frame, the objectives' first icon, the timer, the counter and the battery.
constexpr GuiBox kHealthFill = {28.0f, 28.0f, 350.0f, 50.0f};
constexpr GuiBox kBossFill = {294.0f, 134.0f, 694.0f, 152.0f};
constexpr GuiBox kNotification = {476.0f, 168.0f, 740.0f, 212.0f};
constexpr GuiBox kObjectiveIcon = {28.0f, 227.0f, 40.0f, 239.0f};
constexpr GuiBox kTimer = {410.0f, 16.0f, 550.0f, 52.0f};
constexpr GuiBox kCounter = {854.0f, 16.0f, 944.0f, 56.0f};
constexpr GuiBox kBattery = {886.0f, 514.0f, 936.0f, 570.0f};

bool BarRed(const uint8_t* p) { return p[0] > 100 && p[1] < 60 && p[2] < 40; }
bool TextWhite(const uint8_t* p) { return p[0] > 170 && p[1] > 170 && p[2] > 170; }
bool IconYellow(const uint8_t* p) { return p[0] > 200 && p[1] > 150 && p[2] < 110; }
bool BarGreen(const uint8_t* p) { return p[1] > 150 && p[0] < 140 && p[2] < 140; }

// The pixels of the box that pass the test.
int Count(const Screenshot& shot, const GuiBox& box, bool (*test)(const uint8_t*))
{
    const float k = float(shot.width) / kGuiWidth;
    int n = 0;
    for (int y = int(box.top * k); y < int(box.bottom * k) && y < int(shot.height); ++y)
        for (int x = int(box.left * k); x < int(box.right * k) && x < int(shot.width); ++x)
            n += test(&shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3]);
    return n;
}

// The share of a bar's width its fill covers, along its middle row.
float Filled(const Screenshot& shot, const GuiBox& box)
{
    const float k = float(shot.width) / kGuiWidth;
    const int y = int((box.top + box.bottom) * 0.5f * k), from = int(box.left * k), to = int(box.right * k);
    int last = from - 1;
    for (int x = from; x < to; ++x)
        if (BarRed(&shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3])) last = x;
    return float(last + 1 - from) / float(to - from);
}

struct HudRun {
    int status = -1;
    std::string log;
    TempDir user;
    std::vector<LoggedShot> logged;
};

const HudRun& YardHudRun()
{
    static HudRun run;
    static const bool made = [] {
        const std::string keys = (run.user.path() / "keys.txt").string();
        std::ofstream(keys) << "clock play\n60 down Tab\n61 up Tab\n90 down Tab\n91 up Tab\n";
        std::string shots;
        if (kPixelsChecked)
            for (int frame = 100; frame <= 400; frame += 20) shots += (shots.empty() ? "" : ",") + std::to_string(frame);
        const std::string at = shots.empty() ? "" : " TVK_SCREENSHOT_WAIT=drawn TVK_SCREENSHOT_AT=" + shots;
        run.status = RunGameOnDemoData("TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SEED=7 TVK_MAX_WORLD_TIME=7.6 "
                                       "TVK_MAX_FRAMES=6000 TVK_INPUT_SCRIPT=" +
                                           ShellQuote(keys) + at,
                                       "'maps\\demo\\yard_still.qew' " + GameWindowSwitches(), run.user.path(),
                                       &run.log);
        run.logged = ShotsLogged(run.log);
        return true;
    }();
    (void)made;
    return run;
}

TEST(YardHud, ThePageShowsOnThePlayersFirstAdvanceAndTheScriptsCallsRun)
{
    const HudRun& run = YardHudRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const size_t shown = run.log.find("HUD: page \"hud\" shown on the first advance of 'player'");
    ASSERT_NE(shown, std::string::npos) << LastLines(run.log, 80);
    const size_t calls = run.log.find("yard: hud health 70, battery 5 s, status bar true");
    ASSERT_NE(calls, std::string::npos) << LastLines(run.log, 80);
    EXPECT_LT(shown, calls);
    EXPECT_NE(run.log.find("yard: soldier_1 OnDestroy"), std::string::npos);
}

TEST(YardHud, ThePicturesShowTheScriptsPiecesAndTheObjectivesOpenedByTabThenTheirEnds)
{
    if (!kPixelsChecked) GTEST_SKIP() << "pictures are judged in the normal build";
    const HudRun& run = YardHudRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    int first = -1, second = -1;
    for (size_t i = 0; i < run.logged.size(); ++i) {
        const float t = run.logged[i].world_time;
        if (first < 0 && t >= kFirstFrom && t <= kFirstUntil) first = int(i);
        if (second < 0 && t >= kSecondFrom) second = int(i);
    }
    ASSERT_GE(first, 0) << LastLines(run.log, 40);
    ASSERT_GE(second, 0) << LastLines(run.log, 40);
    Screenshot one, two;
    ASSERT_TRUE(one.Load(run.user.path() / "SShots" / run.logged[size_t(first)].file));
    ASSERT_TRUE(two.Load(run.user.path() / "SShots" / run.logged[size_t(second)].file));

    // Health 70 of a bar that reads health / 100: filled over 70 % of its width, empty beyond.
    EXPECT_NEAR(Filled(one, kHealthFill), 0.70f, 0.02f);
    EXPECT_NEAR(Filled(two, kHealthFill), 0.70f, 0.02f) << "no regeneration";
    EXPECT_NEAR(Filled(one, kBossFill), kBossRatio, 0.02f) << "soldier_1's health";
    EXPECT_GT(Count(one, kNotification, TextWhite), 20) << "\"Reach the range\"";
    EXPECT_GT(Count(one, kObjectiveIcon, IconYellow), 40) << "the objectives frame, opened by Tab";
    EXPECT_GT(Count(one, kTimer, TextWhite), 50);
    EXPECT_GT(Count(one, kCounter, TextWhite), 20) << "\"1/3\"";
    EXPECT_GT(Count(one, kBattery, BarGreen), 20);

    EXPECT_EQ(Count(two, kBossFill, BarRed), 0) << "soldier_1 died at 5 s";
    EXPECT_EQ(Count(two, kNotification, TextWhite), 0) << "the notification lasts 3 s";
    EXPECT_EQ(Count(two, kObjectiveIcon, IconYellow), 0) << "the frame Tab opened closes after 3.5 s";
    EXPECT_GT(Count(two, kTimer, TextWhite), 50) << "the timer runs on";
}

}  // namespace
}  // namespace tvk::test
