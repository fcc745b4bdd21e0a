// game_exe on the demo woods as its animals are demonstrated with the input script woods_hunt.txt:
// the five deer graze (action 60) and wander (action 10) in their meadow; the player walks to the
// meadow's edge and fires the rifle, every deer hears it ("OnAlert") and flees far from him; he
// walks on towards the thicket, whose wolves grow nervous, then hunt him as a pack: one runs in
// and bites, lowering his health, while the others hold off. The AI writes what it does in its
// trace ("AI bot ..." lines, source/ai/behaviour/AITrace.h).
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SEED=7 TVK_INPUT_SCRIPT=woods_hunt.txt
// game_exe maps\demo\woods.qew -windowed`, run here until the world has played long enough for the
// pack's first bite. The same command run again writes the same AI lines; another seed sends the
// deer other ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "files/UChunkFile.h"
#include "support/LogLines.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

// World seconds each run plays: the hunt as far as the first bite and its end, and the shorter
// runs that only compare the deer's grazing and flight. The run is the same in every build (fixed
// step, seed, input script): the first bite lands at 40.3 s, so the sanitized builds, which play
// the woods several times slower, stop at 45 s; the rifle's defence against a later bite ends at
// 60.3 s, and the AI's next line comes at 60.8 s.
constexpr int kHuntSeconds = kSanitizedBuild ? 45 : 62;
constexpr int kDeerSeconds = 40;
constexpr float kDeerCompareUntil = 38.0f;
const char* const kDeer[] = {"deer_1", "deer_2", "deer_3", "deer_4", "deer_5"};
const char* const kPack[] = {"wolf_1", "wolf_3", "wolf_4"};
// The rifle's shot is the loudest noise of the run; reloads and steps are quieter.
constexpr float kShotRange = 50.0f;

struct HuntRun {
    int status = -1;
    std::string log;
};

HuntRun RunHunt(const char* seed, int seconds)
{
    HuntRun run;
    TempDir user;
    // The frame cap only guards against a load that never ends.
    run.status = RunGameOnDemoData(std::string("TVK_FIXED_STEP=30 TVK_SEED=") + seed +
                                       " TVK_MAX_WORLD_TIME=" + std::to_string(seconds) +
                                       " TVK_MAX_FRAMES=20000 TVK_INPUT_SCRIPT=woods_hunt.txt",
                                   "'maps\\demo\\woods.qew' " + SmallGameWindowSwitches(), user.path(), &run.log);
    return run;
}

const HuntRun& Hunt()
{
    static const HuntRun run = RunHunt("7", kHuntSeconds);
    return run;
}

// The AI's lines up to a world time: what two runs must write alike.
std::vector<std::string> AILines(const std::string& log, float until)
{
    static const std::regex time(R"( at (-?[0-9.]+) s)");
    std::vector<std::string> out;
    for (const std::string& line : LogLinesMatching(log, std::regex("^AI "))) {
        std::smatch m;
        if (std::regex_search(line, m, time) && std::stof(m[1].str()) <= until) out.push_back(line);
    }
    return out;
}

// A bot's once-a-second line.
struct Fix {
    float time = 0.0f;
    float x = 0.0f, z = 0.0f;
    int action = 0;
    int zone = 0;
    float player = 0.0f;
};

std::vector<Fix> Fixes(const std::string& log, const std::string& bot)
{
    const std::regex line("AI bot '" + bot +
                          R"(' at ([0-9.]+) s: position (\S+) \S+ (\S+), action (\d+), alert \S+, zone (-?\d), player ([0-9.]+) m)");
    std::vector<Fix> out;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        out.push_back({std::stof(m[1].str()), std::stof(m[2].str()), std::stof(m[3].str()), std::stoi(m[4].str()),
                       std::stoi(m[5].str()), std::stof(m[6].str())});
    }
    return out;
}

// The first of a bot's fixes at or after a time.
const Fix* FixAt(const std::vector<Fix>& fixes, float time)
{
    for (const Fix& fix : fixes)
        if (fix.time >= time) return &fix;
    return nullptr;
}

// The world time on a line, -1 without one.
float TimeOf(const std::string& line)
{
    std::smatch m;
    return std::regex_search(line, m, std::regex(R"( at (-?[0-9.]+) s)")) ? std::stof(m[1].str()) : -1.0f;
}

// When the rifle was fired: the first noise of a shot's range.
float ShotTime(const std::string& log)
{
    const std::regex noise(R"(AI noise from '[^']*' at ([0-9.]+) s: .*range \S+ \.\. ([0-9.]+))");
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, noise) && std::stof(m[2].str()) >= kShotRange) return std::stof(m[1].str());
    }
    return -1.0f;
}

// The moments a bot's mood, action or behaviour changed, with its action.
struct Change {
    float time = 0.0f;
    std::string mood;
    int action = 0;
    int zone = 0;
};

std::vector<Change> Changes(const std::string& log, const std::string& bot)
{
    const std::regex line("AI bot '" + bot + R"(': mood (\S+), action (\d+), behaviour \d+ at ([0-9.]+) s, .*zone (-?\d))");
    std::vector<Change> out;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            out.push_back({std::stof(m[3].str()), m[1].str(), std::stoi(m[2].str()), std::stoi(m[4].str())});
    }
    return out;
}

class WoodsHunt : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Hunt().status, 0) << LastLines(Hunt().log, 80); }
    static const std::string& Log() { return Hunt().log; }
};

TEST_F(WoodsHunt, TheDeerGrazeAndWanderInsideTheMeadowUntilTheShot)
{
    const float shot = ShotTime(Log());
    ASSERT_GT(shot, 0.0f) << "the rifle was fired";
    for (const char* deer : kDeer) {
        SCOPED_TRACE(deer);
        // The player's steps to the meadow's edge make the herd nervous just before the shot: only
        // the calm mood's idles and wanders count.
        int grazes = 0, wanders = 0, switches = 0, last = -1;
        for (const Change& change : Changes(Log(), deer)) {
            if (change.time >= shot) break;
            if (change.mood != "AnimalDeerCalm" || (change.action != 60 && change.action != 10)) continue;
            (change.action == 60 ? grazes : wanders) += 1;
            if (last != -1 && change.action != last) ++switches;
            last = change.action;
        }
        EXPECT_GE(grazes, 1);
        EXPECT_GE(wanders, 1);
        // The hind is walked by the level script for its first seconds.
        EXPECT_GE(switches, std::string(deer) == "deer_3" ? 1 : 2) << "idle and wander take turns";
        const std::vector<Fix> fixes = Fixes(Log(), deer);
        ASSERT_FALSE(fixes.empty());
        for (const Fix& fix : fixes) {
            if (fix.time >= shot) break;
            EXPECT_NE(fix.zone, 0) << "outside the meadow at " << fix.time << " s: " << fix.x << " " << fix.z;
        }
    }
}

TEST_F(WoodsHunt, EveryDeerHearsTheShotAndFleesFarFromThePlayer)
{
    const float shot = ShotTime(Log());
    ASSERT_GT(shot, 0.0f) << "the rifle was fired";
    for (const char* deer : kDeer) {
        SCOPED_TRACE(deer);
        const auto alerts = LogLinesMatching(Log(), std::regex(std::string("AI bot '") + deer + "': OnAlert at "));
        ASSERT_FALSE(alerts.empty());
        const float heard = TimeOf(alerts[0]);
        EXPECT_GE(heard, shot);
        EXPECT_LE(heard, shot + 1.0f);
        const std::vector<Fix> fixes = Fixes(Log(), deer);
        const Fix* at_shot = FixAt(fixes, shot);
        const Fix* later = FixAt(fixes, shot + 10.0f);
        ASSERT_TRUE(at_shot && later);
        EXPECT_GE(later->player - at_shot->player, 30.0f)
            << "from " << at_shot->player << " m at " << at_shot->time << " s to " << later->player << " m at "
            << later->time << " s";
    }
}

// Grazing, wandering and fleeing, a deer keeps to the walkable ground the level's path graph
// covers: never inside a tree or a rock, never off the level.
TEST_F(WoodsHunt, EveryDeerPositionLiesOnTheWoodsPathGraph)
{
    const char* const level = "maps/demo/woods.qew";
    const std::vector<uint8_t> bytes = ReadWholeFile(BinaryDir() / "demo_data" / level);
    UChunkFile file(level, bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(file.IsValid());
    AIPathGraph graph;
    float spacing = 0.0f;
    ASSERT_EQ(LoadPathGraphChunk(file, graph, spacing, kPathGraphChunkName), 0);
    graph.CreateSquareIndexation();
    for (const char* deer : kDeer) {
        SCOPED_TRACE(deer);
        const std::vector<Fix> fixes = Fixes(Log(), deer);
        ASSERT_GE(fixes.size(), size_t(kHuntSeconds)) << "a fix in every second of the run";
        for (const Fix& fix : fixes) {
            int index = -1;
            EXPECT_TRUE(graph.FindPoint(VECTOR3(fix.x, 0.0f, fix.z), index)) << fix.time << " s: " << fix.x << " " << fix.z;
        }
    }
}

TEST_F(WoodsHunt, TheWolvesGrowNervousThenHuntAndOneBitesThePlayer)
{
    for (const char* wolf : kPack) {
        SCOPED_TRACE(wolf);
        float nervous = -1.0f, alerted = -1.0f;
        for (const Change& change : Changes(Log(), wolf)) {
            if (nervous < 0.0f && change.mood == "AnimalPredatorNervous") nervous = change.time;
            if (alerted < 0.0f && change.mood == "AnimalPack") alerted = change.time;
        }
        EXPECT_GT(nervous, 0.0f) << "nervous";
        EXPECT_GT(alerted, 0.0f) << "alerted";
        EXPECT_LT(nervous, alerted);
    }
    const auto started = LogLinesMatching(Log(), std::regex("AI bot 'wolf_[134]': OnCloseCombatStarted at "));
    const auto finished = LogLinesMatching(Log(), std::regex("AI bot 'wolf_[134]': OnCloseCombatFinished at "));
    ASSERT_FALSE(started.empty());
    ASSERT_FALSE(finished.empty());
    const float start = TimeOf(started[0]);
    EXPECT_GE(TimeOf(finished[0]), start);
    const auto bites = LogLinesMatching(Log(), std::regex(R"(AI player 'player': health (\S+) -> (\S+) at )"));
    bool bitten = false;
    for (const std::string& line : bites) {
        std::smatch m;
        std::regex_search(line, m, std::regex(R"(health (\S+) -> (\S+) at )"));
        if (TimeOf(line) >= start && std::stof(m[2].str()) < std::stof(m[1].str())) bitten = true;
    }
    EXPECT_TRUE(bitten) << "the player's health fell after the first close combat began";
    // The first attack is one wolf's: the pack lets one in at a time.
    const std::string first_attacker = started[0].substr(0, started[0].find("':"));
    for (const std::string& line : started) {
        if (TimeOf(line) > TimeOf(finished[0])) break;
        EXPECT_EQ(line.substr(0, line.find("':")), first_attacker) << line;
    }
}

// A later bite of the pack offers the player a defence: the rifle's defence mode plays it inside
// that wolf's close combat, and while he holds the wolf off the AI stands still (no AI line for
// over a second).
TEST_F(WoodsHunt, ABiteOfferingADefenceStartsTheRiflesDefenceAndTheAIWaitsThroughTheHold)
{
    if (kSanitizedBuild) GTEST_SKIP() << "the sanitized run stops before the defence";
    const std::vector<std::string> lines = LogLinesMatching(Log(), std::regex("."));
    const auto find = [&](const std::string& text, size_t from) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    };
    const size_t mode = find("rifle_bolt.xml\": mode wsModeDefense", 0);
    const size_t down = find("plays \"defense_down\"", mode);
    const size_t up = find("plays \"defense_up\"", down);
    ASSERT_LT(up, lines.size()) << "the defence mode, its \"defense_down\" and its \"defense_up\", in turn";
    const std::regex started("AI bot '(wolf_[134])': OnCloseCombatStarted at ");
    std::string wolf;
    for (size_t i = 0; i < mode; ++i) {
        std::smatch m;
        if (std::regex_search(lines[i], m, started)) wolf = m[1].str();
    }
    ASSERT_FALSE(wolf.empty()) << "a wolf's close combat began before the defence";
    EXPECT_GT(find("AI bot '" + wolf + "': OnCloseCombatFinished at ", mode), up) << wolf << "'s attack outlasts the defence";
    // The AI's lines from the last one before "defense_down" to the first one after "defense_up"
    // (the hold may pass with no AI line at all).
    size_t from = down;
    while (from > 0 && lines[from].rfind("AI ", 0) != 0) --from;
    float last = -1.0f, longest = 0.0f;
    for (size_t i = from; i < lines.size(); ++i) {
        const float time = lines[i].rfind("AI ", 0) == 0 ? TimeOf(lines[i]) : -1.0f;
        if (time < 0.0f) continue;
        if (last >= 0.0f) longest = std::max(longest, time - last);
        last = time;
        if (i > up) break;
    }
    EXPECT_GT(longest, 1.0f) << "the bots are frozen and the AI stopped through the hold";
}

// The hunt's player walks out of cover_1's arc at 31 s, so its soldier leaves it. Each cover is
// linked both ways with the patrol ring: a soldier that leaves one walks on to a point (action 8),
// where before he went to free AI and stood for the rest of the run, his mood waiting for a command.
TEST_F(WoodsHunt, ASoldierLeavingACoverWalksOnToTheRing)
{
    static const std::regex left(R"(AI point 'cover_[12]': OnLeave by '(soldier_[12])' at )");
    int leaves = 0;
    for (auto it = std::sregex_iterator(Log().begin(), Log().end(), left); it != std::sregex_iterator(); ++it) {
        ++leaves;
        const std::string soldier = (*it)[1].str();
        const std::regex mood("AI bot '" + soldier + R"(': mood \S+, action (\d+), behaviour (\d+) at )");
        const std::string after = Log().substr(size_t(it->position()));
        std::smatch next;
        ASSERT_TRUE(std::regex_search(after, next, mood)) << soldier;
        EXPECT_EQ(next[1].str(), "8") << next.str();
        EXPECT_EQ(next[2].str(), "1") << next.str();
    }
    EXPECT_GE(leaves, 1) << "the player leaves a cover's arc in the hunt";
}

TEST_F(WoodsHunt, TheSameRunWritesTheSameAILinesAndAnotherSeedOtherDeerPaths)
{
    // Two more runs of the woods: under a sanitizer they would double the program's time, and the
    // code they play is the first run's, which the sanitizer has already watched.
    if (kSanitizedBuild) GTEST_SKIP() << "the runs are compared in the build without sanitizers";
    const HuntRun again = RunHunt("7", kDeerSeconds);
    ASSERT_EQ(again.status, 0) << LastLines(again.log, 80);
    const std::vector<std::string> first = AILines(Log(), kDeerCompareUntil);
    const std::vector<std::string> second = AILines(again.log, kDeerCompareUntil);
    ASSERT_GT(first.size(), 100u);
    EXPECT_EQ(second.size(), first.size());
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i)
        ASSERT_EQ(second[i], first[i]) << "the first line the runs differ in, " << i;

    const HuntRun other = RunHunt("8", kDeerSeconds);
    ASSERT_EQ(other.status, 0) << LastLines(other.log, 80);
    int differing = 0;
    for (const char* deer : kDeer) {
        const std::vector<Fix> a = Fixes(Log(), deer), b = Fixes(other.log, deer);
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i].time > kDeerCompareUntil) break;
            if (std::fabs(a[i].x - b[i].x) > 0.5f || std::fabs(a[i].z - b[i].z) > 0.5f) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_GE(differing, 3) << "seed 8 sends most deer other ways";
}

}  // namespace
}  // namespace tvk::test
