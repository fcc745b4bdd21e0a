// tvk-font and the fonts it writes: DejaVu Sans as the demo data has it (40 pixels, 4 bits), its
// glyph sizes as the engine reads them, text drawn with it, and what the tool refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "render/CharManager.h"
#include "render/FontFileWriter.h"
#include "support/RendererHarness.h"
#include "support/TestSupport.h"
#include "support/ToolRunner.h"

namespace {

// Runs the built font tool on an installed TrueType font and hands the bytes it writes to
// CharManager, first for glyph sizes alone and then for drawing through the renderer. The
// fixture's Make runs the tool in a temporary folder and checks its exit status, giving back the
// file's bytes, or an empty vector where a refusal was expected. The last test leaves the tool out
// and calls WriteFontFile with hand-made glyphs, small enough for the packed bytes to be worked
// out on paper.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TvkFont : public ::testing::Test {
protected:
    // With a non-zero expected status the result is empty without a look at the disk, so a test
    // that cares whether a file was left must check for font.fnt itself. A wrong status does not
    // stop the test, which is why callers assert that the bytes are not empty before using them.
    std::vector<uint8_t> Make(const std::vector<std::string>& extra = {}, int expected = 0)
    {
        const std::string out = (dir.path() / "font.fnt").string();
        std::vector<std::string> args = {kDejaVu, out};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string output;
        EXPECT_EQ(tvk::test::RunBuiltTool("tvk-font", args, &output), expected) << output;
        return expected == 0 ? tvk::test::ReadWholeFile(out) : std::vector<uint8_t>{};
    }
    tvk::test::TempDir dir;
};

TEST_F(TvkFont, GlyphsAreOneLineTallAndTheSpaceIsAsWideAsI)
{
    const std::vector<uint8_t> file = Make();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file[0], 4u) << "4 bits per pixel";
    // A null texture list is enough here, as only sizes and codes are asked for. The bytes are
    // declared first and so outlive the cache that was given their address.
    CharManager cache(0, 1024, 1024, nullptr, file.data(), uint32_t(file.size()));
    int32_t w = 0, line = 0;
    cache.GetSize('A', w, line);
    EXPECT_GE(line, 41) << "a 40-pixel font's line, with the cell's blank row";
    for (uint16_t code : {uint16_t('g'), uint16_t('W'), uint16_t(0xE9), uint16_t(0x2014)}) {
        int32_t cw = 0, ch = 0;
        cache.GetSize(code, cw, ch);
        EXPECT_EQ(ch, line) << "every cell is one line tall: " << code;
    }
    int32_t space = 0, i = 0, h = 0;
    cache.GetSize(' ', space, h);
    cache.GetSize('i', i, h);
    EXPECT_EQ(space, i - 1) << "the space draws as wide as \"i\" (the cache's size adds one)";
    int32_t absent = 0, absent_h = 0;
    cache.GetSize(0x4E00, absent, absent_h);
    EXPECT_LT(absent, w) << "codes outside the ranges have no glyph";
    EXPECT_EQ(cache.GetDefinedCodes().front(), 32u);
}

TEST_F(TvkFont, TextInksOnlyItsLine)
{
    const std::vector<uint8_t> file = Make();
    ASSERT_FALSE(file.empty());
    tvk::test::RendererHarness h;
    ASSERT_TRUE(h.Init());
    Renderer* r = h.renderer.get();
    TEXTURE_STRUCT record;
    record.texture = r->GetD3DDevice()->CreateTexture(1024, 1024, 1, 0, tvk::gfx::Format::A8R8G8B8, tvk::gfx::Pool::Managed);
    record.width = record.height = 1024;
    TEXTURE_STRUCT* textures[] = {&record};
    CharManager font(1, 1024, 1024, textures, file.data(), uint32_t(file.size()));
    int32_t w = 0, line = 0;
    float u0, v0, u1, v1;
    TEXTURE_STRUCT* texture = nullptr;
    // Only the line height is used from this call; it bounds the last inked row further down.
    font.GetUV('A', w, line, u0, v0, u1, v1, texture);
    ASSERT_TRUE(r->BeginRendering(h.window->get()));
    r->GetD3DDevice()->Clear(tvk::gfx::Clear::Target, 0xFF000000u, 1.0f, 0);
    const std::u16string text = u"Hg\u00c9|jy,";
    const float top = 60.0f;
    r->TextUNICODE(10.0f, top, 1.0f, 1.0f, 0.0f, reinterpret_cast<const wchar16*>(text.c_str()), COLOR(1, 1, 1, 1), &font);
    const std::vector<uint32_t> pixels = h.ReadBackBuffer();
    r->EndRendering(nullptr);
    int inked = 0;
    // The start values are reversed so that the first inked pixel sets both. A blank frame would
    // leave them as they are and pass both row checks; the ink count is what rules that out.
    uint32_t first_row = 0xFFFFFFFFu, last_row = 0;
    for (uint32_t y = 0; y < r->GetScreenHeight(); ++y)
        for (uint32_t x = 0; x < r->GetScreenWidth(); ++x)
            if ((pixels[size_t(y) * r->GetScreenWidth() + x] & 0xFFFFFF) != 0) {
                ++inked;
                first_row = std::min(first_row, y);
                last_row = std::max(last_row, y);
            }
    EXPECT_GT(inked, 100);
    EXPECT_GE(first_row, uint32_t(top)) << "nothing above the line";
    EXPECT_LT(last_row, uint32_t(top) + uint32_t(line)) << "nothing below it, descenders and accents included";
    static_cast<tvk::gfx::BaseTexture*>(record.texture)->Release();
}

TEST_F(TvkFont, WhatTheReaderRefusesIsRefused)
{
    Make({"--bits", "0"}, 1);
    Make({"--bits", "9"}, 1);
    Make({"--size", "300"}, 1);  // a line above 255 pixels
    Make({"--size", "250", "--ranges", "87-87"}, 1);  // "W" advances more than 254 pixels
    Make({"--size"}, 2);
    std::string output;
    EXPECT_EQ(tvk::test::RunBuiltTool("tvk-font", {"/nonexistent.ttf", (dir.path() / "x.fnt").string()}, &output), 1);
    // One check covers the five Make runs above, since they all aim at the same font.fnt.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "font.fnt")) << "no file after a refusal";
}

TEST(FontFileWriter, QuantisesPacksAndRefusesWhatTheReaderCannotRead)
{
    std::string error;
    tvk::FontGlyph glyph;
    glyph.code = 'A';
    glyph.width = 3;
    glyph.height = 1;
    glyph.coverage = {0, 128, 255};
    const std::vector<uint8_t> file = tvk::WriteFontFile(2, {glyph}, error);
    ASSERT_FALSE(file.empty()) << error;
    // 65 empty codes, the glyph (3 x 1 at 2 bits: 00 10 11, padded), then the rest empty.
    const std::vector<uint8_t> start = {2, 0, 65, 0, 3, 1, 0x2C, 0, 0xBE, 0xFF};
    // An empty run is a zero byte and a 16-bit count, low byte first: 65, 0 skips codes 0 to 64,
    // and 0xBE, 0xFF is 65470, the codes 66 to 65535. Between them stand width 3, height 1 and the
    // bits 00 10 11 00, which make 0x2C.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 10), start);
    CharManager cache(0, 64, 64, nullptr, file.data(), uint32_t(file.size()));
    EXPECT_EQ(cache.GetDefinedCodes(), std::vector<uint16_t>{'A'});

    glyph.width = 255;
    // The coverage is resized with each dimension, so that the limit under test is the only thing
    // wrong with the glyph.
    glyph.coverage.assign(255, 0);
    EXPECT_TRUE(tvk::WriteFontFile(4, {glyph}, error).empty());
    EXPECT_NE(error.find("width"), std::string::npos);
    glyph.width = 1;
    glyph.height = 256;
    glyph.coverage.assign(256, 0);
    EXPECT_TRUE(tvk::WriteFontFile(4, {glyph}, error).empty());
    glyph.height = 1;
    glyph.coverage.assign(1, 0);
    EXPECT_TRUE(tvk::WriteFontFile(4, {glyph, glyph}, error).empty()) << "a code given twice";
    EXPECT_TRUE(tvk::WriteFontFile(9, {glyph}, error).empty());
}

}  // namespace
