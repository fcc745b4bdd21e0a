// Render state and shader selection: the key cache shared by all families, the index rules, keys
// outside their tables, the mirror rules of culling and scissoring, the sampler setters and the
// occlusion-query pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "render/ShaderFile.h"
#include "render/ShaderIndex.h"
#include "render/ShaderKeys.h"
#include "support/RendererHarness.h"

namespace {

using namespace tvk::gfx;
using tvk::test::RendererHarness;

// Small shader tables with distinguishable programs are loaded into a renderer, and its setters
// are then checked through the device's current state and a log of the calls that reach it. The
// program text carries a number because the writer stores equal programs once, and entries sharing
// one object could not be told apart by pointer. The rig writes both files, then runs Init and
// only then attaches the log, so the counts cover the test's own calls. The occlusion test uses
// the harness's own shader files instead and draws with them.
std::string VertexProgram(int scale)
{
    return "//tvk:vs\nin vec4 in_POSITION0;\nvoid vsMain() { tvkSetPosition(in_POSITION0 * " + std::to_string(scale) +
           ".0); }\n";
}
// The number becomes a colour level out of 255 and makes the text unique: 5 gives vec4(5.0 /
// 255.0).
std::string PixelProgram(int value)
{
    return "//tvk:ps\nvoid psMain() { oC0 = vec4(" + std::to_string(value) + ".0 / 255.0); }\n";
}

// Writes one complete shader file over any earlier content. The directory must exist, and the
// stream is closed on return, so a following Init sees the whole file.
void WriteTables(const std::filesystem::path& path, const std::vector<std::vector<std::string>>& tables)
{
    const std::vector<uint8_t> bytes = tvk::WriteShaderFile(tables);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A renderer whose tables hold a distinct program at the entries the tests select: Simple 0 and
// 1, Phong vertex 0x1B0 | 2 and pixel 0x66 and 0x46, Shade vertex 9 and pixel 0x11, every one
// full (the whole table) for Phong pixel so that an index past it would find a neighbour.
struct StateRig {
    // The order matters: Init loads the tables, so both files are written first, and the log is
    // attached last because there is no device before Init.
    StateRig()
    {
        std::vector<std::vector<std::string>> vertex(9), pixel(9);
        vertex[Renderer::Simple] = {VertexProgram(1), VertexProgram(2)};
        // 0x1B3 entries make 0x1B2 the last one, the index that options 0x1B0 with extra 2 lead
        // to.
        vertex[Renderer::Phong].assign(0x1B3, "");
        vertex[Renderer::Phong][0x1B2] = VertexProgram(3);
        vertex[Renderer::Shade].assign(10, "");
        vertex[Renderer::Shade][9] = VertexProgram(4);
        pixel[Renderer::Simple] = {PixelProgram(1), PixelProgram(2)};
        pixel[Renderer::Phong].assign(1024, PixelProgram(5));
        // Must differ from the program filling the rest of the table, otherwise this entry would
        // share one object with its neighbours and a wrong index would go unnoticed.
        pixel[Renderer::Phong][0x66] = PixelProgram(6);
        pixel[Renderer::Shade].assign(0x12, "");
        pixel[Renderer::Shade][0x11] = PixelProgram(7);
        // One entry is enough: key 1 shifts down to index 0 in both LMap tables.
        vertex[Renderer::LMap] = {VertexProgram(8)};
        pixel[Renderer::LMap] = {PixelProgram(8)};
        WriteTables(h.roots.data().path() / "Shaders/vs_pc_3h.shd", vertex);
        WriteTables(h.roots.data().path() / "Shaders/ps_pc_ati_3h.shd", pixel);
        // The result is kept in a flag because a fatal gtest assertion cannot be used in a
        // constructor. Each test that builds a rig asserts the flag before it touches the device.
        ok = h.Init();
        if (ok) device().SetCallLog(&calls);
    }
    Renderer& r() { return *h.renderer; }
    Device& device() { return *h.renderer->GetD3DDevice(); }
    // Counts the logged calls that begin with the prefix; rfind with position 0 tries the start of
    // the string only. A trailing space in the prefix, as in "SetPixelShader ", keeps out calls
    // whose longer names begin the same way.
    size_t Count(const std::string& prefix) const
    {
        return size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // Declared before the harness: the device logs into it until the renderer is gone.
    std::vector<std::string> calls;
    RendererHarness h;
    bool ok = false;
};

TEST(RendererShaderKeys, TheIndexRulesStripTheFamilyCodeAndShiftByFamily)
{
    struct Case {
        uint32_t family, options, extra, vertexIndex, key, pixelIndex;
    };
    // Simple keys pass unchanged, 33 and 17. LMap options move down three bits, 0x1F8 to 0x3F,
    // while its pixel key moves down two, 0x1FC to 0x7F, so the two stages of one family need not
    // shift alike. For Phong the extra value 2 ends up in the low bits of 0x1B2.
    const Case cases[] = {
        {Renderer::Simple, 33, 0, 33, 17, 17},
        {Renderer::Phong, TVK_MASK_SPOT_VS, 2, 0x1B2, TVK_MASK_SPOT_PS | TVK_PK_FOG_MAP, 0x266},
        {Renderer::ZPass, TVK_MASK_ZPASS_VS, 5, 0xD, TVK_MASK_ZPASS_PS, 1},
        {Renderer::Shade, TVK_SHADE_POINT_VS | TVK_VK_SHADOW, 0, 0x19, TVK_SHADE_POINT_PS | TVK_PK_SHADOW, 0x31},
        {Renderer::Trees, 0x60100 | TVK_VK_FOG_MAP, 4, 0x94, 0x60040 | TVK_PK_FOG_MAP, 0x12},
        {Renderer::LMap, 0x1F8, 1, 0x3F, 0x1FC, 0x7F},
    };
    for (const Case& c : cases) {
        // Both rules are free functions of their arguments, so this test needs neither a renderer
        // nor shader files.
        EXPECT_EQ(tvk::VertexShaderIndex(c.family, c.options, c.extra), c.vertexIndex) << c.family;
        EXPECT_EQ(tvk::PixelShaderIndex(c.family, c.key), c.pixelIndex) << c.family;
    }
}

TEST(RendererShaderKeys, TheSameKeyTwiceSetsTheShaderOnceAndOneCacheServesAllFamilies)
{
    StateRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = rig.r();
    r.SetPhongVertexShader(TVK_MASK_SPOT_VS, 2);
    r.SetPhongPixelShader(TVK_MASK_SPOT_PS);
    // Kept to show that the device holds the very object stored at entry 0x66 of the Phong table.
    PixelShader* phong = rig.device().GetPixelShader();
    ASSERT_NE(phong, nullptr);
    EXPECT_NE(rig.device().GetVertexShader(), nullptr);
    EXPECT_EQ(r.GetPixelShader(Renderer::Phong, 0x66), phong);
    r.SetPhongVertexShader(TVK_MASK_SPOT_VS, 2);
    r.SetPhongPixelShader(TVK_MASK_SPOT_PS);
    // The second, equal pair of selections has to stop at the cache, so each stage still shows a
    // single call.
    EXPECT_EQ(rig.Count("SetPixelShader "), 1u);
    EXPECT_EQ(rig.Count("SetVertexShader "), 1u);
    // A Simple key equal in value to the last Phong key is another program (here none: its
    // index lies past the Simple table).
    r.SetSimplePixelShader(TVK_MASK_SPOT_PS);
    // Selecting no shader is a change like any other: the null goes to the device and is counted.
    EXPECT_EQ(rig.Count("SetPixelShader "), 2u);
    EXPECT_EQ(rig.device().GetPixelShader(), nullptr);
    r.SetSimplePixelShader(1);
    EXPECT_EQ(rig.Count("SetPixelShader "), 3u);
    EXPECT_EQ(rig.device().GetPixelShader(), r.GetPixelShader(Renderer::Simple, 1));
    r.SetShadeVertexShader(TVK_SHADE_POINT_VS, 0);
    r.SetShadePixelShader(TVK_SHADE_POINT_PS);
    EXPECT_EQ(rig.device().GetVertexShader(), r.GetVertexShader(Renderer::Shade, 9));
    EXPECT_EQ(rig.device().GetPixelShader(), r.GetPixelShader(Renderer::Shade, 0x11));
    // Forgetting the keys makes the next selection reach the device again.
    r.ResetShaderKeys();
    r.SetShadePixelShader(TVK_SHADE_POINT_PS);
    // The five calls are Phong, the Simple key without a program, Simple 1, Shade, and Shade once
    // more. The last has the same key as the one before it and gets through only because the keys
    // were reset.
    EXPECT_EQ(rig.Count("SetPixelShader "), 5u);
}

TEST(RendererShaderKeys, AKeyOutsideItsFamilysTableSelectsNoShader)
{
    StateRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = rig.r();
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and receive
        // the renderer as an argument.
        void (*select)(Renderer&);
        bool pixel;
    };
    // Simple vertex 144 and Phong pixel 0x400, which is 1024, are the first indices past their
    // tables. The Phong pixel table is full up to 1023, so a key wrapped back into the table would
    // find a program and fail the check.
    const Case cases[] = {
        // Phong pixel indices run to 0x7FF over a table of 1024.
        {"Phong pixel 0x400", [](Renderer& x) { x.SetPhongPixelShader(TVK_KEY_PHONG | 0x400); }, true},
        {"Phong pixel 0x7FF", [](Renderer& x) { x.SetPhongPixelShader(TVK_KEY_PHONG | 0x7FF); }, true},
        {"Shade pixel 0x7FC", [](Renderer& x) { x.SetShadePixelShader(TVK_KEY_SHADE | 0x7FC); }, true},
        {"Simple vertex 144", [](Renderer& x) { x.SetSimpleVertexShader(144, 0); }, false},
        {"ZPass vertex 16", [](Renderer& x) { x.SetZPassVertexShader(TVK_KEY_ZPASS | 8, 8); }, false},
        {"Simple pixel 0x7FF", [](Renderer& x) { x.SetSimplePixelShader(0x7FF); }, true},
    };
    for (const Case& c : cases) {
        // Both stages are put back to entry 0 before each case, so that a null found afterwards
        // comes from this case and not from the one before.
        r.SetSimpleVertexShader(0, 0);
        r.SetSimplePixelShader(0);
        ASSERT_NE(rig.device().GetPixelShader(), nullptr);
        c.select(r);
        // Only the stage the case selects may become null, so the flag decides which one is looked
        // at.
        if (c.pixel)
            EXPECT_EQ(rig.device().GetPixelShader(), nullptr) << c.name;
        else
            EXPECT_EQ(rig.device().GetVertexShader(), nullptr) << c.name;
    }
}

TEST(RendererShaderKeys, TheSameKeyNumberInAnotherFamilySelectsThatFamilysProgram)
{
    StateRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = rig.r();
    // Key 1 is Simple entry 1 and LMap entry 0 in both tables.
    r.SetSimpleVertexShader(1, 0);
    r.SetSimplePixelShader(1);
    // The objects are remembered so that the return to Simple at the end can be checked against
    // the same pointers.
    const auto* simpleVertex = rig.device().GetVertexShader();
    const auto* simplePixel = rig.device().GetPixelShader();
    ASSERT_NE(simpleVertex, nullptr);
    ASSERT_NE(simplePixel, nullptr);
    // The key value is again 1, so a cache comparing the number alone would see no change and
    // leave the Simple programs bound.
    r.SetLMapVertexShader(1, 0);
    r.SetLMapPixelShader(1);
    EXPECT_NE(rig.device().GetVertexShader(), simpleVertex);
    EXPECT_NE(rig.device().GetPixelShader(), simplePixel);
    // Needed beside the comparison above, because a null pointer would also differ from the Simple
    // program.
    EXPECT_NE(rig.device().GetVertexShader(), nullptr);
    EXPECT_NE(rig.device().GetPixelShader(), nullptr);
    // And back: the cache knows the family it holds.
    r.SetSimpleVertexShader(1, 0);
    r.SetSimplePixelShader(1);
    EXPECT_EQ(rig.device().GetVertexShader(), simpleVertex);
    EXPECT_EQ(rig.device().GetPixelShader(), simplePixel);
}

TEST(RendererState, MirrorFlagsFlipTheCullModeOnceAndHalveTheScissor)
{
    StateRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = rig.r();
    struct Case {
        bool renderMirror, cameraMirror;
        uint32_t cull;
    };
    // The flags act as an exclusive or: one mirror reverses the winding and with it the cull mode,
    // and a second one reverses it back to CCW.
    for (const Case& c : {Case{false, false, Cull::CCW}, Case{true, false, Cull::CW}, Case{false, true, Cull::CW},
                          Case{true, true, Cull::CCW}}) {
        r.SetRenderMirror(c.renderMirror);
        r.SetCameraMirror(c.cameraMirror);
        EXPECT_EQ(r.GetMirrorCullMode(), c.cull) << c.renderMirror << c.cameraMirror;
    }
    // The loop ends with both flags set. The camera flag is cleared so that the scissor checks
    // depend on the render mirror alone.
    r.SetCameraMirror(false);
    r.SetRenderMirror(true);
    r.SetScissorTest(1, 10, 20, 101, 61);
    // The position 10, 20 halves to 5, 10. The odd sizes do not round alike: 50.5 becomes 51 while
    // 30.5 becomes 30, and a change to the halving has to keep both results. Reading the last log
    // entry also means that no other logged call may follow the rectangle.
    EXPECT_EQ(rig.calls.back(), "SetScissorRect 5 10 51 30");
    EXPECT_EQ(rig.device().GetRenderState(RS::ScissorTestEnable), 1u);
    r.SetRenderMirror(false);
    r.SetScissorTest(1, 10, 20, 101, 61);
    EXPECT_EQ(rig.calls.back(), "SetScissorRect 10 20 101 61");
    r.SetScissorTest(0, 1, 2, 3, 4);
    // Only the enable state is checked here; the rectangle passed along with a 0 plays no part.
    EXPECT_EQ(rig.device().GetRenderState(RS::ScissorTestEnable), 0u);
}

TEST(RendererState, SettersReachTheDeviceAsGiven)
{
    StateRig rig;
    ASSERT_TRUE(rig.ok);
    Renderer& r = rig.r();
    Device& d = rig.device();
    // Reference and mask get different values, so that swapping the two arguments would show in
    // the states read back.
    r.SetStencilTest(1, Cmp::NotEqual, 0x80, 0x7F);
    // Three different operations show which argument goes where: the third must reach the
    // depth-fail state and the fourth the pass state.
    r.SetStencilState(0, StencilOp::Keep, StencilOp::Replace, StencilOp::Zero);
    r.SetStencilWrite(0, 0x80);
    r.SetColorWrite(0, ColorWrite::Alpha);
    r.SetAlphaBlendExt(1, Blend::One, Blend::One, Blend::Zero, Blend::One);
    r.SetDepthBias(0, 0.5f, -1.0f);
    const float plane[4] = {0, 1, 0, -2};
    r.SetClipPlane(1, plane);
    EXPECT_EQ(d.GetRenderState(RS::StencilEnable), 1u);
    EXPECT_EQ(d.GetRenderState(RS::StencilFunc), Cmp::NotEqual);
    EXPECT_EQ(d.GetRenderState(RS::StencilRef), 0x80u);
    EXPECT_EQ(d.GetRenderState(RS::StencilMask), 0x7Fu);
    EXPECT_EQ(d.GetRenderState(RS::StencilZFail), StencilOp::Replace);
    EXPECT_EQ(d.GetRenderState(RS::StencilPass), StencilOp::Zero);
    EXPECT_EQ(d.GetRenderState(RS::StencilWriteMask), 0x80u);
    EXPECT_EQ(d.GetRenderState(RS::ColorWriteEnable), ColorWrite::Alpha);
    EXPECT_EQ(d.GetRenderState(RS::SeparateAlphaBlendEnable), 1u);
    EXPECT_EQ(d.GetRenderState(RS::DestBlendAlpha), Blend::One);
    // The device keeps render states as 32-bit integers, so a float arrives as its bit pattern:
    // 0.5 is 0x3F000000 and -1.0 is 0xBF800000.
    EXPECT_EQ(d.GetRenderState(RS::DepthBias), 0x3F000000u);
    EXPECT_EQ(d.GetRenderState(RS::SlopeScaleDepthBias), 0xBF800000u);
    EXPECT_EQ(d.GetRenderState(RS::ClipPlaneEnable), 1u);
    r.SetClipPlane(0, plane);
    // The first argument alone decides: the same plane is passed again, yet clipping goes off.
    EXPECT_EQ(d.GetRenderState(RS::ClipPlaneEnable), 0u);
    // A stage left with "none" filtering has no texture.
    r.SetTexture(5, r.GetSystemTexture(3));
    // Without a texture here the null expected after SetTextureFilterNone would prove nothing.
    ASSERT_NE(d.GetTexture(5), nullptr);
    // The two numbers are the first and last stage, both included: stage 6 is checked here, and
    // stages 4 and 5 after the filter is set to none.
    r.SetTextureFilterAnisotropic(4, 6);
    EXPECT_EQ(d.GetSamplerState(6, SS::MinFilter), TexFilter::Anisotropic);
    r.SetTextureFilterNone(4, 6);
    EXPECT_EQ(d.GetTexture(5), nullptr);
    EXPECT_EQ(d.GetSamplerState(4, SS::MinFilter), TexFilter::Point);
}

TEST(RendererState, OcclusionQueryValuesScaleByTheReferenceAndAZeroReferenceAnswersZero)
{
    // The demo shader files: the square is drawn by the immediate Simple programs.
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    ASSERT_TRUE(r.BeginRendering(nullptr));
    r.SetViewport(0, 0, 320, 240);
    // Two triangles with a common diagonal make a square of 10 by 10. Rasterization gives each
    // pixel on the diagonal to one triangle only, so exactly 100 samples pass.
    const VECTOR2 square[6] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {10, 10}, {0, 10}};
    r.OcclusionQueryBegin(3, 100);
    r.Render2DTriangles(square, 2, COLOR(1, 1, 1, 1));
    // 0xFFFFFFFF stands for no new reference, so the 100 given at the start stays in force.
    r.OcclusionQueryEnd(3, 0xFFFFFFFF);
    // The result may take a few reads to arrive; 100 samples were the reference.
    float value = 0.0f;
    // Zero is also what an unfinished query returns, so the loop reads until something else
    // arrives. It gives up after 500 tries with 2 ms between them, about a second.
    for (int attempt = 0; attempt < 500 && value == 0.0f; ++attempt) {
        value = r.OcclusionQueryValue(3, 0xFFFFFFFF);
        if (value == 0.0f) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FLOAT_EQ(value, 1.0f);
    // A new reference rescales the same count without another draw: 100 samples over 400 are 0.25.
    EXPECT_FLOAT_EQ(r.OcclusionQueryValue(3, 400), 0.25f);
    EXPECT_FLOAT_EQ(r.OcclusionQueryValue(3, 0xFFFFFFFF), 0.25f) << "the reference is kept";
    const float zero = r.OcclusionQueryValue(3, 0);
    EXPECT_EQ(zero, 0.0f) << "a reference of 0 must not divide: " << zero;
    EXPECT_EQ(r.OcclusionQueryValue(64, 1), 0.0f) << "no slot 64";
    r.EndRendering(nullptr);
}

}  // namespace
