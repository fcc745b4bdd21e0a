// The blur behind GUI pages (`RenderFilterGUI`, `RenderBlurScreenshot`) on the headless device (in
// both target sets, whatever blur amount the frame left in the scene target's alpha), and
// the renderer's exported members that compute: the aspect ratio and the clears.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/Color.h"
#include "platform/gfx/Device.h"
#include "render/Renderer.h"
#include "support/RendererHarness.h"

namespace {

using tvk::test::RendererHarness;

constexpr uint32_t kBlurWidth = 320, kBlurHeight = 240;

// A renderer in a frame whose scene target (normal target 0) holds a 2 x 2 checker: white top
// left and bottom right, black elsewhere, with its edges at x = 160 and y = 120.
class GuiBlurPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        h = std::make_unique<RendererHarness>(tvk::test::SmallDesktopPreset("sm3-d24s8"));
        h->host.settings["shadow_quality"] = ShadowQuality();
        ASSERT_TRUE(h->Init());
        r = h->renderer.get();
        ASSERT_TRUE(r->BeginRendering(h->window->get()));
        tvk::gfx::Device* device = r->GetD3DDevice();
        r->BeginRenderToNormal(0);
        device->Clear(tvk::gfx::Clear::Target, 0xFF000000u, 1.0f, 0);
        const uint32_t w = kBlurWidth / 2, hh = kBlurHeight / 2;
        for (const uint32_t corner : {0u, 1u}) {
            device->SetViewport({corner * w, corner * hh, w, hh, 0.0f, 1.0f});
            device->Clear(tvk::gfx::Clear::Target, 0xFFFFFFFFu, 1.0f, 0);
        }
        r->SetViewport(0, 0, kBlurWidth, kBlurHeight);
    }
    void TearDown() override
    {
        if (r) r->EndRendering(nullptr);
    }
    virtual const char* ShadowQuality() const { return "1"; }
    // The green channel (0..255) of the back buffer at (x, y).
    static uint32_t Green(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y)
    {
        return (pixels[size_t(y) * kBlurWidth + x] >> 8) & 0xFF;
    }

    std::unique_ptr<RendererHarness> h;
    Renderer* r = nullptr;
};

TEST_F(GuiBlurPixels, RadiusZeroCopiesTheFrameUnchanged)
{
    r->RenderBlurScreenshot(0.0f);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    for (uint32_t y = 0; y < kBlurHeight; ++y)
        for (uint32_t x = 0; x < kBlurWidth; ++x) {
            const bool white = (x < kBlurWidth / 2) == (y < kBlurHeight / 2);
            ASSERT_EQ(Green(pixels, x, y), white ? 255u : 0u) << x << ", " << y;
        }
}

TEST_F(GuiBlurPixels, ARadiusSoftensBothEdgesAndLeavesFlatRegions)
{
    r->RenderFilterGUI(1.0f);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    // Across the vertical edge (row 60: white left, black right).
    EXPECT_LT(Green(pixels, 158, 60), 250u);
    EXPECT_GT(Green(pixels, 161, 60), 5u);
    EXPECT_GT(Green(pixels, 158, 60), Green(pixels, 161, 60));
    // Across the horizontal edge (column 80: white above, black below).
    EXPECT_LT(Green(pixels, 80, 118), 250u);
    EXPECT_GT(Green(pixels, 80, 121), 5u);
    // Far from every edge the picture stays.
    EXPECT_EQ(Green(pixels, 40, 30), 255u);
    EXPECT_EQ(Green(pixels, 280, 30), 0u);
    EXPECT_EQ(Green(pixels, 280, 210), 255u);
}

// The high set, whose depth of field (on by default, with no focus range set) leaves a blur
// amount of 0 in the scene target's alpha, as every such frame does.
class GuiBlurHighSetPixels : public GuiBlurPixels {
protected:
    const char* ShadowQuality() const override { return "2"; }
};

TEST_F(GuiBlurHighSetPixels, ThePageBlurSoftensAFrameWhoseDepthOfFieldBlursNothing)
{
    r->RenderDOF(0.0f);
    r->RenderFilterGUI(1.0f);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    EXPECT_LT(Green(pixels, 158, 60), 250u);
    EXPECT_GT(Green(pixels, 161, 60), 5u);
    EXPECT_LT(Green(pixels, 80, 118), 250u);
    EXPECT_GT(Green(pixels, 80, 121), 5u);
    EXPECT_EQ(Green(pixels, 40, 30), 255u);
    EXPECT_EQ(Green(pixels, 280, 30), 0u);
}

TEST_F(GuiBlurPixels, ClearsFillTheBoundTarget)
{
    r->BeginRenderToBackBuffer();
    r->Clear(COLOR(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(h->ReadBackBuffer()[0] & 0x00FFFFFFu, 0x00FF0000u);
    r->Clear(COLOR(0.0f, 0.0f, 1.0f, 1.0f), 1.0f);
    EXPECT_EQ(h->ReadBackBuffer()[100] & 0x00FFFFFFu, 0x000000FFu);
}

TEST(RendererAccessors, TheAspectRatioIsHeightOverWidthAndZeroWithoutWidth)
{
    struct Case {
        uint32_t width, height;
        float ratio;
    };
    const Case cases[] = {{800, 600, 0.75f}, {640, 480, 0.75f}, {1280, 720, 0.5625f}, {0, 600, 0.0f}, {0, 0, 0.0f}};
    Renderer renderer;
    for (const Case& c : cases) {
        renderer.SetViewport(0, 0, c.width, c.height);
        EXPECT_EQ(renderer.GetAspectRatio(), c.ratio) << c.width << " x " << c.height;
    }
}

}  // namespace
