// Choices: the index within the items and the count, keys, clicks and the wheel at the ends, the
// change event (which cannot change the index again), items selected by their data, the current
// item drawn, and the shared arrows each choice keeps its own fade of.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiChoice.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"

namespace {

using tvk::test::GuiFixture;

// Drives a choice of three items through setters, attributes and input handlers, then reads the
// outcome from its index, the script writes in the host trace, the pending menu sounds and the
// texts on the canvas. The fixture loads this page of arrow areas, then the page with the choices,
// runs ten frames and empties the trace. A change of index runs the page's change event, which
// writes to the same trace as the key events, so the key test clears it after placing the index.
// The last test counts down the 0.5 s fade set here.
constexpr const char* kChoiceGlobals = R"(<page name="$globals">
    <area name="$area_prev" color="ff00ff00" highlited_time="0.5"/>
    <area name="$area_next" color="ff00ff00" highlited_time="0.5"/>
</page>)";

// Normal has data2 but no data, and only Hard has data3, so selecting by data3 "h" can reach index
// 2 alone. Choice "d" has no events and is there to share the arrows with "c".
constexpr const char* kChoicePage = R"(<page name="p" cursor="1">
    <event name="changed">$GAME.changed = c.data; c.index = "0";</event>
    <event name="left">$GAME.left = "1";</event>
    <event name="right">$GAME.right = "1";</event>
    <choice name="c" position="100,100" size="400,40" text="Difficulty" on_change="changed"
            on_key_left="left" on_key_right="right" font_size="30">
        <item text="Easy" data="0"/><item text="Normal" data2="n"/><item text="Hard" data="2" data3="h"/>
    </choice>
    <choice name="d" position="100,200" size="400,40" text="Other"><item text="x"/><item text="y"/></choice>
</page>)";

class GuiChoiceTest : public ::testing::Test {
protected:
    GuiChoiceTest()
    {
        f.AddPage(kChoiceGlobals);
        page = f.AddPage(kChoicePage);
        choice = page->GetChoice("c");
        f.gui->SetCurrentPage(page, false, true);
        f.gui->SetMenuSoundEnabled(true);
        f.Frames(10);
        // Only the trace is emptied. The canvas keeps its texts, because the first-frame test runs
        // no frame of its own and looks at what these ten drew.
        f.host.trace.clear();
    }
    GuiFixture f;
    GuiPage* page = nullptr;
    GuiChoice* choice = nullptr;
};

TEST_F(GuiChoiceTest, TheFirstItemShowsFromTheFirstFrame)
{
    // The page's first frames (made by the fixture): the item is laid out with the caption, not
    // only when the index changes.
    bool item = false;
    for (const auto& text : f.canvas.texts) item |= text.text == u"Easy";
    EXPECT_TRUE(item);
}

TEST_F(GuiChoiceTest, TheIndexStaysWithinTheItemsAndTheCount)
{
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetIndex(), 0) << "inserting items selects the first";
    EXPECT_EQ(choice->GetCount(), 3);
    struct Case {
        int32_t set;
        int32_t index;
    };
    // Values out of range go to the nearest end: 10 becomes 2, the last of three items, and -5
    // becomes 0. The case for 1 has to stay last, since the refused attributes below are expected
    // to leave the index at 1.
    for (const Case& c : {Case{10, 2}, Case{-5, 0}, Case{1, 1}}) {
        choice->SetIndex(c.set);
        EXPECT_EQ(choice->GetIndex(), c.index) << c.set;
    }
    // The attributes refuse what the setters clamp: "50" returns false and moves nothing, where
    // SetIndex(10) went to the last item. In the same way a count of "0" is refused here, while
    // SetCount(-3) further down gives 1.
    EXPECT_FALSE(choice->SetAttribute("index", "50"));
    EXPECT_FALSE(choice->SetAttribute("count", "0"));
    EXPECT_FALSE(choice->SetAttribute("data", "9")) << "no item has that data";
    EXPECT_EQ(choice->GetIndex(), 1);
    EXPECT_TRUE(choice->SetAttribute("data3", "h"));
    EXPECT_EQ(choice->GetIndex(), 2);
    char data[16] = {};
    ASSERT_TRUE(choice->GetAttribute("data", data));
    EXPECT_STREQ(data, "2");

    // A count below the index limits the steps but leaves the index where it is.
    choice->SetCount(2);
    EXPECT_EQ(choice->GetIndex(), 2);
    // With a count of 2 the last index a step can reach is 1, so at index 2 the right key is
    // already at the end.
    EXPECT_TRUE(choice->OnKeyDown(0, 0, 3)) << "the key-right event runs instead";
    EXPECT_EQ(choice->GetIndex(), 2);
    choice->SetCount(-3);
    EXPECT_EQ(choice->GetCount(), 1) << "a count of 0 or less is 1";
    choice->Reset();
    EXPECT_EQ(choice->GetIndex(), -1);
    EXPECT_FALSE(choice->GetAttribute("data", data)) << "no item, no data";
    const wchar16 z[] = {'z', 0};
    choice->PushItem(z, "9", nullptr, nullptr, true);
    EXPECT_EQ(choice->GetIndex(), 0);
}

TEST_F(GuiChoiceTest, KeysAndTheWheelStopAtTheEnds)
{
    struct Case {
        int32_t index;
        int32_t key;
        int32_t after;
        const char* event;  // the key event that ran instead, or null
    };
    // Key 2 steps back and key 3 steps forward. From 2, key 3 stays at 2 and the trace must hold
    // the right event alone, so no change event ran; from 1, key 3 reaches 2 and the step sound is
    // pending.
    for (const Case& c : {Case{2, 3, 2, "game right=1"}, Case{0, 2, 0, "game left=1"}, Case{1, 3, 2, nullptr},
                          Case{1, 2, 0, nullptr}}) {
        choice->SetIndex(c.index);
        // The frame uses up the step sound left by the case before, and the clear drops the change
        // event that SetIndex may have run. Without them the checks below could match leftovers.
        f.Frames(1);
        f.host.trace.clear();
        EXPECT_TRUE(choice->OnKeyDown(0, 0, c.key));
        EXPECT_EQ(choice->GetIndex(), c.after) << c.index << " key " << c.key;
        if (c.event) EXPECT_EQ(f.host.trace, std::vector<std::string>{c.event});
        else EXPECT_EQ(f.gui->GetPendingMenuSounds(), uint32_t(GuiChoice::kStepSound));
    }
    // The wheel at the last item: taken, no change, no sound.
    choice->SetIndex(2);
    f.Frames(1);
    EXPECT_TRUE(choice->OnMouseWheel(150, 120, 120));
    EXPECT_EQ(choice->GetIndex(), 2);
    EXPECT_EQ(f.gui->GetPendingMenuSounds(), 0u);
    // A negative delta moves towards the first item, here from 2 to 1, and a positive one towards
    // the last.
    EXPECT_TRUE(choice->OnMouseWheel(150, 120, -120));
    EXPECT_EQ(choice->GetIndex(), 1);
    EXPECT_EQ(f.gui->GetPendingMenuSounds(), uint32_t(GuiChoice::kStepSound));
    EXPECT_FALSE(choice->OnMouseWheel(150, 20, -120)) << "outside the choice";
}

TEST_F(GuiChoiceTest, TheChangeEventCannotChangeTheIndexAgain)
{
    // Item 2's data must be written exactly once. If the event's own index of 0 took effect, the
    // choice would end on Easy.
    choice->SetIndex(2);
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game changed=2"});
    EXPECT_EQ(choice->GetIndex(), 2) << "the event's \"index\" was ignored";
    f.host.trace.clear();
    choice->SetIndex(2);
    EXPECT_TRUE(f.host.trace.empty()) << "no change, no event";
}

TEST_F(GuiChoiceTest, ClicksOnTheArrowsStepAndTheItemIsDrawnInTheValueRectangle)
{
    // Caption to x = 300 (split 0.5), arrows 40 wide: previous 300..340, next 460..500.
    EXPECT_EQ(choice->GetPrevRect().x, 300.0f);
    EXPECT_EQ(choice->GetNextRect().x, 460.0f);
    EXPECT_TRUE(choice->OnLButtonDown(470, 120));
    EXPECT_EQ(choice->GetIndex(), 1);
    EXPECT_TRUE(choice->OnLButtonDown(310, 120));
    EXPECT_EQ(choice->GetIndex(), 0);
    EXPECT_TRUE(choice->OnLButtonDown(310, 120)) << "taken at the end too";
    EXPECT_EQ(choice->GetIndex(), 0);
    EXPECT_FALSE(choice->OnLButtonDown(150, 120)) << "the caption without an accept event";

    // Earlier frames have drawn both texts already, so the canvas is emptied to make the checks
    // see this frame alone.
    f.canvas.ClearDraws();
    f.Frames(1);
    bool caption = false, item = false;
    for (const auto& text : f.canvas.texts) {
        caption |= text.text == u"Difficulty";
        item |= text.text == u"Easy" && text.x > 340.0f && text.x < 460.0f;
    }
    EXPECT_TRUE(caption);
    EXPECT_TRUE(item) << "the current item in the value rectangle";
}

TEST_F(GuiChoiceTest, SharedArrowsKeepEachChoicesOwnFade)
{
    GuiChoice* other = page->GetChoice("d");
    GuiArea* next = f.gui->GetAreaNext();
    ASSERT_NE(next, nullptr);
    page->SetCurrentButton(choice, 1);
    f.Frames(10);
    choice->OnMouseMove(470, 120);  // over "next"
    const VECTOR4 screen(0, 0, 1280, 720);
    choice->Render(1.0f, screen);
    EXPECT_TRUE(next->IsHighlited());
    EXPECT_FLOAT_EQ(next->GetCurrentHighlitedTime(), 0.5f) << "the fade starts";
    // Rendering puts the choice's own highlight state into the shared area, so this call
    // overwrites what the first choice left there. The 0.5 - 0.2 = 0.3 read afterwards can
    // therefore only come from time kept by the first choice.
    other->Render(1.0f, screen);
    EXPECT_FALSE(next->IsHighlited()) << "the other choice is not highlighted";
    choice->AdvanceTime(0.2f);
    choice->Render(1.0f, screen);
    EXPECT_TRUE(next->IsHighlited());
    EXPECT_NEAR(next->GetCurrentHighlitedTime(), 0.3f, 1e-5f) << "this choice's fade went on where it was";
}

}  // namespace
