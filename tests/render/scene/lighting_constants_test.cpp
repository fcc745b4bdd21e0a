// Lighting, fog, shadow-filter and sway constants: the values the setters compute, what they
// upload (once per frame for the tables), and the light textures and stencil states they set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "materials/RenderableObject.h"
#include "render/ShaderRegisters.h"
#include "render/scene/LightingConstants.h"
#include "scene/Fog.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"
#include "support/RendererHarness.h"

namespace {

namespace Cmp = tvk::gfx::Cmp;
namespace StencilOp = tvk::gfx::StencilOp;
namespace TexAddress = tvk::gfx::TexAddress;
namespace TexFilter = tvk::gfx::TexFilter;
using tvk::gfx::Device;
using tvk::gfx::BaseTexture;
using tvk::gfx::RS;
using tvk::gfx::SS;
using tvk::test::RendererHarness;

// Checks lighting constants against values worked out by hand or by Sine, which recomputes a wave
// from a step on a circle of 1024 and first wraps negative steps, so that -424 becomes 600.
// Functions that only compute, such as the sway table, the fog factor and the spot projection, are
// called directly. Setters run on a renderer, mostly through LightingRig, whose log shows which
// registers were uploaded and whose device gives back the constants, textures and states. Several
// tests plant a marker value or texture first, so that a setter that leaves it alone can be told
// from one that writes.
float Sine(int64_t i) { return float(std::sin(2.0 * M_PI * double(((i % 1024) + 1024) % 1024) / 1024.0)); }

// A renderer on the demo shader files, recording the device's calls.
struct LightingRig {
    // The log is attached only after Init, so start-up uploads are not in it. If Init fails, ok
    // stays false, and a test must check it before using the renderer.
    explicit LightingRig(const char* preset = "gl") : h(tvk::test::SmallDesktopPreset(preset))
    {
        ok = h.Init();
        if (ok) h.renderer->GetD3DDevice()->SetCallLog(&calls);
    }
    // Matches the whole text of a call, register and count included.
    size_t Count(const std::string& call) const { return size_t(std::count(calls.begin(), calls.end(), call)); }
    // A register is four floats, so the returned pointer is indexed 0 to 3 for x to w.
    const float* Pixel(uint32_t reg) const { return h.renderer->GetD3DDevice()->GetPixelShaderConstants() + 4 * reg; }
    const float* Vertex(uint32_t reg) const { return h.renderer->GetD3DDevice()->GetVertexShaderConstants() + 4 * reg; }
    std::vector<std::string> calls;  // before the harness: the device logs until it goes
    RendererHarness h;
    bool ok = false;
};

TEST(LightingConstants, TheSwayTableFollowsItsThreePhases)
{
    struct Case {
        float seconds;
        int64_t a, b, c;
    };
    // k = t x 1024: A = (k >> 1) & 1023, B = (k >> 2) & 1023, C = k & 1023.
    for (const Case& c : {Case{0.0f, 0, 0, 0}, Case{1.0f, 512, 256, 0}, Case{0.3f, 153, 76, 307}}) {
        VECTOR4 table[8];
        tvk::ComputeSwayTable(c.seconds, table);
        EXPECT_NEAR(table[0].x, 0.15f * Sine(c.a + 100), 1e-6f) << c.seconds;
        EXPECT_NEAR(table[0].z, 0.15f * Sine(c.b), 1e-6f) << c.seconds;
        EXPECT_NEAR(table[4].x, 0.05f * Sine(c.a + 500) + 0.1f * Sine(c.c - 424), 1e-6f) << c.seconds;
        EXPECT_NEAR(table[7].z, 0.05f * (Sine(c.b - 324) + Sine(c.a - 224) + Sine(c.c - 124)), 1e-6f) << c.seconds;
        // Only x and z sway; y and w are fixed in every row.
        for (const VECTOR4& row : table) {
            EXPECT_EQ(row.y, 0.0f);
            EXPECT_EQ(row.w, 1.0f);
        }
    }
}

TEST(LightingConstants, TablesUploadOncePerFrame)
{
    LightingRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = *rig.h.renderer;
    // The frame number decides whether a table is sent again: a second call under the same number
    // does nothing.
    r.SetFrameCounter(7);
    r.SetVSCAnglesTable();
    r.SetVSCAnglesTable();
    r.SetVSCCornersTable();
    r.SetVSCCornersTable();
    // Each table keeps its own mark. Both go up in frame 7, the corners although the angles were
    // sent before them.
    EXPECT_EQ(rig.Count("SetVertexShaderConstantF 232 8"), 1u);
    EXPECT_EQ(rig.Count("SetVertexShaderConstantF 224 8"), 1u);
    EXPECT_EQ(rig.Vertex(TVK_VC_CORNERS + 4)[0], -0.5f);
    // A new number makes the next call upload again, which brings the total to two.
    r.SetFrameCounter(8);
    r.SetVSCAnglesTable();
    EXPECT_EQ(rig.Count("SetVertexShaderConstantF 232 8"), 2u);
}

TEST(LightingConstants, FogConstantsWithAndWithoutAFog)
{
    LightingRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = *rig.h.renderer;
    // The two setters treat a missing fog differently: the pixel colour is left as it was, while
    // the vertex parameters are written as zeros so that the fog term vanishes.
    r.SetFog(nullptr);
    r.SetPSCFogColor(0);
    EXPECT_EQ(std::count_if(rig.calls.begin(), rig.calls.end(),
                            [](const std::string& c) { return c.rfind("SetPixelShaderConstantF", 0) == 0; }),
              0)
        << "no fog uploads nothing";
    r.SetVSCFogParams();
    EXPECT_EQ(rig.calls.back(), "SetVertexShaderConstantF 15 1");
    EXPECT_EQ(rig.Vertex(TVK_VC_FOG_PARAMS)[0], 0.0f);
    EXPECT_EQ(rig.Vertex(TVK_VC_FOG_PARAMS)[1], 0.0f);

    Fog fog;
    fog.SetRange(200.0f);
    fog.SetMaxFog(0.75f);
    fog.SetColor(COLOR(0.5f, 0.25f, 1.0f, 1.0f));
    // The setter and the expected values both read the current colour, so it has to be brought up
    // to date before the fog is used.
    fog.UpdateCurrentColor();
    r.SetFog(&fog);
    r.SetVSCFogParams();
    // The factor is -8 over the range squared: 200 gives -8 / 40000 = -0.0002.
    EXPECT_FLOAT_EQ(rig.Vertex(TVK_VC_FOG_PARAMS)[0], -8.0f / 40000.0f);
    EXPECT_FLOAT_EQ(rig.Vertex(TVK_VC_FOG_PARAMS)[1], 0.75f);
    struct Case {
        int32_t mode;
        float red;
    };
    // The order matters: mode 7 expects the 4 that mode 3 left in the register.
    for (const Case& c : {Case{0, fog.GetCurrentColor().r}, Case{1, fog.GetCurrentColor().r}, Case{2, 0.0f},
                          Case{3, 4.0f}, Case{7, 4.0f} /* other modes keep the register */}) {
        r.SetPSCFogColor(c.mode);
        EXPECT_EQ(rig.calls.back(), "SetPixelShaderConstantF 8 1") << c.mode;
        EXPECT_FLOAT_EQ(rig.Pixel(TVK_PC_FOG_COLOR)[0], c.red) << c.mode;
    }
    // The fog is declared after the rig and destroyed before it, so the renderer must drop its
    // pointer first.
    r.SetFog(nullptr);
}

TEST(LightingConstants, TheFogFactorIsFiniteForEveryRange)
{
    // Squaring is what breaks down at the ends: 1e-30 squared is 0 in a float, 1e-20 squared is so
    // small that dividing by it overflows, and 3e38 squared is infinite.
    for (float range : {0.0f, 1e-30f, 1e-20f, -1e-30f, 1e-45f, 1.0f, 200.0f, 3e38f, INFINITY, -INFINITY, NAN}) {
        Fog fog;
        fog.SetRange(range);
        const float factor = FogParams(&fog).x;
        EXPECT_TRUE(std::isfinite(factor)) << range;
        // A positive factor would turn the falling exponential into a growing one.
        EXPECT_LE(factor, 0.0f) << range;
        // The shader's exponent at the camera (distance 0) stays 0, not NaN.
        EXPECT_EQ(factor * 0.0f, 0.0f) << range;
    }
    Fog fog;
    fog.SetRange(200.0f);
    // An ordinary range must still give the plain formula, untouched by the handling of the
    // extremes.
    EXPECT_FLOAT_EQ(FogParams(&fog).x, -8.0f / 40000.0f);
}

TEST(LightingConstants, HdrAndShadowFilterRegisters)
{
    const VECTOR4 hdr = tvk::HDRColorWeights(2.0f);
    EXPECT_FLOAT_EQ(hdr.x, 0.2499f / 2.0f);
    EXPECT_FLOAT_EQ(hdr.w, 0.333f);
    struct Case {
        uint32_t quirk;
        bool written;
        VECTOR4 value;
    };
    // For a map of 1024 the first two cases differ in where the half texel goes: into z with a
    // whole texel in w, or into w with 0.5 in y. Case 5 has no register, so it returns false and
    // must leave the 9s in out alone.
    const Case cases[] = {{0, true, {1024.0f, 0.0f, -0.5f / 1024.0f, -1.0f / 1024.0f}},
                          {13, true, {1024.0f, 0.5f, 0.0f, -0.5f / 1024.0f}},
                          {5, false, {9.0f, 9.0f, 9.0f, 9.0f}}};
    for (const Case& c : cases) {
        VECTOR4 out(9.0f, 9.0f, 9.0f, 9.0f);
        EXPECT_EQ(tvk::ShadowFilterRegister(c.quirk, 1024, out), c.written) << c.quirk;
        EXPECT_FLOAT_EQ(out.x, c.value.x) << c.quirk;
        EXPECT_FLOAT_EQ(out.y, c.value.y) << c.quirk;
        EXPECT_FLOAT_EQ(out.z, c.value.z) << c.quirk;
        EXPECT_FLOAT_EQ(out.w, c.value.w) << c.quirk;
    }
    LightingRig rig;
    ASSERT_TRUE(rig.ok);
    rig.h.renderer->SetPSCHDRColor();
    EXPECT_FLOAT_EQ(rig.Pixel(TVK_PC_HDR_COLOR)[1], 0.4998f) << "exposure 1 after start-up";
    rig.h.renderer->SetPSCShadowPCF(512);
    // Both filter registers go up in a single call; the map size is in the first component of the
    // second.
    EXPECT_EQ(rig.calls.back(), "SetPixelShaderConstantF 14 2");
    EXPECT_EQ(rig.Pixel(TVK_PC_SHADOW_PCF)[0], -1.0f);
    EXPECT_EQ(rig.Pixel(TVK_PC_SHADOW_PCF2)[0], 512.0f);
}

// With identity matrices the result is the texture mapping alone: x and y are halved, y is
// flipped, and the offset is 0.5 plus half a texel, 0.5 / 512 = 0.0009765625. The offset is in row
// 2, so it is scaled by z.
TEST(LightingConstants, ASpotTextureProjectionScalesToHalfTheMapAndMovesHalfATexel)
{
    const MATRIX4 m = tvk::SpotTextureProjection(MATRIX4::IdentityMatrix, MATRIX4::IdentityMatrix, 512);
    EXPECT_FLOAT_EQ(m.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(m.m[1][1], -0.5f);
    EXPECT_FLOAT_EQ(m.m[2][0], 0.5009765625f);
    EXPECT_FLOAT_EQ(m.m[2][1], 0.5009765625f);
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);
    // An odd size rounds the half down.
    EXPECT_FLOAT_EQ(tvk::SpotTextureProjection(MATRIX4::IdentityMatrix, MATRIX4::IdentityMatrix, 5).m[0][0], 0.4f);
}

TEST(LightingConstants, TheDirectionalShadowMapIsBoundByShaderMode)
{
    struct Case {
        uint32_t shadowQuality, mode;
        bool bound;
        uint32_t filter;
    };
    for (const Case& c : {Case{0, 4, false, 0}, Case{1, 5, true, TexFilter::Linear}, Case{2, 6, true, TexFilter::Linear}}) {
        RendererHarness h(tvk::test::SmallDesktopPreset("sm3-d24s8"));
        // Has to be set before Init, during which the renderer settles on its shader mode; this is
        // also why each case builds a harness of its own.
        h.host.settings["shadow_quality"] = std::to_string(c.shadowQuality);
        ASSERT_TRUE(h.Init());
        Renderer& r = *h.renderer;
        ASSERT_EQ(r.GetShaderMode(), c.mode);
        Device& d = *r.GetD3DDevice();
        // A known texture in the sampler first, so that a mode that binds nothing can be
        // recognised.
        r.SetTexture(TVK_S_SHADOW, r.GetSystemTexture(3));
        r.SetTextureAmbientDirectional();
        if (!c.bound) {
            EXPECT_EQ(d.GetTexture(TVK_S_SHADOW), r.GetSystemTexture(3)) << "mode " << c.mode << " leaves sampler 14";
            continue;
        }
        EXPECT_EQ(d.GetTexture(TVK_S_SHADOW), r.GetTargetTexture(Renderer::Target::ShadowDirectional)) << c.mode;
        EXPECT_EQ(d.GetSamplerState(TVK_S_SHADOW, SS::MagFilter), c.filter) << c.mode;
        EXPECT_EQ(d.GetSamplerState(TVK_S_SHADOW, SS::AddressU), TexAddress::Clamp) << c.mode;
    }
}

TEST(LightingConstants, LightsBindTheirShadowSlotAndProjectionAndPickTheirTextureMatrix)
{
    LightingRig rig;  // the "gl" preset: mode 12, with point and spot shadow maps
    ASSERT_TRUE(rig.ok);
    Renderer& r = *rig.h.renderer;
    Device& d = *r.GetD3DDevice();
    // The 7 marks the slot's matrix: an identity or an untouched result has 0 in that place.
    MATRIX4 slotMatrix = MATRIX4::IdentityMatrix;
    slotMatrix.m[3][0] = 7.0f;
    r.SetShadowTextureMatrixPoint(1, slotMatrix);
    r.SetShadowTextureMatrixSpot(2, slotMatrix);

    PointLight point;
    point.SetCastShadows(true);
    point.SetShadowIndex(1);
    r.SetTexture(TVK_S_PROJECTION, static_cast<BaseTexture*>(nullptr));
    r.SetTexturePoint(&point);
    EXPECT_EQ(d.GetTexture(TVK_S_SHADOW), r.GetShadowPointTexture(1));
    EXPECT_EQ(d.GetTexture(TVK_S_PROJECTION), nullptr) << "no projection asked";
    MATRIX4 out = MATRIX4::IdentityMatrix;
    r.ComputeTexProjMatrixPoint(&point, out);
    EXPECT_EQ(out.m[3][0], 7.0f) << "the slot's matrix";
    // No slot and no projection: neither texture nor matrix changes.
    point.SetShadowIndex(-1);
    r.SetTexture(TVK_S_SHADOW, r.GetSystemTexture(3));
    r.SetTexturePoint(&point);
    EXPECT_EQ(d.GetTexture(TVK_S_SHADOW), r.GetSystemTexture(3));
    // Cleared again, as out still holds the 7 from the slot and would hide whether the call wrote
    // anything.
    out = MATRIX4::IdentityMatrix;
    r.ComputeTexProjMatrixPoint(&point, out);
    EXPECT_EQ(out.m[3][0], 0.0f);
    // A slot past the renderer's maps (the light stores whatever it is given) binds no map and
    // gives the identity, never a neighbour's matrix.
    point.SetShadowIndex(1000000);
    r.SetTexturePoint(&point);
    EXPECT_EQ(d.GetTexture(TVK_S_SHADOW), nullptr);
    r.ComputeTexProjMatrixPoint(&point, out);
    EXPECT_EQ(out.m[3][0], 0.0f);

    SpotLight spot;
    spot.SetShadowIndex(-1);
    // With no slot but a projection asked for, the matrix is computed from the light's own view
    // and projection. Any texture serves as the projected map; the font's is at hand.
    spot.SetTextureProjection(true);
    spot.SetTexProjMap(r.GetSystemFontTexture());
    r.SetTextureSpot(&spot);
    EXPECT_EQ(d.GetSamplerState(TVK_S_PROJECTION, SS::AddressU), TexAddress::Clamp);
    EXPECT_NE(d.GetTexture(TVK_S_PROJECTION), nullptr);
    r.ComputeTexProjMatrixSpot(&spot, out);
    const MATRIX4 expected = tvk::SpotTextureProjection(spot.GetViewMatrix(), spot.GetProjMatrix(), r.GetSpotMapSize());
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_FLOAT_EQ(out.m[row][col], expected.m[row][col]) << row << col;
    // The projection is still on, but a valid shadow slot comes first and its stored matrix is
    // used.
    spot.SetShadowIndex(2);
    r.ComputeTexProjMatrixSpot(&spot, out);
    EXPECT_EQ(out.m[3][0], 7.0f);
    spot.SetShadowIndex(1000000);
    r.ComputeTexProjMatrixSpot(&spot, out);
    EXPECT_EQ(out.m[3][0], 0.0f);
}

TEST(LightingConstants, AverageLightsScaleByTheObjectsMultiplyAndEveryPathSetsTheVertexScale)
{
    LightingRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = *rig.h.renderer;
    r.SetCurrentRenderBlock(nullptr, nullptr, 0, nullptr);
    r.SetLightingAverage();
    // Seven registers in a row: one ambient, three colours and three directions. Without an object
    // they are black with w = 1, not left over from the previous draw.
    for (uint32_t reg = TVK_VC_AVERAGE_AMBIENT; reg <= TVK_VC_AVERAGE_DIRECTIONS + 2; ++reg) {
        EXPECT_EQ(rig.Vertex(reg)[0], 0.0f) << reg;
        EXPECT_EQ(rig.Vertex(reg)[3], 1.0f) << reg;
    }
    EXPECT_EQ(rig.calls.back(), "SetVertexShaderConstantF 22 1");
    EXPECT_EQ(rig.Vertex(TVK_VC_VERTEX_LIGHTING)[0], 1.0f / 16384.0f);

    RenderableObject object;
    object.SetAverageAmbientColor(COLOR(1.0f, 0.0f, 1.0f, 1.0f));
    object.GetAverageLights()->lights[1].color = COLOR(1.0f, 0.5f, 0.0f, 1.0f);
    object.GetAverageLights()->lights[1].direction = VECTOR3(0.0f, 1.0f, 0.0f);
    // 128 stands for 1, so 64 halves the colours: ambient 1 becomes 0.5 and green 0.5 becomes
    // 0.25. Directions are not scaled.
    object.SetAverageLightMultiply(64);  // x 0.5
    r.SetCurrentRenderBlock(&object, nullptr, 0, nullptr);
    // Emptied so that the comparison below covers this call alone: seven registers at once, then
    // the vertex scale.
    rig.calls.clear();
    r.SetLightingAverage();
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"SetVertexShaderConstantF 3 7", "SetVertexShaderConstantF 22 1"}));
    EXPECT_FLOAT_EQ(rig.Vertex(TVK_VC_AVERAGE_AMBIENT)[0], 0.5f);
    EXPECT_FLOAT_EQ(rig.Vertex(TVK_VC_AVERAGE_AMBIENT)[1], 0.0f);
    EXPECT_FLOAT_EQ(rig.Vertex(TVK_VC_AVERAGE_COLORS + 1)[1], 0.25f);
    EXPECT_FLOAT_EQ(rig.Vertex(TVK_VC_AVERAGE_DIRECTIONS + 1)[1], 1.0f);
    EXPECT_FLOAT_EQ(rig.Vertex(TVK_VC_AVERAGE_DIRECTIONS + 1)[3], 1.0f);
    // An owner that is no mesh has no light-map density: the light-map scale is 0.
    r.SetLightingLightmap();
    EXPECT_EQ(rig.Vertex(TVK_VC_VERTEX_LIGHTING)[0], 0.0f);
    EXPECT_EQ(r.GetD3DDevice()->GetTexture(TVK_S_LIGHT_MAP), r.GetSystemTexture(3));
    // The object is destroyed before the rig, so it must not remain the renderer's current one.
    r.SetCurrentRenderBlock(nullptr, nullptr, 0, nullptr);
}

TEST(LightingConstants, LightVolumeStencilMarksBitSevenThenShadesWhereItIsClear)
{
    LightingRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = *rig.h.renderer;
    Device& d = *r.GetD3DDevice();
    // First pass over the light's volume: where the depth test fails bit 7 is set, where it passes
    // the bit is cleared. The write mask of 0x80 keeps the lower seven bits as they are.
    r.SetRenderShadeStencil1();
    EXPECT_EQ(d.GetRenderState(RS::StencilEnable), 1u);
    EXPECT_EQ(d.GetRenderState(RS::StencilFunc), Cmp::Always);
    EXPECT_EQ(d.GetRenderState(RS::StencilRef), 0x80u);
    EXPECT_EQ(d.GetRenderState(RS::StencilZFail), StencilOp::Replace);
    EXPECT_EQ(d.GetRenderState(RS::StencilPass), StencilOp::Zero);
    EXPECT_EQ(d.GetRenderState(RS::StencilWriteMask), 0x80u);
    // The second pass compares bit 7 only, whatever the lower bits hold. It must also undo the
    // first pass's depth-fail action and write mask, since device states persist until they are
    // set again.
    r.SetRenderShadeStencil2();
    EXPECT_EQ(d.GetRenderState(RS::StencilFunc), Cmp::NotEqual);
    EXPECT_EQ(d.GetRenderState(RS::StencilMask), 0x80u);
    EXPECT_EQ(d.GetRenderState(RS::StencilZFail), StencilOp::Keep);
    EXPECT_EQ(d.GetRenderState(RS::StencilWriteMask), 0xFFu);
    r.SetRenderShadeStencil3();
    EXPECT_EQ(d.GetRenderState(RS::StencilEnable), 0u);
}

}  // namespace
