// Progress bars: the fill's quad and texture region cut alike in the four directions, the bar
// under it, and the value's range.
#include <gtest/gtest.h>

#include <limits>

#include "gui/GuiPage.h"
#include "gui/GuiProgress.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"

namespace {

using tvk::test::GuiFixture;

// Quad and texture region have to shrink by the same share from the same end. If only the quad
// were cut, the whole picture would be squeezed into the smaller fill.
TEST(GuiProgress, TheFillIsCutAlongItsDirectionQuadAndTextureAlike)
{
    struct Case {
        const char* direction;
        float value;
        // Both hold left, top, right and bottom. At 0.25 from left to right the quad ends at 100 +
        // 0.25 * 200 = 150 and u at 0.25 * 0.5 = 0.125. From right to left the far end stays
        // fixed, so the quad starts at 300 - 50 = 250 and u at 0.5 - 0.125 = 0.375. NaN is drawn
        // like 0.
        VECTOR4 quad, uv;
    };
    // The fill spans (100, 200)-(300, 240) with the texture region (0, 0)-(0.5, 1).
    const Case cases[] = {
        {"ltr", 0.25f, {100, 200, 150, 240}, {0, 0, 0.125f, 1}},
        {"right_to_left", 0.25f, {250, 200, 300, 240}, {0.375f, 0, 0.5f, 1}},
        {"ttb", 0.25f, {100, 200, 300, 210}, {0, 0, 0.5f, 0.25f}},
        {"bottom_to_top", 0.25f, {100, 230, 300, 240}, {0, 0.75f, 0.5f, 1}},
        {"ltr", 0.0f, {100, 200, 100, 240}, {0, 0, 0, 1}},
        {"ltr", 1.0f, {100, 200, 300, 240}, {0, 0, 0.5f, 1}},
        // Code may store a value outside 0..1 (a health of 200 as 2.0): the fill stays inside its bar.
        {"ltr", 2.0f, {100, 200, 300, 240}, {0, 0, 0.5f, 1}},
        {"rtl", -0.5f, {300, 200, 300, 240}, {0.5f, 0, 0.5f, 1}},
        {"ttb", std::numeric_limits<float>::quiet_NaN(), {100, 200, 300, 200}, {0, 0, 0.5f, 0}},
    };
    // The files are shared by all cases, while each case gets a GUI of its own.
    tvk::test::FileRoots roots;
    roots.data().write("gui/textures/strip.dds", tvk::test::TinyDds(8, 4));
    roots.data().write("gui/textures.xml",
                       R"(<?xml version="1.0"?><texture_list><texture file_name="strip" memory_class="boot"/></texture_list>)");
    for (const Case& c : cases) {
        GuiFixture f;
        // The list is read first so that "strip" is known when the page names it.
        f.gui->LoadTexturesXml();
        GuiPage* page = f.AddPage(std::string(R"(<page name="p" visible="1">
            <progress name="bar" position="100,200" size="200,40" texture="strip" uv="0,0,50%,100%"
                      color="ff202020" color_h="ffc0c0c0" direction=")") + c.direction + "\"/></page>");
        GuiProgress* bar = page->GetProgress("bar");
        // The value is stored through the setter because the attribute would refuse the cases
        // outside 0 to 1.
        bar->SetValue(c.value);
        // Draws recorded before this point are dropped, so the two quads below come from a single
        // frame.
        f.canvas.ClearDraws();
        f.Frames(1);
        // An empty fill still gives its quad, so the count is two at value 0 as well.
        ASSERT_EQ(f.canvas.quads.size(), 2u) << "the bar, then the fill";
        const auto& bar_quad = f.canvas.quads[0];
        EXPECT_EQ(bar_quad.corners[2].x, 300.0f) << "the bar is whole";
        const auto& fill = f.canvas.quads[1];
        EXPECT_FLOAT_EQ(fill.corners[0].x, c.quad.x) << c.direction << " " << c.value;
        EXPECT_FLOAT_EQ(fill.corners[0].y, c.quad.y) << c.direction;
        EXPECT_FLOAT_EQ(fill.corners[2].x, c.quad.z) << c.direction;
        EXPECT_FLOAT_EQ(fill.corners[2].y, c.quad.w) << c.direction;
        EXPECT_FLOAT_EQ(fill.corners[0].u, c.uv.x) << c.direction;
        EXPECT_FLOAT_EQ(fill.corners[0].v, c.uv.y) << c.direction;
        EXPECT_FLOAT_EQ(fill.corners[2].u, c.uv.z) << c.direction;
        EXPECT_FLOAT_EQ(fill.corners[2].v, c.uv.w) << c.direction;
        EXPECT_NEAR(fill.color.r, 0xC0 / 255.0f, 1e-4f) << "the fill in the highlighted colour";
    }
}

// Only the attribute checks the range. A refused text returns false and leaves the earlier value,
// here 0.5, or the earlier direction, here 0.
TEST(GuiProgress, TheValueAttributeTakesZeroToOne)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p"><progress name="bar" value="0.5" size_h="-8,-8" position_h="4,4"/></page>)");
    GuiProgress* bar = page->GetProgress("bar");
    EXPECT_FALSE(bar->SetAttribute("value", "1.5"));
    EXPECT_FALSE(bar->SetAttribute("value", "-0.1"));
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.5f);
    EXPECT_FALSE(bar->SetAttribute("direction", "up"));
    EXPECT_EQ(bar->GetDirection(), 0u);
    bar->SetValue(7.0f);
    EXPECT_FLOAT_EQ(bar->GetValue(), 7.0f) << "code stores any number";
}

}  // namespace
