// The HUD's multiplayer panels: the match timer's clock, the score limit and scores, the score
// tables chosen and placed by the game mode with their selection, the carried item, and the
// multiplayer HUD's modules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/hud/ActorHud_MPBase.h"
#include "actors/hud/HudFixture.h"
#include "files/TextDatabase.h"
#include "platform/Roots.h"
#include "support/FileRoots.h"
#include "gui/GuiTable.h"

namespace tvk::test {
namespace {

// The test page with the multiplayer modules and their elements added.
std::string MultiplayerPage()
{
    // The second dm table has one row and the first has none. The selection test depends on that
    // difference, so a row added to the first would break it.
    const std::string modules = R"(
        <style name="mp_score_local" color="ff00ff00"/><style name="mp_score_remote" color="ffff0000"/>
        <area name="mp_timer" visible="0"><text name="mp_timer_text"/><text name="mp_timer_below"/></area>
        <area name="mp_score" visible="0">
          <area name="mp_score_splatter"/><text name="mp_score_limit" visible="0"/><area name="mp_score_nolimit"/>
          <area name="mp_score_area1"/><area name="mp_score_area2"/>
          <text name="mp_score_big1"/><text name="mp_score_big2"/><text name="mp_score_small1"/><text name="mp_score_small2"/>
        </area>
        <area name="mp_tables" visible="0">
          <area name="mp_tables_area"/><area name="mp_tables_splatter"/><text name="mp_tables_game_mode"/>
          <text name="mp_tables_team_score"/><area name="mp_tables_gamercard"/>
          <area name="mp_tables_background1"/><area name="mp_tables_background2"/>
          <area name="mp_tables_team_name1"/><area name="mp_tables_team_name2"/>
          <table name="mp_tables_dm_table1" count="2"><col text="n"/></table>
          <table name="mp_tables_dm_table2" count="2"><col text="n"/><row><text>a</text></row></table>
          <table name="mp_tables_elm_table1" count="2"><col text="n"/></table>
          <table name="mp_tables_elm_table2" count="2"><col text="n"/></table>
          <table name="mp_table_wcs" count="2"><col text="n"/></table>
        </area>
        <area name="item_texture"/><text name="item_timer"/>)";
    // The modules go in just before the gameplay area. If the base page lost that exact tag, find
    // would return npos and insert would throw std::out_of_range.
    std::string page = HudTestPage();
    return page.insert(page.find("<area name=\"gameplay\"/>"), modules);
}

// Tables are looked up as buttons, so a test that needs rows or blending has to cast the result to
// GuiTable.
GuiButton* Table(HudFixture& f, const char* name) { return f.Page()->GetButton(name, false); }
// The name must belong to a table on the page, because the result of the cast is used without a
// null check.
int32_t RowBlend(HudFixture& f, const char* name) { return dynamic_cast<GuiTable*>(Table(f, name))->GetRowBlend(); }

// Both clocks cut fractions, and they part from an hour on: 3725 s is 1 h, 2 min and 5 s on the
// match timer, but 62 min and 5 s on the item's. At the largest 32-bit int, 2147483647 s, the
// match timer reads 596523 h, 14 min and 7 s.
TEST(ActorHudMP, TheClocksShowMinutesAndSecondsAndTheMatchTimerHoursFromAnHourOn)
{
    HudFixture f(MultiplayerPage());
    const struct {
        float seconds;
        const char* timer;
        const char* item;
    } cases[] = {
        {59.9f, "00:59", "00:59"}, {3725.0f, "01:02:05", "62:05"}, {-5.0f, "00:00", "00:00"}, {125.5f, "02:05", "02:05"},
        // Beyond the int range the clock stops at its largest value; not a number shows zero.
        {1e30f, "596523:14:07", "35791394:07"}, {std::nanf(""), "00:00", "00:00"},
    };
    for (const auto& c : cases) {
        f.hud->MPTimer_Set(c.seconds);
        f.hud->MPItem_SetTimer(c.seconds);
        EXPECT_EQ(f.TextOf("mp_timer_text"), c.timer) << c.seconds;
        EXPECT_EQ(f.TextOf("item_timer"), c.item) << c.seconds;
    }
}

// A limit of zero means none and swaps the number for the no-limit element; setting 30 swaps them
// back. The first argument of a score call picks the local or remote style, whichever side is set.
// A negative second score hides the small number, while 7 shows it.
TEST(ActorHudMP, TheScoreLimitAndTheScores)
{
    HudFixture f(MultiplayerPage());
    f.hud->MPScore_SetLimit(0, true);
    EXPECT_TRUE(f.Area("mp_score_nolimit")->IsVisible());
    EXPECT_FALSE(f.Area("mp_score_limit")->IsVisible());
    f.hud->MPScore_SetLimit(30, true);
    EXPECT_EQ(f.TextOf("mp_score_limit"), "30");
    EXPECT_TRUE(f.Area("mp_score_limit")->IsVisible());
    EXPECT_FALSE(f.Area("mp_score_nolimit")->IsVisible());

    f.hud->MPScore_SetScore1(true, 12, -1);
    EXPECT_EQ(f.TextOf("mp_score_big1"), "12");
    EXPECT_FALSE(f.Area("mp_score_small1")->IsVisible());
    EXPECT_EQ(f.Area("mp_score_area1")->GetColor(), 0xff00ff00u) << "the local style";
    f.hud->MPScore_SetScore2(false, 3, 7);
    EXPECT_EQ(f.TextOf("mp_score_small2"), "7");
    EXPECT_TRUE(f.Area("mp_score_small2")->IsVisible());
    EXPECT_EQ(f.Area("mp_score_big2")->GetColor(), 0xffff0000u) << "the remote style";
    f.hud->MPTables_SetTeamScore(4, 11);
    EXPECT_EQ(f.TextOf("mp_tables_team_score"), "4 : 11");
}

// The modes are set one after another on the same HUD, so each change also has to undo the one
// before: hide the tables of the old mode and move the shared background.
TEST(ActorHudMP, TheGameModeChoosesAndPlacesTheTables)
{
    HudFixture f(MultiplayerPage());
    EXPECT_EQ(f.hud->MPTables_GetTable(0), nullptr) << "no mode yet";

    f.hud->MPTables_SetGameMode(4);
    // With two tables the first half stands left of the centre at -0.25. A mode with one table
    // puts the same background, and its own table, at 0.
    EXPECT_FLOAT_EQ(hud::PlacedAt(f.Area("mp_tables_background1")).x, -0.25f);
    EXPECT_FLOAT_EQ(hud::PlacedAt(Table(f, "mp_tables_elm_table1")).x, -0.25f);
    EXPECT_TRUE(Table(f, "mp_tables_elm_table2")->IsVisible());
    EXPECT_FALSE(Table(f, "mp_tables_dm_table1")->IsVisible());
    EXPECT_TRUE(f.Area("mp_tables_team_score")->IsVisible());
    EXPECT_EQ(f.hud->MPTables_GetTable(1), Table(f, "mp_tables_elm_table2"));
    EXPECT_EQ(f.TextOf("mp_tables_game_mode"), "#110034");

    f.hud->MPTables_SetGameMode(1);
    EXPECT_FLOAT_EQ(hud::PlacedAt(f.Area("mp_tables_background1")).x, 0.0f);
    EXPECT_FLOAT_EQ(hud::PlacedAt(Table(f, "mp_tables_dm_table1")).x, 0.0f);
    EXPECT_FALSE(Table(f, "mp_tables_dm_table2")->IsVisible());
    EXPECT_FALSE(Table(f, "mp_tables_elm_table1")->IsVisible());
    EXPECT_FALSE(f.Area("mp_tables_team_score")->IsVisible());
    EXPECT_EQ(f.hud->MPTables_GetTable(1), nullptr) << "one table";

    f.hud->MPTables_SetGameMode(8);
    EXPECT_TRUE(Table(f, "mp_table_wcs")->IsVisible()) << "the champion's table stands alone";
    EXPECT_EQ(f.hud->MPTables_GetTable(0), Table(f, "mp_table_wcs"));

    // The table of mode 8 was chosen just before, so null here shows that an unknown mode also
    // drops the earlier choice.
    f.hud->MPTables_SetGameMode(9);
    EXPECT_EQ(f.hud->MPTables_GetTable(0), nullptr) << "a mode outside 1 to 8 chooses nothing";
}

// The name of each game mode over the score tables is a text of the demo's library.
TEST(ActorHudMP, EveryGameModesNameOverTheTablesIsInTheDemoTextLibrary)
{
    // The ids are read from what the HUD shows instead of being repeated here, so a changed id is
    // checked against the library without editing this test.
    std::vector<uint32_t> ids;
    {
        // This scope ends the HUD before the data root is switched and the demo library is loaded.
        HudFixture f(MultiplayerPage());
        for (int32_t mode = 1; mode <= 6; ++mode) {
            f.hud->MPTables_SetGameMode(mode);
            const std::string shown = f.TextOf("mp_tables_game_mode");
            // This is a "starts with" test: rfind from position 0 can match only there. It has to
            // stop the test, since the next line drops the first character and reads the rest as a
            // number.
            ASSERT_EQ(shown.rfind('#', 0), 0u) << "mode " << mode << ": " << shown;
            ids.push_back(uint32_t(std::stoul(shown.substr(1))));
        }
    }
    FileRoots roots;
    platform::SetDataRoot((BinaryDir() / "demo_data").string());
    // The library is read from the demo data in the build directory, so that data must have been
    // built before this test runs.
    ASSERT_TRUE(TextDatabase_LoadTextLibrary("TextLib", 0, false));
    for (uint32_t id : ids) EXPECT_TRUE(TextDatabase::IsText(id)) << id;
    TextDatabase_FreeTextLibrary();
}

// The selection starts at table 0. Because that table has no rows, the step moves it to table 1
// and gives the two tables different row blends.
TEST(ActorHudMP, AnInteractiveTwoTableModeMovesOffAnEmptyTableAndBlendsTheOther)
{
    HudFixture f(MultiplayerPage());
    f.hud->ShowModule("mp_tables");
    f.hud->MPTables_SetGameMode(3);
    f.hud->MPTables_SetInteractive(true);
    // Checks the precondition: with a row in this table there would be no reason for the selection
    // to move.
    ASSERT_EQ(dynamic_cast<GuiTable*>(Table(f, "mp_tables_dm_table1"))->GetRowCount(), 0);
    f.hud->MPTables_AdvanceTime();
    EXPECT_EQ(f.hud->MPTables_GetSelectedTable(), 1);
    EXPECT_EQ(RowBlend(f, "mp_tables_dm_table2"), 1) << "normal";
    EXPECT_EQ(RowBlend(f, "mp_tables_dm_table1"), -1) << "transparent";
    // The arrows act at once, without a step. They can also select the empty table, since it is
    // the step that moves the selection off it.
    f.hud->MPTables_ArrowLeft();
    EXPECT_EQ(f.hud->MPTables_GetSelectedTable(), 0);
    f.hud->MPTables_ArrowRight();
    EXPECT_EQ(f.hud->MPTables_GetSelectedTable(), 1);
    EXPECT_FALSE(f.Area("mp_tables_area")->IsVisible()) << "shown only while the objectives key is held";
}

// The item is asked for once and never withdrawn. Each MPItem_AdvanceTime combines that request
// with the state of the score module, so hiding the score hides both the picture and the timer at
// the next step.
TEST(ActorHudMP, TheCarriedItemHidesWhileTheScoreIsHidden)
{
    HudFixture f(MultiplayerPage());
    f.hud->MPItem_SetVisible(true, true);
    f.hud->ShowModule("mp_score");
    f.hud->MPItem_AdvanceTime();
    EXPECT_TRUE(f.Area("item_texture")->IsVisible());
    f.hud->HideModule("mp_score");
    f.hud->MPItem_AdvanceTime();
    EXPECT_FALSE(f.Area("item_texture")->IsVisible());
    EXPECT_FALSE(f.Area("item_timer")->IsVisible());
}

// No step or ShowModule call is made, so the constructor alone must make the modules visible. This
// HUD is a second one using the fixture's properties; declared after the fixture, it is destroyed
// before them.
TEST(ActorHudMP, TheMultiplayerHudShowsItsThreeModules)
{
    HudFixture f(MultiplayerPage());
    ActorHud_MPBase hud(f.properties.get());
    for (const char* name : {"mp_timer", "mp_score", "mp_tables"}) EXPECT_TRUE(hud.IsModuleVisible(name)) << name;
}

}  // namespace
}  // namespace tvk::test
