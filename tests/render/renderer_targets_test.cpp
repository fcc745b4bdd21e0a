// Render targets: which exist in each shader mode, the viewport mappings of the reduced targets,
// the shadow atlas splits and what the pass brackets bind and clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::RendererHarness;
using tvk::test::SmallDesktopPreset;

// The renderer's target functions are checked in three ways: the viewport arithmetic directly, the
// existence and format of targets by shader mode, and the bind and clear calls by a log attached
// to the device. Settings such as the shadow quality must be in place before Init, which picks the
// mode and creates the targets. The log is a local declared after the harness and so is destroyed
// first, which is why each test that attaches one detaches it at its end.
size_t CountOf(const std::vector<std::string>& calls, const std::string& prefix)
{
    return size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

TEST(RendererTargets, ReducedViewportsTakeTheFarEdgeUpwards)
{
    // The reduced size comes from the far edge, not from the width. Here 1 + 799 is 800, so half
    // gives 400 and a quarter 200, whereas 799 / 2 alone would give 399. The near edge rounds
    // down, 1 / 2 to 0.
    const Viewport v{1, 1, 799, 599, 0.01f, 0.99f};
    const Viewport half = Renderer::HalfViewport(v);
    EXPECT_EQ(half.x, 0u);
    EXPECT_EQ(half.y, 0u);
    EXPECT_EQ(half.width, 400u);
    EXPECT_EQ(half.height, 300u);
    EXPECT_FLOAT_EQ(half.minZ, 0.01f);
    const Viewport quarter = Renderer::QuarterViewport(v);
    EXPECT_EQ(quarter.width, 200u);
    EXPECT_EQ(quarter.height, 150u);
    // The depth range is not carried over here: 0.99 went in and 1.0 comes out, while the half
    // viewport keeps its 0.01.
    EXPECT_FLOAT_EQ(quarter.maxZ, 1.0f);
    const Viewport glow = Renderer::GlowViewport({15, 25, 640, 480, 0, 1});
    EXPECT_EQ(glow.x, 4u);
    EXPECT_EQ(glow.y, 8u);
    // Ten source pixels become four. The start 15 / 10 is cell 1, which gives x = 4. The end is 15
    // + 640 + 7 = 662, or cell 66, so the width is (66 - 1) * 4 = 260. In the same way the height
    // is (51 - 2) * 4 = 196.
    EXPECT_EQ(glow.width, (662u / 10 - 1) * 4);
    EXPECT_EQ(glow.height, (512u / 10 - 2) * 4);
}

TEST(RendererTargets, EachModeHasItsShadowTargets)
{
    struct Case {
        const char* preset;
        const char* quality;
        uint32_t mode;
        bool directional;
        Format depth;
        bool pointAndSpot;
    };
    // Point and spot shadow textures come only with modes 6 and 12 here. The Unknown format of
    // mode 1 is a filler, since the format is compared only when the target exists.
    const Case cases[] = {{"sm2-d24s8", "0", 1, false, Format::Unknown, false},
                          {"sm3-d24s8", "1", 5, true, Format::D24S8, false},
                          {"sm3-d24s8", "2", 6, true, Format::D24S8, true},
                          {"sm2-df16-32temps", "2", 9, true, Format::DF16, false},
                          {"gl", "2", 12, true, Format::DF16, true}};
    for (const Case& c : cases) {
        RendererHarness h(SmallDesktopPreset(c.preset));
        h.host.settings["shadow_quality"] = c.quality;
        ASSERT_TRUE(h.Init()) << c.preset;
        // The expectations below hold for this mode alone, so a wrong one ends the test at once.
        ASSERT_EQ(h.renderer->GetShaderMode(), c.mode);
        Texture* shadow = h.renderer->GetTargetTexture(Renderer::Target::ShadowDirectional);
        EXPECT_EQ(shadow != nullptr, c.directional) << c.mode;
        if (shadow) {
            EXPECT_EQ(shadow->GetFormat(), c.depth) << c.mode;
        }
        EXPECT_EQ(h.renderer->GetShadowPointTexture(3) != nullptr, c.pointAndSpot) << c.mode;
        EXPECT_EQ(h.renderer->GetShadowSpotTexture(2) != nullptr, c.pointAndSpot) << c.mode;
    }
}

TEST(RendererTargets, TheHighSetSharesItsFourthScreenTargetAndClearsByKind)
{
    RendererHarness h;  // "gl", shadow quality 2: mode 12, the high set
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    ASSERT_TRUE(r.IsHighTargetSet());
    // Both indices give one texture, so drawing to either changes what the other reads.
    EXPECT_EQ(r.GetNormalTexture(4), r.GetNormalTexture(3));
    EXPECT_EQ(r.GetNormalTexture(1)->GetFormat(), Format::R32F);
    Device& d = *r.GetD3DDevice();
    std::vector<std::string> calls;
    d.SetCallLog(&calls);
    r.BeginRenderToNormalAntialiased(3);
    EXPECT_EQ(d.GetRenderTarget(0)->texture(), r.GetNormalTexture(1));
    EXPECT_EQ(d.GetRenderTarget(1)->texture(), r.GetNormalTexture(2));
    EXPECT_EQ(d.GetRenderTarget(2)->texture(), r.GetNormalTexture(3));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Clear 0x7 0xff80ff80 1 128"), calls.end());
    r.EndRenderToNormalAntialiased(3);
    // Ending the pass empties slot 1 but leaves slot 0 bound to the first screen target.
    EXPECT_EQ(d.GetRenderTarget(1), nullptr);
    EXPECT_EQ(d.GetRenderTarget(0)->texture(), r.GetNormalTexture(1));
    // Emptied so that the counts below see only the two calls that must bind nothing.
    calls.clear();
    r.BeginRenderToNormalAntialiased(2);  // not a kind of the high set
    EXPECT_EQ(CountOf(calls, "SetRenderTarget"), 0u);
    r.BeginRenderToMirror(2);             // mirror target 2 is never created
    EXPECT_EQ(CountOf(calls, "SetRenderTarget"), 0u);
    d.SetCallLog(nullptr);
}

TEST(RendererTargets, InFullScreenTheFirstScreenTargetIsNotCleared)
{
    RendererHarness h(SmallDesktopPreset("sm3-d24s8"));
    h.host.settings["shadow_quality"] = "1";
    ASSERT_TRUE(h.Init(false, 320, 240));
    ASSERT_FALSE(h.renderer->IsHighTargetSet());
    Device& d = *h.renderer->GetD3DDevice();
    std::vector<std::string> calls;
    d.SetCallLog(&calls);
    h.renderer->BeginRenderToNormalAntialiased(0);
    EXPECT_EQ(CountOf(calls, "Clear"), 0u);
    h.renderer->BeginRenderToNormalAntialiased(1);
    // The log still holds everything since kind 0 began, so the single clear belongs to kind 1.
    EXPECT_EQ(CountOf(calls, "Clear 0x7 0xffffffff"), 1u);
    d.SetCallLog(nullptr);
}

TEST(RendererTargets, DirectionalSplitsKeepATwoTexelBorderInTheirQuarter)
{
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    Device& d = *r.GetD3DDevice();
    std::vector<std::string> calls;
    d.SetCallLog(&calls);
    r.BeginRenderToShadowDirectional(0);
    EXPECT_EQ(d.GetRenderState(RS::ColorWriteEnable), 0u);
    // The colour bit, 0x1, is absent from the flags, in line with colour writes being off.
    EXPECT_EQ(CountOf(calls, "Clear 0x6"), 1u);
    r.EndRenderToShadowDirectional(0);
    EXPECT_EQ(d.GetRenderState(RS::ColorWriteEnable), 0u) << "restored only after the last split";
    r.BeginRenderToShadowDirectional(3);
    const Viewport v = d.GetViewport();
    // Split 3 owns texels 512 to 1023 in both directions. Two texels stay free on each side, so
    // the viewport runs from 514 to 1021 and is 508 wide.
    EXPECT_EQ(v.x, 514u);
    EXPECT_EQ(v.y, 514u);
    EXPECT_EQ(v.x + v.width - 1, 1021u);
    EXPECT_EQ(v.y + v.height - 1, 1021u);
    EXPECT_EQ(CountOf(calls, "Clear"), 1u) << "only split 0 clears";
    r.EndRenderToShadowDirectional(3);
    // Colour writes come back only here, so a caller that stops before split 3 would leave them
    // off for whatever is drawn next.
    EXPECT_EQ(d.GetRenderState(RS::ColorWriteEnable), ColorWrite::All);
    d.SetCallLog(nullptr);
}

}  // namespace
