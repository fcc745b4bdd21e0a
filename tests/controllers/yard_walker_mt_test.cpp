// game_exe on the demo yard as its walker is demonstrated: a soldier under the AI actor controller
// with no bot, whose level script walks it forward, stops it, turns it on the spot, walks it on,
// crouches it, stands it up and brings it down, while the yard's action script hears the bound keys
// a scripted player presses through the global script controller. The controller's log lines
// (TVK_LOG) give the state bytes each request leaves, its footsteps, and its fall into a ragdoll
// until the ragdoll rests.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_INPUT_SCRIPT=keys game_exe
// maps\demo\yard.qew -windowed`. The frames the load takes depend on the machine (from about 30 to
// several hundred under a sanitizer on two busy cores), so the run is not cut at a fixed frame: it
// is asked to quit once the walker's ragdoll rests and an action was heard. Neither can the keys
// be pressed at frames of the level (a load took over 1500 frames under ThreadSanitizer on busy
// cores): the input script presses one key again and again, held for a few frames each time, and
// the test counts the frames drawn (one "render:" line each) between the events it hears.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr float kStep = 1.0f / 30.0f;
// The bots' walking speed (the default bot speeds) and how far the walker may stray from it: a
// move changes the capsule's velocity, and what friction takes during a step leaves it near 1.26.
constexpr float kBotWalkSpeed = 1.3f, kSpeedTolerance = 0.05f;
// Seconds between the soldier template's walking steps ("time_between_steps"); the controller
// steps once its timer has passed the interval, so a step comes up to one frame after it.
constexpr float kWalkStepInterval = 0.5f;
// The yard's walker turns on the spot to the right in nine steps of 10 degrees.
constexpr int kTurnSteps = 9;
constexpr float kTurnStep = 3.14159265f / 18.0f;

// The scripted player presses F8 (bound once in the sets the yard loads, to the debug action
// "HideHud") every 60 frames and holds it down for 5 frames each time, up to a frame no run
// reaches before it is asked to quit.
constexpr int kPressEvery = 60, kPressHeld = 5, kLastPress = 9000;
constexpr const char* kKey = "F8";
constexpr const char* kAction = "HideHud";

struct Request {
    std::string name, argument;
    int answer = 0;
    float time = 0.0f;
    int state[7] = {};
    float x = 0.0f, z = 0.0f, yaw = 0.0f;
};

struct Step {
    std::string kind;
    float time = 0.0f, x = 0.0f, z = 0.0f, yaw = 0.0f;
};

struct WalkerRun {
    int status = -1;
    std::string log;
    std::vector<Request> requests;
    std::vector<Step> steps;
};

void Parse(WalkerRun& run)
{
    static const std::regex request(
        R"(controller 'walker': (\w+)\(([^)]*)\) answered (-?\d+) at ([0-9.]+) s: state (\d+) (\d+) (\d+) (\d+) (\d+) (\d+) (\d+), position (\S+) (\S+) (\S+), yaw (\S+))");
    static const std::regex step(R"(controller 'walker': footstep \((\w+)\) at ([0-9.]+) s, position (\S+) (\S+) (\S+), yaw (\S+))");
    for (std::sregex_iterator it(run.log.begin(), run.log.end(), request), end; it != end; ++it) {
        const std::smatch& m = *it;
        Request r;
        r.name = m[1];
        r.argument = m[2];
        r.answer = std::stoi(m[3]);
        r.time = std::stof(m[4]);
        for (int slot = 0; slot < 7; ++slot) r.state[slot] = std::stoi(m[5 + slot]);
        r.x = std::stof(m[12]);
        r.z = std::stof(m[14]);
        r.yaw = std::stof(m[15]);
        run.requests.push_back(r);
    }
    for (std::sregex_iterator it(run.log.begin(), run.log.end(), step), end; it != end; ++it) {
        const std::smatch& m = *it;
        run.steps.push_back({m[1], std::stof(m[2]), std::stof(m[3]), std::stof(m[5]), std::stof(m[6])});
    }
}

const WalkerRun& RunWalker()
{
    static WalkerRun run;
    static const bool made = [] {
        TempDir user;
        const std::string keys = (user.path() / "keys.txt").string();
        {
            std::ofstream out(keys);
            for (int frame = kPressEvery; frame <= kLastPress; frame += kPressEvery)
                out << frame << " down " << kKey << "\n" << frame + kPressHeld << " up " << kKey << "\n";
        }
        run.status = RunGameUntilLogged(BinaryDir() / "demo_data",
                                        "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=9000 TVK_INPUT_SCRIPT=" + ShellQuote(keys),
                                        "'maps\\demo\\yard.qew' " + SmallGameWindowSwitches(), user.path(),
                                        {"controller 'walker': ragdoll at rest", "yard: Controller:OnAction"}, &run.log);
        Parse(run);
        return true;
    }();
    (void)made;
    return run;
}

class YardWalker : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(run.status, 0) << LastLines(run.log, 80); }
    // The footsteps in (from, to].
    std::vector<Step> StepsBetween(float from, float to) const
    {
        std::vector<Step> out;
        for (const Step& s : run.steps)
            if (s.time > from && s.time <= to) out.push_back(s);
        return out;
    }
    const WalkerRun& run = RunWalker();
};

TEST_F(YardWalker, EachRequestLeavesTheStateBytesOfItsTarget)
{
    ASSERT_NE(run.log.find("yard: walker's controller found"), std::string::npos) << run.log;
    // Movement type, direction, stage, aim, injury, weapon grip, action position. A script's
    // request carries the direction the walker keeps facing when it stops.
    struct Expected {
        const char* name;
        const char* argument;
        int answer;  // 2: a transition clip leads in; 1: none
        int state[7];
    };
    std::vector<Expected> expected = {{"scChangeState", "walk;forward", 2, {1, 0, 0, 0, 0, 255, 255}},
                                      {"scChangeState", "stand", 2, {0, 0, 0, 0, 0, 255, 255}}};
    for (int i = 0; i < kTurnSteps; ++i) expected.push_back({"scTurn", nullptr, 1, {0, 0, 0, 0, 0, 255, 255}});
    expected.push_back({"scChangeState", "walk;forward", 2, {1, 0, 0, 0, 0, 255, 255}});
    expected.push_back({"scChangeState", "stand", 2, {0, 0, 0, 0, 0, 255, 255}});
    expected.push_back({"scChangeState", "crouch", 2, {0, 0, 3, 0, 0, 255, 255}});
    expected.push_back({"scChangeState", "upright", 2, {0, 0, 0, 0, 0, 255, 255}});
    ASSERT_EQ(run.requests.size(), expected.size()) << run.log;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Request& r = run.requests[i];
        SCOPED_TRACE("request " + std::to_string(i) + ": " + r.name + "(" + r.argument + ")");
        EXPECT_EQ(r.name, expected[i].name);
        if (expected[i].argument) {
            EXPECT_EQ(r.argument, expected[i].argument);
        }
        EXPECT_EQ(r.answer, expected[i].answer);
        for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(r.state[slot], expected[i].state[slot]) << "slot " << slot;
    }
    // The turns: 10 degrees more each, to the right.
    for (int i = 0; i < kTurnSteps; ++i) EXPECT_NEAR(run.requests[2 + i].yaw, kTurnStep * float(i + 1), 1e-3f);
}

TEST_F(YardWalker, TheWalkerAdvancesAtTheBotWalkSpeedAlongItsYawAndStepsAtItsInterval)
{
    ASSERT_GE(run.requests.size(), 13u) << run.log;
    // The two walks: from each "walk;forward" to the "stand" after it.
    for (size_t walk : {size_t(0), size_t(2 + kTurnSteps)}) {
        const Request& start = run.requests[walk];
        const Request& stop = run.requests[walk + 1];
        SCOPED_TRACE("the walk from " + std::to_string(start.time) + " s");
        const std::vector<Step> steps = StepsBetween(start.time, stop.time + kStep);
        ASSERT_GE(steps.size(), 2u) << run.log;
        for (const Step& s : steps) EXPECT_EQ(s.kind, "walk");
        const float dx = std::sin(start.yaw), dz = std::cos(start.yaw);
        for (size_t i = 1; i < steps.size(); ++i) {
            const Step& a = steps[i - 1];
            const Step& b = steps[i];
            const float interval = b.time - a.time;
            EXPECT_GE(interval, kWalkStepInterval - 1e-3f) << a.time;
            EXPECT_LE(interval, kWalkStepInterval + kStep + 1e-3f) << a.time;
            const float mx = b.x - a.x, mz = b.z - a.z;
            const float distance = std::hypot(mx, mz);
            EXPECT_NEAR(distance / interval, kBotWalkSpeed, kBotWalkSpeed * kSpeedTolerance) << a.time;
            // Along the heading, and no turn on the way.
            EXPECT_GT((mx * dx + mz * dz) / distance, 0.999f) << a.time;
            EXPECT_NEAR(b.yaw, start.yaw, 1e-3f);
        }
        // Between the requests the walker went the way it faced.
        const float along = (stop.x - start.x) * dx + (stop.z - start.z) * dz;
        const float across = (stop.x - start.x) * dz - (stop.z - start.z) * dx;
        EXPECT_GT(along, 0.8f * kBotWalkSpeed * (stop.time - start.time));
        EXPECT_NEAR(across, 0.0f, 0.01f);
    }
}

TEST_F(YardWalker, NoFootstepsWhileItTurnsOnTheSpotOrCrouches)
{
    ASSERT_GE(run.requests.size(), 15u) << run.log;
    const Request& halt = run.requests[1];
    const Request& walk_on = run.requests[2 + kTurnSteps];
    // One frame for a step that was due as the stop came.
    EXPECT_TRUE(StepsBetween(halt.time + kStep, walk_on.time).empty()) << run.log;
    const Request& second_halt = run.requests[3 + kTurnSteps];
    EXPECT_TRUE(StepsBetween(second_halt.time + kStep, 1e9f).empty()) << run.log;
    // The turns keep it where it stopped.
    for (int i = 0; i < kTurnSteps; ++i) {
        EXPECT_NEAR(run.requests[2 + i].x, run.requests[2].x, 0.02f);
        EXPECT_NEAR(run.requests[2 + i].z, run.requests[2].z, 0.02f);
    }
    const Request& crouch = run.requests[4 + kTurnSteps];
    EXPECT_EQ(crouch.argument, "crouch");
    EXPECT_EQ(crouch.state[2], 3) << "stage 3 while crouched";
}

TEST_F(YardWalker, AfterItsDeathTheCapsuleIsOutPhysicalIsOnAndTheRagdollComesToRest)
{
    static const std::regex fall(R"(controller 'walker': falls as a ragdoll at ([0-9.]+) s: character state (-?\d+), Physical (\w+))");
    static const std::regex rest(
        R"(controller 'walker': ragdoll at rest at ([0-9.]+) s: character state (-?\d+), Physical (\w+), bodies (\w+))");
    std::smatch f, r;
    ASSERT_TRUE(std::regex_search(run.log, f, fall)) << run.log;
    ASSERT_TRUE(std::regex_search(run.log, r, rest)) << run.log;
    EXPECT_EQ(f[2], "-1");
    EXPECT_EQ(f[3], "on");
    EXPECT_EQ(r[2], "-1");
    EXPECT_EQ(r[3], "on");
    EXPECT_GT(std::stof(r[1]), std::stof(f[1]));
    ASSERT_FALSE(run.requests.empty());
    EXPECT_GT(std::stof(f[1]), run.requests.back().time) << "it falls after it stood up";
    EXPECT_NE(run.log.find("yard: walker OnDestroy"), std::string::npos);
}

TEST_F(YardWalker, APressOfABoundKeyIsHeardOnceAsOnPressed)
{
    // The frames drawn before each event heard, in the log's order.
    std::vector<int> heard_at;
    int drawn = 0;
    static const std::regex heard(R"(^yard: Controller:OnAction (\w+) (\w+)$)");
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("render: camera ", 0) == 0) ++drawn;
        std::smatch m;
        if (!std::regex_match(line, m, heard)) continue;
        EXPECT_EQ(m[1], kAction);
        EXPECT_EQ(m[2], "OnPressed");
        heard_at.push_back(drawn);
    }
    ASSERT_FALSE(heard_at.empty()) << run.log;
    // One event a press: never one for each frame the key is held down, so the events are about a
    // press apart (the frames drawn and the frames polled need not line up to the frame).
    for (size_t i = 1; i < heard_at.size(); ++i)
        EXPECT_GE(heard_at[i] - heard_at[i - 1], kPressEvery / 2) << "event " << i;
    EXPECT_LE(int(heard_at.size()), drawn / kPressEvery + 2);
    EXPECT_NE(run.log.find("yard: action events on"), std::string::npos);
}

}  // namespace
}  // namespace tvk::test
