// The yard's shooting range through the player's eyes, driven by data/input/yard_range.txt at the
// high shading set (paper holes are drawn by the deferred pass): both targets rise ("up", no
// object), the shot at the paper's centre reports accuracy 1 and score 10 to the rules, a second
// shot makes a second hole, the shot at the plate scores, knocks it down with the player as the
// event's object and completes the objective "Hit the plate"; the struck piece flies, falling, and
// is gone 5 s later with its trail stopped; the script then sets both targets up again.
//
// The input script counts the frames of play, the screenshots every frame: the load's frames vary,
// so shots are taken over a span and the log says which one came when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProfileSetting.h"
#include "weapons/PlayersEyesRun.h"

namespace tvk::test {
namespace {

// A hole is drawn black on the paper, which the high set shades dim (its face is turned from the
// sun): a hole pixel is darker than kHoleDark, the paper around it lighter than kPaperLight.
constexpr int kHoleDark = 25, kPaperLight = 30;
// The player's camera: 60 degrees across the picture's width (the camera's field of view).
constexpr float kViewFov = 1.0471976f;
// How far the holes may lie from their predicted points, in pixels: the drawn view sways with the
// breath, which the prediction leaves out; the sway moves both holes alike, so their distance
// from each other is held to kPairSlack.
constexpr float kAcrossSlack = 32.0f, kUpSlack = 20.0f, kPairSlack = 5.0f;
// The world time by which the input script's turn onto the plate (frames 75-78 of play) is over:
// the pictures look along the plate's shot, and a screenshot taken after the second hole but before
// the turn (how many come then depends on the frames the load took) still looks at the paper.
constexpr float kTurnedToThePlate = 85.0f / 30.0f;

std::vector<int> ShotFrames()
{
    std::vector<int> frames;
    for (int frame = 140; frame <= 460; frame += 20) frames.push_back(frame);
    return frames;
}

const PlayersEyesRun& RangeRun()
{
    static PlayersEyesRun run;
    static const bool made = [] {
        std::ifstream in(SourceDir() / "data/input/yard_range.txt");
        std::stringstream keys;
        keys << in.rdbuf();
        const auto high_set = [](const std::filesystem::path& user, const std::filesystem::path& root,
                                 std::string& log) {
            // A first short run saves the profile whose shading setting is then raised.
            if (RunGameOnDataRoot(root, "TVK_MAX_FRAMES=3", SmallGameWindowSwitches(), user, &log) != 0) return false;
            return SetProfileSetting(user, "shadow_quality", "2", log);
        };
        RunYardThroughThePlayersEyes(keys.str(), ShotFrames(),
                                     "TVK_LOG=1 TVK_SEED=7 TVK_MAX_WORLD_TIME=12 TVK_MAX_FRAMES=2000", run, high_set);
        return true;
    }();
    (void)made;
    return run;
}

struct Line {
    size_t at;
    std::smatch match;
};

// Every match of `pattern` in the log, in order.
std::vector<Line> Find(const std::string& log, const std::string& pattern)
{
    std::vector<Line> lines;
    const std::regex re(pattern);
    for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it)
        lines.push_back({size_t(it->position()), *it});
    return lines;
}

float F(const std::smatch& m, int i) { return std::stof(m[i].str()); }

struct Point {
    float x, y;
};

// Where `p` lies in a picture of the player's view from `eye` whose middle (the crosshair) shows
// `aimed`, the point the last shot struck: the turn is the one that looks at `aimed`.
Point Predict(const Screenshot& shot, const VECTOR3& eye, const VECTOR3& aimed, const VECTOR3& p)
{
    const float f = float(shot.width) * 0.5f / std::tan(kViewFov * 0.5f);
    const float yaw = std::atan2(aimed.x - eye.x, aimed.z - eye.z);
    const VECTOR3 v = p - eye;
    const float ahead = v.x * std::sin(yaw) + v.z * std::cos(yaw);
    const float across = v.x * std::cos(yaw) - v.z * std::sin(yaw);
    return {float(shot.width) * 0.5f + across / ahead * f, float(shot.height) * 0.5f - v.y / ahead * f};
}

int Brightness(const Screenshot& shot, int x, int y)
{
    if (x < 0 || y < 0 || x >= int(shot.width) || y >= int(shot.height)) return 0;
    const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
    return std::max({p[0], p[1], p[2]});
}

// The holes of a picture: dark pixels with lighter paper all around them at 6 pixels, merged into
// spots (their middles).
std::vector<Point> DarkSpots(const Screenshot& shot)
{
    std::vector<Point> spots;
    std::vector<int> counts;
    constexpr int ring = 6;
    for (int y = ring; y < int(shot.height) - ring; ++y)
        for (int x = ring; x < int(shot.width) - ring; ++x) {
            if (Brightness(shot, x, y) >= kHoleDark) continue;
            bool paper = true;
            for (int d = -ring; d <= ring && paper; ++d)
                paper = Brightness(shot, x + d, y - ring) > kPaperLight && Brightness(shot, x + d, y + ring) > kPaperLight &&
                        Brightness(shot, x - ring, y + d) > kPaperLight && Brightness(shot, x + ring, y + d) > kPaperLight;
            if (!paper) continue;
            size_t i = 0;
            while (i < spots.size() && (std::fabs(spots[i].x - float(x)) > ring || std::fabs(spots[i].y - float(y)) > ring)) ++i;
            if (i == spots.size()) {
                spots.push_back({0.0f, 0.0f});
                counts.push_back(0);
            }
            spots[i] = {(spots[i].x * float(counts[i]) + float(x)) / float(counts[i] + 1),
                        (spots[i].y * float(counts[i]) + float(y)) / float(counts[i] + 1)};
            ++counts[i];
        }
    return spots;
}

// True when two spots lie near `first` and `second` and as far apart as they are.
bool SpotPairAt(const std::vector<Point>& spots, Point first, Point second)
{
    for (const Point& a : spots) {
        if (std::fabs(a.x - first.x) > kAcrossSlack || std::fabs(a.y - first.y) > kUpSlack) continue;
        for (const Point& b : spots)
            if (&a != &b && std::fabs((b.x - a.x) - (second.x - first.x)) <= kPairSlack &&
                std::fabs((b.y - a.y) - (second.y - first.y)) <= kPairSlack)
                return true;
    }
    return false;
}

// The index of the first screenshot the log names after `from` (and before `to`) taken at or after
// world time `not_before`, -1 when none.
int ShotBetween(const std::string& log, size_t from, size_t to, float not_before = 0.0f)
{
    for (const Line& shot : Find(log, R"(screenshot: SShots\\sshot(\d+)\.tga after frame \d+, world time (\S+))"))
        if (shot.at > from && shot.at < to && F(shot.match, 2) >= not_before) return std::stoi(shot.match[1].str());
    return -1;
}

TEST(YardRange, ThePaperTakesHolesThePlateBreaksAndTheObjectiveIsCompleted)
{
    const PlayersEyesRun& run = RangeRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::string& log = run.log;

    // Both targets rise once at the start, moved by nobody, and the objective is there.
    const std::vector<Line> rises = Find(log, R"(range: (range_paper|range_plate) OnStateChange up by nobody)");
    ASSERT_GE(rises.size(), 2u) << LastLines(log, 80);
    EXPECT_NE(rises[0].match[1].str(), rises[1].match[1].str()) << "one rise each";
    ASSERT_NE(log.find("GameObjectives: objective [500001] was added"), std::string::npos);

    // The paper: the centre shot, then a second hole off the centre.
    const std::vector<Line> holes =
        Find(log, R"(target mark of 'range_paper': a hole of \S+ at texel (\d+) (\d+), hit at (\S+) (\S+) (\S+))");
    ASSERT_EQ(holes.size(), 2u) << LastLines(log, 80);
    EXPECT_GT(holes[0].at, rises[1].at);
    EXPECT_NEAR(std::stoi(holes[0].match[1].str()), 128, 6) << "the paper's centre (256 texels)";
    EXPECT_NEAR(std::stoi(holes[0].match[2].str()), 128, 6);
    const size_t accuracy = log.find("targets: AddTargetAccuracy(0, 1.00)", holes[0].at);
    const size_t score = log.find("targets: AddTargetScore(0, 10, 0, 0, ", holes[0].at);
    EXPECT_LT(accuracy, holes[1].at) << "the centre shot's accuracy";
    EXPECT_LT(score, holes[1].at) << "and its score";
    EXPECT_GT(std::abs(std::stoi(holes[1].match[1].str()) - std::stoi(holes[0].match[1].str())), 24)
        << "the second hole lies beside the first";

    // The plate: its score (metal), the knock-down by the player, the objective completed.
    const std::vector<Line> plate_score = Find(log, R"(targets: AddTargetScore\(0, (\d+), 0, 0, .*flags 0x22\))");
    ASSERT_EQ(plate_score.size(), 1u) << LastLines(log, 80);
    EXPECT_GT(plate_score[0].at, holes[1].at);
    EXPECT_GT(std::stoi(plate_score[0].match[1].str()), 0);
    const size_t down = log.find("range: range_plate OnStateChange down by player", plate_score[0].at);
    ASSERT_NE(down, std::string::npos);
    EXPECT_NE(log.find("GameObjectives: primary objective [500001] was completed", down), std::string::npos);

    // The struck piece flies and falls, then is gone with its trail stopped, once.
    const std::vector<Line> flight = Find(log, R"(target piece (\d+) of 'range_plate': flying at \S+ (\S+) \S+, (\S+) s left)");
    ASSERT_GT(flight.size(), 100u) << "5 s of flight at 30 frames a second";
    for (const Line& step : flight) EXPECT_EQ(step.match[1].str(), flight[0].match[1].str()) << "one piece";
    // Thrown up or not by the hit, it falls from its highest point on.
    size_t top = 0;
    for (size_t i = 0; i < flight.size(); ++i)
        if (F(flight[i].match, 2) > F(flight[top].match, 2)) top = i;
    EXPECT_LT(top, flight.size() / 4);
    for (size_t i = top + 1; i < flight.size(); ++i)
        ASSERT_LE(F(flight[i].match, 2), F(flight[i - 1].match, 2)) << "falling, step " << i;
    EXPECT_LT(F(flight.back().match, 2), F(flight[top].match, 2) - 1.0f);
    EXPECT_NEAR(F(flight.back().match, 3), 0.0f, 0.05f) << "flown its 5 s";
    const std::vector<Line> gone = Find(log, R"(target piece (\d+) of 'range_plate': gone, its trail stopped)");
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_GT(gone[0].at, flight.back().at);

    // The script sets both targets up again afterwards: each rises once more.
    const size_t reset = log.find("range: the targets were set up again", gone[0].at);
    ASSERT_NE(reset, std::string::npos) << LastLines(log, 40);
    EXPECT_EQ(Find(log, R"(range: (range_paper|range_plate) OnStateChange up by nobody)").size(), 4u);

    if (!kPixelsChecked) GTEST_SKIP() << "pictures are judged by the normal build";
    // The pictures look along the plate's shot: its struck point lies under the crosshair. The eye
    // is where the centre shot came from: straight ahead of the paper's centre, at the firing line.
    const VECTOR3 centre(F(holes[0].match, 3), F(holes[0].match, 4), F(holes[0].match, 5));
    const VECTOR3 eye(centre.x, centre.y, -10.0f);
    const std::vector<Line> plate_hit = Find(log, R"(targets: AddTargetScore\(0, \d+, 0, 0, (\S+) (\S+) (\S+), part)");
    ASSERT_EQ(plate_hit.size(), 2u);
    const VECTOR3 aimed(F(plate_hit[1].match, 1), F(plate_hit[1].match, 2), F(plate_hit[1].match, 3));

    // Picture a, after the second hole: each hole a dark spot on the paper where it was shot, the
    // second one to the right of the first (it struck further along +x, the view's right).
    const int a = ShotBetween(log, holes[1].at, reset, kTurnedToThePlate);
    ASSERT_GE(a, 0) << "a picture after the second hole";
    ASSERT_TRUE(run.loaded[size_t(a)]);
    const Screenshot& shot_a = run.shots[size_t(a)];
    std::vector<Point> predicted;
    for (const Line& hole : holes)
        predicted.push_back(Predict(shot_a, eye, aimed, VECTOR3(F(hole.match, 3), F(hole.match, 4), F(hole.match, 5))));
    EXPECT_GT(predicted[1].x - predicted[0].x, 10.0f) << "the second hole lies to the right";
    const std::vector<Point> spots_a = DarkSpots(shot_a);
    EXPECT_TRUE(SpotPairAt(spots_a, predicted[0], predicted[1]))
        << "holes near " << predicted[0].x << ", " << predicted[0].y << " and " << predicted[1].x << ", "
        << predicted[1].y << " (" << spots_a.size() << " dark spots)";

    // Picture b, between the piece's end and the reset: the paper keeps its holes, and nothing of
    // the plate shows under the crosshair, where its bull was struck (the plate lies knocked down).
    const int b = ShotBetween(log, gone[0].at, reset);
    ASSERT_GE(b, 0) << "a picture between the piece's end and the reset";
    ASSERT_TRUE(run.loaded[size_t(b)]);
    const Screenshot& shot_b = run.shots[size_t(b)];
    const Point second = Predict(shot_b, eye, aimed, VECTOR3(F(holes[1].match, 3), F(holes[1].match, 4), F(holes[1].match, 5)));
    EXPECT_TRUE(SpotPairAt(DarkSpots(shot_b), Predict(shot_b, eye, aimed, centre), second)) << "the holes stay";
    // Just off the crosshair's middle (clear of its marks): the sky beyond, blue, not the plate's grey.
    for (const auto& [dx, dy] : {std::pair{-3, 0}, std::pair{3, 0}, std::pair{0, -3}, std::pair{0, 3}}) {
        const uint8_t* p = &shot_b.rgb[(size_t(shot_b.height / 2 + dy) * shot_b.width + shot_b.width / 2 + dx) * 3];
        EXPECT_GT(int(p[2]), int(p[0]) + 15) << "sky at the plate's place, " << dx << ", " << dy;
    }
}

}  // namespace
}  // namespace tvk::test
