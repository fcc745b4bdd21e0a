// game_exe on the demo woods as its soldiers are demonstrated: the spawner "woods_soldiers" brings
// in the two soldiers, each walks the patrol ring of action points (entering and leaving two or
// more of them) while the player waits at the clearing's edge; then the player runs north along
// the track into the covers' range, and a soldier finishing at a point takes a cover of the ring,
// comes into position there, fires his pistol at the player and reloads when the magazine is empty.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_SEED=7 TVK_INPUT_SCRIPT=keys game_exe
// maps\demo\woods.qew -windowed`; the run quits once a soldier has reloaded in cover.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

constexpr const char* kReloadInCover = "reloads at";

struct SoldiersRun {
    int status = -1;
    std::string log;
};

// The player stands still for the soldiers' first rounds, runs north for two and a half seconds,
// well into the covers' range, and steps a second to the left, where no deer of the clearing's
// middle stands between him and the covers. The script counts the frames of play only, so the
// load's length (some 60 to 600 polls, more under the sanitizers) does not move the run: the
// first soldier enters the ring's third point at 14.7 s of play, 441 frames, and the run begins
// at 20 s.
constexpr int kRunFrom = 600;
constexpr int kRunUntil = 675;
constexpr int kStepUntil = 706;

const SoldiersRun& RunSoldiers()
{
    static SoldiersRun run;
    static const bool made = [] {
        TempDir user;
        const std::string keys = (user.path() / "keys.txt").string();
        {
            std::ofstream out(keys);
            out << "clock play\n";
            out << kRunFrom << " down W\n" << kRunUntil << " up W\n";
            out << kRunUntil + 1 << " down A\n" << kStepUntil << " up A\n";
        }
        run.status = RunGameUntilLogged(
            BinaryDir() / "demo_data", "TVK_FIXED_STEP=30 TVK_SEED=7 TVK_MAX_FRAMES=3000 TVK_INPUT_SCRIPT=" + ShellQuote(keys),
            "'maps\\demo\\woods.qew' " + SmallGameWindowSwitches(), user.path(), {kReloadInCover}, &run.log);
        return true;
    }();
    (void)made;
    return run;
}

// One traced event of a point: its name, the event, who, and where in the log it stands.
struct PointEvent {
    std::string point;
    std::string event;
    std::string who;
    size_t at = 0;
};

std::vector<PointEvent> PointEvents(const std::string& log)
{
    static const std::regex line("AI point '([a-z_0-9]+)': (On[A-Za-z]+) by '([a-z_0-9]+)'");
    std::vector<PointEvent> events;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        events.push_back({(*it)[1].str(), (*it)[2].str(), (*it)[3].str(), size_t(it->position())});
    return events;
}

bool IsCoverName(const std::string& point) { return point.rfind("cover_", 0) == 0; }

class WoodsSoldiers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RunSoldiers().status, 0) << LastLines(RunSoldiers().log, 80); }
    const std::string& Log() const { return RunSoldiers().log; }
};

TEST_F(WoodsSoldiers, TheSpawnerBringsInBothSoldiers)
{
    // The start-up reads the controllers' ten stages and the two packs, and the three positions.
    EXPECT_NE(Log().find("start-up: \"animations\\animations_actionpoint.def\" read (12 stages, 3 positions)"),
              std::string::npos);
    // The ring's four points, the animation point on its way from the second to the third and the
    // two covers find their clips through the AI's first bot.
    const std::regex points("AI points: 7 initialised from the first bot's character \"[a-z_0-9]+\"");
    EXPECT_TRUE(std::regex_search(Log(), points)) << LastLines(Log(), 40);
    EXPECT_NE(Log().find("woods: woods_soldiers OnActivate"), std::string::npos);
    EXPECT_NE(Log().find("woods: woods_soldiers OnSpawn soldier_1"), std::string::npos);
    EXPECT_NE(Log().find("woods: woods_soldiers OnSpawn soldier_2"), std::string::npos);
    EXPECT_NE(Log().find("woods: woods_soldiers OnSpawnFinished"), std::string::npos);
    // The first spawn is instant: each soldier comes in within the level's first two frames, each of
    // which logs the player's frame once.
    const size_t first = Log().find("world: first frame of");
    ASSERT_NE(first, std::string::npos);
    for (const std::string soldier : {"soldier_1", "soldier_2"}) {
        const size_t spawn = Log().find("woods: woods_soldiers OnSpawn " + soldier);
        ASSERT_NE(spawn, std::string::npos) << soldier;
        int frames = 0;
        for (size_t at = Log().find("player 'player': frame at ", first); at < spawn;
             at = Log().find("player 'player': frame at ", at + 1))
            ++frames;
        EXPECT_LE(frames, 2) << soldier;
    }
}

// The spawner puts its soldiers into the track zone; their full alert reaches the zone once they
// stand in it, and the zone says so once, however long they stay.
TEST_F(WoodsSoldiers, TheTrackZoneIsAlertedOnceWhenTheSpawnedSoldiersStandInIt)
{
    const size_t finished = Log().find("woods: woods_soldiers OnSpawnFinished");
    const size_t alert = Log().find("woods: track OnAlert");
    ASSERT_NE(finished, std::string::npos);
    ASSERT_NE(alert, std::string::npos) << LastLines(Log(), 60);
    EXPECT_GT(alert, Log().find("woods: woods_soldiers OnSpawn soldier_1"));
    EXPECT_GT(alert, Log().find("woods: woods_soldiers OnSpawn soldier_2"));
    EXPECT_EQ(Log().find("woods: track OnAlert", alert + 1), std::string::npos) << "a second OnAlert";
    // The zone holds the whole post: the soldiers' trace shows them in it (zone 1) all along.
    static const std::regex outside("AI bot 'soldier_[12]' at [0-9.]+ s: position [^,]+, action [0-9]+, alert [0-9.]+, zone -1");
    std::smatch m;
    EXPECT_FALSE(std::regex_search(Log(), m, outside)) << m.str();
}

// As the AI starts it asks for the special clips every bot may play (the standing turns, the side
// steps, the close-fight steps) and the clips its templates name: the soldiers' quarter turns when
// idle and the wolves' leap. They load on the loading tasks, after the start's own lines.
TEST_F(WoodsSoldiers, TheAILoadsItsSharedAndTheTemplatesSpecialClipsAtTheStart)
{
    ASSERT_NE(Log().find("AI: manager running with"), std::string::npos);
    for (const char* clip : {"animations\\stage2\\s2_turn_45l_stand_aim.ani", "animations\\stage2\\s2_sidestep_r.ani",
                             "animations\\close_fight\\cw_cf_step1.ani", "animations\\stage2\\s2_turn_90l_stand.ani",
                             "animations\\stage2\\s2_turn_90r_stand.ani", "anim\\animals\\wolf\\leap.ani"}) {
        EXPECT_NE(Log().find(std::string("animation: \"") + clip + "\" finalised"), std::string::npos) << clip;
    }
}

TEST_F(WoodsSoldiers, EachSoldierPatrolsTwoPointsBeforeTakingCover)
{
    const std::vector<PointEvent> events = PointEvents(Log());
    for (const std::string soldier : {"soldier_1", "soldier_2"}) {
        std::set<std::string> entered;
        std::set<std::string> left;
        for (const PointEvent& e : events) {
            if (e.who != soldier) continue;
            if (IsCoverName(e.point)) break;
            if (e.event == "OnEnter") entered.insert(e.point);
            if (e.event == "OnLeave") left.insert(e.point);
        }
        EXPECT_GE(entered.size(), 2u) << soldier << "\n" << LastLines(Log(), 60);
        EXPECT_GE(left.size(), 2u) << soldier;
        for (const std::string& point : entered) EXPECT_EQ(point.rfind("patrol_", 0), 0u) << point;
    }
}

// The link from the ring's second point to its third has an animation point as its helper, whose
// state the soldiers cross in: crouched. The way from the first to the second is walked upright.
TEST_F(WoodsSoldiers, ASoldierCrossesFromTheSecondPointToTheThirdInTheHelpersCrouch)
{
    const std::vector<PointEvent> events = PointEvents(Log());
    int crossings = 0;
    for (const std::string soldier : {"soldier_1", "soldier_2"}) {
        size_t left_second = std::string::npos;
        for (const PointEvent& e : events) {
            if (e.who != soldier) continue;
            if (e.point == "patrol_2" && e.event == "OnLeave") left_second = e.at;
            if (IsCoverName(e.point)) break;
            if (e.point != "patrol_3" || e.event != "OnEnter" || left_second == std::string::npos) continue;
            const std::string way = Log().substr(left_second, e.at - left_second);
            const std::regex step("controller '" + soldier + "': footstep \\(([a-z]+)\\)");
            std::set<std::string> gaits;
            for (auto it = std::sregex_iterator(way.begin(), way.end(), step); it != std::sregex_iterator(); ++it)
                gaits.insert((*it)[1].str());
            EXPECT_EQ(gaits, std::set<std::string>{"crouch"}) << soldier;
            ++crossings;
            break;
        }
    }
    EXPECT_GE(crossings, 1) << "a soldier went from the second point to the third";
    const std::regex upright("controller 'soldier_[12]': footstep \\(walk\\)");
    EXPECT_TRUE(std::regex_search(Log(), upright)) << "the ring's other ways are walked upright";
}

TEST_F(WoodsSoldiers, ASoldierInCoverShootsAtThePlayerAndReloads)
{
    const std::vector<PointEvent> events = PointEvents(Log());
    std::string soldier;
    size_t in_position = std::string::npos;
    for (const PointEvent& e : events)
        if (IsCoverName(e.point) && e.event == "OnInPosition") {
            soldier = e.who;
            in_position = e.at;
            break;
        }
    ASSERT_FALSE(soldier.empty()) << LastLines(Log(), 80);
    // The player was in no soldier's view before: no shot comes before the first cover.
    EXPECT_EQ(Log().find("Shoot() answered 1"), Log().find("Shoot() answered 1", in_position));
    // A pistol's magazine holds eight: the reload comes after eight shots of the soldier's.
    const std::regex shot("controller '" + soldier + "': Shoot\\(\\) answered 1");
    const std::regex reload("AI cover '(cover_[12])': '" + soldier + "' reloads at [0-9.]+ s, ([0-9]+) rounds");
    std::smatch reloaded;
    ASSERT_TRUE(std::regex_search(Log(), reloaded, reload)) << LastLines(Log(), 80);
    EXPECT_EQ(reloaded[2].str(), "8");
    const std::string before = Log().substr(0, size_t(reloaded.position()));
    const auto shots = std::distance(std::sregex_iterator(before.begin(), before.end(), shot), std::sregex_iterator());
    EXPECT_GE(shots, 8);
}

}  // namespace
}  // namespace tvk::test
