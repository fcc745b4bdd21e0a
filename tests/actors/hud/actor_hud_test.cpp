// The HUD core: the module table, the first show, who gets a module step, frozen hidden modules,
// showing the HUD for a number of players, area switches with their events, page events, reset
// and the local player's instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "actors/hud/HudFixture.h"
#include "actors/hud/HudPlace.h"
#include "foundation/MTL.h"

namespace tvk::test {
namespace {

// Each test builds a HudFixture, which supplies the HUD, its page, its title and its player, then
// calls the HUD and reads the result back from the page's areas, the title's call counts and the
// registered player instance. The first AdvanceTime is special because it shows the page and ends
// the pending first show, so some tests take a zero-length step before the one they measure. Page
// events are observed through the page's visible time, which each of them sets to its own value.
// Tests that change the main-thread mark or the player colours put them back, since these outlive
// the fixture.
TEST(ActorHud, ModuleNamesFindTheirAreasWithoutRegardToCase)
{
    HudFixture f;
    struct Case {
        const char* module;
        const char* area;  // null: none
    };
    // Module and area names are separate sets: "HEALTH" leads to "health_bars" and "Adrenaline" to
    // "awareness_progress". "objectives" yields null just as an unknown name does.
    const Case cases[] = {
        {"HEALTH", "health_bars"},  {"health", "health_bars"},     {"Adrenaline", "awareness_progress"},
        {"status_bar", "status_bar"}, {"GamePlay", "gameplay"},   {"battery", "battery"},
        {"objectives", nullptr},    {"no_such_module", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.hud->GetModuleArea(c.module), c.area ? f.Area(c.area) : nullptr) << c.module;

    // A name the table lacks is the title's.
    f.title.areas["mini_map"] = f.Area("panel");
    EXPECT_EQ(f.hud->GetModuleArea("mini_map"), f.Area("panel"));
    f.hud->HideModule("mini_map");
    EXPECT_FALSE(f.Area("panel")->IsVisible());
    // A name that leads to no area reads as not visible.
    EXPECT_FALSE(f.hud->IsModuleVisible("no_such_module"));
    // Hiding, asking and showing use three spellings, so the test passes only if all of them reach
    // the same entry.
    f.hud->HideModule("HEALTH");
    EXPECT_FALSE(f.hud->IsModuleVisible("health"));
    f.hud->ShowModule("Health");
    EXPECT_TRUE(f.hud->IsModuleVisible("health"));
}

TEST(ActorHud, TheFirstStepShowsThePageWithItsFadeAfterConstructionAndReset)
{
    HudFixture f;
    EXPECT_FALSE(f.Page()->IsVisible()) << "built hidden";
    EXPECT_EQ(f.title.Count("load sounds"), 1);
    // The second round starts from the Reset that ends the first, which proves that Reset arms the
    // first show again as well as hiding the page.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(f.hud->IsPendingFirstShow());
        f.hud->AdvanceTime(0.05f);
        EXPECT_TRUE(f.hud->IsHudVisible()) << round;
        EXPECT_TRUE(f.Page()->IsInOnShowTransition()) << "with its fade";
        EXPECT_FALSE(f.hud->IsPendingFirstShow());
        f.hud->Reset();
        EXPECT_FALSE(f.hud->IsHudVisible()) << "reset hides the page";
    }
}

// A HUD made on the map-loading task leaves the main thread's GUI alone until its first advance.
TEST(ActorHud, AHudMadeOffTheMainThreadSetsItsPageUpOnItsFirstAdvance)
{
    HudFixture f;
    // The fixture's own HUD goes first, so the only one left to act on the page is the one the
    // loader thread makes.
    f.hud.reset();
    // The page is forced visible because a HUD built on the main thread hides it; if the loader's
    // constructor touched the page, the check after the join would see it hidden.
    f.Page()->SetVisible(true, false, false);
    // Marks this thread as the main one, so that the loader counts as a different thread.
    MTL::SetMainThread();
    std::thread loader([&] { f.hud = std::make_unique<ActorHud>(f.properties.get()); });
    // Joining before the page is read keeps the two threads from using it at once.
    loader.join();
    EXPECT_TRUE(f.Page()->IsVisible()) << "not touched from the loading task";
    f.hud->AdvanceTime(0.05f);
    MTL::ResetMainThread();
    EXPECT_TRUE(f.hud->IsHudVisible()) << "set up, then shown by the first advance";
    EXPECT_FALSE(f.hud->IsPendingFirstShow());
}

TEST(ActorHud, OnlyALocalPlayerOwnerGetsModuleSteps)
{
    struct Case {
        int32_t kind;
        bool steps;
    };
    // Kinds 0 to 2 get neither module steps nor the player's HUD instance; 3 and 6 get both.
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {6, true}};
    for (const Case& c : cases) {
        HudFixture f(HudTestPage(), c.kind);
        // The battery serves as the probe: 4 s less a step of 1 s leaves 3 when modules are
        // stepped, and stays at 4 when they are not.
        f.hud->BatteryProgressStart(4.0f);
        f.hud->AdvanceTime(1.0f);
        EXPECT_FLOAT_EQ(f.hud->GetBatteryRemaining(), c.steps ? 3.0f : 4.0f) << "kind " << c.kind;
        EXPECT_EQ(ActorHud::getPlayerHudPtr(), c.steps ? f.hud.get() : nullptr) << "kind " << c.kind;
        // The reference is compared only where an instance exists, because without one
        // getPlayerHud hands out a different object.
        if (c.steps) {
            EXPECT_EQ(&ActorHud::getPlayerHud(), f.hud.get());
        }
    }
}

TEST(ActorHud, AHiddenModuleIsFrozenUntilShownAgain)
{
    HudFixture f;
    // A step of no length uses up the first show before the health changes.
    f.hud->AdvanceTime(0.0f);
    f.player->health = 40.0f;
    f.hud->HideModule("health");
    f.hud->AdvanceTime(0.1f);
    // Health is already 40 here, so a bar that had been stepped would read 40 / 100 = 0.4.
    EXPECT_FLOAT_EQ(f.Bar("health_progress_bar_1")->GetValue(), 1.0f) << "not stepped while hidden";
    f.hud->ShowModule("health");
    f.hud->AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(f.Bar("health_progress_bar_1")->GetValue(), 0.4f);

    // The battery, a timed element, keeps its time while hidden.
    f.hud->BatteryProgressStart(2.0f);
    // The area is hidden directly and not through HideModule, so the freeze has to follow the
    // area's visibility.
    f.Area("battery")->SetVisible(false, false);
    f.hud->AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(f.hud->GetBatteryRemaining(), 2.0f);
}

TEST(ActorHud, ShowingTheHudPreparesThePiecesOfThePlayersTheWorldHas)
{
    HudFixture f;
    f.AddPlayer(2, ControllableObject::kFirstLocalPlayer + 1);
    f.hud->ShowHud(true);
    EXPECT_TRUE(f.hud->IsHudVisible());
    // The page has pieces for four players and the world has two, so sets 1 and 2 must show while
    // 3 and 4 stay hidden.
    for (int p = 1; p <= 4; ++p) {
        const bool on = p <= 2;
        const std::string n = std::to_string(p);
        // Only the crosshair names drop the number for the first player: player 1 has
        // "crosshair_area" but "health_progress_1", player 2 has "crosshair_area_2" and
        // "health_progress_2".
        const std::string s = p == 1 ? "" : "_" + n;
        for (const std::string& name : {"crosshair_area" + s, "crosshair_circle" + s, "crosshair_dot" + s,
                                        "crosshair_shoot" + s, "health_progress_" + n, "status_bar_" + n,
                                        "weapon_icon_" + n})
            EXPECT_EQ(f.Area(name.c_str())->IsVisible(), on) << name;
        // The colour is expected on all four bars, those of absent players included.
        EXPECT_EQ(f.Bar(("health_progress_bar_" + n).c_str())->GetColor(), ActorHud::kHealthColor);
        // Players count from 0 in the HUD's calls and from 1 in the page's names.
        EXPECT_TRUE(f.hud->IsWeaponChanged(p - 1)) << "every status bar refreshes";
    }
}

TEST(ActorHud, AShootingGalleryColoursTheHealthBarsByPlayerAndHidesTheGameLogs)
{
    // The position is found in one copy of the page text and used in another, which works as long
    // as HudTestPage returns the same text on both calls.
    const std::string page = HudTestPage().insert(HudTestPage().find("<area name=\"gameplay\"/>"),
                                                  "<area name=\"game_log\"/><area name=\"game_log2\"/>");
    struct Case {
        bool hotseat;
        int32_t hotseat_player;
        uint32_t first_bar_colour_index;
    };
    // Outside hotseat the first bar takes colour 0; in hotseat it takes the current player's, here
    // 2. Player 9 falls back to colour 0.
    const Case cases[] = {{false, 0, 0}, {true, 2, 2}, {true, 9, 0}};
    const uint32_t saved[2] = {GameParams::PLAYER_COLOR[0], GameParams::PLAYER_COLOR[2]};
    for (const Case& c : cases) {
        HudFixture f(page);
        // Two distinct values make a bar that took the wrong index fail the comparison.
        GameParams::PLAYER_COLOR[0] = 0xff000001u;
        GameParams::PLAYER_COLOR[2] = 0xff000003u;
        f.title.gallery = true;
        f.title.hotseat = c.hotseat;
        f.title.hotseat_player = c.hotseat_player;
        f.hud->ShowHud(true);
        EXPECT_EQ(f.Bar("health_progress_bar_1")->GetColor(), GameParams::PLAYER_COLOR[c.first_bar_colour_index]);
        EXPECT_EQ(f.Bar("health_progress_bar_1")->GetColor_h(), GameParams::PLAYER_COLOR[c.first_bar_colour_index]);
        EXPECT_FALSE(f.Area("game_log")->IsVisible());
        EXPECT_FALSE(f.Area("game_log2")->IsVisible());
        // The same HUD is shown again outside the gallery, so the hidden log has to be brought
        // back and not merely left alone.
        f.title.gallery = false;
        f.hud->ShowHud(false);
        EXPECT_TRUE(f.Area("game_log")->IsVisible());
    }
    GameParams::PLAYER_COLOR[0] = saved[0];
    GameParams::PLAYER_COLOR[2] = saved[1];
}

TEST(ActorHud, HidingTheHudHidesTheRootAreaOrTheWholePage)
{
    HudFixture f;
    f.hud->ShowHud(false);
    // With false only the root area goes and the page itself stays visible; with true, further
    // down, the page is hidden.
    f.hud->HideHud(false);
    EXPECT_FALSE(f.Area("hud_area")->IsVisible());
    EXPECT_TRUE(f.hud->IsHudVisible());
    f.hud->ShowHud(false);
    EXPECT_TRUE(f.Area("hud_area")->IsVisible()) << "showing brings the root back";
    f.hud->HideHud(true);
    EXPECT_FALSE(f.hud->IsHudVisible());
}

TEST(ActorHud, AreaSwitchesRunTheirPageEvents)
{
    HudFixture f;
    f.hud->HideArea("panel", false);
    EXPECT_FALSE(f.Area("panel")->IsVisible());
    // The hide event leaves 0.9 and the show event 0.8, so the time tells which of them ran last.
    EXPECT_FLOAT_EQ(f.PageTime(), 0.9f) << "on_hide_panel ran on the page";
    f.hud->ShowArea("panel", true);
    EXPECT_TRUE(f.Area("panel")->IsVisible());
    EXPECT_GT(f.Area("panel")->GetCurrentVisibleTime(), 0.0f) << "with its fade";
    EXPECT_FLOAT_EQ(f.PageTime(), 0.8f);
}

// The event of an area name too long for the event-name buffer is not run (not even a cut one).
TEST(ActorHud, AnAreaNameBeyondTheEventNameShowsWithoutAnEvent)
{
    const std::string name(125, 'a');
    std::string page = HudTestPage();
    // Both events go in before the root area. With the "on_show_" prefix the full name has 8 + 125
    // = 133 characters and the shortened one 8 + 119 = 127. If the long name were cut to 127
    // characters it would match the second event and set 2.6, so an unchanged time rules out both
    // the full and the cut event.
    page.insert(page.find("<area name=\"hud_area\">"),
                "<event name=\"on_show_" + name + "\">visible_time = \"2.5\";</event><event name=\"on_show_" +
                    name.substr(0, 119) + "\">visible_time = \"2.6\";</event>");
    page.insert(page.find("<area name=\"gameplay\"/>"), "<area name=\"" + name + "\" visible=\"0\"/>");
    HudFixture f(page);
    const float before = f.PageTime();
    f.hud->ShowArea(name.c_str(), false);
    EXPECT_TRUE(f.Area(name.c_str())->IsVisible());
    EXPECT_FLOAT_EQ(f.PageTime(), before) << "no event ran";
    // The test adds no area of this shorter name, yet its event still runs on the page.
    f.hud->ShowArea(name.substr(0, 119).c_str(), false);
    EXPECT_FLOAT_EQ(f.PageTime(), 2.6f) << "a name that fits runs its event";
}

TEST(ActorHud, RunEventRunsOnTheNamedAreaOrThePage)
{
    HudFixture f;
    f.hud->RunEvent("x", "target");
    EXPECT_FLOAT_EQ(f.Area("target")->GetVisibleTime(), 0.7f);
    f.hud->RunEvent("x", "missing");
    EXPECT_FLOAT_EQ(f.PageTime(), 0.7f) << "a missing area runs it on the page";
    // The calls from here on have no check of their own: a null area, a null event and an unknown
    // event must simply return.
    f.hud->RunEvent("x", nullptr);
    f.hud->RunEvent(nullptr, "target");
    f.hud->RunEvent("no_event", "target");
}

TEST(ActorHud, HighlightRequestsGoToTheTitlesAreas)
{
    HudFixture f;
    // The page does have a "panel", but highlighting looks only in the title's areas, so nothing
    // changes until the title lists it.
    f.hud->SetAreaHighlite("panel", true, false);
    EXPECT_FALSE(f.Area("panel")->IsHighlited()) << "not the title's area";
    f.title.areas["panel"] = f.Area("panel");
    f.hud->SetAreaHighlite("panel", true, false);
    EXPECT_TRUE(f.Area("panel")->IsHighlited());
}

TEST(ActorHud, WithoutThePageEveryOperationDoesNothing)
{
    // The only page has another name, so the HUD finds none and every call below has to cope with
    // a null page.
    HudFixture f(R"(<page name="other"/>)");
    EXPECT_EQ(f.hud->GetPage(), nullptr);
    f.hud->AdvanceTime(0.1f);
    f.hud->ShowHud(true);
    f.hud->ShowArea("x", true);
    f.hud->RunEvent("x", "y");
    f.hud->StatusBar_OnAim(0, false);
    f.hud->HealthBar_Show(0, 50.0f);
    f.hud->HealthBar_ShowAddEffect(0, 5.0f);
    f.hud->BatteryProgressStart(1.0f);
    f.hud->Reload_SetProgress(true, 0.5f);
    f.hud->Reset();
    EXPECT_FALSE(f.hud->IsHudVisible());
    EXPECT_FALSE(f.hud->IsModuleVisible("health"));
    EXPECT_EQ(f.hud->GetArea("x"), nullptr);
}

// Asked for the local player's HUD when there is none, the answer is a HUD of no owner and no page
// that takes every call and changes nothing (the reference was read through a null pointer).
TEST(ActorHud, WithoutALocalPlayersHudTheOneHandedOutDoesNothing)
{
    // Kind 2 is not a local player, so this HUD exists without becoming the player's instance.
    HudFixture f(HudTestPage(), 2);
    ASSERT_EQ(ActorHud::getPlayerHudPtr(), nullptr);
    f.hud->AdvanceTime(0.0f);
    // Taken after the first step, so that the pending first show cannot change it between here and
    // the comparison below.
    const bool shown = f.hud->IsHudVisible();
    ActorHud& none = ActorHud::getPlayerHud();
    EXPECT_NE(&none, f.hud.get());
    EXPECT_EQ(&none, &ActorHud::getPlayerHud()) << "one and the same every time";
    EXPECT_EQ(none.GetPage(), nullptr);
    EXPECT_EQ(none.GetOwner(), nullptr);
    none.ShowHud(true);
    none.Notification_SetTextASCII("nobody", true);
    none.Crosshair_SetPosition(0, VECTOR2(0.25f, 0.25f));
    none.AdvanceTime(0.1f);
    EXPECT_FALSE(none.IsHudVisible());
    EXPECT_EQ(f.hud->IsHudVisible(), shown) << "the page's own HUD is left alone";
    // Asking for the substitute must not register it as the player's HUD.
    EXPECT_EQ(ActorHud::getPlayerHudPtr(), nullptr);
}

TEST(ActorHud, DestructionGivesUpTheInstanceAndTheTitlesSounds)
{
    HudFixture f;
    EXPECT_EQ(ActorHud::getPlayerHudPtr(), f.hud.get());
    f.hud.reset();
    EXPECT_EQ(ActorHud::getPlayerHudPtr(), nullptr);
    EXPECT_EQ(f.title.Count("destroy sounds"), 1);
}

// The game core tears the GUI down before the world and its actors.
TEST(ActorHud, AHudOutlivingTheGuiLeavesItsPageAlone)
{
    HudFixture f;
    // The GUI and its global pointer go before the HUD, so the HUD's destructor runs with no page
    // left to touch, but still has to release the title's sounds.
    f.gui.gui.reset();
    g_gui = nullptr;
    f.hud.reset();
    EXPECT_EQ(f.title.Count("destroy sounds"), 1);
}

// The HUD writes positions and sizes straight into an element's placement: an area and a text end
// as the GUI's own typed attribute writes leave them.
TEST(ActorHud, PlacingAndSizingLeaveWhatTheAttributeWritesLeave)
{
    HudFixture f;
    for (const char* name : {"target", "caption"}) {
        GuiArea* area = f.Area(name);
        GuiVariable position, size;
        position.SetVECTOR2Mask(VECTOR2(0.25f, -0.125f), hud::kCentredFraction);
        size.SetVECTOR2Mask(VECTOR2(84.0f, 42.0f), 0);
        area->SetAttributeVar(GuiArea::KEY_POSITION, position, false);
        area->SetAttributeVar(GuiArea::KEY_SIZE, size, false);
        // This is a copy and not a reference, because the same placement is overwritten next.
        const GuiPlacement expected = area->Placement();
        // Positions, sizes and masks are all spoiled first; otherwise Place and Resize could do
        // nothing and still match what the attribute writes left.
        area->Placement().position = VECTOR2(9.0f, 9.0f);
        area->Placement().position_mask = 0;
        area->Placement().size = VECTOR2(1.0f, 1.0f);
        area->Placement().size_mask = GUI_POS_X_FRACTION;
        hud::Place(area, VECTOR2(0.25f, -0.125f));
        hud::Resize(area, 84.0f, 42.0f);
        const GuiPlacement& got = area->Placement();
        EXPECT_EQ(got.position.x, expected.position.x) << name;
        EXPECT_EQ(got.position.y, expected.position.y) << name;
        EXPECT_EQ(got.position_mask, expected.position_mask) << name;
        EXPECT_EQ(got.size.x, expected.size.x) << name;
        EXPECT_EQ(got.size.y, expected.size.y) << name;
        EXPECT_EQ(got.size_mask, expected.size_mask) << name;
    }
}

}  // namespace
}  // namespace tvk::test
