// game_exe on the still yard through the player's own camera (the still yard's recipe less the line
// of its script that makes the yard's camera current), driven by the keyboard and the mouse: the
// player walks forward on W, strafes right on D, crouches on C, turns with the mouse to face the
// fixed crate and fires the rifle at it on Mouse1; a large upward move then stops at the pitch limit.
// The pictures before and after the shot show the crate, then the bullet's mark where it struck.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_INPUT_SCRIPT=keys game_exe
// maps\demo\yard_still.qew -windowed`. The input script counts the frames of play (a load's frames
// vary), the screenshots every frame: shots are taken over a span and the log names the world time
// of each. The player controller logs every frame of a local player (the feet, the smoothed move
// request, the stage, the eye height, the view angles and the camera placed from them), each change
// of its movement input, each frame of look input and its changes of stance; a local player's
// bullet logs where it leaves from, which way and with what spread, and what it hits first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "weapons/PlayersEyesRun.h"

namespace tvk::test {
namespace {

constexpr float kDemoFrame = 1.0f / 30.0f;
// The player's running speed in single player, approached by a tenth of the gap each frame.
constexpr float kDemoRunSpeed = 5.6f, kDemoSmoothing = 0.1f;
// The eye over the feet standing and crouched, and how fast it moves between them.
constexpr float kDemoStandEye = 1.5f, kDemoCrouchEye = 0.9f, kDemoEyeRate = 3.0f;
constexpr float kDemoPitchLimitUp = 6.2831855f - 1.3962634f;
// The fixed crate: a unit box standing on the ground at (4, 0, -2).
constexpr float kCrateMinX = 3.5f, kCrateMaxX = 4.5f, kCrateTop = 1.0f, kCrateMinZ = -2.5f, kCrateMaxZ = -1.5f;
// A shot strays up to 5 x its spread at 32 units from where it is aimed.
constexpr float kSpreadReach = 5.0f, kSpreadDistance = 32.0f;
// How far the first-person rifle's muzzle, where a bullet's flight starts, lies from the eye.
constexpr float kMuzzleOffset = 0.2f;
// The player's camera: 60 degrees across the picture.
constexpr float kDemoViewFov = 1.0471976f;
// The play frames of the script below.
constexpr int kWalkDown = 30, kWalkUp = 90, kStrafeDown = 120, kStrafeUp = 150, kCrouchAt = 180, kTurnAt = 200,
              kFireAt = 250, kLookUpAt = 280;

std::string DemoKeys()
{
    std::ostringstream keys;
    keys << "clock play\n";
    keys << kWalkDown << " down W\n" << kWalkUp << " up W\n";
    keys << kStrafeDown << " down D\n" << kStrafeUp << " up D\n";
    keys << kCrouchAt << " down C\n" << kCrouchAt + 1 << " up C\n";
    // A turn to the right onto the crate, a little down onto its middle.
    for (int i = 0; i < 10; ++i) keys << kTurnAt + i << " move 55 0\n";
    keys << kTurnAt + 15 << " move 0 6\n";
    keys << kFireAt << " down Mouse1\n" << kFireAt + 2 << " up Mouse1\n";
    for (int i = 0; i < 8; ++i) keys << kLookUpAt + i << " move 0 -400\n";
    return keys.str();
}

std::vector<int> DemoShotFrames()
{
    std::vector<int> frames;
    if (!kPixelsChecked) return frames;
    for (int frame = 240; frame <= 460; frame += 10) frames.push_back(frame);
    return frames;
}

const PlayersEyesRun& DemoRun()
{
    static PlayersEyesRun run;
    static const bool made = [] {
        RunYardThroughThePlayersEyes(DemoKeys(), DemoShotFrames(),
                                     "TVK_LOG=1 TVK_SEED=7 TVK_MAX_WORLD_TIME=10.5 TVK_MAX_FRAMES=6000", run, {},
                                     kYardCameraMoves);
        return true;
    }();
    (void)made;
    return run;
}

struct Frame {
    float time = 0.0f;
    VECTOR3 feet, camera, ahead;
    float request_x = 0.0f, request_z = 0.0f;
    int stage = 0;
    float eye = 0.0f;
    VECTOR3 view, turned;
};

std::vector<Frame> Frames(const std::string& log)
{
    static const std::regex line(
        R"(player 'player': frame at (\S+) s, feet (\S+) (\S+) (\S+), request (\S+) (\S+), stage (\d+), eye (\S+), )"
        R"(view (\S+) (\S+) (\S+), camera (\S+) (\S+) (\S+), turned (\S+) (\S+) (\S+), ahead (\S+) (\S+) (\S+))");
    std::vector<Frame> frames;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        const auto f = [&](int i) { return std::stof(m[i].str()); };
        Frame frame;
        frame.time = f(1);
        frame.feet = VECTOR3(f(2), f(3), f(4));
        frame.request_x = f(5);
        frame.request_z = f(6);
        frame.stage = std::stoi(m[7].str());
        frame.eye = f(8);
        frame.view = VECTOR3(f(9), f(10), f(11));
        frame.camera = VECTOR3(f(12), f(13), f(14));
        frame.turned = VECTOR3(f(15), f(16), f(17));
        frame.ahead = VECTOR3(f(18), f(19), f(20));
        frames.push_back(frame);
    }
    return frames;
}

// The first frame at or after `from` whose move request is not nothing.
size_t FirstMoving(const std::vector<Frame>& frames, size_t from)
{
    for (size_t i = from; i < frames.size(); ++i)
        if (std::hypot(frames[i].request_x, frames[i].request_z) > 1e-3f) return i;
    return frames.size();
}

// The walk: the move request follows the smoothed approach to the running speed along the facing
// while W is held and falls back by the same smoothing after; the feet cover the request's integral
// within 5 %. The strafe then runs along the right axis with the yaw unchanged.
TEST(YardPlayerDemo, TheWalkAndTheStrafeFollowTheSmoothedRequestAlongTheirAxes)
{
    const PlayersEyesRun& run = DemoRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::vector<Frame> frames = Frames(run.log);
    const size_t walk = FirstMoving(frames, 0);
    ASSERT_GT(walk, 0u) << "the player stood before the walk";
    ASSERT_LT(walk + 120, frames.size()) << LastLines(run.log, 40);
    const float yaw = frames[walk].view.y;
    const VECTOR3 forward(std::sin(yaw), 0.0f, std::cos(yaw)), right(std::cos(yaw), 0.0f, -std::sin(yaw));

    // Held 60 frames: the request closes a tenth of the gap to the speed each frame.
    float speed = 0.0f;
    const int held = kWalkUp - kWalkDown;
    for (int k = 0; k < held; ++k) {
        const Frame& f = frames[walk + size_t(k)];
        speed += (kDemoRunSpeed - speed) * kDemoSmoothing;
        EXPECT_NEAR(f.request_x * forward.x + f.request_z * forward.z, speed, 2e-3f) << "frame " << k;
        EXPECT_NEAR(f.request_x * right.x + f.request_z * right.z, 0.0f, 2e-3f) << "frame " << k;
        EXPECT_NEAR(f.view.y, yaw, 1e-5f) << "frame " << k;
    }
    // Let go, it falls back by the same smoothing until the strafe starts.
    const size_t strafe = walk + size_t(kStrafeDown - kWalkDown);
    for (size_t i = walk + size_t(held); i < strafe; ++i) {
        speed *= 1.0f - kDemoSmoothing;
        EXPECT_NEAR(frames[i].request_x * forward.x + frames[i].request_z * forward.z, speed, 2e-3f) << i;
    }
    float integral = 0.0f;
    for (size_t i = walk; i < strafe; ++i)
        integral += (frames[i].request_x * forward.x + frames[i].request_z * forward.z) * kDemoFrame;
    const VECTOR3 walked = frames[strafe - 1].feet - frames[walk - 1].feet;
    EXPECT_NEAR(walked.x * forward.x + walked.z * forward.z, integral, 0.05f * integral);
    EXPECT_GT(integral, 8.0f) << "a real walk";

    // The strafe: along the right axis, the yaw as it was.
    float across = 0.0f;
    for (size_t i = strafe; i < strafe + size_t(kStrafeUp - kStrafeDown); ++i) {
        across += (frames[i].request_x * right.x + frames[i].request_z * right.z) * kDemoFrame;
        EXPECT_NEAR(frames[i].view.y, yaw, 1e-5f) << i;
    }
    const size_t strafed = strafe + size_t(kCrouchAt - kStrafeDown) - 1;
    const VECTOR3 moved = frames[strafed].feet - frames[strafe - 1].feet;
    EXPECT_GT(across, 2.5f) << "a real strafe";
    EXPECT_GT(moved.x * right.x + moved.z * right.z, across * 0.95f);
    EXPECT_NEAR(moved.x * forward.x + moved.z * forward.z, 0.0f, 0.15f) << "the walk's last trickle only";
}

// C crouches the player: stage 3, "OnCrouch", the eye easing from 1.5 down to 0.9 at 3 units a
// second; in every frame the camera stands at the feet raised by the eye height, turned by the view
// angles with no more than the breathing's sway added.
TEST(YardPlayerDemo, CrouchingLowersTheEyeAndTheCameraSitsAtTheEye)
{
    const PlayersEyesRun& run = DemoRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    EXPECT_NE(run.log.find("player 'player': OnCrouch, stage 3"), std::string::npos) << LastLines(run.log, 40);
    const std::vector<Frame> frames = Frames(run.log);
    ASSERT_FALSE(frames.empty());
    size_t crouch = 0;
    while (crouch < frames.size() && frames[crouch].stage != 3) ++crouch;
    ASSERT_LT(crouch + 10, frames.size());
    EXPECT_NEAR(frames[crouch - 1].eye, kDemoStandEye, 1e-4f);
    float eye = kDemoStandEye;
    for (size_t i = crouch; i < crouch + 10; ++i) {
        eye = std::max(eye - kDemoEyeRate * kDemoFrame, kDemoCrouchEye);
        EXPECT_NEAR(frames[i].eye, eye, 1e-4f) << i - crouch << " frames into the crouch";
        EXPECT_EQ(frames[i].stage, 3);
    }
    for (const Frame& f : frames) {
        ASSERT_NEAR(mtLength(f.camera - (f.feet + VECTOR3(0.0f, f.eye, 0.0f))), 0.0f, 2e-3f) << "at " << f.time;
        ASSERT_NEAR(std::remainder(f.turned.y - f.view.y, 6.2831855f), 0.0f, 0.02f) << "at " << f.time;
        ASSERT_NEAR(std::remainder(f.turned.x - f.view.x, 6.2831855f), 0.0f, 0.02f) << "at " << f.time;
    }
}

struct Look {
    float h = 0.0f, v = 0.0f, time = 0.0f, sensitivity = 0.0f, fov_scale = 0.0f, pitch = 0.0f, yaw = 0.0f;
};

std::vector<Look> Looks(const std::string& log)
{
    static const std::regex line(
        R"(player 'player': look (\S+) (\S+) at (\S+) s, sensitivity (\S+), fov scale (\S+), view (\S+) (\S+) \S+)");
    std::vector<Look> looks;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        looks.push_back({std::stof(m[1]), std::stof(m[2]), std::stof(m[3]), std::stof(m[4]), std::stof(m[5]),
                         std::stof(m[6]), std::stof(m[7])});
    }
    return looks;
}

// The mouse turns the view: each frame's yaw change is the horizontal axis of that frame times the
// look factor, and the large upward move stops at 80 degrees up and stays there.
TEST(YardPlayerDemo, TheMouseTurnsTheViewThroughTheLookChainAndStopsAtThePitchLimit)
{
    const PlayersEyesRun& run = DemoRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    const std::vector<Look> looks = Looks(run.log);
    ASSERT_GT(looks.size(), 20u) << LastLines(run.log, 40);
    float turned = 0.0f;
    for (size_t i = 1; i < looks.size(); ++i) {
        if (std::fabs(looks[i].time - looks[i - 1].time - kDemoFrame) > 2e-3f || looks[i].v != 0.0f) continue;
        const float factor = (looks[i].sensitivity * 0.32f + 1.3f) * 0.3f * looks[i].fov_scale;
        EXPECT_NEAR(std::remainder(looks[i].yaw - looks[i - 1].yaw, 6.2831855f), looks[i].h * factor, 1e-4f)
            << "at " << looks[i].time;
        turned += looks[i].h * factor;
    }
    EXPECT_GT(turned, 1.0f) << "the turn onto the crate";
    float lowest = 10.0f;
    for (const Look& look : looks)
        if (look.v < -0.1f) lowest = std::min(lowest, look.pitch);
    EXPECT_NEAR(lowest, kDemoPitchLimitUp, 1e-4f) << "the pitch stops at 80 degrees up";
    EXPECT_NEAR(looks.back().pitch, kDemoPitchLimitUp, 1e-4f) << "and stays there";
}

struct Bullet {
    VECTOR3 from, along, aimed;
    float spread = 0.0f;
    size_t at = 0;
};

// Where the ray from `from` along `along` first meets the crate's box; false when it misses it.
bool MeetsCrate(const VECTOR3& from, const VECTOR3& along, VECTOR3& point)
{
    const float lo[3] = {kCrateMinX, 0.0f, kCrateMinZ}, hi[3] = {kCrateMaxX, kCrateTop, kCrateMaxZ};
    const float o[3] = {from.x, from.y, from.z}, d[3] = {along.x, along.y, along.z};
    float enter = 0.0f, leave = 1e9f;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-9f) {
            if (o[k] < lo[k] || o[k] > hi[k]) return false;
            continue;
        }
        float a = (lo[k] - o[k]) / d[k], b = (hi[k] - o[k]) / d[k];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    if (enter > leave) return false;
    point = from + along * enter;
    return true;
}

// Mouse1 fires one bullet from the camera along its direction (nothing hostile lies near that line,
// so aim assistance picks nothing); it hits the fixed crate within the shot's spread of where the
// camera's ray meets the crate, and the shot trigger by the fire hears it.
TEST(YardPlayerDemo, TheShotLeavesTheCameraAlongItsViewAndHitsTheCrateWhereTheCrosshairIs)
{
    const PlayersEyesRun& run = DemoRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    static const std::regex line(
        R"(bullet of 'player': from (\S+) (\S+) (\S+) along (\S+) (\S+) (\S+), aimed (\S+) (\S+) (\S+), spread (\S+))");
    std::vector<Bullet> bullets;
    for (std::sregex_iterator it(run.log.begin(), run.log.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        const auto f = [&](int i) { return std::stof(m[i].str()); };
        bullets.push_back({VECTOR3(f(1), f(2), f(3)), VECTOR3(f(4), f(5), f(6)), VECTOR3(f(7), f(8), f(9)), f(10),
                           size_t(it->position())});
    }
    ASSERT_EQ(bullets.size(), 1u) << LastLines(run.log, 60);
    const Bullet& bullet = bullets[0];

    // The frame before the shot placed the camera the bullet leaves from.
    const std::vector<Frame> frames = Frames(run.log.substr(0, bullet.at));
    ASSERT_FALSE(frames.empty());
    const Frame& view = frames.back();
    EXPECT_NEAR(mtLength(bullet.from - view.camera), 0.0f, 2e-3f);
    EXPECT_NEAR(mtDot(bullet.aimed, view.ahead), 1.0f, 1e-4f) << "aimed along the camera: no assistance";
    EXPECT_EQ(view.stage, 3) << "crouched";

    VECTOR3 crosshair;
    ASSERT_TRUE(MeetsCrate(bullet.from, bullet.aimed, crosshair)) << "the crosshair is on the crate";
    static const std::regex hit(R"(bullet of 'player': hit '(\S+)' at (\S+) (\S+) (\S+))");
    std::smatch m;
    const std::string after = run.log.substr(bullet.at);
    ASSERT_TRUE(std::regex_search(after, m, hit)) << LastLines(run.log, 40);
    EXPECT_EQ(m[1].str(), "crate_fixed");
    const VECTOR3 struck(std::stof(m[2].str()), std::stof(m[3].str()), std::stof(m[4].str()));
    // The bullet flies from the rifle's muzzle, beside the eye, along the aim: it strikes within the
    // spread of the aim's point, moved by the muzzle's offset from the eye.
    const float reach = kSpreadReach * bullet.spread * mtLength(crosshair - bullet.from) / kSpreadDistance;
    EXPECT_LE(mtLength(struck - crosshair), reach + kMuzzleOffset) << "spread " << bullet.spread;
    EXPECT_NE(after.find("yard: yard_shots heard a shot"), std::string::npos);
    EXPECT_EQ(run.log.substr(0, bullet.at).find("yard: yard_shots heard a shot"), std::string::npos);
}

// Where the world point lies in a picture taken from the camera at `eye` looking along `ahead`.
bool Project(const Screenshot& shot, const VECTOR3& eye, const VECTOR3& ahead, const VECTOR3& p, int& x, int& y)
{
    const VECTOR3 right = Normalize(CrossProduct(VECTOR3(0.0f, 1.0f, 0.0f), ahead));
    const VECTOR3 up = CrossProduct(ahead, right);
    const VECTOR3 v = p - eye;
    const float depth = mtDot(v, ahead);
    if (!(depth > 0.1f)) return false;
    const float f = float(shot.width) * 0.5f / std::tan(kDemoViewFov * 0.5f);
    x = int(std::lround(float(shot.width) * 0.5f + mtDot(v, right) / depth * f));
    y = int(std::lround(float(shot.height) * 0.5f - mtDot(v, up) / depth * f));
    return x > 3 && y > 3 && x + 3 < int(shot.width) && y + 3 < int(shot.height);
}

// Where the bullet struck the crate, the world time of its frame and the player's frames up to it.
struct StruckCrate {
    VECTOR3 point;
    float time = 0.0f;
    std::vector<Frame> frames;
};

bool FindStruckCrate(const PlayersEyesRun& run, StruckCrate& out)
{
    static const std::regex hit(R"(bullet of 'player': hit 'crate_fixed' at (\S+) (\S+) (\S+))");
    std::smatch m;
    if (!std::regex_search(run.log, m, hit)) return false;
    out.point = VECTOR3(std::stof(m[1].str()), std::stof(m[2].str()), std::stof(m[3].str()));
    out.frames = Frames(run.log);
    const std::vector<Frame> before_hit = Frames(run.log.substr(0, size_t(m.position(0))));
    if (before_hit.empty()) return false;
    out.time = before_hit.back().time;
    return true;
}

// The last loaded picture taken between `from` and `to` (world times), or -1.
int PictureBetween(const PlayersEyesRun& run, float from, float to)
{
    const std::vector<LoggedShot> logged = ShotsLogged(run.log);
    int found = -1;
    for (size_t i = 0; i < logged.size() && i < run.shots.size(); ++i)
        if (run.loaded[i] && logged[i].world_time > from && logged[i].world_time < to) found = int(i);
    return found;
}

// The player's frame nearest to the picture's world time.
const Frame& FrameOfPicture(const PlayersEyesRun& run, const std::vector<Frame>& frames, int picture)
{
    const float at = ShotsLogged(run.log)[size_t(picture)].world_time;
    const Frame* seen = &frames.front();
    for (const Frame& f : frames)
        if (std::fabs(f.time - at) < std::fabs(seen->time - at)) seen = &f;
    return *seen;
}

// The darkest pixel (sum of its channels) in the box of half-size `r` round (x, y).
int DarkestAround(const Screenshot& picture, int x, int y, int r)
{
    int darkest = 3 * 255;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const uint8_t* p = &picture.rgb[(size_t(y + dy) * picture.width + size_t(x + dx)) * 3];
            darkest = std::min(darkest, int(p[0]) + int(p[1]) + int(p[2]));
        }
    return darkest;
}

// The planks' usual brightness round (x, y): the median sum of the channels on a ring of radius
// `r`, outside a hit mark, so that a seam or two on it do not count.
int PlanksAround(const Screenshot& picture, int x, int y, int r)
{
    std::vector<int> ring;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
            const uint8_t* p = &picture.rgb[(size_t(y + dy) * picture.width + size_t(x + dx)) * 3];
            ring.push_back(int(p[0]) + int(p[1]) + int(p[2]));
        }
    std::nth_element(ring.begin(), ring.begin() + ptrdiff_t(ring.size() / 2), ring.end());
    return ring[ring.size() / 2];
}

// The picture just before the shot is the player's view: the crosshair's middle lies on the crate,
// whose planks (red over blue) fill the place the bullet strikes.
TEST(YardPlayerDemo, BeforeTheShotThePlayersViewShowsTheCrateWhereItWillBeStruck)
{
    if (!kPixelsChecked) GTEST_SKIP() << "pictures are judged in the normal build";
    const PlayersEyesRun& run = DemoRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    StruckCrate struck_crate;
    ASSERT_TRUE(FindStruckCrate(run, struck_crate)) << LastLines(run.log, 40);
    const VECTOR3 struck = struck_crate.point;
    // The last picture with the turn over (half a second before the shot) and the shot not yet fired.
    const int before = PictureBetween(run, struck_crate.time - 2.0f, struck_crate.time - 0.3f);
    ASSERT_GE(before, 0) << LastLines(run.log, 40);
    const Frame& seen = FrameOfPicture(run, struck_crate.frames, before);
    const Screenshot& picture = run.shots[size_t(before)];
    int x = 0, y = 0;
    ASSERT_TRUE(Project(picture, seen.camera, seen.ahead, struck, x, y));
    EXPECT_NEAR(float(x), float(picture.width) * 0.5f, float(picture.width) * 0.03f) << "by the crosshair";
    EXPECT_NEAR(float(y), float(picture.height) * 0.5f, float(picture.height) * 0.03f) << "by the crosshair";
    int planks = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const uint8_t* p = &picture.rgb[(size_t(y + dy) * picture.width + size_t(x + dx)) * 3];
            planks += p[0] > p[2] + 20 && p[0] > p[1];
        }
    EXPECT_GE(planks, 20) << "the crate's planks at " << x << "," << y;
}

// A hit mark's middle is darker than this part of the planks round it: the planks' darkest (a seam)
// is about three quarters of their usual brightness, the hole's middle about a quarter.
constexpr float kMarkedPart = 0.6f;
// The ring the planks are read on lies this many pixels from the place struck, clear of the mark.
constexpr int kPlanksRing = 9;

// The pictures after the shot, with the view still on the crate (the look upwards comes a second
// later), show the bullet's mark: where the bullet struck, the picture is darker than the planks
// round it, and the picture before the shot showed no such spot there. Each picture is judged
// against its own planks: the fire's light follows one flame at a time and leaves the crate lit by
// the rest alone for a frame when that flame dies, so two pictures' brightness cannot be compared.
// (A mark drawn in the plane of the crate's face lost the depth test to the face and never showed,
// although the log said it was built.)
TEST(YardPlayerDemo, AfterTheShotThePlayersViewShowsTheBulletsMarkWhereItStruck)
{
    if (!kPixelsChecked) GTEST_SKIP() << "pictures are judged in the normal build";
    const PlayersEyesRun& run = DemoRun();
    ASSERT_EQ(run.status, 0) << LastLines(run.log, 80);
    StruckCrate struck_crate;
    ASSERT_TRUE(FindStruckCrate(run, struck_crate)) << LastLines(run.log, 40);
    EXPECT_NE(run.log.find("decals: 1 built"), std::string::npos) << "the mark is built";
    const int before = PictureBetween(run, struck_crate.time - 2.0f, struck_crate.time - 0.3f);
    // The decal's block reaches the device through the render queue: a few frames after the hit.
    const int after = PictureBetween(run, struck_crate.time + 0.2f, struck_crate.time + 0.8f);
    ASSERT_GE(before, 0) << LastLines(run.log, 40);
    ASSERT_GE(after, 0) << LastLines(run.log, 40);
    const Frame& seen_before = FrameOfPicture(run, struck_crate.frames, before);
    const Frame& seen_after = FrameOfPicture(run, struck_crate.frames, after);
    EXPECT_NEAR(mtLength(seen_after.camera - seen_before.camera), 0.0f, 1e-3f) << "the view has not moved";
    EXPECT_NEAR(mtDot(seen_after.ahead, seen_before.ahead), 1.0f, 1e-5f) << "the view has not turned";

    int x = 0, y = 0;
    ASSERT_TRUE(Project(run.shots[size_t(after)], seen_after.camera, seen_after.ahead, struck_crate.point, x, y));
    const Screenshot& unmarked = run.shots[size_t(before)];
    const Screenshot& marked = run.shots[size_t(after)];
    EXPECT_GE(float(DarkestAround(unmarked, x, y, 1)), kMarkedPart * float(PlanksAround(unmarked, x, y, kPlanksRing)))
        << "no mark before the shot at " << x << "," << y;
    EXPECT_LT(float(DarkestAround(marked, x, y, 1)), kMarkedPart * float(PlanksAround(marked, x, y, kPlanksRing)))
        << "the mark at " << x << "," << y;
}

}  // namespace
}  // namespace tvk::test
