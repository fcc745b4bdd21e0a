// The PC game core's links to the renderer: what the renderer asks of the game core.
#include <gtest/gtest.h>

#include "core/PlayerData.h"
#include "core/SettingsData.h"
#include "core/pc/RendererLinks.h"
#include "platform/gfx/Device.h"
#include "render/CharManager.h"
#include "support/RendererHarness.h"

namespace {

// Asks once before the player data exists and again after two settings are stored by name, then
// for a name that no setting has. The calls pass 255 for a buffer of 256, which leaves room for a
// terminator.
TEST(RendererLinksTest, PlayerSettingsComeFromTheFirstPlayersSettings)
{
    tvk::RendererHost host;
    char value[256] = "untouched";
    // Without player data nothing is known.
    EXPECT_FALSE(host.GetPlayerSetting("texture_quality", value, 255));

    PlayerData::Create();
    PDData sets[1];
    sets[0].settings = new SettingsData;
    ASSERT_TRUE(PlayerData::GetInstance()->Initialize(1, sets));
    ASSERT_TRUE(PlayerData::GetInstance()->SetSettingsParameter(0, "texture_quality", "2"));
    ASSERT_TRUE(PlayerData::GetInstance()->SetSettingsParameter(0, "anisotropy_quality", "8"));

    EXPECT_TRUE(host.GetPlayerSetting("texture_quality", value, 255));
    EXPECT_STREQ(value, "2");
    EXPECT_TRUE(host.GetPlayerSetting("anisotropy_quality", value, 255));
    EXPECT_STREQ(value, "8");
    EXPECT_FALSE(host.GetPlayerSetting("no_such_setting", value, 255));
    // The player data is a global instance, so it is taken down before other tests run.
    PlayerData::Destroy();
}

// The console's drawing over a real renderer, checked by pixels: a quad in its colour and text in
// the system font, measured by the font's own glyphs.
TEST(RendererLinksTest, TheConsoleDrawsWithTheRenderersImmediateDrawing)
{
    tvk::test::RendererHarness h;
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    tvk::RendererDraw draw(r);
    void* font = draw.DefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, r.GetSystemFont());
    float glyph_w = 0, glyph_h = 0;
    ASSERT_TRUE(draw.GlyphSize(font, 'A', glyph_w, glyph_h));
    EXPECT_GT(glyph_w, 0.0f);
    EXPECT_GT(glyph_h, 0.0f);
    EXPECT_FALSE(draw.GlyphSize(nullptr, 'A', glyph_w, glyph_h));
    // Starts as true so that the check below proves the call cleared it: a missing font is
    // reported apart from a failed texture.
    bool texture_failed = true;
    EXPECT_EQ(draw.LoadFont("fonts/console.fnt", 256, texture_failed), nullptr);
    EXPECT_FALSE(texture_failed);

    ASSERT_TRUE(r.BeginRendering(h.window->get()));
    // Opaque black is the background that the pixel checks below compare against.
    r.GetD3DDevice()->Clear(tvk::gfx::Clear::Target | tvk::gfx::Clear::ZBuffer, 0xFF000000u, 1.0f, 0);
    uint32_t width = 0, height = 0, x = 0, y = 0, viewport_w = 0, viewport_h = 0;
    draw.GetViewport(width, height);
    r.GetViewport(x, y, viewport_w, viewport_h);
    EXPECT_EQ(width, viewport_w);
    EXPECT_EQ(height, viewport_h);
    EXPECT_GT(width, 0u);
    // Four corners as x, y pairs: a rectangle from (10, 10) to (30, 20).
    const float quad[8] = {10, 10, 30, 10, 30, 20, 10, 20};
    draw.DrawQuad(quad, COLOR(0, 0, 1, 1));
    draw.DrawText(font, 100, 100, "AAAA", COLOR(1, 1, 1, 1));
    const std::vector<uint32_t> pixels = h.ReadBackBuffer();
    r.EndRendering(nullptr);
    const uint32_t stride = r.GetScreenWidth();
    // The index is y * stride + x. Row 15, column 20 lies inside the quad and is blue; row 25 is
    // below its bottom edge at 20 and keeps the background.
    EXPECT_EQ(pixels[15 * stride + 20], 0xFF0000FFu);
    EXPECT_EQ(pixels[25 * stride + 20], 0xFF000000u);
    // Counts pixels that differ from the background in a box four glyphs wide and one high,
    // starting where "AAAA" was drawn.
    int lit = 0;
    for (uint32_t y = 100; y < 100 + uint32_t(glyph_h); ++y)
        for (uint32_t x = 100; x < 100 + 4 * uint32_t(glyph_w); ++x) lit += pixels[y * stride + x] != 0xFF000000u;
    EXPECT_GT(lit, 0) << "the text drew nothing";
}

}  // namespace
