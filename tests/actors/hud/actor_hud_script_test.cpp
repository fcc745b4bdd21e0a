// The script class "ActorHud": every argument error's text, the optional arguments, what the calls
// reach on the page, numbers beyond 32 bits, the HUD from its properties, and a deleted HUD.
#include <gtest/gtest.h>

#include "actors/hud/HudFixture.h"
#include "actors/ActorProperties_SPBase.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// gtest builds a new object of this class for each test, so each test starts with its own page,
// HUD and script state. The constructor makes the HUD and the properties reachable from scripts as
// the globals "hud" and "props".
class ActorHudScriptTest : public ::testing::Test {
protected:
    ActorHudScriptTest()
    {
        // Push leaves the script object on top of the Lua stack and lua_setglobal pops it into the
        // named global, so each Push has to be followed directly by its own lua_setglobal.
        ScriptBinding<ActorHud>::Push(state.L(), f.hud.get(), false);
        lua_setglobal(state.L(), "hud");
        ScriptBinding<ActorProperties>::Push(state.L(), f.properties.get(), false);
        lua_setglobal(state.L(), "props");
    }

    // Members are destroyed in reverse order: the script state, declared last, goes first, while
    // the objects its globals refer to still exist. Keep the fixture above the state.
    HudFixture f;
    ScriptTestState state;
};

// Each row holds a script, whether it should succeed, and the text expected. The texts are
// compared as they stand, odd wording included, so rewording a message in a binding means changing
// its row here.
TEST_F(ActorHudScriptTest, EveryArgumentErrorRaisesItsText)
{
    // SetText has two different errors: one for argument types, one for a name that gives no text
    // area. "missing" and "panel" both get the second, although "panel" is an area of the page,
    // because it is not a text. MinigameCounterShow has one message for both a wrong count and a
    // wrong type, so (1, 2) gets the same text as no argument.
    const ScriptCase cases[] = {
        {"hud:ShowModule({})", false, "ShowModule: Wrong parameter, expected string!"},
        {"hud:HideModule()", false, "HideModule: Wrong parameter, expected string!"},
        {"hud:ShowArea(nil, true)", false, "ShowArea: Wrong parameter, expected string!"},
        {"hud:HideArea(true)", false, "HideArea: Wrong parameter, expected string!"},
        {"hud:RunEvent()", false, "RunEvent: Wrong parameter, expected string (and string)!"},
        {"hud:RunEvent('x', {})", false, "RunEvent: Wrong parameter, expected string (and string)!"},
        {"hud:SetText('caption')", false, "SetText: Wrong parameter, expected (string, string) or (string, number)!"},
        {"hud:SetText('caption', true)", false, "SetText: Wrong parameter, expected (string, string) or (string, number)!"},
        {"hud:SetText({}, 'a')", false, "SetText: Wrong parameter, expected (string, string) or (string, number)!"},
        {"hud:SetText('missing', 'a')", false, "SetText: Wrong text area name, area not found in HUD!"},
        {"hud:SetText('panel', 'a')", false, "SetText: Wrong text area name, area not found in HUD!"},
        {"hud:SetAreaHighlite('a', true)", false, "SetAreaHighlite: Wrong parameter, expected string, bool, bool!"},
        {"hud:SetAreaHighlite('a', 1, true)", false, "SetAreaHighlite: Wrong parameter, expected string, bool, bool!"},
        {"hud:IsModuleVisible()", false, "IsModuleVisible: Wrong parameter, expected string!"},
        {"hud:CompassBar_SetRotation('x')", false, "CompassBar_SetRotation: Wrong parameter, expected float!"},
        {"hud:Notification_SetText(true)", false,
         "Notification_SetText: Wrong parameter, expected number (text id) or string!"},
        {"hud:UseInfo_SetInteractionIcon()", false, "UseInfo_SetInteractionIcon: Wrong parameter, expected string!"},
        {"hud:UseInfo_SetTextASCII({})", false, "UseInfo_SetTextASCII: Wrong parameter, expected string!"},
        {"hud:UseInfo_SetTextID('a')", false, "UseInfo_SetTextID: Wrong parameter, expected int!"},
        {"hud:UseInfo_SetTextID2(1)", false,
         "UseInfo_SetTextID2: Wrong number of parameters, expected 2 parameters (int, int)!"},
        {"hud:UseInfo_SetTextID2('a', 1)", false, "UseInfo_SetTextID2: Wrong 1. parameter, expected int!"},
        {"hud:UseInfo_SetTextID2(1, 'b')", false, "UseInfo_SetTextID2: Wrong 2. parameter, expected int!"},
        {"hud:UseInfo_SetProgress()", false,
         "UseInfo_SetProgress: Wrong number of parameters, expected 1 or 2 parameters (bool, (float))!"},
        {"hud:UseInfo_SetProgress(1)", false, "UseInfo_SetProgress: Wrong 1. parameter, expected bool!"},
        {"hud:UseInfo_SetProgress(true, 'x')", false, "UseInfo_SetProgress: Wrong 2. parameter, expected float!"},
        {"hud:ShowBossHealth(5)", false, "ShowBossHealth: Wrong parameter, expected BaseActor!"},
        {"hud:MinigameCounterShow()", false,
         "MinigameCounterShow: Wrong number of parameters, expected bool or (bool, int) or (bool, int int)!"},
        {"hud:MinigameCounterShow(1, 2)", false,
         "MinigameCounterShow: Wrong number of parameters, expected bool or (bool, int) or (bool, int int)!"},
        {"hud:MinigameCounterShow(true, 1, 2, 3)", false,
         "MinigameCounterShow: Wrong number of parameters, expected bool or (bool, int) or (bool, int int)!"},
        {"hud:BatteryProgressStart('x')", false, "BatteryProgressStart: Wrong parameter, expected float!"},
        {"hud:GameLog2_SetText()", false, "GameLog2_SetText: Wrong parameter, expected string!"},
        {"hud:GameLog2_SetTextID('a')", false, "GameLog2_SetTextID: Wrong parameters, expected int or (int, int)!"},
        {"hud:GameLog2_SetTextID(1, 2, 3)", false, "GameLog2_SetTextID: Wrong parameters, expected int or (int, int)!"},
    };
    ExpectScriptCases(state, cases);
}

// Text ids, counts and totals beyond 32 bits are wrong parameters, not their low 32 bits; the whole
// 32-bit range is taken.
TEST_F(ActorHudScriptTest, NumbersBeyondThirtyTwoBitsAreWrongParameters)
{
    // Cutting these numbers to their low 32 bits would turn them into ordinary values: 2^32 + 5
    // would become text id 5, -2^31 - 1 would become 2147483647, and 2^32 or 2^40 would become 0.
    // 0/0 is NaN and has no integer value at all. The last two rows are the largest and smallest
    // 32-bit integers and have to succeed, so a range check that is off by one at either end shows
    // up here.
    const ScriptCase cases[] = {
        {"hud:SetText('caption', 2^32 + 5)", false,
         "SetText: Wrong parameter, expected (string, string) or (string, number)!"},
        {"hud:SetText('caption', -2^31 - 1)", false,
         "SetText: Wrong parameter, expected (string, string) or (string, number)!"},
        {"hud:SetText('caption', 0/0)", false, "SetText: Wrong parameter, expected (string, string) or (string, number)!"},
        {"hud:Notification_SetText(2^40)", false,
         "Notification_SetText: Wrong parameter, expected number (text id) or string!"},
        {"hud:UseInfo_SetTextID(2^32)", false, "UseInfo_SetTextID: Wrong parameter, expected int!"},
        {"hud:UseInfo_SetTextID2(1, 1e300)", false, "UseInfo_SetTextID2: Wrong 2. parameter, expected int!"},
        {"hud:MinigameCounterShow(true, 1, 2^33)", false,
         "MinigameCounterShow: Wrong number of parameters, expected bool or (bool, int) or (bool, int int)!"},
        {"hud:GameLog2_SetTextID(1, 2^32)", false, "GameLog2_SetTextID: Wrong parameters, expected int or (int, int)!"},
        {"hud:SetText('caption', 2^31 - 1)", true, ""},
        {"hud:UseInfo_SetTextID(-2^31)", true, ""},
    };
    ExpectScriptCases(state, cases);
}

TEST_F(ActorHudScriptTest, CallsReachTheHud)
{
    // For a script that succeeds, the text is its return values joined by commas. Hiding 'HEALTH'
    // and asking for 'health' shows that case does not matter in module names, and an unknown name
    // reads as not visible instead of raising an error. UseInfo_SetTextUNICODE accepts even a
    // table and leaves the use info hidden. ShowBossHealth takes the HUD object itself without an
    // error, while the number 5 in the error table is refused.
    const ScriptCase cases[] = {
        {"hud:HideModule('HEALTH') return hud:IsModuleVisible('health')", true, "false"},
        {"hud:ShowModule('health') return hud:IsModuleVisible('health'), hud:IsModuleVisible('nothing')", true,
         "true, false"},
        {"hud:SetText('caption', 130095)", true, ""},
        {"hud:UseInfo_IsVisible() hud:UseInfo_SetTextUNICODE(1, {}) return hud:UseInfo_IsVisible()", true, "false"},
        {"hud:ShowBossHealth(hud) hud:HideBossHealth() hud:MinigameCounterShow(true, 2)", true, ""},
    };
    ExpectScriptCases(state, cases);
    // In the HUD's texts "#" marks a text id. The caption is overwritten three times, so each
    // expectation has to come before the next script: the number 130095 and the string '12' both
    // become ids, and only 'twelve' stays literal.
    EXPECT_EQ(f.TextOf("caption"), "#130095") << "a number is a text id, not its digits";
    ASSERT_TRUE(state.Run("hud:SetText('caption', '12')").ok);
    EXPECT_EQ(f.TextOf("caption"), "#12") << "a string that reads as a number is a text id too";
    ASSERT_TRUE(state.Run("hud:SetText('caption', 'twelve')").ok);
    EXPECT_EQ(f.TextOf("caption"), "twelve");
    EXPECT_FALSE(f.Text("caption")->GetText().safe) << "script texts are 8-bit texts, not safe";

    // The order matters: the hide without a second argument leaves a fade running, so the time of
    // 0 after ShowArea with false shows that the fade was ended and not merely absent.
    ASSERT_TRUE(state.Run("hud:HideArea('panel')").ok);
    EXPECT_GT(f.Area("panel")->GetCurrentVisibleTime(), 0.0f) << "with the name alone the area fades";
    ASSERT_TRUE(state.Run("hud:ShowArea('panel', false)").ok);
    EXPECT_EQ(f.Area("panel")->GetCurrentVisibleTime(), 0.0f) << "at once";

    // Event 'x' sets the visible time of whatever it runs on to 0.7. The page's time is put back
    // to 0.2 before each later call, since otherwise the 0.7 of one call would make the next
    // expectation pass without the event running. A number as second argument is accepted here,
    // while a table is an argument error.
    ASSERT_TRUE(state.Run("hud:RunEvent('x', 'target')").ok);
    EXPECT_FLOAT_EQ(f.Area("target")->GetVisibleTime(), 0.7f);
    f.Page()->SetAttribute("visible_time", "0.2");
    ASSERT_TRUE(state.Run("hud:RunEvent('x', nil)").ok);
    EXPECT_FLOAT_EQ(f.PageTime(), 0.7f) << "nil: on the page";
    f.Page()->SetAttribute("visible_time", "0.2");
    ASSERT_TRUE(state.Run("hud:RunEvent('x', 5)").ok);
    EXPECT_FLOAT_EQ(f.PageTime(), 0.7f) << "a number names no area: on the page";

    // The area is entered in the title's own table under the name the script passes before the
    // highlight call is made.
    f.title.areas["panel"] = f.Area("panel");
    ASSERT_TRUE(state.Run("hud:SetAreaHighlite('panel', true, false)").ok);
    EXPECT_TRUE(f.Area("panel")->IsHighlited());

    ASSERT_TRUE(state.Run("hud:BatteryProgressStart(6)").ok);
    EXPECT_FLOAT_EQ(f.hud->GetBatteryTotal(), 6.0f);
    ASSERT_TRUE(state.Run("hud:BatteryProgressStop()").ok);
    EXPECT_FALSE(f.Area("battery")->IsVisible());
}

TEST_F(ActorHudScriptTest, ThePropertiesHandOutTheirHudAndADeletedHudIsNotReached)
{
    // The fixture's HUD is not the properties' own: give the properties one of theirs.
    EXPECT_EQ(state.Run("return props:GetHud()").text, "nil");
    // This deletes the object behind the script global "hud", so scripts later in this test must
    // use the HUD of the new properties instead.
    f.hud.reset();
    auto sp = std::make_unique<ActorProperties_SPBase>(f.player);
    sp->CreateHud();
    ScriptBinding<ActorProperties>::Push(state.L(), sp.get(), false);
    lua_setglobal(state.L(), "sp");
    // "held" is a global, not a local, so it outlives this script and still refers to the HUD when
    // the later script runs. The module is hidden here on purpose, as the starting point for the
    // last check.
    ASSERT_TRUE(state.Run("held = sp:GetHud() held:HideModule('health')").ok);
    EXPECT_FALSE(f.Area("health_bars")->IsVisible());
    sp->DestroyHud();
    // The call must fail as a script error and leave the page alone. The area was hidden before,
    // so if it is still hidden the ShowModule did not get through to the page.
    const ScriptTestState::Result after = state.Run("held:ShowModule('health')");
    EXPECT_FALSE(after.ok) << "a deleted HUD raises an error: " << after.text;
    EXPECT_FALSE(f.Area("health_bars")->IsVisible());
}

}  // namespace
}  // namespace tvk::test
