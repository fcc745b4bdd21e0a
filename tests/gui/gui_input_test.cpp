// GUI input: messages reach only the current page, dropped in a frame whose keys a capture
// consumed; the mouse; the controls page's key capture; the tooltip; the gameplay lock.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiArea.h"
#include "gui/GuiButton.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "platform/Clock.h"
#include "support/GuiFixture.h"
#include "support/InputRig.h"

namespace {

using tvk::test::GuiFixture;
using tvk::test::InputRig;

// Connects the rig's input to the host and adds no page; each test builds the pages it needs and
// makes one of them current.
class GuiInput : public ::testing::Test {
protected:
    GuiInput() { f.host.input = rig.input.get(); }
    // Input is polled before the GUI advances, so what a test queued on the rig takes effect
    // within this one frame.
    void Frame(float dt = 1.0f / 30.0f)
    {
        rig.Poll();
        f.gui->AdvanceTime(dt);
        f.gui->Render();
    }
    InputRig rig;  // its key bindings exist before the manager's controller looks them up
    GuiFixture f;
};

// The second page is visible and has a button of the same name and place, but it is not the
// current page. The trace must hold the one entry exactly, which also rules out a second delivery
// of the same press.
TEST_F(GuiInput, KeysGoToTheCurrentPageOnly)
{
    GuiPage* menu = f.AddPage(R"(<page name="menu" cursor="1">
        <event name="play">$GAME.play = "1";</event>
        <button name="play" position="100,100" size="200,40" on_accept="play"/>
    </page>)");
    GuiPage* other = f.AddPage(R"(<page name="other" cursor="1" visible="1">
        <event name="play">$GAME.other = "1";</event>
        <button name="play" position="100,100" size="200,40" on_accept="play"/>
    </page>)");
    ASSERT_TRUE(menu && other);
    f.gui->SetCurrentPage(menu, false, true);
    for (int i = 0; i < 10; ++i) Frame();
    rig.Key(SDL_SCANCODE_RETURN, true);
    Frame();
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game play=1"});
}

TEST_F(GuiInput, MouseMotionClampsToTheScreenAndPagesSeeThePositionBeforeTheMove)
{
    GuiPage* menu = f.AddPage(R"(<page name="menu" cursor="1">
        <button name="a" position="0,0" size="100,100"/>
        <button name="b" position="600,300" size="100,100"/>
    </page>)");
    f.gui->SetCurrentPage(menu, false, true);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(menu->GetCurrentButton(), menu->GetButton("a", false));
    // Button "b" covers 600 to 700 across and 300 to 400 down, so the centre at (640, 360) lies on
    // it. Until the mouse moves, "a" stays the current button although the pointer is not over it.
    rig.Motion(20, 20);  // the pointer starts at the centre, over "b", and moves 20 pixels
    Frame();
    EXPECT_EQ(menu->GetCurrentButton(), menu->GetButton("b", false))
        << "the move is delivered with the position from before it (640, 360)";
    // Every push is far larger than the screen, and the position still ends on the edge itself,
    // 1280 by 720, not one pixel before it.
    for (int i = 0; i < 30; ++i) {
        rig.Motion(5000, 5000);
        Frame();
    }
    float x = 0.0f, y = 0.0f;
    f.gui->GetPhysicalMousePosition(x, y);
    EXPECT_EQ(x, 1280.0f);
    EXPECT_EQ(y, 720.0f);
}

// The two digits in the button's name tie the parts together: "b07" highlights the area "a07" and
// writes the option "key_binding_07". The texts "t07" and "t12" show the bindings with their own
// numbers.
TEST_F(GuiInput, TheControlsCaptureStoresTheKeyAndRefreshesTheTexts)
{
    GuiPage* controls = f.AddPage(R"(<page name="controls" cursor="1">
        <area name="a07"/><text name="t07"/><text name="t12"/>
        <button name="b07" position="0,0" size="100,20"/>
        <button name="x" position="0,40" size="100,20"/>
    </page>)");
    f.gui->SetCurrentPage(controls, false, true);
    for (int i = 0; i < 10; ++i) Frame();
    GuiButton* b07 = controls->GetButton("b07", false);
    ASSERT_EQ(controls->GetCurrentButton(), b07);
    // A binding that this capture does not change. Its appearance in "t12" later shows that the
    // end of a capture refreshes the other texts as well.
    f.host.values["options 0.key_binding_12"] = "Q";
    f.gui->ControlsKeyEventCallbackBegin(controls, b07);
    EXPECT_TRUE(controls->GetArea("a07", false)->IsHighlited());
    EXPECT_FALSE(f.gui->IsMenuMouseEnabled());
    // Grave and Enter are ignored: the capture goes on and Enter does not press anything.
    rig.Key(SDL_SCANCODE_GRAVE, true);
    rig.Key(SDL_SCANCODE_RETURN, true);
    Frame();
    EXPECT_TRUE(f.host.trace.empty());
    rig.Key(SDL_SCANCODE_K, true);
    // Down arrives in the same frame as K. If the page saw it, the current button could move on to
    // "x", which lies below "b07".
    rig.Key(SDL_SCANCODE_DOWN, true);
    Frame();
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"options 0.key_binding_07=K"});
    EXPECT_FALSE(controls->GetArea("a07", false)->IsHighlited());
    EXPECT_TRUE(f.gui->IsMenuMouseEnabled());
    char text[kGuiValueSize] = {};
    controls->GetArea("t12", false)->GetAttribute("text", text);
    EXPECT_STREQ(text, "Q");
    EXPECT_EQ(controls->GetCurrentButton(), b07) << "the frame's Down was consumed with the key";

    // Escape ends a capture and keeps the old binding.
    f.host.trace.clear();
    // A second capture on the same button. The empty trace shows that Escape was not stored as a
    // key, and the highlight goes as it does after a normal end.
    f.gui->ControlsKeyEventCallbackBegin(controls, b07);
    rig.Key(SDL_SCANCODE_ESCAPE, true);
    Frame();
    EXPECT_TRUE(f.host.trace.empty());
    EXPECT_FALSE(controls->GetArea("a07", false)->IsHighlited());
}

TEST_F(GuiInput, ACaptureIgnoresButtonsWithShortNames)
{
    GuiPage* controls = f.AddPage(R"(<page name="c" cursor="1"><button name="b" position="0,0" size="10,10"/></page>)");
    f.gui->SetCurrentPage(controls, false, true);
    for (int i = 0; i < 10; ++i) Frame();
    f.gui->ControlsKeyEventCallbackBegin(controls, controls->GetButton("b", false));
    rig.Key(SDL_SCANCODE_K, true);
    Frame();
    EXPECT_TRUE(f.host.trace.empty()) << "a name without its two digits binds nothing";
}

TEST_F(GuiInput, TheGameplayLockHoldsWhileAPageHasInputAnd200msAfter)
{
    tvk::platform::SetManualTick(1000);
    GuiPage* page = f.AddPage(R"(<page name="p"/>)");
    EXPECT_FALSE(f.gui->IsLockedControlsTime());
    f.gui->SetCurrentPage(page, false, true);
    EXPECT_TRUE(f.gui->IsLockedControlsTime());
    // The cast selects the overload that takes a page; a plain nullptr would fit the one that
    // takes a name just as well.
    f.gui->SetCurrentPage(static_cast<GuiPage*>(nullptr), true, true);
    // The page gave up the input at tick 1000, so 199 ms have passed here and the lock still
    // holds. At 1200 the full 200 ms are over and it is released.
    tvk::platform::SetManualTick(1199);
    EXPECT_TRUE(f.gui->IsLockedControlsTime());
    tvk::platform::SetManualTick(1200);
    EXPECT_FALSE(f.gui->IsLockedControlsTime());
    // The manual tick would otherwise stay in force for the tests that run after this one.
    tvk::platform::ResetClock();
}

TEST_F(GuiInput, TheTooltipFollowsTheTargetAndStaysOnTheScreen)
{
    // The tooltip is an area of the "$globals" page, found by its name. Its declared height of 40
    // does not last: showing a tooltip fits the height to the text.
    f.AddPage(R"(<page name="$globals">
        <area name="$area_tooltip" size="300,40"><text name="text" position="4,3" font_size="20"/></area>
    </page>)");
    GuiPage* page = f.AddPage(R"(<page name="p" cursor="1">
        <button name="right" position="1200,100" size="80,20" tooltip_text="hello there"/>
        <button name="bottom" position="100,700" size="80,20" tooltip_text="low"/>
        <button name="none" position="600,300" size="80,40"/>
    </page>)");
    f.gui->SetCurrentPage(page, false, true);
    for (int i = 0; i < 10; ++i) Frame();
    GuiArea* tooltip = f.gui->GetTooltipArea();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_FALSE(tooltip->IsVisible());
    // The arguments are a distance, not a place: (640 + 600, 360 - 250) is (1240, 110), on the
    // button "right".
    f.gui->SetPhysicalMousePosition(600, -250);  // from the centre to (1240, 110)
    Frame();
    ASSERT_TRUE(tooltip->IsVisible());
    const GuiPlacement& place = tooltip->Placement();
    EXPECT_FLOAT_EQ(place.position.x + place.size.x, 1280.0f) << "pushed left to end at the edge";
    // 15 pixels below the pointer, which is at 110.
    EXPECT_FLOAT_EQ(place.position.y, 125.0f);
    EXPECT_EQ(place.size.y, 2.0f * 3.0f + 21.0f) << "the text's height and equal margins";
    f.gui->SetPhysicalMousePosition(-1140, 600);  // to (100, 710)
    Frame();
    // With the pointer at 710 the usual place would be 725, below the screen, so the tooltip is
    // moved up until its lower edge is at 720.
    EXPECT_FLOAT_EQ(tooltip->Placement().position.y, 720.0f - tooltip->Placement().size.y) << "pushed up";
    // From (100, 710) to (600, 310), which is on the button "none"; having no tooltip text, it
    // hides the area.
    f.gui->SetPhysicalMousePosition(500, -400);  // over no tooltip
    Frame();
    EXPECT_FALSE(tooltip->IsVisible());
}

}  // namespace

namespace {

TEST_F(GuiInput, KeyNamesOfActionsAndTagsInTexts)
{
    GuiPage* page = f.AddPage(R"(<page name="p" visible="1">
        <text name="t" size="1200,40" font_size="20" parse_text="1" text="Press {Accept} or {Back}, not {Nothing}"/>
    </page>)");
    // Schemas 0 and 3 give the same key, while 15 and -1 are out of range and give -1. So does an
    // action looked up in a section that does not have it.
    EXPECT_EQ(f.gui->GetKeyIndexGui(0, "Accept"), 55);
    EXPECT_EQ(f.gui->GetKeyIndexGui(3, "Accept"), 55) << "the schema of the GUI's sections wraps";
    EXPECT_EQ(f.gui->GetKeyIndexGui(15, "Accept"), -1) << "outside the 15 sections";
    EXPECT_EQ(f.gui->GetKeyIndexActor(6, "Accept"), -1);
    EXPECT_EQ(f.gui->GetKeyIndexWeapon(-1, "Accept"), -1);
    // The page is visible without being current, which is enough for it to be drawn. The lines are
    // read only after that.
    f.gui->Render();
    GuiText* text = dynamic_cast<GuiText*>(page->GetArea("t", false));
    ASSERT_EQ(text->GetLines().size(), 1u);
    std::u16string shown;
    for (const wchar16* c = text->GetLines()[0].text.get(); *c; ++c) shown += char16_t(*c);
    // A tag that names no action stays in the text with its braces.
    EXPECT_EQ(shown, u"Press Enter or Escape, not {Nothing}");
}

// The text starts at 480 + 3 * 9 = 507 characters, which still fits. Each tag of 9 becomes a name
// of 11, so the full result would be 513, and the last name loses its final two letters. The very
// wide text element keeps it all on one line.
TEST_F(GuiInput, KeyNameSubstitutionStopsAt511Characters)
{
    // Each "{Accept2}" becomes the longer "NumpadEnter": the text grows past the work buffer.
    const std::string text = std::string(480, 'x') + "{Accept2}{Accept2}{Accept2}";
    GuiPage* page = f.AddPage("<page name=\"p\" visible=\"1\"><text name=\"t\" size=\"100000,40\" font_size=\"20\" "
                              "parse_text=\"1\" text=\"" + text + "\"/></page>");
    f.gui->Render();
    GuiText* shown = dynamic_cast<GuiText*>(page->GetArea("t", false));
    ASSERT_EQ(shown->GetLines().size(), 1u);
    std::u16string line;
    for (const wchar16* c = shown->GetLines()[0].text.get(); *c; ++c) line += char16_t(*c);
    EXPECT_EQ(line.size(), 511u);
    EXPECT_EQ(line.substr(480), u"NumpadEnterNumpadEnterNumpadEnt");
}

}  // namespace
