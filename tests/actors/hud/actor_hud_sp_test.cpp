// The single-player properties' HUD: made for the first local player only, with the single-player
// modules shown and the multiplayer panels hidden, advanced by the properties, destroyed with them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "actors/ActorProperties_SPBase.h"
#include "actors/hud/ActorHud_SPBase.h"
#include "actors/hud/HudFixture.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

// These two lists both build the page and drive the checks, so a module name added to one of them
// is given an area and tested without further changes.
const char* const kShown[] = {"targets", "damage_bars", "crosshair", "objectives", "pda", "status_bar",
                              "compass_bar", "night_vision", "use_info", "game_log", "subtitles", "timer_area"};
const char* const kHidden[] = {"mp_timer", "mp_score", "mp_tables"};

// The test page with every module area the single-player HUD switches, each in the opposite state.
std::string ModulePage()
{
    // The areas to be shown start with visible="0" and the ones to be hidden start without it, so
    // an area the HUD never touches fails its check. They go in front of the "gameplay" area; if
    // the test page lost that exact text, find would return npos and insert would throw.
    std::string modules;
    for (const char* name : kShown) modules += std::string("<area name=\"") + name + "\" visible=\"0\"/>";
    for (const char* name : kHidden) modules += std::string("<area name=\"") + name + "\"/>";
    std::string page = HudTestPage();
    return page.insert(page.find("<area name=\"gameplay\"/>"), modules);
}

TEST(ActorHudSP, OnlyTheFirstLocalPlayerGetsTheSinglePlayerHud)
{
    struct Case {
        int32_t kind;
        bool hud;
    };
    const Case cases[] = {{ControllableObject::kFirstLocalPlayer, true},
                          {ControllableObject::kFirstLocalPlayer + 1, false},
                          {INPUT_AI, false},
                          {INPUT_REMOTE_PLAYER, false}};
    for (const Case& c : cases) {
        HudFixture f(ModulePage());
        // The fixture's own HUD goes first, so the module states checked below come from the HUD
        // the properties make.
        f.hud.reset();
        HudActor* owner = f.AddPlayer(7, c.kind);
        ActorProperties_SPBase properties(owner);
        properties.CreateHud();
        EXPECT_EQ(properties.GetHud() != nullptr, c.hud) << "kind " << c.kind;
        // For the other kinds there is no HUD to look at, and the areas keep their opposite
        // states, so the checks below would fail.
        if (!c.hud) continue;
        EXPECT_NE(dynamic_cast<ActorHud_SPBase*>(properties.GetHud()), nullptr);
        for (const char* name : kShown) EXPECT_TRUE(f.Area(name)->IsVisible()) << name;
        for (const char* name : kHidden) EXPECT_FALSE(f.Area(name)->IsVisible()) << name;
    }
}

// The count of "destroy sounds" stands for deleted HUDs: 1 for the fixture's, 2 after DestroyHud,
// 3 when the second CreateHud replaces the first, and 4 when the properties leave their scope. The
// static player pointer has to follow each time, so that it does not point at a deleted HUD.
TEST(ActorHudSP, ThePropertiesAdvanceAndDestroyTheirHud)
{
    HudFixture f(ModulePage());
    f.hud.reset();
    ASSERT_EQ(f.title.Count("destroy sounds"), 1) << "the fixture's own HUD";
    {
        ActorProperties_SPBase properties(f.player);
        properties.CreateHud();
        ActorHud* hud = properties.GetHud();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(ActorHud::getPlayerHudPtr(), hud);
        properties.AdvanceTime(0.02f);
        EXPECT_TRUE(hud->IsHudVisible()) << "the first step shows the page";
        properties.ShowHealthProgress(true);
        EXPECT_TRUE(properties.GetShowHealthProgress());
        properties.ShowHealthProgress(false);
        properties.DestroyHud();
        EXPECT_EQ(properties.GetHud(), nullptr);
        EXPECT_EQ(ActorHud::getPlayerHudPtr(), nullptr);
        properties.CreateHud();
        properties.CreateHud();  // a second one replaces the first
        EXPECT_EQ(f.title.Count("destroy sounds"), 3);
    }
    EXPECT_EQ(f.title.Count("destroy sounds"), 4) << "the properties delete their HUD";
    EXPECT_EQ(ActorHud::getPlayerHudPtr(), nullptr);
}

// The rotation is set to 0 between saving and loading; without that, the 30 would still be there
// even if LoadState did nothing.
TEST(ActorHudSP, TheCompassRotationGoesThroughTheSavedBlock)
{
    HudFixture f(ModulePage());
    f.hud.reset();
    ActorProperties_SPBase properties(f.player);
    properties.CreateHud();
    ASSERT_NE(properties.GetHud(), nullptr);
    properties.GetHud()->CompassBar_SetRotation(30.0f);
    bool ok = false;
    // SavePart reports the result of SaveState through ok, which has to be checked before the part
    // is loaded.
    const SavedPart part = SavePart([&](scStream& stream) { return properties.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    properties.GetHud()->CompassBar_SetRotation(0.0f);
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return properties.LoadState(stream); }));
    EXPECT_NEAR(properties.GetHud()->CompassBar_GetRotation(), 30.0f, 1e-4f);
}

}  // namespace
}  // namespace tvk::test
