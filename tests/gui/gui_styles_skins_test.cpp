// Styles (stored attributes replayed on elements, nested at most 8 deep) and skins (nine parts
// with tiled centre and edges, frames limited to half the quad, tile counts capped, two layers
// while the highlight changes).
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "gui/GuiSkin.h"
#include "gui/GuiStyle.h"
#include "gui/GuiText.h"
#include "support/FileRoots.h"
#include "support/GuiFixture.h"
#include "support/LogCapture.h"

namespace {

using tvk::test::GuiFixture;

// Attributes take effect in the order they are written, whether they come from the element or from
// a replayed style. Element a gets ff999999 and then the style's ff222222 over it; element b
// replays the style first, so its own ff444444 comes last and stays.
TEST(GuiStyle, StoredAttributesReplayInOrderAndLaterOnesWin)
{
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p">
        <style name="base" color="ff111111" visible_time="0.5" name="renamed"/>
        <style name="button" style="base" color="ff222222" border_color="ff333333"/>
        <text name="a" color="ff999999" style="button" text="x"/>
        <text name="b" style="button" color="ff444444"/>
    </page>)");
    GuiStyle* base = page->GetStyle("renamed", false);
    ASSERT_NE(base, nullptr) << "\"name\" names the style itself";
    // Four attributes were written but two are stored, color and visible_time: both uses of name
    // set the style's own name, and the later one wins.
    EXPECT_EQ(base->GetAttributes().size(), 2u);
    GuiStyle* button = page->GetStyle("button", false);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(page->GetArea("a", false)->GetColor(), 0xFF222222u) << "the style's value over the earlier one";
    EXPECT_EQ(page->GetArea("b", false)->GetColor(), 0xFF444444u) << "a later attribute over the style's";
    EXPECT_STREQ(page->GetArea("a", false)->GetName(), "a") << "a style's \"name\" does not rename";

    // A name written again keeps its place with the new value.
    button->SetAttribute("color", "ff555555");
    button->SetAttribute("Color", "ff666666");
    // The markup put style, color and border_color at indexes 0, 1 and 2. Writing color again
    // replaces index 1, while Color matches none of them and is appended as the fourth.
    ASSERT_EQ(button->GetAttributes().size(), 4u) << "names are kept exactly, with case";
    EXPECT_STREQ(button->GetAttributes()[1].name.get(), "color");
    EXPECT_STREQ(button->GetAttributes()[1].value.get(), "ff555555");
    char value[32] = {};
    ASSERT_TRUE(button->GetAttribute("Color", value));
    EXPECT_STREQ(value, "ff666666");
    EXPECT_FALSE(button->GetAttribute("missing", value));
    EXPECT_FALSE(page->GetArea("b", false)->SetAttribute("style", "missing"));
}

// Each replay of loop meets its own name first and goes a level deeper. Once the limit refuses a
// level, the outer replays carry on with visible_time, so 0.5 still reaches the element. The pair
// ping and pong does the same in two steps.
TEST(GuiStyle, AStyleThatNamesItselfStopsAtTheNestingLimit)
{
    // The capture has to exist before AddPage, because the message is logged while the page's
    // elements take their styles.
    tvk::test::LogCapture log;
    GuiFixture f;
    GuiPage* page = f.AddPage(R"(<page name="p">
        <style name="loop" style="loop" visible_time="0.5"/>
        <style name="ping" style="pong" highlited_time="0.3"/>
        <style name="pong" style="ping"/>
        <area name="a" style="loop" color="ff010203"/>
        <area name="b" style="ping"/>
    </page>)");
    ASSERT_NE(page, nullptr);
    // The depth is shared by all styles. It has to return to 0 even after a refused level, or the
    // remainder would shorten the nesting left to later replays.
    EXPECT_EQ(GuiStyle::GetRunDepth(), 0);
    GuiArea* a = page->GetArea("a", false);
    EXPECT_FLOAT_EQ(a->GetVisibleTime(), 0.5f);
    EXPECT_EQ(a->GetColor(), 0xFF010203u) << "the element's other attributes apply";
    EXPECT_FLOAT_EQ(page->GetArea("b", false)->GetHighlitedTime(), 0.3f);
    EXPECT_TRUE(log.contains("styles nested more than 8 deep"));
}

class GuiSkinTest : public ::testing::Test {
protected:
    GuiSkinTest()
    {
        // Both files must be on disk before LoadTexturesXml reads the list. The 64 x 64 size
        // matters to the coordinate test, where 32 texels become 0.5.
        roots.data().write("gui/textures/frame.dds", tvk::test::TinyDds(64, 64));
        roots.data().write("gui/textures.xml", R"(<?xml version="1.0"?><texture_list>
            <texture file_name="frame" memory_class="boot"/></texture_list>)");
        f.gui->LoadTexturesXml();
    }
    // The quads a skinned area draws (virtual pixels: the recorder's screen is 1280 x 720).
    const std::vector<tvk::test::CanvasRecorder::Quad>& Draw(const std::string& skin, const char* size)
    {
        // Each call adds another page and points the page member at it, so code after Draw works
        // on the latest one.
        page = f.AddPage("<page name=\"p\" visible=\"1\">" + skin + "<area name=\"a\" position=\"0,0\" size=\"" +
                         size + "\" skin=\"s\" color=\"ffffffff\"/></page>");
        f.canvas.ClearDraws();
        page->Render(1.0f, VECTOR4(0, 0, 1280, 720));
        // This refers to the recorder's own list, which the next Draw clears and refills. A result
        // has to be checked before drawing again.
        return f.canvas.quads;
    }
    // Declared before the GUI fixture, so the file roots are set up first and torn down last.
    tvk::test::FileRoots roots;
    GuiFixture f;
    GuiPage* page = nullptr;
};

TEST_F(GuiSkinTest, ATextureAloneDrawsOnceOverTheQuad)
{
    const auto& quads = Draw(R"(<skin name="s" texture="frame"/>)", "300,100");
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].corners[2].x, 300.0f);
    EXPECT_EQ(quads[0].corners[2].y, 100.0f);
    EXPECT_EQ(quads[0].corners[2].u, 1.0f);
}

TEST_F(GuiSkinTest, CentreTilesAreTheNearestWholeNumberOfTheTileSize)
{
    struct Case {
        const char* size;  // inner size = size - 2 x 10
        int tiles;
        float width;
    };
    // Inner widths are 250, 240 and 50 against tiles of 100. The ratio 2.5 gives 3 tiles of 83.33,
    // 2.4 gives 2 tiles of 120, and 0.5 still gives one tile of 50.
    for (const Case& c : {Case{"270,40", 3, 250.0f / 3.0f}, Case{"260,40", 2, 120.0f}, Case{"70,40", 1, 50.0f}}) {
        const auto& quads = Draw(R"(<skin name="s" texture="frame" frame_thickness="10,10" center_tile_size="100,20"
                                     edge_tile_size="1000,1000"/>)",
                                 c.size);
        // The centre's tiles come first: one row of them.
        int centre = 0;
        // Centre tiles start at the frame's inner corner, y 10 and x 10 or more. The count stops
        // at the first quad that starts elsewhere, and the size check comes first so that it
        // cannot run past the list.
        while (centre < int(quads.size()) && quads[size_t(centre)].corners[0].y == 10.0f &&
               quads[size_t(centre)].corners[0].x >= 10.0f)
            ++centre;
        EXPECT_EQ(centre, c.tiles) << c.size;
        EXPECT_NEAR(quads[0].corners[1].x - quads[0].corners[0].x, c.width, 1e-3f) << c.size;
        EXPECT_EQ(quads.size(), size_t(c.tiles + 8)) << "one tile per edge and four corners";
    }
}

TEST_F(GuiSkinTest, TheFrameIsAtMostHalfTheQuadAndTilesAreCapped)
{
    // Half of 100 x 60 is 50 x 30, so a thickness of 80 is cut to that and nothing remains between
    // the corners.
    const auto& framed = Draw(R"(<skin name="s" texture="frame" frame_thickness="80,80"/>)", "100,60");
    ASSERT_EQ(framed.size(), 4u) << "the corners meet: centre and edges have no size";
    EXPECT_EQ(framed[0].corners[2].x, 50.0f);
    EXPECT_EQ(framed[0].corners[2].y, 30.0f);

    // The width asks for 250 / 0.001 = 250000 tiles and gets 256; the height of 100 is one tile,
    // so 256 is also the total.
    const auto& tiny = Draw(R"(<skin name="s" texture="frame" center_tile_size="0.001,100"/>)", "250,100");
    EXPECT_EQ(tiny.size(), size_t(GuiSkin::kMaxTiles)) << "a tiny tile gives at most 256 across";
    const auto& many = Draw(R"(<skin name="s" texture="frame" center_tile_repeat_cnt="100000,2"/>)", "250,100");
    EXPECT_EQ(many.size(), size_t(2 * GuiSkin::kMaxTiles)) << "so does a given count";
}

TEST_F(GuiSkinTest, PartsTakeTheirStateCoordinatesAndTwoLayersWhileTheHighlightChanges)
{
    Draw(R"(<skin name="s" texture="frame" center_tile_uv="0,0,32,32" center_tile_uv_h="32,32,*,*"/>)", "100,100");
    GuiSkin* skin = page->GetSkin("s", false);
    const VECTOR4 normal = skin->ResolveUV(GuiSkin::CENTER, GuiSkin::NORMAL);
    const VECTOR4 highlighted = skin->ResolveUV(GuiSkin::CENTER, GuiSkin::HIGHLIGHTED);
    EXPECT_EQ(normal.z, 0.5f);
    EXPECT_EQ(highlighted.x, 0.5f);
    EXPECT_EQ(highlighted.z, 0.5f) << "unset components of the highlighted set are the normal ones";

    GuiArea* area = page->GetArea("a", false);
    // A highlight time above zero makes the change gradual. The page is rendered right after the
    // switch, so the change is still under way and both states are drawn in one quad.
    area->SetHighlitedTime(0.5f);
    area->SetHighlited(true, true);
    f.canvas.ClearDraws();
    page->Render(1.0f, VECTOR4(0, 0, 1280, 720));
    ASSERT_EQ(f.canvas.quads2.size(), 1u);
    EXPECT_TRUE(f.canvas.quads.empty());
    EXPECT_EQ(f.canvas.quads2[0].corners[0].u0, 0.5f) << "the highlighted coordinates first";
    EXPECT_EQ(f.canvas.quads2[0].corners[0].u1, 0.0f) << "the normal ones second";
}

}  // namespace
