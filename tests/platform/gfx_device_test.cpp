// Pixel tests of the graphics device: what the device model promises, read back from the GL
// implementation (llvmpipe on machines without a GPU).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/DdsFile.h"
#include "platform/gfx/Dxt.h"
#include "support/GfxHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::ColorVertex;
using tvk::test::GfxHarness;
using tvk::test::GfxRef;
using tvk::test::TexVertex;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

// Gives each test its own 32 x 32 harness, cleared to opaque black, depth 1 and stencil 0. Tests
// change render states without putting them back, since the harness goes away with the fixture.
// Expected colours are A8R8G8B8 words, and pixel (x, y) of the back buffer is at index y * 32 + x.
class GfxDeviceTest : public ::testing::Test {
protected:
    // The front image (desktop-sized in a window), as A8R8G8B8 words.
    std::vector<uint32_t> ReadFront()
    {
        // The surface has to match the front image's size, because GetFrontBufferData refuses
        // another one. Any failure gives an empty vector, which callers check before they index
        // into it.
        const uint32_t width = dev().GetFrontWidth(), height = dev().GetFrontHeight();
        GfxRef<Surface> front(dev().CreateOffscreenPlainSurface(width, height, Format::A8R8G8B8, Pool::SystemMem));
        std::vector<uint32_t> pixels(size_t(width) * height);
        LockedRect locked;
        if (dev().GetFrontBufferData(front.get()) != Result::Ok ||
            front->LockRect(locked, nullptr, Lock::ReadOnly) != Result::Ok)
            return {};
        // One copy for the whole image relies on rows that follow each other without padding, a
        // pitch of width * 4.
        std::memcpy(pixels.data(), locked.bits, pixels.size() * 4);
        front->UnlockRect();
        return pixels;
    }

    void SetUp() override
    {
        h = GfxHarness::Create(32, 32);
        // A fatal failure in SetUp makes googletest skip the test body, which would otherwise use
        // the null harness.
        ASSERT_TRUE(h) << "no graphics device";
        dev().Clear(Clear::Target | Clear::ZBuffer | Clear::Stencil, kBlack, 1.0f, 0);
    }
    Device& dev() { return h->device(); }
    std::unique_ptr<GfxHarness> h;
};

// Compares the whole word, so a pixel with the right colour but a different alpha is not counted.
size_t CountPixels(const std::vector<uint32_t>& pixels, uint32_t color)
{
    size_t n = 0;
    for (uint32_t p : pixels) n += p == color;
    return n;
}

TEST_F(GfxDeviceTest, ARectangleCoversExactlyItsPixelsWithRowsCountedFromTheTop)
{
    // Right and bottom are exclusive: x 2 to 5 and y 3 to 4 turn red, 8 pixels in total. Since the
    // whole target is compared, an image upside down fails as well: it would light rows 27 and 28
    // instead.
    h->FillRect(2, 3, 6, 5, kRed);
    const std::vector<uint32_t> pixels = h->ReadPixels();
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            ASSERT_EQ(pixels[y * 32 + x], inside ? kRed : kBlack) << x << "," << y;
        }
}

TEST_F(GfxDeviceTest, CountClockwiseCullingRemovesTrianglesThatAppearCounterClockwiseOnScreen)
{
    // On screen (y down): (0,0) -> (8,0) -> (0,8) turns clockwise; the reverse order does not.
    const std::vector<ColorVertex> clockwise = {{-0.5f, -0.5f, 0.5f, kRed}, {7.5f, -0.5f, 0.5f, kRed}, {-0.5f, 7.5f, 0.5f, kRed}};
    // Goes down first and then to the upper right, which is counter-clockwise on screen. Pixel
    // centres lie on whole coordinates, so edges at 15.5 or -0.5 run along pixel borders and no
    // centre falls on them.
    const std::vector<ColorVertex> counter = {{15.5f, -0.5f, 0.5f, kGreen}, {15.5f, 7.5f, 0.5f, kGreen}, {23.5f, -0.5f, 0.5f, kGreen}};
    struct Case {
        uint32_t cull;
        bool clockwiseDrawn, counterDrawn;
    };
    // The constant names the winding that is removed: Cull::CCW keeps the red clockwise triangle,
    // Cull::CW the green one.
    for (const Case c : {Case{Cull::CCW, true, false}, Case{Cull::CW, false, true}, Case{Cull::None, true, true}}) {
        dev().Clear(Clear::Target, kBlack, 1.0f, 0);
        dev().SetRenderState(RS::CullMode, c.cull);
        h->DrawColor(clockwise);
        h->DrawColor(counter);
        // Both probes lie well inside their triangles. Comparing the drawn state with the expected
        // flag checks the culled case too, where the pixel has to keep the black of the clear.
        EXPECT_EQ(h->Pixel(1, 1) == kRed, c.clockwiseDrawn) << "cull " << c.cull;
        EXPECT_EQ(h->Pixel(16, 1) == kGreen, c.counterDrawn) << "cull " << c.cull;
    }
}

TEST_F(GfxDeviceTest, TwoTrianglesSharingAnEdgeThroughPixelCentresCoverEachPixelOnce)
{
    // Additive blending shows a pixel drawn twice; the diagonal runs through pixel centres.
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    dev().SetRenderState(RS::AlphaBlendEnable, 1);
    dev().SetRenderState(RS::SrcBlend, Blend::One);
    dev().SetRenderState(RS::DestBlend, Blend::One);
    // Half-dark grey leaves room for the sum: a pixel drawn twice becomes 0x40 + 0x40 = 0x80 in
    // each colour channel, while one drawn once keeps 0x40.
    const uint32_t c = 0xFF404040u;
    // Whole coordinates put the outer edges on pixel centres too, so the fill rule alone decides
    // which pixels belong to the square. Both triangles turn clockwise, so culling treats them
    // alike.
    h->DrawColor({{0, 0, 0.5f, c}, {8, 0, 0.5f, c}, {8, 8, 0.5f, c}, {0, 0, 0.5f, c}, {8, 8, 0.5f, c}, {0, 8, 0.5f, c}});
    const std::vector<uint32_t> pixels = h->ReadPixels();
    EXPECT_EQ(CountPixels(pixels, 0xFF808080u), 0u) << "no pixel is covered twice";
    // Top-left rule: the pixels on the top and left edges belong to the square, those on the
    // right and bottom edges do not.
    EXPECT_EQ(pixels[0], c);
    EXPECT_EQ(pixels[7 * 32 + 7], c);
    EXPECT_EQ(pixels[8], kBlack);
    EXPECT_EQ(pixels[8 * 32], kBlack);
    // 8 x 8 pixels of the single value, with none doubled, also rule out gaps along the diagonal.
    EXPECT_EQ(CountPixels(pixels, c), 64u);
}

TEST_F(GfxDeviceTest, TheDepthTestKeepsTheNearerOfOverlappingTriangles)
{
    dev().SetRenderState(RS::ZEnable, ZBuffer::True);
    dev().SetRenderState(RS::ZFunc, Cmp::LessEqual);
    h->FillRect(0, 0, 16, 16, kRed, 0.25f);   // near, drawn first
    h->FillRect(8, 8, 24, 24, kGreen, 0.75f);  // far, drawn over it
    // Lies completely inside the red square, whose depth 0.25 is nearer than 0.5, so no blue pixel
    // may appear yet.
    h->FillRect(4, 4, 12, 12, kBlue, 0.5f);    // between the two
    EXPECT_EQ(h->Pixel(2, 2), kRed);
    EXPECT_EQ(h->Pixel(10, 10), kRed) << "the far triangle stays behind the near one";
    EXPECT_EQ(h->Pixel(20, 20), kGreen);
    EXPECT_EQ(h->Pixel(5, 5), kRed);
    // Clears depth alone and leaves the colours in place. The same blue rectangle now meets depth
    // 1.0 and passes.
    dev().Clear(Clear::ZBuffer, 0, 1.0f, 0);
    h->FillRect(4, 4, 12, 12, kBlue, 0.5f);
    EXPECT_EQ(h->Pixel(5, 5), kBlue) << "after clearing depth";
    // With depth writes off the test itself still runs: green at 0.9 fails against the blue
    // rectangle's 0.5 at (5, 5), but passes at (2, 2), where no blue was drawn after the clear.
    dev().SetRenderState(RS::ZWriteEnable, 0);
    h->FillRect(0, 0, 8, 8, kGreen, 0.9f);
    EXPECT_EQ(h->Pixel(5, 5), kBlue);
    EXPECT_EQ(h->Pixel(2, 2), kGreen) << "depth 1.0 from the clear";
}

TEST_F(GfxDeviceTest, AnEnabledClipPlaneKeepsItsPositiveSideAndADisabledOneClipsNothing)
{
    // Clip space x >= 0: the right half of the target.
    const float rightHalf[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // A point is kept where a*x + b*y + c*z + d*w >= 0, which for these factors is x >= 0. Clip x
    // 0 is the middle of the target, so the probes at pixels 4 and 28 stay clear of the border
    // between the halves.
    dev().SetClipPlane(0, rightHalf);
    dev().SetRenderState(RS::ClipPlaneEnable, 1);
    h->FillRect(0, 0, 32, 32, kRed);
    EXPECT_EQ(h->Pixel(4, 16), kBlack);
    EXPECT_EQ(h->Pixel(28, 16), kRed);
    // Switched off, the plane it still holds clips nothing.
    dev().SetRenderState(RS::ClipPlaneEnable, 0);
    h->FillRect(0, 0, 32, 32, kGreen);
    EXPECT_EQ(CountPixels(h->ReadPixels(), kGreen), 32u * 32u);
}

TEST_F(GfxDeviceTest, DepthRangeOfTheViewportMapsClipDepthFromZeroToW)
{
    // Clip z 0 lands at MinZ: with the viewport's range 0.5..1 a quad at z 0 is at depth 0.5 and
    // hides a quad drawn later at z 0.6 of a full-range viewport (depth 0.6).
    dev().SetRenderState(RS::ZEnable, ZBuffer::True);
    dev().SetViewport({0, 0, 32, 32, 0.5f, 1.0f});
    h->FillRect(0, 0, 16, 16, kRed, 0.0f);
    dev().SetViewport({0, 0, 32, 32, 0.0f, 1.0f});
    h->FillRect(0, 0, 16, 16, kGreen, 0.6f);
    // Depth 0.4 passes where 0.6 was hidden, so the red quad's stored depth is pinned between the
    // two. Checking one side alone would also accept a range mapped far too near.
    h->FillRect(0, 0, 4, 4, kBlue, 0.4f);
    EXPECT_EQ(h->Pixel(8, 8), kRed);
    EXPECT_EQ(h->Pixel(1, 1), kBlue);
}

TEST_F(GfxDeviceTest, AFullScreenQuadMapsEachTexelOntoOnePixel)
{
    GfxRef<Texture> texture(dev().CreateTexture(32, 32, 1, 0, Format::A8R8G8B8, Pool::Managed));
    ASSERT_TRUE(texture);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), Result::Ok);
    // Texels encode their own position: red is x * 8, green is y * 8, and blue alternates between
    // 0 and 255 like a chessboard. Texel (3, 2) becomes 0xFF1810FF. The largest value, 31 * 8 =
    // 248, still fits a channel. Rows are stepped in bytes by the pitch.
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | ((x + y) & 1) * 255;
    texture->UnlockRect(0);
    dev().SetTexture(0, texture.get());
    // Bilinear filtering: a half-texel error would blend neighbours and show.
    dev().SetSamplerState(0, SS::MinFilter, TexFilter::Linear);
    dev().SetSamplerState(0, SS::MagFilter, TexFilter::Linear);
    dev().SetSamplerState(0, SS::AddressU, TexAddress::Clamp);
    dev().SetSamplerState(0, SS::AddressV, TexAddress::Clamp);
    // With the quad running from -0.5 to 31.5, the centre of pixel x gets u = (x + 0.5) / 32,
    // exactly the centre of texel x. There bilinear filtering gives its full weight to one texel,
    // so the comparison below can ask for equality.
    const float l = -0.5f, t = -0.5f, r = 31.5f, b = 31.5f;
    h->DrawTextured({{l, t, 0.5f, 0, 0}, {r, t, 0.5f, 1, 0}, {r, b, 0.5f, 1, 1}, {l, b, 0.5f, 0, 1}},
                    PrimitiveType::TriangleFan);
    dev().SetTexture(0, nullptr);
    const std::vector<uint32_t> pixels = h->ReadPixels();
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(pixels[y * 32 + x], 0xFF000000u | (x * 8) << 16 | (y * 8) << 8 | ((x + y) & 1) * 255)
                << x << "," << y;
}

TEST_F(GfxDeviceTest, OneOneBlendingAddsAndSaturates)
{
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    // Drawn before blending is enabled, so these values are stored as they are and form the
    // destination of the sum.
    h->FillRect(0, 0, 8, 8, 0xFF603010u);
    dev().SetRenderState(RS::AlphaBlendEnable, 1);
    dev().SetRenderState(RS::SrcBlend, Blend::One);
    dev().SetRenderState(RS::DestBlend, Blend::One);
    h->FillRect(0, 0, 8, 8, 0xFFB02030u);
    // Red 0x60 + 0xB0 is 0x110 and stops at 0xFF instead of wrapping to 0x10; green 0x30 + 0x20
    // gives 0x50 and blue 0x10 + 0x30 gives 0x40.
    EXPECT_EQ(h->Pixel(3, 3), 0xFFFF5040u);
    dev().SetRenderState(RS::SrcBlend, Blend::SrcAlpha);
    dev().SetRenderState(RS::DestBlend, Blend::InvSrcAlpha);
    // The first rectangle has alpha 0xFF and so replaces the background completely. The second
    // weighs 0x80 / 255, about 0.502: red comes to 128 and the remaining blue to 127. The
    // tolerance of 1 below allows for rounding.
    h->FillRect(16, 0, 24, 8, 0xFF0000FFu);
    h->FillRect(16, 0, 24, 8, 0x80FF0000u);
    const uint32_t mixed = h->Pixel(17, 1);
    EXPECT_NEAR(double((mixed >> 16) & 0xFF), 128.0, 1.0);
    EXPECT_NEAR(double(mixed & 0xFF), 127.0, 1.0);
}

TEST_F(GfxDeviceTest, TheStencilTestComparesTheMaskedReference)
{
    // The clear in SetUp left stencil 0 everywhere. The right half, x from 16 on, is not written
    // by any stencil step below, so it serves as the part where the Equal tests must fail.
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    dev().SetRenderState(RS::StencilEnable, 1);
    // Write 0x35 where the first rectangle lands.
    dev().SetRenderState(RS::StencilFunc, Cmp::Always);
    dev().SetRenderState(RS::StencilRef, 0x35);
    dev().SetRenderState(RS::StencilPass, StencilOp::Replace);
    // With colour writes off this rectangle changes nothing but the stencil, so the later colours
    // can come from the tested draws alone.
    dev().SetRenderState(RS::ColorWriteEnable, 0);
    h->FillRect(0, 0, 16, 32, kRed);
    dev().SetRenderState(RS::ColorWriteEnable, ColorWrite::All);
    dev().SetRenderState(RS::StencilPass, StencilOp::Keep);
    EXPECT_EQ(h->Pixel(4, 4), kBlack) << "colour writes were off";
    // Equal under mask 0x0F: 0x25 & 0x0F == 0x35 & 0x0F, so the left half passes.
    dev().SetRenderState(RS::StencilFunc, Cmp::Equal);
    dev().SetRenderState(RS::StencilRef, 0x25);
    dev().SetRenderState(RS::StencilMask, 0x0F);
    h->FillRect(0, 0, 32, 32, kGreen);
    EXPECT_EQ(h->Pixel(4, 4), kGreen);
    EXPECT_EQ(h->Pixel(20, 4), kBlack);
    // Under the full mask they differ.
    dev().SetRenderState(RS::StencilMask, 0xFF);
    // 0x25 differs from 0x35 on the left and from 0 on the right, so no pixel turns blue and the
    // green of the previous draw stays.
    h->FillRect(0, 0, 32, 32, kBlue);
    EXPECT_EQ(h->Pixel(4, 4), kGreen);
    // The write mask keeps bits: increment with write mask 0xF0 leaves 0x35.
    dev().SetRenderState(RS::StencilFunc, Cmp::Always);
    // Incrementing 0x35 gives 0x36. Under the write mask 0xF0 the high digit comes from the new
    // value and the low digit from the old one, 3 and 5, so 0x35 remains.
    dev().SetRenderState(RS::StencilPass, StencilOp::Incr);
    dev().SetRenderState(RS::StencilWriteMask, 0xF0);
    h->FillRect(0, 0, 16, 32, kBlue);
    // The write mask and the operation go back first, so the checking draw compares against 0x35
    // without altering it. The blue that the incrementing draw painted is covered by red where the
    // comparison holds.
    dev().SetRenderState(RS::StencilWriteMask, 0xFF);
    dev().SetRenderState(RS::StencilPass, StencilOp::Keep);
    dev().SetRenderState(RS::StencilFunc, Cmp::Equal);
    dev().SetRenderState(RS::StencilRef, 0x35);
    h->FillRect(0, 0, 32, 32, kRed);
    EXPECT_EQ(h->Pixel(4, 4), kRed);
    EXPECT_EQ(h->Pixel(20, 4), kBlack);
}

TEST_F(GfxDeviceTest, TheAlphaTestDiscardsByTheEightBitReference)
{
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    dev().SetRenderState(RS::AlphaTestEnable, 1);
    dev().SetRenderState(RS::AlphaFunc, Cmp::GreaterEqual);
    dev().SetRenderState(RS::AlphaRef, 0x80);
    // The two alphas sit on either side of the limit: 0x80 >= 0x80 passes and 0x7F is discarded.
    // Blending is not enabled, so an accepted pixel stores the drawn colour with its alpha.
    h->FillRect(0, 0, 8, 8, 0x80FF0000u);
    h->FillRect(8, 0, 16, 8, 0x7FFF0000u);
    EXPECT_EQ(h->Pixel(1, 1), 0x80FF0000u);
    EXPECT_EQ(h->Pixel(9, 1), kBlack);
    // Drawing the same rectangle with the test off shows that the alpha test, and not its position
    // or state, had removed it.
    dev().SetRenderState(RS::AlphaTestEnable, 0);
    h->FillRect(8, 0, 16, 8, 0x7FFF0000u);
    EXPECT_EQ(h->Pixel(9, 1), 0x7FFF0000u);
}

TEST_F(GfxDeviceTest, APixelProgramWritesThreeTargetsAtOnce)
{
    // The first line of the source names the stage, here a pixel program. oC0, oC1 and oC2 go to
    // render targets 0, 1 and 2. Swizzling red (1, 0, 0, 1) with bgra gives (0, 0, 1, 1), which is
    // blue.
    const char* ps = R"(//tvk:ps
in vec4 v_COLOR0;
void psMain() { oC0 = v_COLOR0; oC1 = vec4(0.25, 0.0, 0.0, 1.0); oC2 = v_COLOR0.bgra; }
)";
    GfxRef<PixelShader> mrt(dev().CreatePixelShader(ps, uint32_t(std::strlen(ps))));
    ASSERT_TRUE(mrt) << dev().GetLastError();
    GfxRef<Texture> t0(dev().CreateTexture(32, 32, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default));
    // The middle target differs in format from its neighbours: it holds one float per pixel, so of
    // the four values written to oC1 the 0.25 in red is what can be read back.
    GfxRef<Texture> t1(dev().CreateTexture(32, 32, 1, Usage::RenderTarget, Format::R32F, Pool::Default));
    GfxRef<Texture> t2(dev().CreateTexture(32, 32, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default));
    GfxRef<Surface> s0(t0->GetSurfaceLevel(0)), s1(t1->GetSurfaceLevel(0)), s2(t2->GetSurfaceLevel(0));
    GfxRef<Surface> backBuffer(dev().GetBackBuffer(0, 0));
    dev().SetRenderTarget(0, s0.get());
    dev().SetRenderTarget(1, s1.get());
    dev().SetRenderTarget(2, s2.get());
    // Clears with three targets bound; the last check below relies on the third one having
    // received the value 0 as well.
    dev().Clear(Clear::Target | Clear::ZBuffer, 0, 1.0f, 0);
    h->UseColorProgram();
    // Bound after UseColorProgram, so that this program is the pixel program in place when the
    // triangle is drawn.
    dev().SetPixelShader(mrt.get());
    h->DrawColor({{-0.5f, -0.5f, 0.5f, kRed}, {7.5f, -0.5f, 0.5f, kRed}, {7.5f, 7.5f, 0.5f, kRed}},
                 PrimitiveType::TriangleList, false);
    // The extra targets are unbound and the back buffer is put back before any of the textures is
    // read.
    dev().SetRenderTarget(1, nullptr);
    dev().SetRenderTarget(2, nullptr);
    dev().SetRenderTarget(0, backBuffer.get());
    // The triangle covers the part right of the diagonal, so (6, 1) is inside it and (1, 6) is
    // outside.
    EXPECT_EQ(h->ReadPixels(s0.get())[1 * 32 + 6], kRed);
    EXPECT_FLOAT_EQ(h->ReadFloats(s1.get())[1 * 32 + 6], 0.25f);
    EXPECT_EQ(h->ReadPixels(s2.get())[1 * 32 + 6], kBlue) << "red with its channels swapped";
    EXPECT_EQ(h->ReadPixels(s2.get())[6 * 32 + 1], 0u) << "outside the triangle the clear stays";
}

TEST_F(GfxDeviceTest, EachTextureFormatIsSampledWithTheChannelsOfTheDeviceModel)
{
    // One texel value repeated over a 4 x 4 texture; missing colour channels read as 1 (R32F,
    // G16R16), luminance repeats into red, green and blue, A8 has black colour channels.
    struct Case {
        Format format;
        uint32_t bytesPerTexel;
        uint32_t texel;
        uint32_t expected;
    };
    // Worked results: 0.25 * 255 is 63.75 and rounds to 0x40 for R32F; the 16-bit 0x4040 and
    // 0x8080 come to 0x40 and 0x80. X8R8G8B8 reads alpha as 1 although the texel holds 0 there.
    // The six expected words differ from each other, so a draw that left the previous result
    // standing would be noticed.
    const Case cases[] = {
        {Format::A8R8G8B8, 4, 0x80402010u, 0x80402010u},
        {Format::X8R8G8B8, 4, 0x00402010u, 0xFF402010u},
        {Format::L8, 1, 0x40u, 0xFF404040u},
        {Format::A8, 1, 0x40u, 0x40000000u},
        {Format::R32F, 4, 0x3E800000u /* 0.25f */, 0xFF40FFFFu},
        {Format::G16R16, 4, 0x80804040u /* green 0x8080, red 0x4040 */, 0xFF4080FFu},
    };
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    for (const Case& c : cases) {
        GfxRef<Texture> texture(dev().CreateTexture(4, 4, 1, 0, c.format, Pool::Managed));
        ASSERT_TRUE(texture) << FormatName(c.format);
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), Result::Ok);
        // Rows of these small textures are expected without padding: 4 bytes for L8 and A8, 16 for
        // the four-byte formats.
        EXPECT_EQ(locked.pitch, int32_t(4 * c.bytesPerTexel)) << FormatName(c.format);
        // Copies the low bytes of the texel word first, so the one-byte formats receive 0x40 on a
        // little-endian machine.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * c.bytesPerTexel, &c.texel,
                            c.bytesPerTexel);
        texture->UnlockRect(0);
        dev().SetTexture(0, texture.get());
        h->DrawTextured({{-0.5f, -0.5f, 0.5f, 0, 0}, {7.5f, -0.5f, 0.5f, 1, 0}, {7.5f, 7.5f, 0.5f, 1, 1},
                         {-0.5f, 7.5f, 0.5f, 0, 1}},
                        PrimitiveType::TriangleFan);
        EXPECT_EQ(h->Pixel(3, 3), c.expected) << FormatName(c.format);
    }
    dev().SetTexture(0, nullptr);
}

TEST_F(GfxDeviceTest, StripsFansAndLinesDrawTheirPrimitives)
{
    // An 8 x 8 square as a strip and as a fan covers 64 pixels; a line list and a line strip light
    // the pixels their segments pass through.
    const float l = -0.5f, t = -0.5f, r = 7.5f, b = 7.5f;
    struct Case {
        PrimitiveType type;
        std::vector<ColorVertex> vertices;
        size_t lit;
        std::vector<std::pair<uint32_t, uint32_t>> onPixels;
    };
    // Lines leave out their last pixel. The list lights x 0 to 7 in row 2 and y 4 to 9 in column
    // 2, 8 + 6 = 14 pixels. The strip lights 8 + 8 = 16: its corner (8, 2) is left out by the
    // first segment and lit once by the second. The triangle strip lists its corners in a zigzag,
    // the fan goes around the square.
    const Case cases[] = {
        {PrimitiveType::TriangleStrip, {{l, t, 0.5f, kRed}, {r, t, 0.5f, kRed}, {l, b, 0.5f, kRed}, {r, b, 0.5f, kRed}},
         64, {{0, 0}, {7, 7}}},
        {PrimitiveType::TriangleFan, {{l, t, 0.5f, kRed}, {r, t, 0.5f, kRed}, {r, b, 0.5f, kRed}, {l, b, 0.5f, kRed}},
         64, {{0, 7}, {7, 0}}},
        {PrimitiveType::LineList, {{0, 2, 0.5f, kRed}, {8, 2, 0.5f, kRed}, {2, 4, 0.5f, kRed}, {2, 10, 0.5f, kRed}},
         14, {{0, 2}, {7, 2}, {2, 4}, {2, 9}}},
        {PrimitiveType::LineStrip, {{0, 2, 0.5f, kRed}, {8, 2, 0.5f, kRed}, {8, 10, 0.5f, kRed}},
         16, {{0, 2}, {7, 2}, {8, 2}, {8, 9}}},
    };
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    for (const Case& c : cases) {
        // The lit pixels are counted over the whole target, so nothing of the previous primitive
        // may remain.
        dev().Clear(Clear::Target, kBlack, 1.0f, 0);
        h->DrawColor(c.vertices, c.type);
        const std::vector<uint32_t> pixels = h->ReadPixels();
        EXPECT_EQ(CountPixels(pixels, kRed), c.lit) << uint32_t(c.type);
        for (const auto& [x, y] : c.onPixels) EXPECT_EQ(pixels[y * 32 + x], kRed) << uint32_t(c.type) << " " << x << "," << y;
    }
}

TEST_F(GfxDeviceTest, CubeFacesAreRenderedAndSampledInTheFaceLayoutOfTheDeviceModel)
{
    constexpr uint32_t kEdge = 8;
    GfxRef<CubeTexture> cube(dev().CreateCubeTexture(kEdge, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default));
    ASSERT_TRUE(cube);
    // One distinct red level per face lets a sample tell which face it came from.
    const uint32_t faceColours[6] = {0xFF100000u, 0xFF200000u, 0xFF300000u, 0xFF400000u, 0xFF500000u, 0xFF600000u};
    GfxRef<Surface> backBuffer(dev().GetBackBuffer(0, 0));
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    for (uint32_t face = 0; face < 6; ++face) {
        GfxRef<Surface> surface(cube->GetCubeMapSurface(CubeFace(face), 0));
        ASSERT_TRUE(surface);
        dev().SetRenderTarget(0, surface.get());
        dev().Clear(Clear::Target, faceColours[face], 1.0f, 0);
        if (face == 0) {
            // The top-left quarter of +X (rows counted from the top).
            h->SetScreen(kEdge, kEdge);
            // Marking one quarter of a single face shows its orientation: if the face were
            // mirrored or upside down, the green part would be found in another quarter. SetScreen
            // maps the coordinates to the 8 x 8 face for this draw and is then put back for the 32
            // x 32 back buffer.
            h->FillRect(0, 0, kEdge / 2, kEdge / 2, kGreen);
            h->SetScreen();
        }
    }
    dev().SetRenderTarget(0, backBuffer.get());
    const char* ps = "//tvk:ps\nuniform samplerCube s0;\nvoid psMain() { oC0 = texture(s0, pc[0].xyz); }\n";
    GfxRef<PixelShader> sampleCube(dev().CreatePixelShader(ps, uint32_t(std::strlen(ps))));
    ASSERT_TRUE(sampleCube) << dev().GetLastError();
    dev().SetTexture(0, cube.get());
    // +X: u = (-z / x + 1) / 2, v = (-y / x + 1) / 2, so (1, 0.5, 0.5) looks at the top-left quarter.
    const struct {
        float direction[4];
        uint32_t expected;
    } cases[] = {{{1, 0.5f, 0.5f, 0}, kGreen},         {{1, -0.5f, -0.5f, 0}, faceColours[0]},
                 {{-1, 0, 0, 0}, faceColours[1]},      {{0, 1, 0, 0}, faceColours[2]},
                 {{0, -1, 0, 0}, faceColours[3]},      {{0, 0, 1, 0}, faceColours[4]},
                 {{0, 0, -1, 0}, faceColours[5]}};
    for (const auto& c : cases) {
        // The direction is a constant, pc[0] in the program, so the whole quad samples one point
        // of the cube and any pixel inside it can be read.
        dev().SetPixelShaderConstantF(0, c.direction, 1);
        h->UseColorProgram();
        dev().SetPixelShader(sampleCube.get());
        const float l = -0.5f, t = -0.5f, r = 3.5f, b = 3.5f;
        h->DrawColor({{l, t, 0.5f, 0}, {r, t, 0.5f, 0}, {r, b, 0.5f, 0}, {l, t, 0.5f, 0}, {r, b, 0.5f, 0}, {l, b, 0.5f, 0}},
                     PrimitiveType::TriangleList, false);
        EXPECT_EQ(h->Pixel(1, 1), c.expected) << c.direction[0] << " " << c.direction[1] << " " << c.direction[2];
    }
    dev().SetTexture(0, nullptr);
}

TEST_F(GfxDeviceTest, DepthTexturesCompareAsShadowMapsOrReadTheirDepth)
{
    // The left half is drawn at depth 0.25 into a depth texture cleared to 1. A D24S8 texture
    // compares a reference with what it holds (lit where the reference is not behind it); "DF16"
    // and "DF24" textures read the depth itself in every colour channel.
    const char* compare = "//tvk:ps\nuniform sampler2DShadow s0;\nin vec4 v_TEXCOORD0;\n"
                          "void psMain() { float lit = texture(s0, vec3(v_TEXCOORD0.xy, 0.5)); oC0 = vec4(vec3(lit), 1.0); }\n";
    GfxRef<PixelShader> compareProgram(dev().CreatePixelShader(compare, uint32_t(std::strlen(compare))));
    ASSERT_TRUE(compareProgram) << dev().GetLastError();
    GfxRef<Surface> backBuffer(dev().GetBackBuffer(0, 0));
    // Kept so that each round can give the device its own depth surface back after drawing into
    // the texture.
    Surface* autoDepth = dev().GetDepthStencilSurface();
    for (Format format : {Format::D24S8, Format::DF16, Format::DF24}) {
        GfxRef<Texture> depth(dev().CreateTexture(32, 32, 1, Usage::DepthStencil, format, Pool::Default));
        ASSERT_TRUE(depth) << FormatName(format);
        GfxRef<Surface> depthSurface(depth->GetSurfaceLevel(0));
        GfxRef<Surface> colour(dev().CreateRenderTarget(32, 32, Format::A8R8G8B8, false));
        // The colour target has the same size as the depth texture. What is drawn into it is not
        // checked; the rectangle matters for the depth it writes.
        dev().SetRenderTarget(0, colour.get());
        dev().SetDepthStencilSurface(depthSurface.get());
        dev().Clear(Clear::Target | Clear::ZBuffer, kBlack, 1.0f, 0);
        dev().SetRenderState(RS::ZEnable, ZBuffer::True);
        dev().SetRenderState(RS::ZWriteEnable, 1);
        dev().SetRenderState(RS::ZFunc, Cmp::LessEqual);
        h->FillRect(0, 0, 16, 32, kRed, 0.25f);
        // Both surfaces are switched back before the depth texture is bound for sampling, because
        // GL leaves the result undefined when a texture is read while it is attached as a target.
        dev().SetRenderTarget(0, backBuffer.get());
        dev().SetDepthStencilSurface(autoDepth);
        dev().SetRenderState(RS::ZEnable, ZBuffer::False);
        dev().Clear(Clear::Target, kBlue, 1.0f, 0);
        dev().SetTexture(0, depth.get());
        h->UseTextureProgram();
        // UseTextureProgram comes first for every format; for D24S8 its pixel program is then
        // replaced by the comparing one.
        if (format == Format::D24S8) dev().SetPixelShader(compareProgram.get());
        h->DrawTextured({{-0.5f, -0.5f, 0.5f, 0, 0}, {31.5f, -0.5f, 0.5f, 1, 0}, {31.5f, 31.5f, 0.5f, 1, 1},
                         {-0.5f, 31.5f, 0.5f, 0, 1}},
                        PrimitiveType::TriangleFan, false);
        dev().SetTexture(0, nullptr);
        const std::vector<uint32_t> pixels = h->ReadPixels();
        // One probe in each half of row 8: x 4 lies where depth 0.25 was drawn, x 28 where the
        // cleared depth 1 remains.
        const uint32_t left = pixels[8 * 32 + 4], right = pixels[8 * 32 + 28];
        if (format == Format::D24S8) {
            EXPECT_EQ(left, kBlack) << "the reference 0.5 lies behind 0.25";
            // The reference 0.5 is not behind 1, so the comparison gives 1 and the pixel is white.
            EXPECT_EQ(right, 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(left >> 24, 0xFFu) << FormatName(format);
            // 0.25 * 255 is 63.75, hence 64, with a tolerance of 1 for the precision of the format
            // and the rounding.
            for (int shift : {0, 8, 16}) EXPECT_NEAR(int((left >> shift) & 0xFF), 64, 1) << FormatName(format);
            EXPECT_EQ(right, 0xFFFFFFFFu) << FormatName(format);
        }
    }
}

TEST_F(GfxDeviceTest, StretchRectCopiesAndScalesRectanglesBetweenTargets)
{
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    // Four quarters in four colours make a mirrored, turned or shifted copy visible.
    h->FillRect(0, 0, 16, 16, kRed);
    h->FillRect(16, 0, 32, 16, kGreen);
    h->FillRect(0, 16, 16, 32, kBlue);
    h->FillRect(16, 16, 32, 32, 0xFFFFFFFFu);
    GfxRef<Texture> half(dev().CreateTexture(16, 16, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default));
    GfxRef<Surface> target(half->GetSurfaceLevel(0));
    GfxRef<Surface> backBuffer(dev().GetBackBuffer(0, 0));
    // The whole back buffer into the half-size target: each quarter keeps its place.
    ASSERT_EQ(dev().StretchRect(backBuffer.get(), nullptr, target.get(), nullptr, StretchFilter::None), Result::Ok);
    std::vector<uint32_t> pixels = h->ReadPixels(target.get());
    // The probes at 2 and 13 keep away from the seams at 8, where scaling could mix neighbours.
    // Rows of this target are 16 pixels long, not 32.
    EXPECT_EQ(pixels[2 * 16 + 2], kRed);
    EXPECT_EQ(pixels[2 * 16 + 13], kGreen);
    EXPECT_EQ(pixels[13 * 16 + 2], kBlue);
    EXPECT_EQ(pixels[13 * 16 + 13], 0xFFFFFFFFu);
    // The green quarter into the target's top-left 4 x 4; the rest stays.
    const Rect green{16, 0, 32, 16}, corner{0, 0, 4, 4};
    ASSERT_EQ(dev().StretchRect(backBuffer.get(), &green, target.get(), &corner, StretchFilter::Point), Result::Ok);
    pixels = h->ReadPixels(target.get());
    EXPECT_EQ(pixels[0], kGreen);
    EXPECT_EQ(pixels[3 * 16 + 3], kGreen);
    // (4, 4) is the first pixel diagonally outside the 4 x 4 corner and keeps the red of the first
    // copy.
    EXPECT_EQ(pixels[4 * 16 + 4], kRed);
    // One rectangle ends at 33 on a 32 pixel wide surface, the other has no height. Both calls are
    // refused rather than clipped or treated as an empty copy.
    const Rect outside{16, 0, 33, 16}, flat{0, 0, 4, 0};
    EXPECT_EQ(dev().StretchRect(backBuffer.get(), &outside, target.get(), nullptr, StretchFilter::None), Result::InvalidCall);
    EXPECT_EQ(dev().StretchRect(backBuffer.get(), nullptr, target.get(), &flat, StretchFilter::None), Result::InvalidCall);
    EXPECT_EQ(h->ReadPixels(target.get())[0], kGreen);
}

// A DDS image of `levels` mip levels whose level i is filled with colours[i].
std::vector<uint8_t> SolidMipChain(uint32_t edge, uint32_t levels, const uint32_t* colours)
{
    // The outer vector gets its full length at the start, so the pixel buffers stay in place while
    // pointers to them are collected. They have to live until WriteDds has returned. The caller
    // supplies at least `levels` colours.
    std::vector<std::vector<uint8_t>> data(levels);
    std::vector<const uint8_t*> pointers;
    for (uint32_t i = 0; i < levels; ++i) {
        // For an edge of 16 the levels measure 16, 8, 4, 2 and 1.
        const uint32_t e = MipSize(edge, i);
        data[i].resize(size_t(e) * e * 4);
        for (size_t t = 0; t < size_t(e) * e; ++t) std::memcpy(&data[i][t * 4], &colours[i], 4);
        pointers.push_back(data[i].data());
    }
    return WriteDds(Format::A8R8G8B8, edge, edge, levels, 1, pointers.data());
}

TEST_F(GfxDeviceTest, ADdsWithFiveMipsShownFromLevelTwo)
{
    const uint32_t colours[5] = {kRed, kGreen, kBlue, 0xFFFFFF00u, 0xFF00FFFFu};
    const std::vector<uint8_t> file = SolidMipChain(16, 5, colours);
    DdsImage image;
    ASSERT_TRUE(ReadDds(file.data(), file.size(), image));
    ASSERT_EQ(image.levelCount, 5u);
    GfxRef<Texture> texture(dev().CreateTexture(16, 16, 5, 0, Format::A8R8G8B8, Pool::Managed));
    ASSERT_TRUE(texture);
    for (uint32_t level = 0; level < 5; ++level) {
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(level, locked, nullptr, 0), Result::Ok);
        const DdsImage::Level& l = image.at(0, level);
        // Rows are copied one at a time, since the rows of the image follow each other without
        // gaps while the locked level steps by its own pitch.
        for (uint32_t y = 0; y < l.height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, l.data + y * l.width * 4, l.width * 4);
        texture->UnlockRect(level);
    }
    // SetLOD returns the value that was set before, 0 for a new texture.
    EXPECT_EQ(texture->SetLOD(2), 0u);
    dev().SetTexture(0, texture.get());
    dev().SetSamplerState(0, SS::MipFilter, TexFilter::Point);
    // Magnified far beyond level 0: the most detailed level sampled is level 2.
    h->DrawTextured({{-0.5f, -0.5f, 0.5f, 0, 0}, {31.5f, -0.5f, 0.5f, 1, 0}, {31.5f, 31.5f, 0.5f, 1, 1},
                     {-0.5f, 31.5f, 0.5f, 0, 1}},
                    PrimitiveType::TriangleFan);
    EXPECT_EQ(h->Pixel(10, 10), kBlue);
    // Back to 0, the same magnified quad has to show level 0 again, which proves that the setting
    // can be undone and that no level was lost.
    texture->SetLOD(0);
    h->DrawTextured({{-0.5f, -0.5f, 0.5f, 0, 0}, {31.5f, -0.5f, 0.5f, 1, 0}, {31.5f, 31.5f, 0.5f, 1, 1},
                     {-0.5f, 31.5f, 0.5f, 0, 1}},
                    PrimitiveType::TriangleFan);
    EXPECT_EQ(h->Pixel(10, 10), kRed);
    // Minified to 4 x 4 pixels: level 2 by the mip chain itself.
    dev().Clear(Clear::Target, kBlack, 1.0f, 0);
    h->DrawTextured({{-0.5f, -0.5f, 0.5f, 0, 0}, {3.5f, -0.5f, 0.5f, 1, 0}, {3.5f, 3.5f, 0.5f, 1, 1},
                     {-0.5f, 3.5f, 0.5f, 0, 1}},
                    PrimitiveType::TriangleFan);
    // 16 texels over 4 pixels make a step of 4 texels per pixel, and log2(4) = 2 selects the blue
    // level although SetLOD is at 0.
    EXPECT_EQ(h->Pixel(1, 1), kBlue);
    dev().SetTexture(0, nullptr);
}

TEST_F(GfxDeviceTest, ADxt1BlockIsDecodedAsTheFormatSays)
{
    // Colour 0 pure red, colour 1 pure blue; the four rows use indices 0, 1, 2, 3.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    // Index 2 is two thirds of the first colour and one third of the second: red 170 = 0xAA and
    // blue 85 = 0x55. Index 3 has the weights the other way round.
    const uint32_t expected[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu};
    uint32_t decoded[16];
    DecodeDxtBlock(Format::DXT1, block, decoded);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], expected[i / 4]) << i;

    GfxRef<Texture> texture(dev().CreateTexture(4, 4, 1, 0, Format::DXT1, Pool::Managed));
    ASSERT_TRUE(texture);
    LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), Result::Ok);
    // For a compressed format the pitch covers a row of blocks, not of texels: a width of 4 is one
    // block of 8 bytes.
    EXPECT_EQ(locked.pitch, 8);
    std::memcpy(locked.bits, block, 8);
    texture->UnlockRect(0);
    dev().SetTexture(0, texture.get());
    h->DrawTextured({{-0.5f, -0.5f, 0.5f, 0, 0}, {3.5f, -0.5f, 0.5f, 1, 0}, {3.5f, 3.5f, 0.5f, 1, 1},
                     {-0.5f, 3.5f, 0.5f, 0, 1}},
                    PrimitiveType::TriangleFan);
    dev().SetTexture(0, nullptr);
    // The end colours exactly; the two between within the rounding S3TC leaves to decoders.
    const std::vector<uint32_t> pixels = h->ReadPixels();
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t got = pixels[y * 32 + x];
            // Rows 0 and 1 use the two end colours, which need no interpolation and so must match
            // exactly.
            if (y < 2) {
                EXPECT_EQ(got, expected[y]) << x << "," << y;
                continue;
            }
            for (int shift : {0, 8, 16, 24})
                EXPECT_NEAR(double((got >> shift) & 0xFF), double((expected[y] >> shift) & 0xFF), 1.0) << x << "," << y;
        }

    // The three-colour rule: first colour not above the second gives the mean and transparent.
    const uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    // The mean of 0 and 255 is 127.5, which this decoder rounds up to 0x80. Index 3 gives zero in
    // every channel, alpha included.
    DecodeDxtBlock(Format::DXT1, threeColour, decoded);
    EXPECT_EQ(decoded[0], 0xFF0000FFu);
    EXPECT_EQ(decoded[1], 0xFFFF0000u);
    EXPECT_EQ(decoded[2], 0xFF800080u);
    EXPECT_EQ(decoded[3], 0u);
}

TEST(GfxDxt, EncodingThenDecodingKeepsBlocksOfTwoColoursAndTheirAlpha)
{
    uint32_t texels[16];
    // Pure red and pure blue can be held exactly by the 16-bit end colours of a block, so the
    // round trip can be compared for equality.
    for (int i = 0; i < 16; ++i) texels[i] = (i & 1) ? 0xFFFF0000u : 0xFF0000FFu;
    for (Format format : {Format::DXT1, Format::DXT3, Format::DXT5}) {
        // Sized for the larger formats; a DXT1 block uses the first 8 bytes.
        uint8_t block[16];
        uint32_t decoded[16];
        EncodeDxtBlock(format, texels, block);
        DecodeDxtBlock(format, block, decoded);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], texels[i]) << FormatName(format) << " " << i;
    }
    // DXT1 keeps a transparent texel; DXT5 keeps two alphas exactly.
    texels[5] = 0x00000000u;
    uint8_t block[16];
    uint32_t decoded[16];
    EncodeDxtBlock(Format::DXT1, texels, block);
    DecodeDxtBlock(Format::DXT1, block, decoded);
    // The texel's alpha alone is compared. Texel 4, an opaque blue neighbour, has to keep its
    // exact colour although the block now also holds a transparent texel.
    EXPECT_EQ(decoded[5] >> 24, 0u);
    EXPECT_EQ(decoded[4], texels[4]);
    // The first two rows get alpha 0x20 and the last two 0xE0. Just the alpha is compared, because
    // the grey 0x80 has no exact 16-bit form.
    for (int i = 0; i < 16; ++i) texels[i] = (i < 8 ? 0x20u : 0xE0u) << 24 | 0x00808080u;
    EncodeDxtBlock(Format::DXT5, texels, block);
    DecodeDxtBlock(Format::DXT5, block, decoded);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i] >> 24, texels[i] >> 24) << i;
}

Result WaitForQuery(Query& query, uint32_t& samples)
{
    // Polls until the result is there or 20 seconds have passed. On a timeout the last
    // StillDrawing is returned, so a caller's check against Ok fails instead of the test hanging.
    // The flush flag pushes out pending commands, without which the query might wait for work not
    // yet sent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Result result = Result::StillDrawing;
    while (result == Result::StillDrawing && std::chrono::steady_clock::now() < deadline)
        result = query.GetData(&samples, GetDataFlags::Flush);
    return result;
}

TEST_F(GfxDeviceTest, AnOcclusionQueryCountsTheSamplesOfAnEightByEightQuad)
{
    GfxRef<Query> query(dev().CreateQuery(QueryType::Occlusion));
    ASSERT_TRUE(query);
    // A start value that neither expected count equals, so a query that reports Ok without writing
    // its result is noticed.
    uint32_t samples = 99;
    EXPECT_EQ(query->GetData(&samples, 0), Result::StillDrawing) << "never issued";
    query->Issue(Issue::Begin);
    h->FillRect(4, 4, 12, 12, kRed);
    query->Issue(Issue::End);
    ASSERT_EQ(WaitForQuery(*query.get(), samples), Result::Ok);
    // 8 x 8 pixels with one sample each.
    EXPECT_EQ(samples, 64u);
    // Behind what is there already: nothing passes.
    dev().SetRenderState(RS::ZEnable, ZBuffer::True);
    // Drawn before the query begins, so its own pixels are not counted. It covers the area of the
    // next rectangle completely and is nearer, 0.1 against 0.9. The query object is then issued a
    // second time, and its result has to replace the 64 left in `samples`.
    h->FillRect(0, 0, 16, 16, kGreen, 0.1f);
    query->Issue(Issue::Begin);
    h->FillRect(4, 4, 12, 12, kRed, 0.9f);
    query->Issue(Issue::End);
    ASSERT_EQ(WaitForQuery(*query.get(), samples), Result::Ok);
    EXPECT_EQ(samples, 0u);
}

TEST_F(GfxDeviceTest, TheGammaRampChangesOnlyThePresentedImage)
{
    h->FillRect(0, 0, 32, 32, 0xFF404040u);
    GammaRamp ramp = IdentityGammaRamp();
    // 255 * 257 is 65535, so the ramp runs from full to zero. Grey 0x40 is entry 64: 65535 - 16448
    // = 49087 = 0xBFBF, which shows as 0xBF.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(65535 - i * 257);
    dev().SetGammaRamp(ramp);
    ASSERT_EQ(dev().Present(nullptr, nullptr, nullptr), Result::Ok);
    EXPECT_EQ(h->Pixel(5, 5), 0xFF404040u) << "the back buffer keeps its pixels";
    // Rows of the front image have the front width, not the 32 pixels of the back buffer, so
    // indexes into it need this value.
    const uint32_t fw = dev().GetFrontWidth();
    std::vector<uint32_t> front = ReadFront();
    ASSERT_FALSE(front.empty());
    EXPECT_EQ(front[5 * fw + 5], 0xFFBFBFBFu) << "inverted by the ramp";
    // The back buffer still holds the grey, so presenting it again without a new draw shows the
    // plain colour once the ramp is the identity.
    dev().SetGammaRamp(IdentityGammaRamp());
    dev().Present(nullptr, nullptr, nullptr);
    front = ReadFront();
    EXPECT_EQ(front[5 * fw + 5], 0xFF404040u);
}

TEST_F(GfxDeviceTest, PresentCopiesTheSourceRectangleToTheWindowsPlaceOnTheFrontImage)
{
    h->FillRect(0, 0, 32, 32, kBlue);
    h->FillRect(8, 8, 16, 16, kRed);
    // The source is exactly the red square and the destination has the same size, so nothing is
    // scaled, and a wrong source offset would bring in blue.
    const Rect source{8, 8, 16, 16}, dest{0, 0, 8, 8};
    ASSERT_EQ(dev().Present(&source, &dest, nullptr), Result::Ok);
    const uint32_t fw = dev().GetFrontWidth();
    const std::vector<uint32_t> pixels = ReadFront();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[7 * fw + 7], kRed);
    EXPECT_EQ(pixels[8 * fw + 8], kBlack) << "outside the destination the front image is untouched";
    // One pixel narrower than the front image is enough for a refusal.
    GfxRef<Surface> wrongSize(dev().CreateOffscreenPlainSurface(fw - 1, 16, Format::A8R8G8B8, Pool::SystemMem));
    EXPECT_EQ(dev().GetFrontBufferData(wrongSize.get()), Result::InvalidCall);
}

TEST_F(GfxDeviceTest, ALostDeviceDrawsNothingAndResetsOnceEveryDefaultPoolObjectIsGone)
{
    GfxRef<Texture> managed(dev().CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed));
    // Held as a plain pointer, unlike the managed texture, because the test has to release it at a
    // chosen moment between two Reset calls.
    Texture* target = dev().CreateTexture(8, 8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
    ASSERT_TRUE(target);
    // The managed texture is not counted, nor is the device's own back buffer.
    EXPECT_EQ(dev().GetDefaultPoolCount(), 1u);
    dev().SimulateDeviceLoss();
    EXPECT_EQ(dev().TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(dev().Present(nullptr, nullptr, nullptr), Result::DeviceLost);
    h->FillRect(0, 0, 8, 8, kRed);
    // The reset goes through fixed stages: while lost, Reset reports DeviceLost; once restorable,
    // it is refused with InvalidCall as long as an object of the default pool or a reference to
    // the back buffer is held; after that it succeeds.
    PresentParameters params = dev().GetPresentParameters();
    EXPECT_EQ(dev().Reset(params), Result::DeviceLost) << "not restorable yet";
    dev().SimulateDeviceRestorable();
    EXPECT_EQ(dev().TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(dev().Reset(params), Result::InvalidCall) << "a render target is still alive";
    // Taken before the render target is released, so the next refusal can come from this reference
    // alone.
    Surface* held = dev().GetBackBuffer(0, 0);
    target->Release();
    EXPECT_EQ(dev().Reset(params), Result::InvalidCall) << "the back buffer is still held";
    held->Release();
    params.backBufferWidth = 16;
    params.backBufferHeight = 16;
    ASSERT_EQ(dev().Reset(params), Result::Ok);
    EXPECT_EQ(dev().TestCooperativeLevel(), Result::Ok);
    // Fetched anew, since the reset made a back buffer of the new size. The viewport follows it to
    // 16 x 16 without a call to SetViewport.
    GfxRef<Surface> backBuffer(dev().GetBackBuffer(0, 0));
    EXPECT_EQ(backBuffer->width(), 16u);
    EXPECT_EQ(dev().GetViewport().width, 16u);
    // Managed objects survived; drawing works again.
    LockedRect locked;
    EXPECT_EQ(managed->LockRect(0, locked, nullptr, Lock::ReadOnly), Result::Ok);
    managed->UnlockRect(0);
    dev().SetRenderState(RS::CullMode, Cull::None);
    // FillRect takes pixel coordinates, so the harness has to be told the new size before it draws
    // on the 16 x 16 target.
    h->SetScreen(16, 16);
    dev().Clear(Clear::Target | Clear::ZBuffer, kBlack, 1.0f, 0);
    h->FillRect(0, 0, 8, 8, kRed);
    EXPECT_EQ(h->ReadPixels(backBuffer.get())[3 * 16 + 3], kRed);
}

TEST_F(GfxDeviceTest, LockRangesAndLevelsAreChecked)
{
    GfxRef<Texture> texture(dev().CreateTexture(16, 16, 2, 0, Format::A8R8G8B8, Pool::Managed));
    GfxRef<Texture> dxt(dev().CreateTexture(16, 16, 1, 0, Format::DXT5, Pool::Managed));
    GfxRef<Texture> target(dev().CreateTexture(16, 16, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default));
    GfxRef<VertexBuffer> buffer(dev().CreateVertexBuffer(64, 0, Pool::Managed));
    LockedRect locked;
    // In a 16 x 16 texture the first ends one pixel too far right, at 17, and the second has equal
    // left and right edges. The third starts at x 2, inside a 4 x 4 block, which a compressed
    // format cannot lock; the last lies on block borders on all sides.
    const Rect outside{8, 8, 17, 12}, empty{4, 4, 4, 8}, unaligned{2, 0, 8, 4}, blocks{4, 8, 12, 16};
    EXPECT_EQ(texture->LockRect(2, locked, nullptr, 0), Result::InvalidCall) << "no level 2";
    EXPECT_EQ(texture->LockRect(0, locked, &outside, 0), Result::InvalidCall);
    EXPECT_EQ(texture->LockRect(0, locked, &empty, 0), Result::InvalidCall);
    // A refused lock leaves no pointer behind that could be written through by mistake.
    EXPECT_EQ(locked.bits, nullptr);
    EXPECT_EQ(texture->LockRect(1, locked, nullptr, 0), Result::Ok);
    // Level 1 is 8 texels wide, 8 * 4 = 32 bytes.
    EXPECT_EQ(locked.pitch, 32);
    EXPECT_EQ(texture->LockRect(1, locked, nullptr, 0), Result::InvalidCall) << "already locked";
    EXPECT_EQ(texture->UnlockRect(1), Result::Ok);
    EXPECT_EQ(texture->UnlockRect(1), Result::InvalidCall);
    EXPECT_EQ(dxt->LockRect(0, locked, &unaligned, 0), Result::InvalidCall);
    ASSERT_EQ(dxt->LockRect(0, locked, &blocks, 0), Result::Ok);
    // The pitch belongs to the whole level, not to the locked part: 16 texels are 4 blocks of 16
    // bytes, 64 in all, although the rectangle spans two blocks.
    EXPECT_EQ(locked.pitch, 64);
    dxt->UnlockRect(0);
    EXPECT_EQ(target->LockRect(0, locked, nullptr, 0), Result::InvalidCall) << "render targets are not lockable";
    void* data = nullptr;
    // 60 + 8 = 68 exceeds the 64 bytes of the buffer, whereas 56 + 8 further down ends exactly at
    // its end and is accepted.
    EXPECT_EQ(buffer->Lock(60, 8, &data, 0), Result::InvalidCall);
    // In 32 bits 0xFFFFFFF0 + 32 wraps to 0x10, which would look like a valid end if the sum were
    // compared without care.
    EXPECT_EQ(buffer->Lock(0xFFFFFFF0u, 32, &data, 0), Result::InvalidCall) << "no wrap-around";
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(buffer->Lock(56, 8, &data, 0), Result::Ok);
    buffer->Unlock();
}

TEST_F(GfxDeviceTest, DrawsReadingPastTheBoundVerticesAreRefused)
{
    // Three vertices of 16 bytes: one triangle's worth.
    const ColorVertex triangle[3] = {{-0.5f, -0.5f, 0.5f, kRed}, {7.5f, -0.5f, 0.5f, kRed}, {-0.5f, 7.5f, 0.5f, kRed}};
    GfxRef<VertexBuffer> vertices(dev().CreateVertexBuffer(sizeof(triangle), 0, Pool::Managed));
    GfxRef<IndexBuffer> indices(dev().CreateIndexBuffer(6 * 2, 0, Format::Index16, Pool::Managed));
    void* data = nullptr;
    // A size of 0 stands for the whole buffer; the copy that follows writes all 48 bytes.
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), Result::Ok);
    std::memcpy(data, triangle, sizeof(triangle));
    vertices->Unlock();
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), Result::Ok);
    const uint16_t order[6] = {0, 1, 2, 0, 1, 2};
    std::memcpy(data, order, sizeof(order));
    indices->Unlock();
    h->UseColorProgram();
    dev().SetIndices(indices.get());
    struct Case {
        const char* what;
        uint32_t offset;      // of the stream
        bool indexed;
        int32_t base;         // start vertex, or base vertex of an indexed draw
        uint32_t minIndex, vertexCount, primitives;
        Result expected;
    };
    // An indexed draw is accepted when the range from base + minIndex over vertexCount vertices
    // lies within the three bound ones and the indices read lie within minIndex to minIndex +
    // vertexCount - 1. With base -1 and minimum 1 the range starts at vertex 0 and fits, but index
    // 0 is below the minimum. A stream offset of 16 bytes skips one vertex and leaves two, too few
    // for a triangle.
    const Case cases[] = {
        {"all three", 0, false, 0, 0, 0, 1, Result::Ok},
        {"from the second", 0, false, 1, 0, 0, 1, Result::InvalidCall},
        {"two triangles", 0, false, 0, 0, 0, 2, Result::InvalidCall},
        {"a stream offset past the first vertex", 16, false, 0, 0, 0, 1, Result::InvalidCall},
        {"indexed, all three", 0, true, 0, 0, 3, 1, Result::Ok},
        {"indexed, the range reaches a fourth", 0, true, 0, 0, 4, 1, Result::InvalidCall},
        {"indexed, a base vertex of 1", 0, true, 1, 0, 3, 1, Result::InvalidCall},
        {"indexed, a minimum index of 1", 0, true, 0, 1, 3, 1, Result::InvalidCall},
        {"indexed, a base vertex before the buffer", 0, true, -1, 0, 3, 1, Result::InvalidCall},
        {"indexed, an index below the range", 0, true, -1, 1, 3, 1, Result::InvalidCall},
        {"indexed, an index past the range", 0, true, 0, 0, 2, 1, Result::InvalidCall},
        {"indexed, an empty range", 0, true, 0, 0, 0, 1, Result::InvalidCall},
    };
    for (const Case& c : cases) {
        dev().SetStreamSource(0, vertices.get(), c.offset, sizeof(ColorVertex));
        dev().Clear(Clear::Target, kBlack, 1.0f, 0);
        const Result result =
            c.indexed ? dev().DrawIndexedPrimitive(PrimitiveType::TriangleList, c.base, c.minIndex, c.vertexCount, 0,
                                                   c.primitives)
                      : dev().DrawPrimitive(PrimitiveType::TriangleList, uint32_t(c.base), c.primitives);
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(h->Pixel(1, 1) == kRed, c.expected == Result::Ok) << c.what << ": only an accepted draw draws";
    }

    // The check follows the indices written after a draw accepted the same span: an index moved
    // past the vertices is refused, and moved back accepted again.
    dev().SetStreamSource(0, vertices.get(), 0, sizeof(ColorVertex));
    // Index 3 would read a fourth vertex, one past the end of the buffer.
    const uint16_t past[3] = {0, 1, 3};
    // Both arrays become pointers here, so `written == past` below compares addresses to tell the
    // rounds apart. From `order` just the first three indices are copied, 6 bytes.
    for (const uint16_t* written : {past, order}) {
        ASSERT_EQ(indices->Lock(0, 6, &data, 0), Result::Ok);
        std::memcpy(data, written, 6);
        indices->Unlock();
        EXPECT_EQ(dev().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1),
                  written == past ? Result::InvalidCall : Result::Ok);
    }
    // A read-only lock writes nothing: the span stays accepted.
    ASSERT_EQ(indices->Lock(0, 6, &data, Lock::ReadOnly), Result::Ok);
    indices->Unlock();
    EXPECT_EQ(dev().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1), Result::Ok);
    // The stream and the indices are unbound before the local references to the buffers end.
    dev().SetStreamSource(0, nullptr, 0, 0);
    dev().SetIndices(nullptr);
}

TEST_F(GfxDeviceTest, ProgramsOfTheWrongStageOrWithErrorsAreRefused)
{
    const char* pixel = "//tvk:ps\nvoid psMain() { oC0 = vec4(1.0); }\n";
    const char* broken = "//tvk:vs\nvoid vsMain() { tvkSetPosition(nothing); }\n";
    // A valid pixel program handed to the vertex side; the refusal comes from its stage, as the
    // same text is accepted as a pixel program at the end.
    EXPECT_EQ(dev().CreateVertexShader(pixel, uint32_t(std::strlen(pixel))), nullptr);
    EXPECT_EQ(dev().CreateVertexShader(broken, uint32_t(std::strlen(broken))), nullptr);
    // The message has to contain the undeclared name, so that whoever wrote the program can find
    // the error.
    EXPECT_NE(dev().GetLastError().find("nothing"), std::string::npos) << dev().GetLastError();
    // The explicit length keeps what follows the embedded NUL; without it the string would end
    // after 8 characters. 26 counts the 25 characters of the literal and its closing NUL.
    const std::string withNul("//tvk:ps\0void psMain() {}", 26);
    EXPECT_EQ(dev().CreatePixelShader(withNul.data(), uint32_t(withNul.size())), nullptr);
    GfxRef<PixelShader> ok(dev().CreatePixelShader(pixel, uint32_t(std::strlen(pixel))));
    EXPECT_TRUE(ok);
}

// A draw sends the GL only the constant registers set since the draw before it. Each step sets
// some registers, then draws one cell with a program that shows one register; the cells are read
// at the end, so each draw must also have kept the values it was given.
TEST_F(GfxDeviceTest, RegistersSetBetweenDrawsReachTheNextDrawAndTheOthersKeepTheirValues)
{
    constexpr uint32_t kWhite = 0xFFFFFFFFu, kYellow = 0xFFFFFF00u;
    struct Shown {
        GfxRef<VertexShader> vs;
        GfxRef<PixelShader> ps;
    };
    // A program pair showing vertex register `reg` (through a varying) or pixel register `reg`.
    auto show = [&](bool pixel, uint32_t reg) {
        const std::string index = std::to_string(reg);
        // The program scales and shifts positions by vc[0], so a step must not write vertex
        // register 0: its cell would land elsewhere. The register number is built into the source,
        // which is why each step creates its own pair of programs.
        const std::string vs = "//tvk:vs\nin vec4 in_POSITION0;\nout vec4 v_shown;\nvoid vsMain()\n{\n"
                               "    vec4 p = in_POSITION0;\n"
                               "    tvkSetPosition(vec4(p.x * vc[0].x + vc[0].z, p.y * vc[0].y + vc[0].w, p.z, 1.0));\n"
                               "    v_shown = vc[" + index + "];\n}\n";
        const std::string ps = pixel ? "//tvk:ps\nvoid psMain() { oC0 = pc[" + index + "]; }\n"
                                     : "//tvk:ps\nin vec4 v_shown;\nvoid psMain() { oC0 = v_shown; }\n";
        auto shown = std::make_unique<Shown>();
        shown->vs.p = dev().CreateVertexShader(vs.c_str(), uint32_t(vs.size()));
        shown->ps.p = dev().CreatePixelShader(ps.c_str(), uint32_t(ps.size()));
        return shown;
    };
    struct Write {
        bool pixel;
        uint32_t reg, colour;
    };
    // The steps depend on their order. Register 200 is set in the first step and shown in the
    // third and the last, with other writes and draws in between, so a value that is dropped or
    // sent to the wrong register shows up as a wrong colour. Setting 30 and then 10 checks that a
    // lower register written later does not hide the higher one.
    const struct Step {
        const char* what;
        std::vector<Write> writes;
        bool pixel;
        uint32_t shown, expected;
    } steps[] = {
        {"set before the first draw", {{false, 20, kRed}, {false, 200, kGreen}, {true, 5, kBlue}, {true, 150, kWhite}},
         false, 20, kRed},
        {"set again after a draw", {{false, 20, kBlue}}, false, 20, kBlue},
        {"not set since the first draw", {}, false, 200, kGreen},
        {"the higher of two set, the lower second", {{false, 30, kWhite}, {false, 10, kYellow}}, false, 30, kWhite},
        {"the lower of two set", {}, false, 10, kYellow},
        {"a pixel register set before the first draw", {}, true, 5, kBlue},
        {"a pixel register set again", {{true, 5, kRed}}, true, 5, kRed},
        {"a pixel register not set since", {{true, 4, kGreen}}, true, 150, kWhite},
        {"the vertex register after pixel draws", {}, false, 200, kGreen},
    };
    // Colours are packed as ARGB while a register holds red, green, blue, alpha as floats:
    // 0xFFFFFF00 becomes (1, 1, 0, 1).
    auto rgba = [](uint32_t argb) {
        return std::array<float, 4>{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                                    float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
    };
    dev().SetRenderState(RS::ZEnable, ZBuffer::False);
    h->SetScreen();
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        // Between the last two steps the context's bindings are lost (a front-buffer read).
        if (i + 1 == std::size(steps)) {
            // After such a loss a device that resends just the changed registers has to supply the
            // older ones again as well; the last step writes nothing and shows a register from the
            // first.
            ASSERT_FALSE(ReadFront().empty());
        }
        for (const Write& w : step.writes) {
            const std::array<float, 4> value = rgba(w.colour);
            if (w.pixel)
                dev().SetPixelShaderConstantF(w.reg, value.data(), 1);
            else
                dev().SetVertexShaderConstantF(w.reg, value.data(), 1);
        }
        // Both programs live until the end of this round, past the draw that uses them.
        const std::unique_ptr<Shown> shown = show(step.pixel, step.shown);
        ASSERT_TRUE(shown->vs && shown->ps) << dev().GetLastError();
        h->UseColorProgram();
        dev().SetVertexShader(shown->vs.get());
        dev().SetPixelShader(shown->ps.get());
        // Cell i covers x from 3 * i to 3 * i + 2 and rows 0 to 2, so the nine cells take 27 of
        // the 32 columns and do not overlap.
        const float l = float(i * 3) - 0.5f, t = -0.5f, r = l + 3.0f, b = 2.5f;
        h->DrawColor({{l, t, 0.5f, 0}, {r, t, 0.5f, 0}, {r, b, 0.5f, 0}, {l, t, 0.5f, 0}, {r, b, 0.5f, 0}, {l, b, 0.5f, 0}},
                     PrimitiveType::TriangleList, false);
    }
    const std::vector<uint32_t> pixels = h->ReadPixels();
    // Reads row 1 at x = 3 * i + 1, the centre of the cell.
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(pixels[size_t(h->width()) + i * 3 + 1], steps[i].expected) << steps[i].what;
}

TEST_F(GfxDeviceTest, TheCallLogRecordsCallsInOrder)
{
    std::vector<std::string> calls;
    dev().SetCallLog(&calls);
    dev().SetRenderState(RS::ZFunc, Cmp::Always);
    dev().Clear(Clear::Target, 0xFF102030u, 1.0f, 0);
    // Ends the recording before the vector goes out of scope. The state set next must not appear
    // in the list, which shows that the log is really off.
    dev().SetCallLog(nullptr);
    dev().SetRenderState(RS::ZFunc, Cmp::Less);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetRenderState ZFunc 8", "Clear 0x1 0xff102030 1 0"}));
}

}  // namespace
