// GUI drawing: the viewport, quad corners and texture coordinates, outlines, text lines with their
// outline, icons, and how areas fade, cull and order their children (on a recording canvas).
#include <gtest/gtest.h>

#include <cmath>

#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "support/GuiFixture.h"

namespace {

using tvk::test::GuiFixture;

// Checks how GUI coordinates become canvas pixels. The virtual screen is 720 units high and 1280
// or 960 wide, and a scale for each axis maps it to the real size. The viewport and drawing tests
// mostly call the GUI's own functions and read the recorded quads, triangles and texts. The area
// tests load a small page and step it with Frames, whose second argument is the time of each
// frame. Areas advance only once their page has been drawn, so timed tests run a frame of 0 s
// first.
TEST(GuiViewport, VirtualScreenAndScalesByAspect)
{
    struct Case {
        uint32_t w, h;
        float virtual_width, aspect;
    };
    // Other shapes snap to one of the two: 1680x1050 has a ratio of 0.625 but is treated as
    // 0.5625, with a virtual width of 1280. Its vertical scale still follows the real height, 1050
    // / 720.
    for (const Case& c : {Case{1280, 720, 1280, 0.5625f}, Case{1024, 768, 960, 0.75f}, Case{1680, 1050, 1280, 0.5625f},
                          Case{800, 600, 960, 0.75f}}) {
        GuiFixture f(c.w, c.h);
        EXPECT_EQ(f.gui->GetVirtualViewporWidth(), c.virtual_width) << c.w << "x" << c.h;
        EXPECT_EQ(f.gui->GetAspect(), c.aspect);
        EXPECT_FLOAT_EQ(f.gui->GetScaleY(), float(c.h) / 720.0f);
    }
}

TEST(GuiViewport, AnUnchangedSizeKeepsThePointerAndAZeroSizeKeepsTheViewport)
{
    GuiFixture f(1280, 720);
    f.gui->SetPhysicalMousePosition(100, 50);
    f.gui->SetPhysicalViewport(1280, 720);
    float x = 0, y = 0;
    f.gui->GetPhysicalMousePosition(x, y);
    // The 100 that was set is counted from the centre, so it reads back as 640 + 100 = 740.
    // Setting the same size again must not put the pointer back to 640.
    EXPECT_EQ(x, 740.0f);
    f.gui->SetPhysicalViewport(0, 720);
    EXPECT_EQ(f.gui->GetVirtualViewporWidth(), 1280.0f) << "a minimised window keeps the viewport";
    EXPECT_EQ(f.gui->GetScaleX(), 1.0f);
    f.gui->SetPhysicalViewport(640, 360);
    f.gui->GetPhysicalMousePosition(x, y);
    EXPECT_EQ(x, 320.0f) << "a new size recentres the pointer";
}

TEST(GuiViewport, TextsAreLaidOutAgainWhenTheVirtualScreenChanges)
{
    // Drawn on the new screen, and fitted to it first (as `Init` fits its pages).
    for (bool fit_first : {false, true}) {
        GuiFixture f(1280, 720);
        f.AddPage(R"(<page name="p" visible="1"><text name="t" blend="none" size="100%,40" align="rc" text="Hi"
            text_color="ffffffff"/></page>)");
        f.Frames(1);
        ASSERT_FALSE(f.canvas.texts.empty());
        EXPECT_GT(f.canvas.texts.back().x, 1200.0f);
        EXPECT_LT(f.canvas.texts.back().x, 1280.0f);
        f.canvas.ClearDraws();
        f.canvas.width = 1024;
        f.canvas.height = 768;  // 4:3, a virtual screen 960 wide
        // With fit_first the viewport already has its new size when the frame runs, so the text
        // must be laid out again even though the size does not change during that frame.
        if (fit_first) f.gui->SetCurrentQuad();
        f.Frames(1);
        ASSERT_FALSE(f.canvas.texts.empty());
        // The scale is now 1024 / 960, about 1.07. A line still laid out for 1280 units, with its
        // x above 1200, would land beyond pixel 1280 and so off this screen.
        EXPECT_GT(f.canvas.texts.back().x, 950.0f) << fit_first;
        EXPECT_LT(f.canvas.texts.back().x, 1024.0f) << "the line is laid out again at the right edge of the new screen";
    }
}

TEST(GuiDrawing, QuadCornersCoordinatesAndRotation)
{
    GuiFixture f(640, 360);  // scale 0.5
    // The rectangle is given as left, top, right, bottom, and the corners run clockwise from the
    // top left. At scale 0.5, 100,100 to 300,200 becomes 50,50 to 150,100.
    f.gui->RenderQuad(nullptr, VECTOR4(100, 100, 300, 200), VECTOR4(0, 0, 1, 1), COLOR(1, 1, 1, 1), false, nullptr, 1);
    ASSERT_EQ(f.canvas.quads.size(), 1u);
    const P2T_VERTEX* q = f.canvas.quads[0].corners;
    EXPECT_EQ(q[0].x, 50.0f);
    EXPECT_EQ(q[0].y, 50.0f);
    EXPECT_EQ(q[2].x, 150.0f);
    EXPECT_EQ(q[2].y, 100.0f);
    EXPECT_EQ(q[1].u, 1.0f);
    EXPECT_EQ(q[1].v, 0.0f);
    EXPECT_EQ(f.canvas.quads[0].texture, nullptr) << "no texture: an untextured quad";

    f.gui->RenderQuad(nullptr, VECTOR4(100, 100, 300, 200), VECTOR4(0, 0, 1, 1), COLOR(), true, nullptr, 1);
    const P2T_VERTEX* v = f.canvas.quads[1].corners;
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[0].v, 1.0f) << "a quarter turn: top-left takes (u0, v1)";
    EXPECT_EQ(v[1].v, 0.0f);
    EXPECT_EQ(v[2].u, 1.0f);

    // The first two numbers are the pivot and the last two the turn: 0, 1 is no turn, so the pivot
    // has no effect, and 0, -1 is a half turn.
    const VECTOR4 identity(123.0f, 45.0f, 0.0f, 1.0f);
    f.gui->RenderQuad(nullptr, VECTOR4(100, 100, 300, 200), VECTOR4(0, 0, 1, 1), COLOR(), false, &identity, 1);
    EXPECT_EQ(f.canvas.quads[2].corners[2].x, 150.0f);
    const VECTOR4 half_turn(200.0f, 150.0f, 0.0f, -1.0f);
    f.gui->RenderQuad(nullptr, VECTOR4(100, 100, 300, 200), VECTOR4(0, 0, 1, 1), COLOR(), false, &half_turn, 1);
    // 200,150 is the rectangle's centre, so the top left at 100,100 swaps with the bottom right at
    // 300,200, which is 150,100 in pixels.
    EXPECT_NEAR(f.canvas.quads[3].corners[0].x, 150.0f, 1e-4f) << "turned about the pivot";
    EXPECT_NEAR(f.canvas.quads[3].corners[0].y, 100.0f, 1e-4f);
}

TEST(GuiDrawing, OutlinesAreBarsInsideTheRectangleTwoPixelsFrom720Lines)
{
    struct Case {
        uint32_t height;
        float thickness;
    };
    for (const Case& c : {Case{719, 1.0f}, Case{720, 2.0f}}) {
        GuiFixture f(1280, c.height);
        f.gui->RenderRect(VECTOR4(10, 10, 110, 60), COLOR(1, 0, 0, 1));
        ASSERT_EQ(f.canvas.triangles.size(), 1u);
        const auto& points = f.canvas.triangles[0].points;
        // Four bars of two triangles with three points each.
        ASSERT_EQ(points.size(), 24u);
        const float sy = float(c.height) / 720.0f;
        // The thickness is in whole pixels and does not scale: 1 at 719 lines, 2 at 720. Only the
        // position scales, less half a pixel, so at 720 lines the top bar runs from 9.5 to 11.5.
        EXPECT_FLOAT_EQ(points[2].y - points[0].y, c.thickness) << c.height;
        EXPECT_FLOAT_EQ(points[0].y, 10.0f * sy - 0.5f);
    }
}

TEST(GuiDrawing, TextIsDrawnAsTallAsItsLineWithAnEightfoldOutline)
{
    GuiFixture f;
    GUI_TEXT line;
    const std::u16string text = u"Hi";
    line.Init(VECTOR4(0, 0, 20, 30), reinterpret_cast<const wchar16*>(text.c_str()), text.size(), 2.0f);
    f.gui->RenderText(VECTOR4(100, 200, 300, 300), line, COLOR(1, 1, 1, 1), COLOR(0, 0, 0, 0.5f), nullptr);
    // Eight outline copies come first and the text itself last, at index 8, so that it covers
    // them.
    ASSERT_EQ(f.canvas.texts.size(), 9u);
    // The copies lie over each other, so each gets the alpha that adds up to the wanted one after
    // eight layers: 1 - 0.5^(1/8) is about 0.083, and 1 - (1 - 0.083)^8 is about 0.5 again.
    EXPECT_NEAR(f.canvas.texts[0].color.a, 1.0f - std::pow(0.5f, 1.0f / 8.0f), 1e-5f);
    EXPECT_NEAR(f.canvas.texts[0].color.a, 0.083f, 0.001f);
    const auto& main = f.canvas.texts[8];
    EXPECT_EQ(main.x, 100.0f);
    EXPECT_EQ(main.y, 200.0f);
    EXPECT_FLOAT_EQ(main.scale_y, 30.0f / 10.0f) << "\"A\" (10 high with its blank row) fills the 30-unit line";
    EXPECT_EQ(main.extra, 2.0f);
    EXPECT_EQ(f.canvas.texts[1].x, 100.0f) << "the second copy is straight above";
    // The outline is offset by 0.05 of the line height, here 1.5 pixels, which puts this copy at
    // 198.5.
    EXPECT_FLOAT_EQ(f.canvas.texts[1].y, 200.0f - 0.05f * 30.0f);

    f.canvas.ClearDraws();
    f.gui->RenderText(VECTOR4(0, 0, 300, 300), line, COLOR(1, 1, 1, 1), COLOR(0, 0, 0, 1), nullptr);
    EXPECT_EQ(f.canvas.texts[0].color.a, 1.0f) << "an opaque outline draws opaque copies";
    f.canvas.ClearDraws();
    f.gui->RenderText(VECTOR4(0, 0, 300, 300), line, COLOR(1, 1, 1, 1), COLOR(0, 0, 0, 0), nullptr);
    EXPECT_EQ(f.canvas.texts.size(), 1u) << "no outline without its alpha";
}

TEST(GuiDrawing, IconsDrawTheirGlobalAreasOnly)
{
    GuiFixture f;
    f.AddPage(R"(<page name="$globals"><area name="$area_a" size="10,10" color="ff00ff00"/>
        <area name="$area_mt" size="10,10"/></page>)");
    GUI_ICON icon;
    for (uint32_t code : {0x80000010u, 0x8000001Cu, 0x8000002Du, 0xFFFFFFFFu}) {
        icon.Init(VECTOR4(5, 5, 15, 15), code, 0.0f);
        f.gui->RenderIcon(VECTOR4(100, 100, 200, 200), icon, COLOR(1, 1, 1, 1));
    }
    // Four codes are drawn but only two leave a quad, so a code without an area to show draws
    // nothing. The icon's own rectangle is relative to the target: 100 + 5 = 105.
    ASSERT_EQ(f.canvas.quads.size(), 2u);
    EXPECT_EQ(f.canvas.quads[0].corners[0].x, 105.0f);
}

TEST(GuiAreas, FadesReverseFromTheCurrentOpacity)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p" visible="1"><area name="a" visible="0" visible_time="0.5"/></page>)");
    GuiArea* area = page->GetArea("a", false);
    f.Frames(1, 0.0f);  // the page has been drawn: it advances its areas from now on
    area->SetVisible(true, true);
    f.Frames(3, 0.1f);
    // After 0.3 s of 0.5 s, 0.2 s are left. With x = 0.4, 3x² - 2x³ = 0.352, so the opacity is
    // 0.648.
    EXPECT_NEAR(area->GetCurrentOpacity(), 1.0f - 0.352f, 0.01f);  // smoothstep of 0.2 / 0.5 left
    area->SetVisible(false, true);
    // Turning back swaps the time left for the time already spent, 0.5 - 0.2 = 0.3. At x = 0.6 the
    // same curve gives 0.648, so the opacity does not jump.
    EXPECT_NEAR(area->GetCurrentVisibleTime(), 0.3f, 1e-5f);
    // A frame of 0 s works out the opacity for the new direction without using any of the fade.
    f.Frames(1, 0.0f);
    EXPECT_NEAR(area->GetCurrentOpacity(), 1.0f - 0.352f, 0.01f) << "the reversal starts where the fade was";
    f.Frames(3, 0.1f);
    EXPECT_EQ(area->GetCurrentOpacity(), 0.0f);
    area->SetVisible(true, true);
    area->SetVisible(true, false);
    EXPECT_EQ(area->GetCurrentVisibleTime(), 0.0f) << "showing at once cancels the fade";
}

TEST(GuiAreas, CullingAndTheOrderOfChildren)
{
    GuiFixture f;
    f.AddPage(R"(<page name="p" visible="1">
        <area name="front" position="0,0" size="10,10" color="ff0000ff" foreground="1"/>
        <area name="back" position="0,0" size="10,10" color="ff00ff00"/>
        <area name="edge" position="1298,0" size="10,10" color="ffff0000"/>
        <area name="beyond" position="1300,0" size="10,10" color="ffffffff"/>
        <area name="none" blend="none"/>
    </page>)");
    f.gui->Render();
    // Five areas are declared and three drawn. The one at 1298 is past the right edge of 1280 but
    // still within the culling margin, the one at 1300 is culled, and "none" has no blend to draw
    // with. The colours are alpha, red, green, blue, so the order below is back, edge, front.
    ASSERT_EQ(f.canvas.quads.size(), 3u);
    EXPECT_EQ(f.canvas.quads[0].color.g, 1.0f) << "a foreground area declared first is drawn after the others";
    EXPECT_EQ(f.canvas.quads[1].color.r, 1.0f);
    EXPECT_EQ(f.canvas.quads[2].color.b, 1.0f);
}

TEST(GuiAreas, APulseFarShorterThanTheFrameNeitherHangsNorLeavesItsPeriod)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p" visible="1">
        <text name="t" size="400,40" font_size="20" text="pulse" pulsing="1" pulsing_time="1e-30"/>
        <text name="u" size="400,40" font_size="20" text="pulse" pulsing="1" pulsing_time="0.25"/>
    </page>)");
    f.Frames(1, 0.0f);
    // Taking a period of 1e-30 from 0.1 leaves a float unchanged, so wrapping by repeated steps of
    // one period would never finish.
    f.Frames(3, 0.1f);
    const struct {
        const char* name;
        float period;
    } cases[] = {{"t", 1e-30f}, {"u", 0.25f}};
    for (const auto& c : cases) {
        const GuiArea* text = page->GetArea(c.name, false);
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_GE(text->GetCurrentPulsingTime(), 0.0f) << c.name;
        EXPECT_LE(text->GetCurrentPulsingTime(), c.period) << c.name;
    }
    // Step by step the time goes 0, 0.15, 0.05, 0.2, with 0.25 added whenever it falls below 0.
    EXPECT_NEAR(page->GetArea("u", false)->GetCurrentPulsingTime(), 0.2f, 1e-5f) << "0.3 back from 0, wrapped into 0.25";
}

TEST(GuiAreas, AttributesFailAndKeepTheirValues)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p"><area name="a" rotation="90"/></page>)");
    // The area is declared as "a" and looked up as "A", so names match without regard to case.
    GuiArea* area = page->GetArea("A", false);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->SetAttribute("texture", "unknown"));
    EXPECT_EQ(area->GetTexture(), nullptr);
    EXPECT_FALSE(area->SetAttribute("on_show", "x")) << "an event slot reports false";
    EXPECT_FALSE(area->SetAttribute("visible_time", "121"));
    // The page sets no fade time, so 0.2 is the default, and the refused 121 has not replaced it.
    EXPECT_EQ(area->GetVisibleTime(), 0.2f);
    EXPECT_FALSE(area->SetAttribute("skin", "x"));
    EXPECT_TRUE(area->SetAttribute("stop_animation", ""));
    EXPECT_TRUE(area->SetAttribute("visible", "1"));
    EXPECT_EQ(area->GetCurrentVisibleTime(), 0.0f) << "\"1\" never animates";
}

}  // namespace
