// game_exe on the yard through the player's own camera, in the lane south of his start: the player
// turns east with the mouse, steps south into the lane and walks to the crate; he holds the use key
// for over a second (the crate hears "OnInteract", and at the release "OnInteractCanceled"), then
// holds it again and lets go early (only "OnInteractCanceled"). At that spot his bullet camera is
// switched on: he turns about and fires down the lane at the wall of crates 15 from his start, a
// "btt_" prefab, and the camera follows the shot in slow motion. He turns back, crouches, walks
// under the low beam and presses crouch again there (no room to stand: he stays crouched), walks
// out from under it and stands up.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_INPUT_SCRIPT=keys game_exe
// maps\demo\yard.qew -windowed` (the yard without the line that makes its camera current, so that
// the player's camera is the world's). The input script counts the frames of play, and the run is
// asked to quit once the player has stood up. The player controller logs every frame of a local
// player (not while the bullet camera runs), its changes of stance and a stand it has no room for,
// and the bullet camera's start, its states and its end; the crate's script prints the events it
// hears, the yard's action script every bound key that goes down.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"
#include "weapons/PlayersEyesRun.h"

namespace tvk::test {
namespace {

constexpr float kLaneFrame = 1.0f / 30.0f;
// The crate's hold time and reach, measured from its origin at (-4, -14.5).
constexpr float kLaneCrateHold = 1.0f, kLaneCrateReach = 2.0f, kLaneCrateX = -4.0f, kLaneCrateZ = -14.5f;
// The beam: 1 wide along x round x = 0; the player's capsule is 0.35 round. Within this of the
// beam's middle a standing body would meet it.
constexpr float kLaneBeamX = 0.0f, kLaneUnderBeam = 0.5f + 0.35f;
// The rifle's bullet speed; the camera starts only on a hit at least 10 from the bullet.
constexpr float kLaneRifleBulletSpeed = 800.0f, kLaneBulletCameraMinDistance = 10.0f;
// The impact phase of the bullet camera: 3 real seconds in which the world's time scale rises
// from 0.2 to 1, so that the world's clock advances by their mean, 1.8 s.
constexpr float kLaneImpactWorldSeconds = 1.8f;

// The play frames of the script below.
constexpr int kLaneTurnAt = 5, kLaneStepSouth = 20, kLaneStepSouthFrames = 33, kLaneWalkToCrate = 58,
              kLaneWalkToCrateFrames = 32, kLaneLongHold = 110, kLaneLongHoldFrames = 36, kLaneShortHold = 160,
              kLaneShortHoldFrames = 12, kLaneTurnAbout = 180, kLaneFireAt = 205, kLaneTurnBack = 310,
              kLaneCrouchAt = 330, kLaneWalkUnder = 335, kLaneWalkUnderFrames = 23, kLaneTryStandAt = 380,
              kLaneWalkOut = 390, kLaneWalkOutFrames = 10, kLaneStandAt = 425;

std::string LaneKeys()
{
    std::ostringstream keys;
    keys << "clock play\n";
    // A quarter turn to the right, to face east (+x) along the lane: 451 counts.
    for (int i = 0; i < 9; ++i) keys << kLaneTurnAt + i << " move 50 0\n";
    keys << kLaneTurnAt + 9 << " move 1 0\n";
    // Facing east, D strafes south into the lane and W walks east to the crate.
    keys << kLaneStepSouth << " down D\n" << kLaneStepSouth + kLaneStepSouthFrames << " up D\n";
    keys << kLaneWalkToCrate << " down W\n" << kLaneWalkToCrate + kLaneWalkToCrateFrames << " up W\n";
    keys << kLaneLongHold << " down E\n" << kLaneLongHold + kLaneLongHoldFrames << " up E\n";
    keys << kLaneShortHold << " down E\n" << kLaneShortHold + kLaneShortHoldFrames << " up E\n";
    // The quick turn faces west down the lane; the shot; the quick turn back east.
    keys << kLaneTurnAbout << " down U\n" << kLaneTurnAbout + 1 << " up U\n";
    keys << kLaneFireAt << " down Mouse1\n" << kLaneFireAt + 2 << " up Mouse1\n";
    keys << kLaneTurnBack << " down U\n" << kLaneTurnBack + 1 << " up U\n";
    keys << kLaneCrouchAt << " down C\n" << kLaneCrouchAt + 1 << " up C\n";
    keys << kLaneWalkUnder << " down W\n" << kLaneWalkUnder + kLaneWalkUnderFrames << " up W\n";
    keys << kLaneTryStandAt << " down C\n" << kLaneTryStandAt + 1 << " up C\n";
    keys << kLaneWalkOut << " down W\n" << kLaneWalkOut + kLaneWalkOutFrames << " up W\n";
    keys << kLaneStandAt << " down C\n" << kLaneStandAt + 1 << " up C\n";
    return keys.str();
}

struct LaneRun {
    int status = -1;
    std::string log;
};

const LaneRun& RunLane()
{
    static LaneRun run;
    static const bool made = [] {
        TempDir user;
        DemoDataOverlay root;
        if (!BuildYardThroughThePlayersEyes(root, user.path(), run.log)) return true;
        const std::string keys = (user.path() / "keys.txt").string();
        std::ofstream(keys) << LaneKeys();
        run.status = RunGameUntilLogged(root.path(),
                                        "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=6000 TVK_INPUT_SCRIPT=" + ShellQuote(keys),
                                        "'maps\\demo\\yard_fp.qew' " + SmallGameWindowSwitches(), user.path(),
                                        {"player 'player': OnStand"}, &run.log);
        return true;
    }();
    (void)made;
    return run;
}

// The player's logged frame: its world time and feet, its stage and yaw.
struct LaneFrame {
    float time = 0.0f, x = 0.0f, z = 0.0f, yaw = 0.0f;
    int stage = 0;
};

bool ParseLaneFrame(const std::string& line, LaneFrame& frame)
{
    static const std::regex pattern(
        R"(player 'player': frame at (\S+) s, feet (\S+) \S+ (\S+), request \S+ \S+, stage (\d+), eye \S+, view \S+ (\S+))");
    std::smatch m;
    if (!std::regex_search(line, m, pattern)) return false;
    frame = {std::stof(m[1].str()), std::stof(m[2].str()), std::stof(m[3].str()), std::stof(m[5].str()),
             std::stoi(m[4].str())};
    return true;
}

// The log's lines in order, each with the player's last frame logged before it.
struct LaneLine {
    std::string text;
    LaneFrame frame;
};

std::vector<LaneLine> LaneLines(const std::string& log)
{
    std::vector<LaneLine> lines;
    std::istringstream in(log);
    LaneFrame last;
    for (std::string text; std::getline(in, text);) {
        LaneFrame frame;
        if (ParseLaneFrame(text, frame)) last = frame;
        lines.push_back({text, last});
    }
    return lines;
}

// The indices of the lines holding `text`.
std::vector<size_t> LaneFind(const std::vector<LaneLine>& lines, const std::string& text)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].text.find(text) != std::string::npos) found.push_back(i);
    return found;
}

size_t LaneCountBetween(const std::vector<size_t>& at, size_t from, size_t to)
{
    size_t n = 0;
    for (size_t i : at) n += i > from && i < to;
    return n;
}

// The presses of a key as the yard's action script hears them: a key bound in two sections (the use
// key, W) is heard twice, on consecutive lines, the first of which marks the press.
std::vector<size_t> LanePresses(const std::vector<LaneLine>& lines, const std::string& action)
{
    std::vector<size_t> presses;
    for (size_t i : LaneFind(lines, "yard: Controller:OnAction " + action + " OnPressed"))
        if (presses.empty() || i > presses.back() + 1) presses.push_back(i);
    return presses;
}

// Held for over a second at the crate, the use key makes the crate hear "OnInteract" once the hold
// reaches its second and in every frame after while it stays held, once more at the release and then
// "OnInteractCanceled"; let go within half a second, the crate hears only "OnInteractCanceled".
TEST(YardPlayerLane, HoldingTheUseKeyAtTheCrateUsesItAndAnEarlyReleaseCancels)
{
    const LaneRun& run = RunLane();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::vector<LaneLine> lines = LaneLines(run.log);
    const std::vector<size_t> presses = LanePresses(lines, "Interact");
    ASSERT_EQ(presses.size(), 2u) << LastLines(run.log, 60);
    const std::vector<size_t> canceled = LaneFind(lines, "yard: use_crate OnInteractCanceled");
    std::vector<size_t> interacts;
    for (size_t i : LaneFind(lines, "yard: use_crate OnInteract"))
        if (lines[i].text.find("OnInteractCanceled") == std::string::npos) interacts.push_back(i);
    ASSERT_EQ(canceled.size(), 2u) << LastLines(run.log, 60);
    ASSERT_FALSE(interacts.empty()) << LastLines(run.log, 60);

    // The player stands within the crate's reach at both presses.
    for (size_t press : presses) {
        const LaneFrame& at = lines[press].frame;
        EXPECT_LT(std::hypot(at.x - kLaneCrateX, at.z - kLaneCrateZ), kLaneCrateReach) << "at " << at.time;
    }

    // The long hold. An event is heard during a frame, before that frame's line: the frame before it
    // is the last one logged.
    ASSERT_LT(presses[0], interacts.front());
    ASSERT_LT(interacts.front(), canceled[0]);
    ASSERT_LT(canceled[0], presses[1]);
    // The press's frame is the hold's first; the use comes in the frame after the last one logged
    // before it: the 30th of the hold (30 frames of 1/30 s reach the second, rounding may pass it)
    // or the 31st.
    const float held = lines[interacts.front()].frame.time - lines[presses[0]].frame.time;
    const long frame_of_use = std::lround(held / kLaneFrame) + 2;
    EXPECT_GE(frame_of_use, std::lround(kLaneCrateHold / kLaneFrame)) << held << " s";
    EXPECT_LE(frame_of_use, std::lround(kLaneCrateHold / kLaneFrame) + 1) << held << " s";
    // Held 36 frames: the frames after the second and the release use the crate about seven times.
    const size_t uses = LaneCountBetween(interacts, presses[0], canceled[0]);
    EXPECT_GE(uses, 4u);
    EXPECT_LE(uses, 8u);
    EXPECT_EQ(interacts[uses - 1] + 1, canceled[0]) << "the release uses it, then cancels";

    // The short hold: nothing used, the cancel within half a second of the press.
    ASSERT_GT(canceled[1], presses[1]);
    EXPECT_EQ(LaneCountBetween(interacts, presses[1], lines.size()), 0u);
    EXPECT_LT(lines[canceled[1]].frame.time - lines[presses[1]].frame.time, 0.5f);
}

// The shot down the lane meets the "btt_" wall: the camera starts on one of its meshes, more than
// 10 from the bullet, with the world's time scale at a third of the bullet's flight time to the hit;
// it runs through its states (first frame, flight, approach, impact), the world's clock crawling,
// and ends with the time scale back at 1.
TEST(YardPlayerLane, AShotAtTheMarkedWallStartsTheBulletCamera)
{
    const LaneRun& run = RunLane();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::vector<LaneLine> lines = LaneLines(run.log);
    EXPECT_EQ(LaneFind(lines, "yard: the player's bullet camera is on").size(), 1u);
    static const std::regex start_line(
        R"(player 'player': bullet camera on '(\S+)' of '(\S+)', hit (\S+) (\S+) (\S+), distance (\S+), slow factor (\S+), time scale (\S+))");
    const std::vector<size_t> starts = LaneFind(lines, "player 'player': bullet camera on ");
    ASSERT_EQ(starts.size(), 1u) << LastLines(run.log, 60);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[starts[0]].text, m, start_line)) << lines[starts[0]].text;
    EXPECT_EQ(m[2].str(), "btt_wall");
    EXPECT_EQ(m[1].str().rfind("wall_", 0), 0u) << m[1].str();
    const float distance = std::stof(m[6].str()), slow = std::stof(m[7].str());
    EXPECT_GE(distance, kLaneBulletCameraMinDistance);
    EXPECT_NEAR(slow, distance / kLaneRifleBulletSpeed / 3.0f, 1e-5f);
    EXPECT_NEAR(std::stof(m[8].str()), slow, 1e-6f) << "the world slows down to it";
    // The wall's face toward the player is at x = -23.25, three crates wide round z = -16.
    EXPECT_NEAR(std::stof(m[3].str()), -23.25f, 1e-3f);
    EXPECT_NEAR(std::stof(m[5].str()), -16.0f, 1.5f);
    // Fired facing west down the lane.
    const LaneFrame& shooter = lines[starts[0]].frame;
    EXPECT_NEAR(std::remainder(shooter.yaw + 1.5707964f, 6.2831855f), 0.0f, 0.05f);

    static const std::regex state_line(R"(player 'player': bullet camera state (\d+) after \S+ real s)");
    std::vector<int> states;
    for (size_t i = starts[0]; i < lines.size(); ++i)
        if (std::regex_search(lines[i].text, m, state_line)) states.push_back(std::stoi(m[1].str()));
    EXPECT_EQ(states, (std::vector<int>{1, 3, 4, 5}));
    static const std::regex end_line(R"(player 'player': bullet camera off after (\S+) real s, time scale (\S+))");
    const std::vector<size_t> ends = LaneFind(lines, "player 'player': bullet camera off ");
    ASSERT_EQ(ends.size(), 1u) << LastLines(run.log, 60);
    ASSERT_TRUE(std::regex_search(lines[ends[0]].text, m, end_line));
    EXPECT_FLOAT_EQ(std::stof(m[2].str()), 1.0f) << "the time scale is restored";
    const float real = std::stof(m[1].str());
    EXPECT_GT(real, 3.0f) << "the impact lasts 3 real seconds";
    EXPECT_LT(real, 10.0f);

    // No frame of the player is logged while the camera runs; the world's clock advances by the
    // impact's slow seconds, not by the real ones.
    size_t next = ends[0];
    LaneFrame after;
    while (next < lines.size() && !ParseLaneFrame(lines[next].text, after)) ++next;
    ASSERT_LT(next, lines.size());
    EXPECT_EQ(lines[ends[0]].frame.time, shooter.time) << "no frame logged during the camera";
    const float world = after.time - shooter.time;
    EXPECT_NEAR(world, kLaneImpactWorldSeconds, 0.15f) << "over " << real << " real s";
}

// Crouched under the low beam, a press of crouch finds no room to stand: the player stays
// crouched (stage 3) until he has walked out from under it, where the next press stands him up.
TEST(YardPlayerLane, UnderTheLowBeamThePlayerCannotStandUp)
{
    const LaneRun& run = RunLane();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::vector<LaneLine> lines = LaneLines(run.log);
    const std::vector<size_t> presses = LanePresses(lines, "Crouch");
    ASSERT_EQ(presses.size(), 3u) << LastLines(run.log, 60);
    const std::vector<size_t> crouched = LaneFind(lines, "player 'player': OnCrouch, stage 3"),
                              refused = LaneFind(lines, "player 'player': no room to stand, stage 3"),
                              stood = LaneFind(lines, "player 'player': OnStand, stage 2");
    ASSERT_EQ(crouched.size(), 1u);
    ASSERT_EQ(refused.size(), 1u) << LastLines(run.log, 60);
    ASSERT_EQ(stood.size(), 1u);
    // Each stance line comes in the frame of its press, before the action script hears the key.
    EXPECT_LT(crouched[0], presses[0]);
    EXPECT_GT(refused[0], presses[0]);
    EXPECT_LT(refused[0], presses[1]);
    EXPECT_GT(stood[0], presses[1]);
    EXPECT_LT(stood[0], presses[2]);

    const LaneFrame& under = lines[presses[1]].frame;
    EXPECT_LT(std::fabs(under.x - kLaneBeamX), kLaneUnderBeam) << "under the beam";
    EXPECT_NEAR(under.z, -16.0f, 0.5f);
    EXPECT_EQ(under.stage, 3);
    // Crouched from the first press through every frame until he stands.
    for (size_t i = presses[0]; i < stood[0]; ++i) {
        LaneFrame frame;
        if (ParseLaneFrame(lines[i].text, frame)) {
            ASSERT_EQ(frame.stage, 3) << "at " << frame.time;
        }
    }
    const LaneFrame& out = lines[presses[2]].frame;
    EXPECT_GT(std::fabs(out.x - kLaneBeamX), kLaneUnderBeam) << "out from under the beam";
    EXPECT_EQ(out.stage, 2);
}

}  // namespace
}  // namespace tvk::test
