// The post filters: the parameter set and the hunter layers, the filter quads' coordinates, the
// depth-of-field numbers, the HDR adaptation, the filter chain's composite, and what the passes
// draw (their calls, and region means of their pixels on the headless device).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Device.h"
#include "render/Renderer.h"
#include "render/ShaderManifest.h"
#include "render/scene/DepthOfField.h"
#include "render/scene/FilterQuads.h"
#include "render/scene/HighDynamicRange.h"
#include "render/scene/LightingConstants.h"
#include "render/scene/PostFilterParams.h"
#include "render/scene/ScreenFilter.h"
#include "scene/DirectionalLight.h"
#include "scene/RenderParam.h"
#include "support/LevelFixture.h"
#include "support/RendererHarness.h"
#include "support/TestSupport.h"

namespace {

using tvk::test::RendererHarness;
using tvk::test::SmallDesktopPreset;

// ---- Programs -----------------------------------------------------------------------------------

TEST(PostPassPrograms, EveryFileHoldsTheScreenPassPrograms)
{
    tvk::ShaderManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load((tvk::test::SourceDir() / "data/shaders/manifest.txt").string(), error)) << error;
    // These are the entries of the Simple table that the screen passes need. With the two loops
    // below, the pixel list covers 51, 52, 55 to 69 and 73 to 90. A pass that starts using another
    // entry needs it added here.
    std::vector<uint32_t> vertex = {19, 20, 21};
    std::vector<uint32_t> pixel = {51, 52, 55, 56, 57, 58, 59, 60, 61, 73, 74};
    for (uint32_t i = 62; i <= 69; ++i) pixel.push_back(i);
    for (uint32_t i = 75; i <= 90; ++i) pixel.push_back(i);
    // Tables are built for each shader file layout in turn, so a program missing from one file is
    // reported with that file's name and entry.
    for (const tvk::ShaderFileLayout& file : tvk::ShaderFileLayouts()) {
        std::vector<std::vector<std::string>> tables;
        ASSERT_TRUE(manifest.BuildTables(file, tables, error)) << file.name << ": " << error;
        const std::vector<std::string>& simple = tables[Renderer::Simple];
        for (uint32_t entry : file.pixel ? pixel : vertex) {
            // Stops before the lookup below could index past the end of a table that is too short.
            ASSERT_LT(entry, simple.size()) << file.name;
            EXPECT_FALSE(simple[entry].empty()) << file.name << " entry " << entry;
        }
    }
}

// ---- The parameter set --------------------------------------------------------------------------

TEST(PostFilterParams, HunterModesMoveTheWholeWeightAndFadeByRates)
{
    struct Case {
        uint32_t mode;
        float weights[4], rates[4];
        float wantWeights[4], wantRates[4];
    };
    // Mode m from 1 to 4 belongs to layer m - 1. Switching to mode 4 adds up 0.25 + 0.5 + 0.125
    // and puts 0.875 on layer 3, which alone gets rate 1, so the total strength does not jump.
    // Mode 0 leaves the weights and sets each rate to -1, so the layers fade out from where they
    // are. Mode 5 has no layer and changes nothing.
    const Case cases[] = {
        {2, {0.7f, 0, 0, 0}, {1, 0, 0, 0}, {0, 0.7f, 0, 0}, {0, 1, 0, 0}},
        {4, {0.25f, 0.5f, 0, 0.125f}, {0, 1, 0, 0}, {0, 0, 0, 0.875f}, {0, 0, 0, 1}},
        {0, {0.3f, 0.2f, 0, 0}, {1, 0, 0, 0}, {0.3f, 0.2f, 0, 0}, {-1, -1, -1, -1}},
        {5, {0.3f, 0, 0, 0}, {1, 0, 0, 0}, {0.3f, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // SwitchHunterLayers edits both arrays in place, so it works on copies of the case's
        // values.
        float weights[4], rates[4];
        std::copy(c.weights, c.weights + 4, weights);
        std::copy(c.rates, c.rates + 4, rates);
        tvk::SwitchHunterLayers(c.mode, weights, rates);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(weights[k], c.wantWeights[k]) << "mode " << c.mode << " layer " << k;
            EXPECT_FLOAT_EQ(rates[k], c.wantRates[k]) << "mode " << c.mode << " layer " << k;
        }
    }
}

// Setting the mode it already has must not touch the rates. A new renderer is in mode 0 with rates
// of 0, and only a real change back from mode 2 sets them to -1.
TEST(PostFilterParams, TheSameHunterModeAgainChangesNothing)
{
    auto r = std::make_unique<Renderer>();
    r->SetHunterFilterParam(0);  // already 0: the layers are not told to fade
    EXPECT_FLOAT_EQ(r->GetHunterLayerRate(0), 0.0f);
    r->SetHunterFilterParam(2);
    r->SetHunterFilterParam(0);
    EXPECT_FLOAT_EQ(r->GetHunterLayerRate(1), -1.0f);
    EXPECT_EQ(r->GetHunterFilterParam(), 0u);
}

// Expects the renderer's depth of field to be (10, 50, 0.5).
void ExpectLevelDof(const Renderer& r)
{
    float minDepth, maxDepth, intensity;
    r.GetDOFParam(minDepth, maxDepth, intensity);
    EXPECT_FLOAT_EQ(minDepth, 10);
    EXPECT_FLOAT_EQ(maxDepth, 50);
    EXPECT_FLOAT_EQ(intensity, 0.5f);
}

// Depth of field and HDR belong to the level's look and have to survive, while the screen filters
// go back to 0. Each parameter gets a nonzero value first, so a value left alone by the reset
// would show.
TEST(PostFilterParams, RemovingAllFiltersKeepsDepthOfFieldAndHdr)
{
    auto r = std::make_unique<Renderer>();
    r->SetDOFParam(10, 50, 0.5f);
    r->SetHDRParam(0.3f, 3, 5, 6, 7, false);
    r->SetHurtFilterParam(0.5f, 0.6f, 0.7f);
    r->SetBlurFilterParam(1, 2, 3, 4);
    r->SetFilmFilterParam(1);
    r->SetTintFilterParam(1);
    r->SetFadeFilterParam(1);
    r->SetSoftFilterParam(1);
    r->SetMotionFilterParam(1);
    r->SetVisionFilterParam(1);
    r->SetContrastFilterParam(1);
    r->SetHunterFilterParam(3);
    r->RemoveAllFilters();
    ExpectLevelDof(*r);
    float a, b, c, d, e;
    r->GetHDRParam(a, b, c, d, e);
    EXPECT_FLOAT_EQ(a, 0.3f);
    EXPECT_FLOAT_EQ(e, 7);
    r->GetHurtFilterParam(a, b, c);
    EXPECT_EQ(a + b, 0.0f);
    r->GetBlurFilterParam(a, b, c, d);
    EXPECT_EQ(a + b + c + d, 0.0f);
    // The seven filters were each set to 1, so the sum counts how many were not cleared.
    EXPECT_EQ(r->GetFilmFilterParam() + r->GetTintFilterParam() + r->GetFadeFilterParam() + r->GetSoftFilterParam() +
                  r->GetMotionFilterParam() + r->GetVisionFilterParam() + r->GetContrastFilterParam(),
              0.0f);
    EXPECT_EQ(r->GetHunterFilterParam(), 0u);
    // Mode 3 had given layer 2 the rate 1. Removing the filters puts the rate at 0, unlike an
    // ordinary switch to mode 0, which would leave -1 and a fade still running.
    EXPECT_EQ(r->GetHunterLayerRate(2), 0.0f);
}

// The renderer keeps two HDR sets, the current one and a base one. The last argument of
// SetHDRParam decides whether the base set is overwritten too, so the same values are set first
// without it and then with it.
TEST(PostFilterParams, HdrResetStoresTheBaseSetAndRestartsAdaptation)
{
    auto r = std::make_unique<Renderer>();
    float a, b, c, d, e;
    r->GetOrigHDRParam(a, b, c, d, e);
    EXPECT_FLOAT_EQ(a, 0.2f);
    EXPECT_FLOAT_EQ(d, 8.0f);
    r->SetHDRParam(0.4f, 1, 2, 3, 4, false);
    r->GetOrigHDRParam(a, b, c, d, e);
    EXPECT_FLOAT_EQ(a, 0.2f) << "without the flag the base set stays";
    r->SetHDRParam(0.4f, 1, 2, 3, 4, true);
    r->GetOrigHDRParam(a, b, c, d, e);
    EXPECT_FLOAT_EQ(a, 0.4f);
    EXPECT_FLOAT_EQ(r->GetHDRExposure(), 1.0f);
}

TEST(PostFilterParams, RenderParamVolumesDriveTheRenderer)
{
    auto r = std::make_unique<Renderer>();
    // RenderParam keeps its sums and its HDR switch in statics that outlive this test. They are
    // reset at the start, so earlier tests cannot leak in, and again at the end, so this one does
    // not leak out.
    RenderParam::ResetStatics();
    RenderParam volume;
    volume.SetDOFMinDepth(10);
    volume.SetDOFMaxDepth(50);
    volume.SetDOFIntensity(0.5f);
    volume.SetHDRAvgIntensity(0.3f);
    volume.SetFilmIntensity(0.25f);
    volume.SetContrastIntensity(0.75f);
    // With HDR deactivated, the volumes still drive the other filters, but the renderer's HDR set
    // stays at its default of 0.2.
    RenderParam::DeactivateHDR();
    RenderParam::SumBegin();
    // The volume is summed at its own position, and its values are expected to reach the renderer
    // unscaled. The calls have to run in the order SumBegin, Sum, SumEnd, and the renderer must
    // exist by then, since it is not passed in.
    volume.Sum(volume.GetPosition());
    RenderParam::SumEnd();
    ExpectLevelDof(*r);
    float a, b, c, d, e;
    r->GetHDRParam(a, b, c, d, e);
    EXPECT_FLOAT_EQ(a, 0.2f) << "gameplay holds the HDR values";
    EXPECT_FLOAT_EQ(r->GetFilmFilterParam(), 0.25f);
    EXPECT_FLOAT_EQ(r->GetContrastFilterParam(), 0.75f);
    // The reset also lifts the deactivation, so the same volume summed again now brings its 0.3
    // into both the current and the base HDR set.
    RenderParam::ResetStatics();
    RenderParam::SumBegin();
    volume.Sum(volume.GetPosition());
    RenderParam::SumEnd();
    r->GetHDRParam(a, b, c, d, e);
    EXPECT_FLOAT_EQ(a, 0.3f);
    r->GetOrigHDRParam(a, b, c, d, e);
    EXPECT_FLOAT_EQ(a, 0.3f);
    RenderParam::ResetStatics();
}

// ---- Filter quads -------------------------------------------------------------------------------

TEST(FilterQuadCoordinates, QuadsSpanWholePixelsAndTheViewportsPart)
{
    struct Case {
        const char* what;
        tvk::FilterQuadRect got;
        float x1, y1, uL, uR, vT, vB;
    };
    const tvk::gfx::Viewport strip{10, 0, 100, 40, 0, 1};
    const tvk::gfx::Viewport inner{10, 20, 100, 50, 0, 1};
    // In the first case a tenth of the 100 x 40 viewport times 4 is 40 x 16 pixels. The target
    // shrinks alike from 1280 x 720 to 512 x 288, and the viewport's left edge from 10 to 4, so u
    // runs from 4 / 512 to 44 / 512. For the inner viewport on 200 x 100, u runs from 10 / 200 to
    // 110 / 200 and v from 20 / 100 to 70 / 100.
    const Case cases[] = {
        {"reduced by 10, times 4", tvk::FilterQuadForReducedViewport(10, 4, true, strip, 1280, 720), 39.5f, 15.5f,
         4.0f / 512, 44.0f / 512, 0.0f, 16.0f / 288},
        {"reduced, no viewport", tvk::FilterQuadForReducedViewport(10, 4, false, strip, 1280, 720), 39.5f, 15.5f, 0, 1,
         0, 1},
        {"a 64 x 64 target", tvk::FilterQuadForTarget(64, 64, false, inner, 200, 100), 63.5f, 63.5f, 0, 1, 0, 1},
        {"a target, viewport part", tvk::FilterQuadForTarget(200, 100, true, inner, 200, 100), 199.5f, 99.5f, 0.05f,
         0.55f, 0.2f, 0.7f},
        {"full viewport", tvk::FilterQuadForViewport(true, inner, 200, 100), 99.5f, 49.5f, 0.05f, 0.55f, 0.2f, 0.7f},
    };
    for (const Case& c : cases) {
        // Quads start at -0.5 and end half a pixel short of their size, as Direct3D 9 needs: its
        // pixel centres lie on whole coordinates, and the shift makes texels land exactly on
        // pixels.
        EXPECT_FLOAT_EQ(c.got.x0, -0.5f) << c.what;
        EXPECT_FLOAT_EQ(c.got.y0, -0.5f) << c.what;
        EXPECT_FLOAT_EQ(c.got.x1, c.x1) << c.what;
        EXPECT_FLOAT_EQ(c.got.y1, c.y1) << c.what;
        EXPECT_FLOAT_EQ(c.got.uL, c.uL) << c.what;
        EXPECT_FLOAT_EQ(c.got.uR, c.uR) << c.what;
        EXPECT_FLOAT_EQ(c.got.vT, c.vT) << c.what;
        EXPECT_FLOAT_EQ(c.got.vB, c.vB) << c.what;
    }
}

// Counts the logged calls that begin with the prefix. Searching backwards from position 0 can
// match only at the start, so the arguments logged after the name do not matter, and a longer name
// with the same beginning counts as well.
size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

TEST(FilterQuadCoordinates, OnlyThreeToFiveCornerSetsDraw)
{
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    tvk::gfx::Device& d = *r.GetD3DDevice();
    // A corner set takes two vectors, the u values of the four corners and then their v values.
    // Ten vectors are therefore five sets.
    VECTOR4 sets[10];
    for (int k = 0; k < 5; ++k) {
        sets[2 * k] = VECTOR4(0, 1, 1, 0);
        sets[2 * k + 1] = VECTOR4(0, 0, 1, 1);
    }
    std::vector<std::string> calls;
    d.SetCallLog(&calls);
    // The count is in vectors, so 6, 8 and 10 are three, four and five sets. The odd 7, the 12
    // that is more than the array holds, and 0 must draw nothing.
    for (int count : {6, 7, 8, 10, 12, 0}) {
        calls.clear();
        r.RenderFilterQuad(16, 16, 0.0f, false, sets, count);
        const bool draws = count == 6 || count == 8 || count == 10;
        EXPECT_EQ(CountCalls(calls, "DrawPrimitive"), draws ? 1u : 0u) << count;
    }
    calls.clear();
    r.RenderFilterQuad(16, 16, 0.0f, false, nullptr, 7);
    EXPECT_EQ(CountCalls(calls, "DrawPrimitive"), 1u) << "a plain quad ignores the count";
    // The log vector dies before the harness and its device, so the device must let go of it
    // first.
    d.SetCallLog(nullptr);
}

// ---- Depth of field -----------------------------------------------------------------------------

TEST(DepthOfFieldNumbers, AmountAndBlurDepthFollowTheRange)
{
    // The first two numbers turn a distance d into an amount of (d - 10) / 40, that is 0.025 d -
    // 0.25, and the third is the intensity. The blur distance of 18 lies a fifth of the way into
    // the range: 10 + 0.2 * 40.
    const tvk::DofConstants c = tvk::ComputeDofConstants(10, 50, 0.5f, false);
    EXPECT_FLOAT_EQ(c.amount[0], 0.025f);
    EXPECT_FLOAT_EQ(c.amount[1], -0.25f);
    EXPECT_FLOAT_EQ(c.amount[2], 0.5f);
    EXPECT_FLOAT_EQ(c.amount[3], 0.0f);
    EXPECT_TRUE(c.blur);
    EXPECT_FLOAT_EQ(c.distance, 18.0f);
    // The depth has the form a - b / distance of a perspective projection, so it lines up with the
    // depth buffer. A distance of 18 gives about 0.9945. The flag in the next check replaces it
    // with the fixed depth 0.1.
    EXPECT_FLOAT_EQ(c.quadDepth, 1.0000495f - 0.09900495f / 18.0f);
    EXPECT_FLOAT_EQ(tvk::ComputeDofConstants(10, 50, 0.5f, true).quadDepth, 0.1f);
    EXPECT_FALSE(tvk::ComputeDofConstants(10, 50, 0.01f, false).blur) << "0.01 is not above 0.01";
    EXPECT_FALSE(tvk::ComputeDofConstants(0.01f, 0.01f, 0.5f, false).blur);
}

// A range of zero width would divide by zero when the amounts are computed. Both factors must be 0
// then, at distance 0 as well as at 20.
TEST(DepthOfFieldNumbers, EqualDistancesGiveNoAmountInsteadOfInfinities)
{
    for (float at : {0.0f, 20.0f}) {
        const tvk::DofConstants c = tvk::ComputeDofConstants(at, at, 0.5f, false);
        EXPECT_TRUE(std::isfinite(c.amount[0]) && std::isfinite(c.amount[1])) << at;
        EXPECT_EQ(c.amount[0], 0.0f) << at;
        EXPECT_EQ(c.amount[1], 0.0f) << at;
    }
}

// What one pass did: how often it drew, and which shaders were bound when it ended. The value -1
// stands for no shader recorded.
struct PassRun {
    size_t draws = 0;
    int32_t vertexShader = -1, pixelShader = -1;
};

// Runs a pass with the call log attached just for its duration. The shaders are read from the
// bound state afterwards, so they are those of the last draw and say nothing of the earlier ones.
template <class Pass>
PassRun RunPass(Renderer& r, Pass pass)
{
    std::vector<std::string> calls;
    r.GetD3DDevice()->SetCallLog(&calls);
    pass();
    r.GetD3DDevice()->SetCallLog(nullptr);
    PassRun run;
    run.draws = CountCalls(calls, "DrawPrimitive");
    run.vertexShader = r.GetBoundState().vertexShader;
    run.pixelShader = r.GetBoundState().pixelShader;
    return run;
}

TEST(DepthOfFieldPass, RunsOnlyInTheHighModesAndBlursAboveTheThreshold)
{
    struct Case {
        const char* preset;
        const char* quality;
        float intensity;
        size_t draws;
    };
    // Preset and quality together choose the mode. The last case runs in a high mode, but its
    // intensity of 0.01 is not above the blur threshold, so the two blur draws drop out and one
    // remains.
    const Case cases[] = {{"sm3-d24s8", "1", 0.5f, 0},  // mode 5
                          {"sm3-d24s8", "2", 0.5f, 3},  // mode 6: amount and two blurs
                          {"gl", "2", 0.01f, 1}};       // mode 12: the amount only
    for (const Case& c : cases) {
        RendererHarness h(SmallDesktopPreset(c.preset));
        // Written before Init, so that the renderer starts in the mode the case is about.
        h.host.settings["shadow_quality"] = c.quality;
        ASSERT_TRUE(h.Init());
        Renderer& r = *h.renderer;
        r.SetDOFParam(10, 50, c.intensity);
        const PassRun run = RunPass(r, [&] { r.RenderDOF(0.0f); });
        EXPECT_EQ(run.draws, c.draws) << c.preset << " " << c.quality << " " << c.intensity;
    }
}

// ---- HDR ----------------------------------------------------------------------------------------

TEST(HdrAdaptationRule, HoldsTwoFramesThenAdaptsAtOnceThenSmoothly)
{
    tvk::HdrAdaptation s;
    const float rates[4] = {1, 0, 0, -1};
    s.weights[3] = 0.5f;
    const tvk::HdrTargets t;  // avg 0.2, limits 1/2 .. 4
    // The first two calls just count frames. Exposure, luminance and even the layer weights stay
    // put, although layer 0 has a rate of 1.
    tvk::AdvanceHdrAdaptation(s, rates, 0.1f, 0.03f, t);
    tvk::AdvanceHdrAdaptation(s, rates, 0.1f, 0.03f, t);
    EXPECT_FLOAT_EQ(s.exposure, 1.0f);
    EXPECT_FLOAT_EQ(s.luminance, 0.0f);
    EXPECT_FLOAT_EQ(s.weights[0], 0.0f);
    tvk::AdvanceHdrAdaptation(s, rates, 0.1f, 0.03f, t);
    // The third call takes the measured 0.1 at once, which gives an exposure of 0.2 / 0.1 = 2. The
    // layers jump too: layer 0 to 1 and layer 3, with rate -1, from 0.5 to 0.
    EXPECT_NEAR(s.luminance, 0.1f, 1e-6f);
    EXPECT_NEAR(s.exposure, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s.weights[0], 1.0f) << "the instant step fades layers fully";
    EXPECT_FLOAT_EQ(s.weights[3], 0.0f);
    // Later frames move by the frame step only.
    const float before = s.luminance;
    tvk::AdvanceHdrAdaptation(s, rates, 0.4f, 0.5f, t);
    // The old value approaches the new one by a factor that depends on the frame time. For 0.1
    // moving towards 0.4 over 0.5 it is 0.4 - 0.3 / 1.1665, about 0.143.
    EXPECT_NEAR(s.luminance, 0.4f + (before - 0.4f) / (1.0f + 0.333f * 0.5f), 1e-5f);
}

TEST(HdrAdaptationRule, ExposureStaysWithinTheLimits)
{
    struct Case {
        float measured, avg, exposure;
    };
    // Exposure is the wanted average over the measured luminance, held within the limits. 0.2 /
    // 0.8 is 0.25 and is raised to 0.5, 0.2 / 0.01 is 20 and is cut to 4, and 0.2 / 0.1 gives 2
    // unchanged.
    const Case cases[] = {
        {0.8f, 0.2f, 0.5f},   // bright: the darkening limit 1 / 2
        {0.01f, 0.2f, 4.0f},  // dark: the brightening limit
        {0.0f, 0.2f, 4.0f},   // black: the brightening limit
        {0.0f, 0.0f, 0.5f},   // nothing wanted of a black scene: no brightening, not 0 / 0
        {0.1f, 0.2f, 2.0f},
    };
    for (const Case& c : cases) {
        tvk::HdrAdaptation s;
        // Starting at two counted frames skips the hold, so a single call takes the instant step
        // and shows the final exposure.
        s.frames = 2.0f;
        const float rates[4] = {0, 0, 0, 0};
        tvk::HdrTargets t;
        t.avgIntensity = c.avg;
        tvk::AdvanceHdrAdaptation(s, rates, c.measured, 0.03f, t);
        EXPECT_NEAR(s.exposure, c.exposure, 1e-4f) << c.measured << " " << c.avg;
    }
}

// The high set's closed loop, frame by frame: the shading passes scale the scene by 0.666 over
// pixel register 9's w, the intensity surfaces keep that drawn luminance and are read two frames
// late, and the adaptation is given the scene's luminance taken out of them. A scene settles to
// the exposure that brings it to the wanted average (within the limits) and holds it there.
TEST(HdrAdaptationRule, TheMeasuredLoopSettlesToASteadyExposure)
{
    struct Case {
        float scene, exposure;
    };
    const Case cases[] = {
        {0.2f, 1.0f},   // mid grey: the wanted average as it stands
        {0.1f, 2.0f},   // dark: brightened, not ever more
        {0.02f, 4.0f},  // very dark: the brightening limit
        {0.8f, 0.5f},   // bright: the darkening limit
    };
    for (const Case& c : cases) {
        tvk::HdrAdaptation s;
        const tvk::HdrTargets t;  // avg 0.2, limits 1/2 .. 4
        const float rates[4] = {0, 0, 0, 0};
        // Slot 0 is the frame being drawn and slot 2 the one drawn two frames earlier. The
        // exposure used for drawing travels along with each surface, because the reading has to be
        // corrected with that exposure and not with the current one.
        float surfaces[3] = {0, 0, 0}, drawnWith[3] = {1, 1, 1};
        std::vector<float> exposures;
        for (int frame = 0; frame < 300; ++frame) {
            surfaces[0] = c.scene * 0.666f / tvk::HDRColorWeights(s.exposure).w;
            drawnWith[0] = s.exposure;
            // Takes the exposure back out of the reading. Without this, a brightened picture would
            // measure as a brighter scene and the loop would feed on itself. For a scene of 0.1
            // the result stays 0.1 whatever the exposure was, and 0.2 / 0.1 holds the exposure at
            // 2.
            const float measured = tvk::SceneLuminance(surfaces[2], drawnWith[2]);
            // Rotating through reverse iterators moves each entry one slot up, and the oldest
            // comes round to slot 0, where the next frame overwrites it. What is written in one
            // frame is read two frames later.
            std::rotate(std::rbegin(surfaces), std::rbegin(surfaces) + 1, std::rend(surfaces));
            std::rotate(std::rbegin(drawnWith), std::rbegin(drawnWith) + 1, std::rend(drawnWith));
            tvk::AdvanceHdrAdaptation(s, rates, measured, 1.0f / 30.0f, t);
            exposures.push_back(s.exposure);
        }
        EXPECT_NEAR(exposures.back(), c.exposure, 1e-3f) << c.scene;
        // Steady from the instant step on: no drift, no swing.
        for (size_t frame = 2; frame < exposures.size(); ++frame)
            EXPECT_NEAR(exposures[frame], c.exposure, 1e-3f) << c.scene << " frame " << frame + 1;
    }
}

// With layer 1 at full weight, the sense values replace the normal ones: 0.6 / 0.1 gives 6. That
// also proves the raised limit of 8 is used, as the normal limit would stop at 4 and the normal
// average would give 2.
TEST(HdrAdaptationRule, HunterSenseBlendsTowardsItsOverrides)
{
    tvk::HdrAdaptation s;
    s.frames = 2.0f;
    s.weights[1] = 1.0f;
    const float rates[4] = {0, 0, 0, 0};
    tvk::HdrTargets t;
    t.senseAvg = 0.6f;
    t.senseBrightening = 8.0f;
    tvk::AdvanceHdrAdaptation(s, rates, 0.1f, 0.03f, t);
    EXPECT_NEAR(s.exposure, 6.0f, 1e-3f);
}

// A high-mode renderer in a frame, its scene target filled with one grey.
class PostPassPixels : public ::testing::Test {
protected:
    // Brings up the renderer in the mode given by preset and quality and opens a frame on the
    // harness window. It has to come first in a test, since the other helpers use r. TearDown
    // closes the frame.
    void Start(const char* preset, const char* quality)
    {
        h = std::make_unique<RendererHarness>(SmallDesktopPreset(preset));
        h->host.settings["shadow_quality"] = quality;
        ASSERT_TRUE(h->Init());
        r = h->renderer.get();
        ASSERT_TRUE(r->BeginRendering(h->window->get()));
    }
    // Fills one normal target with a colour written as 0xAARRGGBB and leaves that target bound, so
    // drawing that follows goes into it. The depth buffer is not cleared.
    void FillScene(uint32_t index, uint32_t argb)
    {
        r->BeginRenderToNormal(index);
        r->GetD3DDevice()->Clear(tvk::gfx::Clear::Target, argb, 1.0f, 0);
    }
    // The renderer pointer is still null if Start stopped early, and then there is no frame to
    // end.
    void TearDown() override
    {
        if (r) r->EndRendering(nullptr);
    }
    // The mean of one channel (0 blue .. 3 alpha) over a rectangle of the back buffer, 0..1.
    double Mean(const std::vector<uint32_t>& pixels, uint32_t channel, uint32_t x0, uint32_t y0, uint32_t x1,
                uint32_t y1) const
    {
        // The rectangle includes x0 and y0 but not x1 and y1, and it must not be empty, as the sum
        // is divided by its area. Rows are as long as the screen is wide.
        double sum = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) sum += (pixels[size_t(y) * r->GetScreenWidth() + x] >> (8 * channel)) & 0xFF;
        return sum / (255.0 * double((x1 - x0) * (y1 - y0)));
    }

    // The harness owns the renderer; r is a plain pointer into it and is valid as long as the
    // harness lives.
    std::unique_ptr<RendererHarness> h;
    Renderer* r = nullptr;
};

TEST_F(PostPassPixels, HdrKeepsExposureTwoFramesThenMeasuresTheScene)
{
    Start("gl", "2");
    r->SetHDRParam(0.2f, 2.0f, 4.0f, 8.0f, 16.0f, true);
    const float grey = float(0x20) / 255.0f;
    for (int frame = 1; frame <= 3; ++frame) {
        FillScene(0, 0xFF202020u);
        r->RenderHDR(0.0f);
        if (frame < 3) {
            EXPECT_FLOAT_EQ(r->GetHDRExposure(), 1.0f) << frame;
        }
    }
    // The third frame measures the grey 32 / 255, about 0.125, so the exposure becomes 0.2 /
    // 0.125, about 1.59. The reset flag given to SetHDRParam makes the count of held frames start
    // from here.
    EXPECT_NEAR(r->GetHDRExposure(), 0.2f / grey, 0.05f);
}

TEST_F(PostPassPixels, TheHdrCompositeCarriesTheSceneAndAddsBloomOnceAdapted)
{
    Start("gl", "2");
    r->SetHDRParam(0.2f, 2.0f, 4.0f, 8.0f, 16.0f, true);
    std::vector<double> centres;
    for (int frame = 1; frame <= 4; ++frame) {
        FillScene(0, 0xFF808080u);
        r->RenderHDR(0.0f);
        // Normal target 2 holds the composite.
        tvk::gfx::Device& d = *r->GetD3DDevice();
        // Binds the composite's target so that GetRenderTarget can hand it over, then copies it to
        // the back buffer, which is what ReadBackBuffer reads.
        r->BeginRenderToNormal(2);
        tvk::gfx::Surface* back = d.GetBackBuffer(0, 0);
        d.StretchRect(d.GetRenderTarget(0), nullptr, back, nullptr, tvk::gfx::StretchFilter::None);
        // GetBackBuffer returns a reference that the caller has to give back.
        back->Release();
        const std::vector<uint32_t> pixels = h->ReadBackBuffer();
        centres.push_back(Mean(pixels, 1, 100, 80, 220, 160));
    }
    // In the first frame the composite must show the plain grey of 128 / 255. By the fourth,
    // adaptation has run and bloom must lift the mean by more than 0.05.
    EXPECT_NEAR(centres[0], 128.0 / 255.0, 0.02) << "no bloom before adaptation";
    EXPECT_GT(centres[3], centres[0] + 0.05) << "bloom from the fourth frame";
}

// Stripes two pixels wide over the scene target; the view distance 0 on the left half and 100
// on the right. The depth of field (10, 50, 0.5) blurs only the right half.
TEST_F(PostPassPixels, DepthOfFieldBlursOnlyWhatLiesBeyondTheRange)
{
    Start("gl", "2");
    const uint32_t W = r->GetScreenWidth(), H = r->GetScreenHeight();
    FillScene(0, 0xFF000000u);
    // The scene's depth: nothing drawn, everything at the far plane.
    r->GetD3DDevice()->Clear(tvk::gfx::Clear::ZBuffer, 0, 1.0f, 0);
    std::vector<VECTOR2> stripes;
    // Two white pixels, then two black ones, each white stripe made of two triangles over the full
    // height.
    for (uint32_t x = 0; x < W; x += 4) {
        const float l = float(x), rr = float(x + 2), b = float(H);
        for (VECTOR2 p : {VECTOR2(l, 0), VECTOR2(rr, 0), VECTOR2(rr, b), VECTOR2(l, 0), VECTOR2(rr, b), VECTOR2(l, b)})
            stripes.push_back(p);
    }
    r->Render2DTriangles(stripes.data(), uint32_t(stripes.size() / 3), COLOR(1, 1, 1, 1));
    // Normal target 1 holds the view distance the depth of field reads. With the amount 0.025 d -
    // 0.25, distance 0 on the left gives -0.25, so no blur, and distance 100 on the right gives
    // 2.25, well past the far end of the range.
    FillScene(1, 0x00000000u);
    const float half = float(W / 2);
    const VECTOR2 far[6] = {{half, 0}, {float(W), 0}, {float(W), float(H)}, {half, 0}, {float(W), float(H)}, {half, float(H)}};
    r->Render2DTriangles(far, 2, COLOR(100, 100, 100, 1));
    r->SetDOFParam(10, 50, 0.5f);
    r->RenderDOF(0.0f);

    tvk::gfx::Device& d = *r->GetD3DDevice();
    r->BeginRenderToNormal(0);
    tvk::gfx::Surface* back = d.GetBackBuffer(0, 0);
    d.StretchRect(d.GetRenderTarget(0), nullptr, back, nullptr, tvk::gfx::StretchFilter::None);
    back->Release();
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    // The mean step between neighbouring pixels of a row, green channel.
    const auto contrast = [&](uint32_t x0, uint32_t x1) {
        double sum = 0;
        uint32_t n = 0;
        // Only the middle half of the rows is measured, which keeps the top and bottom edges out.
        for (uint32_t y = H / 4; y < 3 * H / 4; ++y)
            for (uint32_t x = x0; x + 1 < x1; ++x, ++n) {
                const int a = int((pixels[size_t(y) * W + x] >> 8) & 0xFF), b = int((pixels[size_t(y) * W + x + 1] >> 8) & 0xFF);
                sum += std::abs(a - b) / 255.0;
            }
        return sum / double(n);
    };
    // Sixteen pixels are left out at the screen edges and on both sides of the middle, where the
    // blur could mix in pixels from the other half.
    const double sharp = contrast(16, W / 2 - 16), blurred = contrast(W / 2 + 16, W - 16);
    // In a pattern of two white and two black pixels, every second pair of neighbours differs by
    // the full step, so an untouched picture gives a mean of 0.5.
    EXPECT_NEAR(sharp, 0.5, 0.05) << "the near half keeps its stripes";
    EXPECT_LT(blurred, 0.6 * sharp) << "the far half is blurred";
}

TEST_F(PostPassPixels, RaysNeedABrightSunAndARaysPowerBelowSixteen)
{
    Start("gl", "2");
    // Declared before the sun, so it is destroyed after it.
    tvk::test::ObjectStatics statics;
    auto sun = std::make_unique<DirectionalLight>();
    sun->SetDirection(VECTOR3(0, 0, 1));
    r->SetDirectionalLight(sun.get());
    struct Case {
        float intensity, raysPower;
        int32_t composite;
    };
    // Composite 63 is the one with rays and 62 the one without. The sun counts as bright from an
    // intensity of 0.5, that value included, while a rays power of 16 is already too much and 15.9
    // is not. Rays cost two more draws, 9 instead of 7.
    const Case cases[] = {{1.0f, 8.0f, 63}, {1.0f, 16.0f, 62}, {0.4f, 8.0f, 62}, {0.5f, 15.9f, 63}};
    for (const Case& c : cases) {
        sun->SetIntensity(c.intensity);
        r->SetHDRParam(0.2f, 2.0f, 4.0f, 8.0f, c.raysPower, false);
        const PassRun run = RunPass(*r, [&] { r->RenderHDR(0.0f); });
        EXPECT_EQ(run.pixelShader, c.composite) << c.intensity << " " << c.raysPower;
        EXPECT_EQ(run.draws, c.composite == 63 ? 9u : 7u) << c.intensity << " " << c.raysPower;
    }
    // The renderer keeps a plain pointer to the sun, which is destroyed at the end of this test,
    // before TearDown uses the renderer again.
    r->SetDirectionalLight(nullptr);
}

// ---- The filter chain ---------------------------------------------------------------------------

TEST(ScreenFilterComposite, AnIdleChainUsesThePlainPrograms)
{
    tvk::ScreenFilterInputs in;
    const tvk::ScreenComposite c = tvk::ComputeScreenComposite(in, 320, 240, {0, 0, 320, 240, 0, 1});
    EXPECT_EQ(c.vertexShader, 19u);
    EXPECT_EQ(c.pixelShader, 75u);
    EXPECT_NEAR(c.pixel[0][0], 0.999f, 1e-6f);
    EXPECT_FLOAT_EQ(c.pixel[0][1], 0.0f);
    // The two constants make up the contrast curve x (x + 8) / 9 for contrast 0: it maps 0 to 0
    // and 1 to 1 and darkens the middle a little.
    EXPECT_FLOAT_EQ(c.pixel[3][3], 1.0f / 9.0f) << "contrast 0: V = 1 / (1 * (1 + 8))";
    EXPECT_FLOAT_EQ(c.pixel[4][3], 8.0f);
}

// The pixel program is 75 plus one bit per filter: 1 for blur, 2 for film, 4 for tint and 8 for
// hurt. Tint alone gives 79, and the four together give 75 + 15 = 90. The hurt pulse also needs
// vertex program 20 in place of 19.
TEST(ScreenFilterComposite, EachFilterPicksItsVariantAndConstants)
{
    struct Case {
        const char* what;
        tvk::ScreenFilterInputs in;
        uint32_t vs, ps;
    };
    std::vector<Case> cases(5);
    cases[0] = {"radial blur", {}, 19, 76};
    cases[0].in.blur[0] = 0.5f;
    cases[1] = {"film grain", {}, 19, 77};
    cases[1].in.film = 0.5f;
    cases[2] = {"tint", {}, 19, 79};
    cases[2].in.tint = 0.5f;
    cases[3] = {"hurt pulse", {}, 20, 83};
    cases[3].in.hurt[0] = 0.5f;
    cases[4] = {"all", {}, 20, 90};
    cases[4].in.blur[0] = cases[4].in.film = cases[4].in.tint = cases[4].in.hurt[0] = 0.5f;
    for (const Case& c : cases) {
        const tvk::ScreenComposite got = tvk::ComputeScreenComposite(c.in, 320, 240, {0, 0, 320, 240, 0, 1});
        EXPECT_EQ(got.vertexShader, c.vs) << c.what;
        EXPECT_EQ(got.pixelShader, c.ps) << c.what;
    }
    tvk::ScreenFilterInputs turned;
    turned.blur[0] = 0.5f;
    turned.blur[1] = 90.0f;
    const tvk::ScreenComposite got = tvk::ComputeScreenComposite(turned, 320, 240, {0, 0, 320, 240, 0, 1});
    EXPECT_FLOAT_EQ(got.vertex[2][2], 0.5f);
    EXPECT_FLOAT_EQ(got.vertex[2][3], 0.5f);
    EXPECT_NEAR(got.vertex[3][2], 0.0f, 1e-6f);
    EXPECT_NEAR(got.vertex[3][3], 0.0f, 1e-6f);
    // A motion value of 0 gives full alpha, so the new picture covers the old one completely. A
    // soft value with no other input passes through unchanged.
    EXPECT_FLOAT_EQ(tvk::ScreenMotionAlpha(0.0f, 0.03f), 1.0f);
    EXPECT_FLOAT_EQ(tvk::ScreenSoftBlur(0.5f, 0.0f, 0.0f), 0.5f);
}

TEST_F(PostPassPixels, AnIdleChainDrawsOnlyTheCompositeOntoTheBackBuffer)
{
    Start("sm3-d24s8", "1");  // mode 5: the scene is in normal target 0
    FillScene(0, 0xFF4080C0u);
    const PassRun run = RunPass(*r, [&] { r->RenderFilter(0.0f); });
    EXPECT_EQ(run.draws, 1u);
    EXPECT_EQ(run.vertexShader, 19);
    EXPECT_EQ(run.pixelShader, 75);
    // The picture arrives through the contrast curve of contrast 0: x (x + 8) / 9.
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    const auto curve = [](double x) { return x * (x + 8.0) / 9.0; };
    // The three channels hold different values, so a swap of red and blue would show. Blue, 192 /
    // 255 or about 0.753, should arrive as 0.753 * 8.753 / 9, about 0.732.
    EXPECT_NEAR(Mean(pixels, 0, 0, 0, 320, 240), curve(0xC0 / 255.0), 0.01);
    EXPECT_NEAR(Mean(pixels, 1, 0, 0, 320, 240), curve(0x80 / 255.0), 0.01);
    EXPECT_NEAR(Mean(pixels, 2, 0, 0, 320, 240), curve(0x40 / 255.0), 0.01);
}

// The three passes have to run in this order, as each one works on what the one before left. If
// RenderHDR did not write normal target 2, the white put there would reach the back buffer with a
// mean near 1 instead of the expected 0.47 for red.
TEST_F(PostPassPixels, TheHighChainCarriesTheSceneTargetToTheBackBuffer)
{
    Start("gl", "2");  // mode 12: depth of field, HDR, then the composite of what HDR composed
    FillScene(0, 0xFF806040u);
    FillScene(2, 0xFFFFFFFFu);  // stale: the composite must not show it
    r->SetHDRParam(0.2f, 2.0f, 4.0f, 8.0f, 16.0f, true);
    r->RenderDOF(0.0f);
    r->RenderHDR(0.0f);  // the first frame after a reset: no bloom yet
    r->RenderFilter(0.0f);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    const auto curve = [](double x) { return x * (x + 8.0) / 9.0; };
    EXPECT_NEAR(Mean(pixels, 2, 0, 0, 320, 240), curve(0x80 / 255.0), 0.01);
    EXPECT_NEAR(Mean(pixels, 1, 0, 0, 320, 240), curve(0x60 / 255.0), 0.01);
    EXPECT_NEAR(Mean(pixels, 0, 0, 0, 320, 240), curve(0x40 / 255.0), 0.01);
}

TEST_F(PostPassPixels, SoftBlurRunsBothQuarterPassesAndFadeDarkens)
{
    Start("gl", "2");  // mode 12: the composite reads normal target 2
    FillScene(2, 0xFF808080u);
    r->SetSoftFilterParam(0.5f);
    r->SetFadeFilterParam(0.5f);
    const PassRun run = RunPass(*r, [&] { r->RenderFilter(0.0f); });
    // Two draws for the soft blur's passes and one for the composite.
    EXPECT_EQ(run.draws, 3u);
    const std::vector<uint32_t> pixels = h->ReadBackBuffer();
    const double x = 128.0 / 255.0;
    // Half the scene and half its (equal) blur, then half the light.
    EXPECT_NEAR(Mean(pixels, 1, 40, 40, 280, 200), 0.5 * x * (x + 8.0) / 9.0, 0.02);
}

}  // namespace
