// Immediate drawing checked by pixels: lines, triangles, textured quads and text in the built-in
// font, with the text layout rules (advances, spaces, colour codes, widths); and the glyph cache
// under the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ByteOrder.h"
#include "foundation/DebugDraw.h"
#include "foundation/DebugLines.h"
#include "foundation/DebugTexts.h"
#include "render/CharManager.h"
#include "render/SystemFont.h"
#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::RendererHarness;

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
const COLOR kWhiteColor(1, 1, 1, 1);

class ImmediateDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<RendererHarness>();
        ASSERT_TRUE(h->Init());
        r = h->renderer.get();
        ASSERT_TRUE(r->BeginRendering(h->window->get()));
        r->GetD3DDevice()->Clear(Clear::Target | Clear::ZBuffer, kBlack, 1.0f, 0);
    }
    void TearDown() override
    {
        if (r) r->EndRendering(nullptr);
    }
    uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) const
    {
        return pixels[size_t(y) * r->GetScreenWidth() + x];
    }

    std::unique_ptr<RendererHarness> h;
    Renderer* r = nullptr;
};

TEST_F(ImmediateDrawing, LinesAndTrianglesLandOnTheirPixels)
{
    const VECTOR2 line[2] = {{2, 5}, {12, 5}};
    r->Render2DLines(line, 1, COLOR(1, 0, 0, 1));
    const VECTOR2 triangle[3] = {{20, 10}, {40, 10}, {20, 30}};
    r->Render2DTriangles(triangle, 1, COLOR(0, 1, 0, 1));
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    for (uint32_t x = 3; x < 12; ++x) EXPECT_EQ(At(pixels, x, 5), 0xFFFF0000u) << x;
    EXPECT_EQ(At(pixels, 7, 3), kBlack);
    EXPECT_EQ(At(pixels, 7, 7), kBlack);
    EXPECT_EQ(At(pixels, 22, 12), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 35, 25), kBlack) << "beyond the hypotenuse";
    EXPECT_EQ(At(pixels, 19, 12), kBlack);
}

TEST_F(ImmediateDrawing, AnIndexedDrawWithAnIndexPastItsVerticesDrawsNothing)
{
    // A quad in screen pixels through the Simple programs: the pixel-to-clip mapping in registers
    // 28-31 and the colour in register 0.
    Device* d = r->GetD3DDevice();
    const float rows[16] = {2.0f / 320, 0, 0, -1, 0, -2.0f / 240, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    d->SetVertexShaderConstantF(28, rows, 4);
    d->SetVertexShaderConstantF(0, green, 1);
    d->SetVertexShader(r->GetVertexShader(Renderer::Simple, 0));
    d->SetPixelShader(r->GetPixelShader(Renderer::Simple, 0));
    d->SetRenderState(RS::ZEnable, 0);
    d->SetRenderState(RS::CullMode, Cull::None);
    const float quad[8] = {9.5f, 19.5f, 29.5f, 19.5f, 29.5f, 39.5f, 9.5f, 39.5f};
    const uint16_t past[6] = {0, 1, 2, 0, 2, 4}, inside[6] = {0, 1, 2, 0, 2, 3};
    r->DrawPrimitive(32, PrimitiveType::TriangleList, 2, 4, 8, quad, 6, 2, past);
    EXPECT_EQ(At(h->ReadBackBuffer(), 25, 22), kBlack) << "index 4 names no vertex of the four";
    r->DrawPrimitive(32, PrimitiveType::TriangleList, 2, 4, 8, quad, 6, 2, inside);
    EXPECT_EQ(At(h->ReadBackBuffer(), 25, 22), 0xFF00FF00u);
}

TEST_F(ImmediateDrawing, ATexturedQuadMapsEachTexelToOnePixel)
{
    TEXTURE_STRUCT record;
    record.texture = r->GetD3DDevice()->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed);
    record.width = record.height = 4;
    std::vector<uint8_t> texels(4 * 4 * 4);
    for (uint32_t i = 0; i < 16; ++i) tvk::StoreLE32(&texels[i * 4], 0xFF000000u | (i * 16) << 16 | (255 - i * 16));
    r->UpdateTexture(&record, texels.data(), 4);
    const VECTOR2 corners[4] = {{8, 8}, {12, 8}, {12, 12}, {8, 12}};
    r->RenderQuad(corners, kWhiteColor, &record, 1);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t i = y * 4 + x;
            EXPECT_EQ(At(pixels, 8 + x, 8 + y), 0xFF000000u | (i * 16) << 16 | (255 - i * 16)) << x << "," << y;
        }
    EXPECT_EQ(At(pixels, 12, 8), kBlack);
    EXPECT_EQ(r->GetD3DDevice()->GetTexture(0), nullptr) << "no texture bound afterwards";
    static_cast<BaseTexture*>(record.texture)->Release();
}

TEST_F(ImmediateDrawing, BlendModesAboveThreeAndThreeDLinesWithoutDepthTestKeepTheirStates)
{
    Device& d = *r->GetD3DDevice();
    const VECTOR2 corners[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    r->RenderQuad(corners, kWhiteColor, nullptr, 2);
    EXPECT_EQ(d.GetRenderState(RS::SrcBlend), Blend::One);
    r->RenderQuad(corners, kWhiteColor, nullptr, 7);
    EXPECT_EQ(d.GetRenderState(RS::SrcBlend), Blend::One) << "mode 7 leaves the blending";
    EXPECT_EQ(d.GetRenderState(RS::DestBlend), Blend::InvSrcColor);
    d.SetRenderState(RS::ZFunc, Cmp::Greater);
    const VECTOR3 points[2] = {{0, 0, 0}, {1, 1, 1}};
    r->Render3DLines(points, 1, kWhiteColor, false, false);
    EXPECT_EQ(d.GetRenderState(RS::ZEnable), 0u);
    EXPECT_EQ(d.GetRenderState(RS::ZFunc), Cmp::Greater) << "the comparison stays";
    r->Render3DLines(points, 1, kWhiteColor, true, false);
    EXPECT_EQ(d.GetRenderState(RS::ZFunc), Cmp::LessEqual);
}

// The built-in font's glyph of a code: rows of '#' and '.' as the font image holds them.
std::vector<std::vector<bool>> GlyphBits(uint16_t code)
{
    const std::vector<uint8_t>& font = tvk::SystemFontImage();
    // Walk: one bit per pixel, records from byte 1.
    size_t position = 1;
    uint32_t c = 0;
    while (c < 65536) {
        if (font[position] == 0 || font[position] == 255) {
            c += tvk::LoadLE16(&font[position + 1]);
            position += 3;
            continue;
        }
        const uint32_t w = font[position], hh = font[position + 1];
        if (c == code) {
            std::vector<std::vector<bool>> rows(hh, std::vector<bool>(w));
            for (uint32_t bit = 0; bit < w * hh; ++bit)
                rows[bit / w][bit % w] = (font[position + 2 + bit / 8] >> (7 - bit % 8)) & 1;
            return rows;
        }
        position += 2 + (w * hh + 7) / 8;
        ++c;
    }
    return {};
}

// Compares the glyph cell drawn at (left, top) with the font's bits (lit: `lit`, else black).
void ExpectGlyph(const std::vector<uint32_t>& pixels, uint32_t stride, uint16_t code, uint32_t left, uint32_t top,
                 uint32_t lit)
{
    const std::vector<std::vector<bool>> bits = GlyphBits(code);
    ASSERT_FALSE(bits.empty());
    for (uint32_t y = 0; y < bits.size(); ++y)
        for (uint32_t x = 0; x < bits[y].size(); ++x)
            ASSERT_EQ(pixels[size_t(top + 1 + y) * stride + left + x], bits[y][x] ? lit : kBlack)
                << "code " << code << " at " << x << "," << y;
}

TEST_F(ImmediateDrawing, TextLandsWhereTheLayoutRulesSay)
{
    CharManager* font = r->GetSystemFont();
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsPreallocated());
    // Glyphs are 5 x 9: cells of 6 x 10, "A" 10 high, so a space advances 3 pixels.
    const wchar16 text[] = {'A', 'B', ' ', 'C', 4, 0xFF00, 0x00FF, 'D', 0};
    r->TextUNICODE(10, 20, 1, 1, 0, text, kWhiteColor, nullptr);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    const uint32_t stride = r->GetScreenWidth();
    ExpectGlyph(pixels, stride, 'A', 10, 20, kWhite);
    ExpectGlyph(pixels, stride, 'B', 16, 20, kWhite);
    ExpectGlyph(pixels, stride, 'C', 25, 20, kWhite);
    // In the call's colour times (1, 0, 0, 1) in ARGB order: blue.
    ExpectGlyph(pixels, stride, 'D', 31, 20, 0xFF0000FFu);
    EXPECT_EQ(r->GetTextWidthUNICODE(1, 0, text, nullptr), 6 + 6 + 3 + 6 + 3 * 6 + 6)
        << "the colour code and its two words count as glyphs";
    const wchar16 empty[] = {0};
    EXPECT_EQ(r->GetTextWidthUNICODE(1, 0, empty, nullptr), 0);
    EXPECT_EQ(r->GetTextWidthASCII(2.0f, "AB", nullptr), 24);
}

TEST_F(ImmediateDrawing, ScaledAndLongTextsAndEarlyEndsStayInBounds)
{
    r->TextASCII(4, 40, 2, 2, "Hi", kWhiteColor, nullptr);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    const uint32_t stride = r->GetScreenWidth();
    // "H" at twice the size (filtered): its first column is lit, the gap between its strokes dark,
    // and nothing lies beyond its width.
    EXPECT_GT(pixels[size_t(40 + 6) * stride + 4] & 0xFF, 0x80u);
    EXPECT_LT(pixels[size_t(40 + 6) * stride + 8] & 0xFF, 0x40u);
    EXPECT_EQ(pixels[size_t(40 + 6) * stride + 4 + 24], kBlack);
    // More than one text block of glyphs, and a colour code cut off by the end of the text.
    std::vector<wchar16> lots(600, 'x');
    lots.push_back(0);
    r->TextUNICODE(0, 100, 1, 1, 0, lots.data(), kWhiteColor, nullptr);
    const wchar16 cut[] = {'A', 4, 0xFF00, 0};
    r->TextUNICODE(0, 120, 1, 1, 0, cut, kWhiteColor, nullptr);
}

// A font of 2 bits per pixel: "A" (3 x 2 pixels), a repeat run for "B" and "C", nothing else.
std::vector<uint8_t> TinyFont()
{
    std::vector<uint8_t> font = {2, 0, 65, 0};  // bpp, 65 codes without glyph
    font.push_back(3);
    font.push_back(2);
    // Pixel values 0, 1, 2 / 3, 0, 1 packed at 2 bits, most significant first: 00 01 10 11 | 00 01 ...
    font.push_back(0x1B);
    font.push_back(0x10);
    font.insert(font.end(), {255, 2, 0});  // "B", "C" use "A"
    const uint32_t rest = 65536 - 68;
    font.insert(font.end(), {0, uint8_t(rest), uint8_t(rest >> 8)});
    return font;
}

TEST_F(ImmediateDrawing, TheGlyphCacheDecodesReplicatesAndEvicts)
{
    TEXTURE_STRUCT* record = nullptr;
    TEXTURE_STRUCT own;
    own.texture = r->GetD3DDevice()->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed);
    own.width = own.height = 8;
    record = &own;
    const std::vector<uint8_t> font = TinyFont();
    CharManager cache(1, 8, 8, &record, font.data(), uint32_t(font.size()));
    EXPECT_EQ(cache.GetOffset('A'), 4);
    EXPECT_EQ(cache.GetOffset('B'), 4) << "a repeat run uses the glyph before it";
    EXPECT_EQ(cache.GetOffset('D'), -1);
    int32_t w = 0, hh = 0;
    float u0, v0, u1, v1;
    TEXTURE_STRUCT* texture = nullptr;
    cache.GetUV('A', w, hh, u0, v0, u1, v1, texture);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(hh, 3);
    EXPECT_EQ(texture, record);
    // Coverage by bit replication (0, 85, 170, 255) below the cell's blank row.
    EXPECT_EQ(r->GetTexturePixel(record, 0, 1) >> 24, 0u);
    EXPECT_EQ(r->GetTexturePixel(record, 1, 1) >> 24, 85u);
    EXPECT_EQ(r->GetTexturePixel(record, 2, 1) >> 24, 170u);
    EXPECT_EQ(r->GetTexturePixel(record, 0, 2) >> 24, 255u);
    EXPECT_EQ(r->GetTexturePixel(record, 0, 0) >> 24, 0u) << "the blank row";
    cache.GetUV('D', w, hh, u0, v0, u1, v1, texture);
    EXPECT_EQ(u0, 1.0f) << "no glyph";
    // Rows of 4 texel rows: two rows of one 5-wide cell each in an 8 x 8 texture; "B" and "C" take
    // the second row, "A" (least recently used) gives its cell to the next glyph.
    cache.GetUV('B', w, hh, u0, v0, u1, v1, texture);
    EXPECT_EQ(cache.GetCharPos('A') >= 0, true);
    cache.GetUV('C', w, hh, u0, v0, u1, v1, texture);
    EXPECT_LT(cache.GetCharPos('A'), 0) << "evicted: the least recently used";
    EXPECT_GE(cache.GetCharPos('B'), 0);
    EXPECT_GE(cache.GetCharPos('C'), 0);
    EXPECT_FALSE(cache.PreallocChars()) << "three glyphs do not fit";
    static_cast<BaseTexture*>(own.texture)->Release();
}

TEST_F(ImmediateDrawing, AFontThatDoesNotDescribeEveryCodeHasNoGlyphs)
{
    std::vector<uint8_t> font = TinyFont();
    // The last run is cut.
    font.pop_back();
    font.pop_back();
    TEXTURE_STRUCT own;
    own.texture = r->GetD3DDevice()->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed);
    TEXTURE_STRUCT* record = &own;
    CharManager cache(1, 8, 8, &record, font.data(), uint32_t(font.size()));
    EXPECT_EQ(cache.GetOffset('A'), -1);
    EXPECT_TRUE(cache.GetDefinedCodes().empty());
    int32_t w = 0, hh = 0;
    float u0, v0, u1, v1;
    TEXTURE_STRUCT* texture = nullptr;
    cache.GetUV('A', w, hh, u0, v0, u1, v1, texture);
    EXPECT_EQ(u1, 1.0f);
    static_cast<BaseTexture*>(own.texture)->Release();
}

// A font of flat glyphs in a tall texture has more rows than a cache entry can name: every glyph
// handed out lies in the one texture, within it.
TEST(GlyphCache, RowsBeyondWhatAnEntryNamesStayUnused)
{
    std::vector<uint8_t> font = {1};
    constexpr uint32_t kGlyphs = 2000;
    for (uint32_t code = 0; code < kGlyphs; ++code) font.insert(font.end(), {1, 0});  // 1 x 0 pixels
    const uint32_t rest = CharManager::kCodes - kGlyphs;
    font.insert(font.end(), {0, uint8_t(rest), uint8_t(rest >> 8)});
    TEXTURE_STRUCT only;
    TEXTURE_STRUCT* record = &only;
    // Rows of 2 texel rows, two glyphs to a row: 512 rows, 1024 glyphs before any eviction.
    CharManager cache(1, 8, 1024, &record, font.data(), uint32_t(font.size()));
    ASSERT_EQ(cache.GetDefinedCodes().size(), size_t(kGlyphs));
    for (uint32_t code = 0; code < kGlyphs; ++code) {
        int32_t w = 0, h = 0;
        float u0, v0, u1, v1;
        TEXTURE_STRUCT* texture = nullptr;
        cache.GetUV(uint16_t(code), w, h, u0, v0, u1, v1, texture);
        ASSERT_EQ(texture, record) << code;
        ASSERT_LE(v1, 1.0f) << code;
        ASSERT_GE(cache.GetCharPos(uint16_t(code)), 0) << code;
    }
}

}  // namespace

// The foundation's debug lines and texts reach the renderer through the seam it installs.
TEST(DebugDrawThroughTheRenderer, DebugLinesAndTheTextPanelLandOnPixels)
{
    auto h = std::make_unique<RendererHarness>();
    ASSERT_TRUE(h->Init());
    Renderer* r = h->renderer.get();
    ASSERT_NE(tvk::DebugDrawSeam::Installed(), nullptr);
    ASSERT_TRUE(r->BeginRendering(h->window->get()));
    r->GetD3DDevice()->Clear(Clear::Target | Clear::ZBuffer, kWhite, 1.0f, 0);
    const uint32_t w = r->GetScreenWidth(), height = r->GetScreenHeight();

    // With the identity view-projection a line along x at y = 0 crosses the middle row.
    tvk::ResetDebugLines();
    DBGLine(VECTOR3(-0.5f, 0, 0.5f), VECTOR3(0.5f, 0, 0.5f), 0xFFFF0000u, 0xFFFF0000u, 1.0f, 8);
    DBGLineRender(r);
    DebugTexts::AddGlobal(0, "X");
    DebugTexts::Flush();
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    r->EndRendering(nullptr);
    tvk::ResetDebugLines();
    DebugTexts::Destroy();

    auto at = [&](uint32_t x, uint32_t y) { return pixels[size_t(y) * w + x]; };
    const uint32_t mid = height / 2;
    EXPECT_TRUE(at(w / 2, mid) == 0xFFFF0000u || at(w / 2, mid - 1) == 0xFFFF0000u);
    EXPECT_EQ(at(w / 8, mid), kWhite) << "the line ends at x = -0.5";
    // The panel (48 .. 48 + 14 + 5) darkens the white by half; the text is white over it.
    const uint32_t panel = at(w - 20, 55);
    EXPECT_NEAR(double(panel & 0xFF), 127.5, 2.0);
    EXPECT_EQ(at(w - 20, 70), kWhite) << "below the panel";
    EXPECT_EQ(at(3, 55), kWhite) << "left of the panel";
    uint32_t lit = 0;
    for (uint32_t y = 48; y < 58; ++y)
        for (uint32_t x = 10; x < 16; ++x) lit += at(x, y) == kWhite;
    EXPECT_GT(lit, 4u) << "the glyph X";
}
