// game_exe on the demo yard: the tour's bell builds the yard's conversation as the tour passes it;
// the talk file loads on its loading task, the bust's line shows its two subtitle parts in turn
// while its mouth moves with the lips and comes to rest, the PDA line follows, and the figure's script hears the dialogue's end. The run ends once the
// script has heard it, bounded by world time rather than a fixed frame (under a sanitizer the load
// alone can take hundreds of frames).
//
// The pictures: the frames the load takes depend on the machine, so the run takes a shot every few
// frames and the test chooses them by where the log names them: the last shot before the talk
// starts, and the middle one of each subtitle part's time on screen. Both parts show as light
// text on the subtitle panel, text the shot before the talk does not hold, and the two differ.
// The normal build judges the pixels; the sanitizer runs take no shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

// A part stays up 2 s, 60 frames at the fixed step, so a shot every 10 frames finds several in
// each; the last shot bounds a load far slower than any seen in the normal build.
constexpr int kShotStep = 10, kLastShot = 1200;
// A short subtitle line at the default 640 x 480 lights about 180 pixels; a panel without text
// (or text that does not stand out from its panel) none.
constexpr size_t kTextPixels = 80;

struct DialogueRun {
    int status = -1;
    std::string log;
    TempDir user;
};

// One run for every test of this file.
const DialogueRun& RunDialogue()
{
    static DialogueRun run;
    static const bool made = [] {
        std::string environment = "TVK_FIXED_STEP=30 TVK_MAX_WORLD_TIME=20 TVK_MAX_FRAMES=9000";
        if (kPixelsChecked) {
            environment += " TVK_SCREENSHOT_WAIT=drawn TVK_SCREENSHOT_AT=";
            for (int frame = kShotStep; frame <= kLastShot; frame += kShotStep)
                environment += (frame == kShotStep ? "" : ",") + std::to_string(frame);
        }
        run.status = RunGameUntilLogged(environment, "'maps\\demo\\yard.qew' " + GameWindowSwitches(), run.user.path(),
                                        "yard: OnEndDialog", &run.log);
        return true;
    }();
    (void)made;
    return run;
}

// ---- The subtitle panel in a shot

// The HUD page's "subtitles_area": 900 x 56 units, centred, its bottom 60 units above the
// screen's, on the GUI's virtual screen 720 units high.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PixelBox SubtitlePanel(const Screenshot& shot)
{
    const float unit = float(shot.height) / 720.0f, middle = 0.5f * float(shot.width);
    PixelBox box;
    box.x0 = std::max(0, int(std::lround(middle - 450.0f * unit)));
    box.x1 = std::min(int(shot.width), int(std::lround(middle + 450.0f * unit)));
    box.y0 = std::max(0, int(std::lround(float(shot.height) - 116.0f * unit)));
    box.y1 = int(std::lround(float(shot.height) - 60.0f * unit));
    return box;
}

// The panel's pixels that read as the HUD's light text: grey (the fire and the scene's colours are
// not) and far brighter than the panel's median, which is what the text stands on.
std::vector<bool> LightText(const Screenshot& shot)
{
    const PixelBox box = SubtitlePanel(shot);
    std::vector<int> brightness, spread;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
            brightness.push_back((p[0] + p[1] + p[2]) / 3);
            spread.push_back(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}));
        }
    std::vector<int> sorted = brightness;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const int median = sorted.empty() ? 255 : sorted[sorted.size() / 2];
    std::vector<bool> text(brightness.size());
    for (size_t i = 0; i < text.size(); ++i) text[i] = brightness[i] >= median + 100 && spread[i] <= 40;
    return text;
}

// Pixels lit in `a` and not in `b`, and pixels lit in only one of them.
size_t LitOnlyIn(const std::vector<bool>& a, const std::vector<bool>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] && !b[i];
    return count;
}
size_t LitInOne(const std::vector<bool>& a, const std::vector<bool>& b) { return LitOnlyIn(a, b) + LitOnlyIn(b, a); }

// The middle one of the shots the log names between `from` and `to`; null when none is.
const LoggedShot* MiddleShot(const std::vector<LoggedShot>& shots, size_t from, size_t to)
{
    std::vector<const LoggedShot*> between;
    for (const LoggedShot& shot : shots)
        if (shot.at > from && shot.at < to) between.push_back(&shot);
    return between.empty() ? nullptr : between[between.size() / 2];
}

// ---- The tests

TEST(YardDialogue, TheYardsConversationRunsToItsEnd)
{
    const DialogueRun& run = RunDialogue();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 60);
    const std::string& output = run.log;
    size_t last = 0;
    for (const char* line : {
             "dialogue: line 0 (text 300001) starts, 4.00 s",
             "dialogue: line 0 shows \"Over here, by the fire.\" as subtitles",
             "talk: \"sounds\\voices\\demo\\line.qts\" loaded on its loading task (found)",
             "dialogue: line 0 plays \"sounds\\voices\\demo\\line.qts\", 4.00 s",
             "talk: \"sounds\\voices\\demo\\line.qts\" moves the speaker's lips (weight 0.",
             "talk: \"sounds\\voices\\demo\\line.qts\" lips at rest",
             "dialogue: line 0 shows \"The soldiers wait at the range.\" as subtitles",
             "dialogue: line 0 ends",
             "dialogue: line 1 shows \"Range open. Report when ready.\" on the PDA",
             "dialogue: line 1 ends",
             "yard: OnEndDialog",
         }) {
        const size_t at = output.find(line, last);
        ASSERT_NE(at, std::string::npos) << line << "\n" << LastLines(output, 80);
        last = at;
    }
}

TEST(YardDialogue, TheSubtitlePanelShowsEachPartOfTheLineInTurn)
{
    if (!kPixelsChecked) GTEST_SKIP() << "the normal build judges the pictures";
    const DialogueRun& run = RunDialogue();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 60);
    const std::string& log = run.log;
    const size_t starts = log.find("dialogue: line 0 (text 300001) starts");
    const size_t first = log.find("dialogue: line 0 shows \"Over here, by the fire.\"");
    const size_t second = log.find("dialogue: line 0 shows \"The soldiers wait at the range.\"");
    const size_t ends = log.find("dialogue: line 0 ends");
    ASSERT_TRUE(starts < first && first < second && second < ends && ends != std::string::npos) << log;

    const std::vector<LoggedShot> shots = ShotsLogged(log);
    const LoggedShot* before = nullptr;  // the last before the talk: the camera nearly where it is then
    for (const LoggedShot& shot : shots)
        if (shot.at < starts) before = &shot;
    const LoggedShot* parts[2] = {MiddleShot(shots, first, second), MiddleShot(shots, second, ends)};
    ASSERT_TRUE(before && parts[0] && parts[1]) << "a shot before the talk and one in each part\n" << log;
    const std::string frames = "shots after frames " + std::to_string(before->frame) + " (before), " +
                               std::to_string(parts[0]->frame) + " and " + std::to_string(parts[1]->frame);

    Screenshot pictures[3];
    const LoggedShot* chosen[3] = {before, parts[0], parts[1]};
    std::vector<bool> text[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pictures[i].Load(run.user.path() / "SShots" / chosen[i]->file)) << chosen[i]->file;
        text[i] = LightText(pictures[i]);
    }
    EXPECT_GE(LitOnlyIn(text[1], text[0]), kTextPixels) << "the first part's text, " << frames;
    EXPECT_GE(LitOnlyIn(text[2], text[0]), kTextPixels) << "the second part's text, " << frames;
    EXPECT_GE(LitInOne(text[1], text[2]), kTextPixels) << "the parts' texts differ, " << frames;
}

}  // namespace
}  // namespace tvk::test
