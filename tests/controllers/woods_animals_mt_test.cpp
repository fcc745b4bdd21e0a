// game_exe on the demo woods as its animals are demonstrated: three deer and two wolves initialise
// under the animal controller and put on their skins (rack and coat), the level script turns the
// hind's bot off and walks it east through its controller's script class and stops it, its hoof steps on the dirt play the
// ground's walk sound, and the second wolf, destroyed at 6 s, falls as a ragdoll once.
//
// The demonstration is `TVK_LOG=1 TVK_FIXED_STEP=30 TVK_MAX_FRAMES=300 game_exe maps\demo\woods.qew
// -windowed`. The frames the load takes depend on the machine, so the run is asked to quit once the
// wolf has fallen rather than cut at a fixed frame.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/LogLines.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

struct WoodsRun {
    int status = -1;
    std::string log;
};

const WoodsRun& RunWoods()
{
    static WoodsRun run;
    static const bool made = [] {
        TempDir user;
        run.status = RunGameUntilLogged(BinaryDir() / "demo_data", "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=9000",
                                        "'maps\\demo\\woods.qew' " + SmallGameWindowSwitches(), user.path(),
                                        {"controller 'wolf_2': falls as a ragdoll"}, &run.log);
        return true;
    }();
    (void)made;
    return run;
}

class WoodsAnimals : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(RunWoods().status, 0) << LastLines(RunWoods().log, 80); }
    const std::string& Log() const { return RunWoods().log; }
};

TEST_F(WoodsAnimals, EveryAnimalInitialisesAndWearsItsSkin)
{
    struct Animal {
        const char* name;
        const char* rack;  // what the applied skin reports, or null for an animal without racks
        const char* coat;  // the coat of the animal's "Age"
    };
    const Animal animals[] = {
        {"deer_1", "Rack antlers_big.msh", "Coat deer_coat_old.mtl"},
        {"deer_2", "Rack antlers_small.msh", "Coat deer_coat_young.mtl"},
        {"deer_3", "Rack Empty", "Coat deer_coat_young.mtl"},
        {"wolf_1", nullptr, "Coat wolf_coat_old.mtl"},
        {"wolf_2", nullptr, "Coat wolf_coat_young.mtl"},
    };
    for (const Animal& a : animals) {
        const std::regex initialised("Animal '" + std::string(a.name) + "': OnActorInitialize \\(control kind 2");
        EXPECT_EQ(LogLinesMatching(Log(), initialised).size(), 1u) << a.name;
        const auto applied = LogLinesMatching(Log(), std::regex(std::string("applied to '") + a.name + "'"));
        ASSERT_EQ(applied.size(), 1u) << a.name;
        if (a.rack) {
            EXPECT_NE(applied[0].find(a.rack), std::string::npos) << applied[0];
        }
        EXPECT_NE(applied[0].find(a.coat), std::string::npos) << applied[0];
    }
}

TEST_F(WoodsAnimals, TheWalkingHindsStepsPlayTheDirtWalkSound)
{
    const auto walk = LogLinesMatching(Log(), std::regex("controller 'deer_3': scChangeState\\(walk;forward\\) answered 1"));
    const auto stop = LogLinesMatching(Log(), std::regex("controller 'deer_3': scChangeState\\(stand\\) answered 1"));
    ASSERT_EQ(walk.size(), 1u);
    ASSERT_EQ(stop.size(), 1u);
    const auto steps = LogLinesMatching(Log(), std::regex("Actor 'deer_3': step on \"dirt\" plays its walk sound"));
    // Four hoofs a second for the four seconds the hind walks.
    EXPECT_GE(steps.size(), 12u);
    EXPECT_LE(steps.size(), 17u);
    // The hind's bot is off, so only its script walks it; the other deer walk where their moods take
    // them (the wolves roam their thicket, too far off for their steps to be heard).
    EXPECT_GT(LogLinesMatching(Log(), std::regex("Actor 'deer_[1245]': step on")).size(), 0u);
    // It walked east from x = -6 along its heading.
    std::smatch at;
    ASSERT_TRUE(std::regex_search(stop[0], at, std::regex("position (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+)")));
    EXPECT_GT(std::stof(at[1].str()), -3.0f);
    EXPECT_NEAR(std::stof(at[3].str()), 6.0f, 0.05f);
}

TEST_F(WoodsAnimals, TheDestroyedWolfFallsAsARagdollOnce)
{
    EXPECT_EQ(LogLinesMatching(Log(), std::regex("woods: wolf_2 destroyed")).size(), 1u);
    const std::regex fall("controller 'wolf_2': falls as a ragdoll at ([0-9.]+) s: character state -1, Physical on");
    const auto falls = LogLinesMatching(Log(), fall);
    ASSERT_EQ(falls.size(), 1u) << LastLines(Log(), 40);
    EXPECT_EQ(LogLinesMatching(Log(), std::regex("controller 'wolf_1': falls")).size(), 0u);
}

}  // namespace
}  // namespace tvk::test
