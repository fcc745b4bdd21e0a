// game_exe on the yard: start-up reads the weapon catalogue from the demo data and logs it (two
// items, two slots, the map lists) and the default choice (the rifle in slot 0, the pistol in slot
// 1); the level's start makes 32 bullets for each of the player's two bullet kinds; the run plays
// until the level's first frame and its shutdown releases the bullet templates and the catalogue,
// with exit status 0 (under the sanitizers too).
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

TEST(WeaponsStartUp, TheCatalogueAndTheDefaultChoiceAreReadAndLoggedAtStartUp)
{
    std::string output;
    // A small window: pixels are not what this run checks. The catalogue is read before the level,
    // so the run ends at the level's first frame, however many frames the load takes.
    const tvk::test::TempDir user;
    ASSERT_EQ(tvk::test::RunGameUntilLogged(tvk::test::BinaryDir() / "demo_data", "TVK_FIXED_STEP=30 TVK_MAX_FRAMES=3000",
                                            "'maps\\demo\\yard.qew' " + tvk::test::SmallGameWindowSwitches(), user.path(),
                                            {"world: first frame of \"maps\\demo\\yard.qew\""}, &output),
              0)
        << tvk::test::LastLines(output, 120);
    // The weapon-selection state reads the catalogue when the game states start, before the core's
    // own step for it, which then finds it read.
    size_t from = 0;
    for (const char* line : {
             "start-up: game states",
             "Weapon catalogue: 2 items, 2 slots, 2 map lists",
             "Weapon catalogue item 0: \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\" type rifle rank 1",
             "Weapon catalogue item 1: \"models\\weapons\\pistol\\pistol.xml\" type pistol rank 0",
             "Weapon catalogue slot 0: rifle, sniper",
             "Weapon catalogue slot 1: pistol",
             "Weapon catalogue map list \"maps\\demo\\yard.qew\": 2 items",
             "Weapon catalogue map list \"maps\\demo\\woods.qew\": 1 items",
             "Default weapon selection: slot 0 \"models\\weapons\\rifle_bolt\\rifle_bolt.xml\"",
             "Default weapon selection: slot 1 \"models\\weapons\\pistol\\pistol.xml\"",
             "start-up: weapon catalogue",
             // The level's start makes the pools of the player's two bullet kinds, and the world's
             // reset at shutdown releases their templates.
             "bullets: PrepareBullets \"models\\weapons\\bullets\\rifle.xml\": 32 bullets",
             "bullets: PrepareBullets \"models\\weapons\\bullets\\pistol.xml\": 32 bullets",
             "world: first frame of \"maps\\demo\\yard.qew\"",
             "bullets: released template \"models\\weapons\\bullets\\rifle.xml\"",
             "bullets: released template \"models\\weapons\\bullets\\pistol.xml\"",
             "shutdown: weapon catalogue and item templates",
         }) {
        const size_t at = output.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << "\n" << tvk::test::LastLines(output, 120);
        from = at;
    }
    EXPECT_EQ(output.find("Item xml load failed"), std::string::npos);
    EXPECT_EQ(output.find("items list skipped"), std::string::npos);
    EXPECT_EQ(output.find("Weapon catalogue: 2 items", output.find("Weapon catalogue: 2 items") + 1), std::string::npos)
        << "read once";
}

}  // namespace
