// Sliders: steps of a tenth by keys, arrows and the wheel, dragging the thumb to the nearest
// tenth, the drag that ends wherever the button is released, and the change event.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiPage.h"
#include "gui/GuiSlider.h"
#include "support/GuiFixture.h"
#include "support/GuiWidgetPage.h"

namespace {

using tvk::test::GuiFixture;
using tvk::test::kSliderTrackStart;
using tvk::test::kSliderTravel;

// The slider sits on a shared widget page that is made current and run for ten frames. The trace
// is then cleared, so that it holds only the events a test causes.
class GuiSliderTest : public ::testing::Test {
protected:
    GuiSliderTest()
    {
        page = f.AddPage(tvk::test::WidgetTestPage());
        slider = page->GetSlider("slider");
        f.gui->SetCurrentPage(page, false, true);
        f.Frames(10);
        f.host.trace.clear();
    }
    GuiFixture f;
    GuiPage* page = nullptr;
    GuiSlider* slider = nullptr;
};

// The return value tells whether the slider used the key. At either end it returns false, so the
// key can move on to the button's own handling.
TEST_F(GuiSliderTest, TenStepsReachOneAndTheEleventhFallsThrough)
{
    ASSERT_NE(slider, nullptr);
    // The third argument is the direction, where 3 steps up and 2 steps down.
    for (int step = 0; step < 10; ++step) EXPECT_TRUE(slider->OnKeyDown(0, 0, 3)) << step;
    // Exact equality is meant: adding 0.1f ten times need not give exactly 1, so without the clamp
    // the eleventh key could be taken as one more step.
    EXPECT_EQ(slider->GetValue(), 1.0f) << "clamped, exactly";
    EXPECT_EQ(f.host.trace.size(), 10u) << "a change event at every step";
    EXPECT_FALSE(slider->OnKeyDown(0, 0, 3)) << "the eleventh goes to the button's key-right handling";
    for (int step = 0; step < 10; ++step) slider->OnKeyDown(0, 0, 2);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_FALSE(slider->OnKeyDown(0, 0, 2));
}

// While the slider is the page's capture button, mouse moves set its value. The cursor's place
// along the travel is rounded to a tenth and kept within 0 and 1.
TEST_F(GuiSliderTest, DraggingTheThumbGivesTheNearestTenth)
{
    const VECTOR4 thumb = slider->GetThumbRect();
    ASSERT_EQ(thumb.x, kSliderTrackStart - 20.0f) << "the thumb is a 40-pixel square centred at the track's start";
    // The press lands 5 pixels into the 40-pixel thumb, 15 before its centre. The moves below
    // still give the cursor's own fraction, so that offset is not carried through the drag.
    ASSERT_TRUE(slider->OnLButtonDown(thumb.x + 5.0f, 120.0f));
    EXPECT_EQ(page->GetCaptureButton(), slider);
    struct Case {
        float fraction;
        float value;
    };
    // A quarter of the travel lies halfway between two tenths and goes up to 0.3, while 0.04 goes
    // down to 0. Positions beyond the track stop at its ends.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0.25f, 0.3f}, Case{0.04f, 0.0f}, Case{2.0f, 1.0f}, Case{-1.0f, 0.0f}}) {
        EXPECT_TRUE(slider->OnMouseMove(kSliderTrackStart + c.fraction * kSliderTravel, 120.0f));
        EXPECT_FLOAT_EQ(slider->GetValue(), c.value) << c.fraction;
    }
    // Released far outside the slider: the page hands the release to its current button.
    slider->OnMouseMove(kSliderTrackStart + 0.7f * kSliderTravel, 120.0f);
    // The move before left the thumb near 0.7, but the release at x 900 is applied as one last
    // move and gives 1.
    EXPECT_TRUE(page->OnLButtonUp(900.0f, 600.0f));
    EXPECT_EQ(page->GetCaptureButton(), nullptr);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f) << "the release's position counts, beyond the track's end";
    slider->OnMouseMove(kSliderTrackStart, 120.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f) << "no drag after the release";
}

// Only the thumb and the arrows react to a press, so a click on the bare track does not make the
// thumb jump.
TEST_F(GuiSliderTest, AClickOnTheTrackLeavesTheValueAndArrowsAndWheelStep)
{
    slider->SetValue(0.5f);
    EXPECT_FALSE(slider->OnLButtonDown(kSliderTrackStart + 10.0f, 120.0f)) << "no accept event: not taken";
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_TRUE(slider->OnLButtonDown(210.0f, 120.0f)) << "the previous arrow";
    // Steps add and subtract a float tenth, so values between the ends are compared with a
    // tolerance.
    EXPECT_NEAR(slider->GetValue(), 0.4f, 1e-5f);
    EXPECT_TRUE(slider->OnLButtonDown(480.0f, 120.0f)) << "the next arrow";
    EXPECT_NEAR(slider->GetValue(), 0.5f, 1e-5f);
    EXPECT_TRUE(slider->OnMouseWheel(300.0f, 120.0f, -120));
    EXPECT_NEAR(slider->GetValue(), 0.4f, 1e-5f);
    EXPECT_FALSE(slider->OnMouseWheel(300.0f, 20.0f, -120)) << "outside";
    slider->SetValue(1.0f);
    // The wheel differs from the keys: it is taken at the end of the range too, and only a
    // position outside the slider gives false.
    EXPECT_TRUE(slider->OnMouseWheel(300.0f, 120.0f, 120)) << "taken at the end";
    EXPECT_EQ(slider->GetValue(), 1.0f);
}

// A change event that sets the value again would otherwise run itself without end.
TEST(GuiSlider, TheChangeEventCannotChangeTheValueAndANarrowSliderTakesNoDrag)
{
    GuiFixture f;
    // The event first copies the new value out and then tries to set the slider to 0, which must
    // have no effect while the event runs.
    GuiPage* page = f.AddPage(R"(<page name="p" cursor="1">
        <event name="changed">$GAME.value = s.value; s.value = "0";</event>
        <slider name="s" position="0,0" size="400,40" on_change="changed"/>
        <slider name="narrow" position="0,100" size="100,40" split="0.5"/>
    </page>)");
    f.gui->SetCurrentPage(page, false, true);
    f.Frames(2);
    GuiSlider* s = page->GetSlider("s");
    s->SetValue(0.6f);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.6f);
    // A single entry shows that the write inside the event did not start the event a second time.
    EXPECT_EQ(f.host.trace, std::vector<std::string>{"game value=0.6"});
    EXPECT_FALSE(s->SetAttribute("value", "1.5"));

    // 100 wide, the caption takes 50: no room between the arrows for the thumb to travel.
    GuiSlider* narrow = page->GetSlider("narrow");
    // The start value lies outside the range, and a refused drag is reported by the return value
    // alone.
    float value = -1.0f;
    EXPECT_FALSE(narrow->DragValue(70.0f, value));
    // The capture is set by hand to reach the drag path, as if the thumb had been pressed.
    page->SetCaptuteButton(narrow);
    // The move is still taken because the slider holds the capture, even though there is no travel
    // to turn into a value.
    EXPECT_TRUE(narrow->OnMouseMove(70.0f, 120.0f));
    EXPECT_EQ(narrow->GetValue(), 0.0f) << "the drag changes nothing";
}

}  // namespace
