// The demo shader files against the keys the scene passes form: every key a pass can form from
// the materials' shader masks reaches a program, entries no pass reaches stay empty, and every
// program compiles on the device. The fur shells and the light-map passes over the fur light-map
// list count among the passes, though this game (without light maps) never draws them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "materials/ShaderLayer.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderTreesGrass.h"
#include "render/ShaderIndex.h"
#include "render/ShaderKeys.h"
#include "render/scene/DeferredVegetation.h"
#include "render/scene/FurShellPass.h"
#include "render/scene/LightMapKeys.h"
#include "render/ShaderManifest.h"
#include "render/scene/ShadowLayout.h"
#include "support/RendererHarness.h"
#include "support/TestSupport.h"

namespace {

using tvk::test::RendererHarness;

// A key of one stage of one family, as a pass forms it.
struct FormedKey {
    uint32_t family;
    bool pixel;
    // Second argument of the vertex index lookup, the draw type for most families. Pixel keys
    // carry 0 here, because the pixel lookup takes only the family and the key.
    uint32_t key, extra;
    // Label for failure messages only. It plays no part in the lookup, so two passes may form the
    // same key under different labels.
    std::string pass;
};

// Every subset of `bits`.
std::vector<uint32_t> Subsets(uint32_t bits)
{
    std::vector<uint32_t> out;
    // Subtracting 1 and masking steps down through the submasks in falling order. For bits 5 the
    // walk gives 5, then 4 & 5 = 4, then 3 & 5 = 1, then 0.
    for (uint32_t s = bits;; s = (s - 1) & bits) {
        out.push_back(s);
        // The exit has to come after the push and before the step: 0 is itself a subset, and
        // stepping on from it would wrap around to `bits` and start over. For `bits` 0 the result
        // is the single entry 0, so a loop over it still runs once.
        if (s == 0) break;
    }
    return out;
}

// The keys of the depth, deferred, forward and shade passes for materials whose masks carry any
// combination of the option bits their shaders set, for every draw type.
std::vector<FormedKey> KeysOfThePasses()
{
    // Duplicates are expected here, since a pass mask drops options and different materials then
    // fall on the same key. They cost only time, because the test marks table entries as reached
    // and does not count them.
    std::vector<FormedKey> keys;
    const auto add = [&](uint32_t family, bool pixel, uint32_t key, uint32_t extra, const std::string& pass) {
        keys.push_back({family, pixel, key, extra, pass});
    };
    // Base bits shared by the material masks formed below; the loops put the option bits on top.
    // Each pass then keeps its own part by masking, so a bit missing here would be missing from
    // every key built from that base.
    const uint32_t forwardVS = 0xF0180, forwardPS = 0xF0060, deferredMask = 0xF0000;
    for (uint32_t fog : {0u, 1u}) {
        // The fog bit is ORed in after the pass mask has been applied, so no mask can remove it.
        // Vertex and pixel stages have separate constants for it.
        const uint32_t vfog = fog ? TVK_VK_FOG_MAP : 0, pfog = fog ? TVK_PK_FOG_MAP : 0;
        for (uint32_t v : Subsets(TVK_VK_ALPHA_TEST | TVK_VK_PARALLAX | TVK_VK_SPECULAR | TVK_VK_REFLECTION)) {
            const uint32_t m = forwardVS | v;
            // All twelve draw types go in as the extra value. The layer keys inside this loop use
            // extra 0 instead, so they are simply added again on each turn.
            for (uint32_t dt = 0; dt < 12; ++dt) {
                add(Renderer::Phong, false, (m & TVK_MASK_AMBIENT_VS) | vfog, dt, "ambient");
                // The mirror view's vertex key ignores the material's options: it is the plain
                // Phong key plus fog, whatever `v` holds.
                add(Renderer::Phong, false, TVK_KEY_PHONG | vfog, dt, "ambient, mirror view");
                add(Renderer::Phong, false, (m & TVK_MASK_DIRECTIONAL_VS) | vfog, dt, "directional");
                // The sum binds tighter than the &, so the mask is changed first and the result
                // still holds only bits that `m` has. The other layer keys follow the same
                // pattern, with 8 added for vertex masks and 1 for pixel masks.
                add(Renderer::Phong, false, ((TVK_MASK_AMBIENT_VS + 8) & m) | vfog, 0, "ambient, layer");
                add(Renderer::Phong, false, ((TVK_MASK_DIRECTIONAL_VS + 8) & m) | vfog, 0, "directional, layer");
                // The draw type is used twice here, as part of the key and as the extra value. The
                // dissolve key below leaves it out of the key and passes it only as the extra
                // value.
                add(Renderer::ZPass, false, dt | (m & TVK_MASK_ZPASS_VS), dt, "depth");
                add(Renderer::ZPass, false, (m & TVK_KEY_ZPASS) | 8, dt, "depth dissolve");
                // Shadow and projection belong to the light and not to the material, so they are
                // ORed on beside the masked material bits. The subsets cover a light with neither,
                // with one of them and with both.
                for (uint32_t variant : Subsets(TVK_VK_SHADOW | TVK_VK_PROJECTION)) {
                    add(Renderer::Phong, false, variant | vfog | (m & TVK_MASK_POINT_VS), dt, "point");
                    add(Renderer::Phong, false, variant | vfog | (m & TVK_MASK_SPOT_VS), dt, "spot");
                    add(Renderer::Phong, false, variant | vfog | ((TVK_MASK_SPOT_VS + 8) & m), 0, "spot, layer");
                    add(Renderer::Phong, false, variant | vfog | ((TVK_MASK_POINT_VS + 8) & m), 0, "point, layer");
                }
            }
        }
        // Pixel keys do not depend on the draw type, so there is no draw type loop and each extra
        // is 0.
        for (uint32_t p : Subsets(TVK_PK_ALPHA_TEST | TVK_PK_PARALLAX | TVK_PK_SPECULAR | TVK_PK_RIM_SPECULAR |
                                  TVK_PK_REFLECTION)) {
            const uint32_t m = forwardPS | p;
            add(Renderer::Phong, true, (m & TVK_MASK_AMBIENT_PS) | pfog, 0, "ambient");
            add(Renderer::Phong, true, ((TVK_MASK_AMBIENT_PS + 1) & m) | pfog, 0, "ambient, layer");
            add(Renderer::Phong, true, (m & TVK_MASK_DIRECTIONAL_PS) | pfog, 0, "directional");
            add(Renderer::Phong, true, (m & 0x50020) | pfog, 0, "directional, mirror view");
            add(Renderer::Phong, true, ((TVK_MASK_DIRECTIONAL_PS + 1) & m) | pfog, 0, "directional, layer");
            // Depth keys take no fog bit, so both turns of the fog loop add the same ones.
            add(Renderer::ZPass, true, m & TVK_MASK_ZPASS_PS, 0, "depth");
            add(Renderer::ZPass, true, (m & TVK_MASK_ZPASS_PS) | TVK_PK_DISSOLVE, 0, "depth dissolve");
            for (uint32_t variant : Subsets(TVK_PK_SHADOW | TVK_PK_PROJECTION)) {
                add(Renderer::Phong, true, variant | pfog | (m & TVK_MASK_POINT_PS), 0, "point");
                add(Renderer::Phong, true, variant | pfog | (m & TVK_MASK_SPOT_PS), 0, "spot");
                add(Renderer::Phong, true, variant | pfog | ((TVK_MASK_POINT_PS + 1) & m), 0, "point, layer");
                add(Renderer::Phong, true, variant | pfog | ((TVK_MASK_SPOT_PS + 1) & m), 0, "spot, layer");
            }
        }
        // Light 0 adds no light bits, 1 the directional bits and 2 those of a point or spot light.
        // Only 2 has shadow and projection variants; for the others Subsets(0) gives one empty
        // variant, so the body still runs once.
        for (uint32_t light : {0u, 1u, 2u})
            for (uint32_t variant : Subsets(light == 2 ? TVK_VK_SHADOW | TVK_VK_PROJECTION : 0)) {
                const uint32_t vbits = (light == 1 ? TVK_TG_DIRECTIONAL_VS : light == 2 ? TVK_TG_LIGHT_VS : 0) | variant | vfog;
                // The variant is made of vertex bits, and shifting it right by 2 turns it into the
                // pixel bits. This holds only while the pixel shadow and projection bits sit two
                // places below the vertex ones.
                const uint32_t pbits = (light == 1 ? TVK_TG_DIRECTIONAL_PS : light == 2 ? TVK_TG_LIGHT_PS : 0) |
                                       (variant >> 2) | pfog;
                // Trees and grass are formed only for the draw types listed, so a table entry
                // filled for another draw type would fail the reverse check of the test.
                for (uint32_t dt : {0u, 4u, 5u, 6u}) add(Renderer::Trees, false, TVK_KEY_TREES | vbits, dt, "trees");
                for (uint32_t dt : {0u, 2u, 4u}) add(Renderer::Grass, false, TVK_KEY_GRASS | vbits, dt, "grass");
                add(Renderer::Trees, true, TVK_KEY_TREES | pbits, 0, "trees");
                add(Renderer::Grass, true, TVK_KEY_GRASS | pbits, 0, "grass");
            }
        // Both arrays are read with the same index and must keep the same order. The ambient and
        // directional keys have to fill the first four places, because only indices from 4 up get
        // shadow and projection variants.
        const uint32_t shadeVS[] = {TVK_SHADE_AMBIENT_VS, TVK_SHADE_AMBIENT_PLAIN_VS, TVK_SHADE_DIRECTIONAL_VS,
                                    TVK_SHADE_DIRECTIONAL_PLAIN_VS, TVK_SHADE_POINT_VS, TVK_SHADE_POINT_PLAIN_VS,
                                    TVK_SHADE_SPOT_VS, TVK_SHADE_SPOT_PLAIN_VS};
        const uint32_t shadePS[] = {TVK_SHADE_AMBIENT_PS, TVK_SHADE_AMBIENT_PLAIN_PS, TVK_SHADE_DIRECTIONAL_PS,
                                    TVK_SHADE_DIRECTIONAL_PLAIN_PS, TVK_SHADE_POINT_PS, TVK_SHADE_POINT_PLAIN_PS,
                                    TVK_SHADE_SPOT_PS, TVK_SHADE_SPOT_PLAIN_PS};
        for (uint32_t i = 0; i < 8; ++i)
            for (uint32_t variant : Subsets(i >= 4 ? 3u : 0u)) {
                // Here the variant is a plain number from 0 to 3, where 1 means shadow and 2
                // projection, and each stage translates it to its own bits. Variant 3 therefore
                // sets both bits in both stages.
                add(Renderer::Shade, false, shadeVS[i] | (variant ? (variant & 1 ? TVK_VK_SHADOW : 0) | (variant & 2 ? TVK_VK_PROJECTION : 0) : 0) | vfog, 0, "shade");
                add(Renderer::Shade, true, shadePS[i] | (variant ? (variant & 1 ? TVK_PK_SHADOW : 0) | (variant & 2 ? TVK_PK_PROJECTION : 0) : 0) | pfog, 0, "shade");
            }
    }
    // The deferred pass: Phong and Layer masks with the ambient-map bits; the dissolve adds pixel
    // 0x100.
    for (uint32_t v : Subsets(TVK_VK_ALPHA_TEST | TVK_VK_PARALLAX | TVK_VK_AMBIENT_MAP | 0x80))
        for (uint32_t bound : {0u, uint32_t(TVK_VK_AMBIENT_MAP)})
            for (uint32_t dt = 0; dt < 12; ++dt) {
                // The bound ambient map bit is ORed in after masking, so it appears even for a
                // material whose own mask lacks it.
                add(Renderer::Defer, false, ((deferredMask | v) & TVK_MASK_DEFER_PHONG_VS) | bound, dt, "defer");
                add(Renderer::Defer, false, ((deferredMask | v) & TVK_MASK_DEFER_LAYER_VS) | bound, 0, "defer, layer");
            }
    for (uint32_t p : Subsets(TVK_PK_ALPHA_TEST | TVK_PK_PARALLAX | TVK_PK_AMBIENT_MAP | TVK_PK_RIM_SPECULAR |
                              TVK_PK_NORMAL_MAP))
        for (uint32_t mark : {0u, uint32_t(TVK_PK_DISSOLVE_DEFER)})
            for (uint32_t bound : {0u, uint32_t(TVK_PK_AMBIENT_MAP)}) {
                // Dissolve and ambient map are independent here, so each masked key is added in
                // four forms. Both bits stay outside the mask, which therefore cannot drop them.
                add(Renderer::Defer, true, ((deferredMask | p) & TVK_MASK_DEFER_PHONG_PS) | bound | mark, 0, "defer");
                add(Renderer::Defer, true, ((deferredMask | p) & TVK_MASK_DEFER_LAYER_PS) | bound | mark, 0, "defer, layer");
            }
    // Shadow maps, as the shadow passes choose them: every kind of map, the shader types that
    // cast, alpha-tested or not, fading or not, for every caster vertex type.
    using tvk::ShadowKind;
    for (ShadowKind kind : {ShadowKind::Directional, ShadowKind::Point, ShadowKind::Spot})
        for (uint32_t type : {ShaderPhong::TYPE, ShaderTrees::TYPE, ShaderLayer::TYPE})
            for (uint32_t v : {0u, 8u})
                for (uint32_t p : {0u, 1u})
                    for (bool fading : {false, true})
                        for (uint32_t vt = 0; vt < 7; ++vt) {
                            // The keys come from the chooser itself and are not rebuilt here, so a
                            // change to its rules reaches this test. The vertex type goes into the
                            // choice, which is why the keys are added with extra 0.
                            const tvk::ShadowShaderKeys shadow = tvk::ChooseShadowShaders(kind, type, v, p, vt, fading);
                            // Combinations the chooser reports as not drawn form no key. Adding
                            // them would demand programs for casters that are never rendered.
                            if (!shadow.drawn) continue;
                            add(Renderer::Shadow, false, shadow.vertex, 0, "shadow");
                            add(Renderer::Shadow, true, shadow.pixel, 0, "shadow");
                        }
    // The Simple entries of the stencil marking and the screen passes built so far (the copies,
    // definition filters and their quads come with the special passes).
    for (uint32_t vs : {19u, 20u, 21u, 33u}) add(Renderer::Simple, false, vs, 0, "screen");
    // Entries 70 to 72 are left out, which makes 33 keys: 55 to 69 and 73 to 90.
    for (uint32_t ps = 55; ps <= 90; ++ps)
        if (ps < 70 || ps > 72) add(Renderer::Simple, true, ps, 0, "screen");
    for (uint32_t ps : {17u, 49u, 50u, 51u, 52u}) add(Renderer::Simple, true, ps, 0, "screen");
    // The deferred pass's trees and grass by draw type, and the billboard grass before them.
    for (bool grass : {false, true})
        for (uint32_t dt = 0; dt < 12; ++dt)
            if (const tvk::VegetationPrograms p = tvk::DeferVegetationPrograms(grass, dt); p.select) {
                // `select` is false for draw types without a vegetation program, and those add
                // nothing. Vertex and pixel keys come as a pair from one choice.
                add(Renderer::Simple, false, p.vertex, 0, "defer, vegetation");
                add(Renderer::Simple, true, p.pixel, 0, "defer, vegetation");
            }
    add(Renderer::Simple, false, 31, 0, "defer, billboard grass");
    // The ambient pass's fur shells, whose records carry draw types 8-11, with and without a fog
    // map, also a dying animal's dissolving shells; the light-map passes over the same records,
    // for materials whose masks carry any combination of the option bits, with every variant of a
    // light.
    for (bool fogMap : {false, true})
        for (bool dissolving : {false, true})
            for (int32_t dt = 8; dt < 12; ++dt) {
                const tvk::FurShellShaders fur = tvk::ChooseFurShellShaders(dt, fogMap, dissolving);
                // Only the vertex program depends on an extra value, which the chooser supplies
                // along with the key.
                add(Renderer::Simple, false, fur.vertex, fur.extra, "fur shells");
                add(Renderer::Simple, true, fur.pixel, 0, "fur shells");
            }
    using tvk::LightMapPass;
    for (uint32_t v : Subsets(TVK_VK_ALPHA_TEST | TVK_VK_PARALLAX | TVK_VK_SPECULAR | TVK_VK_REFLECTION))
        for (uint32_t p : Subsets(TVK_PK_ALPHA_TEST | TVK_PK_PARALLAX | TVK_PK_SPECULAR | TVK_PK_RIM_SPECULAR |
                                  TVK_PK_REFLECTION))
            for (LightMapPass pass : {LightMapPass::Ambient, LightMapPass::AmbientDirectional, LightMapPass::Point,
                                      LightMapPass::Spot})
                for (uint32_t variant = 0; variant < 4; ++variant)
                    for (uint32_t dt = 8; dt < 12; ++dt) {
                        // `variant` counts from 0 to 3 and its two bits are passed as separate
                        // switches, so each light pass is tried with neither, either and both.
                        // Vertex and pixel options vary independently, which covers every pairing
                        // of the two masks.
                        const tvk::LightMapKeys lm =
                            tvk::ChooseLightMapShaders(pass, dt, forwardVS | v, forwardPS | p, variant & 1, variant & 2);
                        add(Renderer::LMap, false, lm.vertexOptions, lm.vertexType, "light map");
                        add(Renderer::LMap, true, lm.pixel, 0, "light map");
                    }
    return keys;
}

// Builds the tables of the layout called `name`, one per shader family. An unknown name gives an
// empty result, which the caller's size check catches.
std::vector<std::vector<std::string>> Tables(const tvk::ShaderManifest& manifest, const char* name)
{
    std::vector<std::vector<std::string>> tables;
    for (const tvk::ShaderFileLayout& layout : tvk::ShaderFileLayouts()) {
        if (layout.name != name) continue;
        std::string error;
        EXPECT_TRUE(manifest.BuildTables(layout, tables, error)) << error;
    }
    return tables;
}

TEST(SceneShaders, EveryKeyThePassesFormReachesAProgramAndNothingElseIsFilled)
{
    tvk::ShaderManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load((tvk::test::SourceDir() / "data/shaders/manifest.txt").string(), error)) << error;
    // The keys do not depend on the shader files, so one list serves all four pairings of vertex
    // and pixel file.
    const std::vector<FormedKey> keys = KeysOfThePasses();
    for (const char* vertexFile : {"vs_pc_3l", "vs_pc_3h"})
        for (const char* pixelFile : {"ps_pc_nv_3l", "ps_pc_ati_3h"}) {
            const auto vertex = Tables(manifest, vertexFile), pixel = Tables(manifest, pixelFile);
            // These sizes must be asserted, not just expected, because the code below indexes the
            // tables by family without a further check.
            ASSERT_EQ(vertex.size(), 9u);
            ASSERT_EQ(pixel.size(), 9u);
            // One row per family and stage: 0 to 8 for vertex tables, 9 to 17 for pixel tables.
            // Each row gets the size of its table, so a table index can be used on it directly.
            std::vector<std::vector<bool>> reached(18);
            for (uint32_t f = 0; f < 9; ++f) reached[f].assign(vertex[f].size(), false), reached[9 + f].assign(pixel[f].size(), false);
            for (const FormedKey& k : keys) {
                const uint32_t index = k.pixel ? tvk::PixelShaderIndex(k.family, k.key)
                                               : tvk::VertexShaderIndex(k.family, k.key, k.extra);
                const auto& table = (k.pixel ? pixel : vertex)[k.family];
                // The bounds test comes first, so an index past the end counts as a missing
                // program and is never read.
                const bool filled = index < table.size() && !table[index].empty();
                // An expectation lets the loop go on, so one run lists every key without a
                // program. The key is printed in hex and the stream set back to decimal for the
                // numbers after it.
                EXPECT_TRUE(filled) << k.pass << ": " << (k.pixel ? pixelFile : vertexFile) << " family " << k.family
                                    << " key 0x" << std::hex << k.key << " extra " << std::dec << k.extra << " index " << index;
                // Marked only when filled, which also keeps an index beyond the table from being
                // written.
                if (filled) reached[(k.pixel ? 9 : 0) + k.family][index] = true;
            }
            // Entries no pass reaches stay empty (the immediate drawing's Simple entries aside).
            for (uint32_t f = Renderer::Shadow; f <= Renderer::LMap; ++f) {
                // A reached entry is filled by construction, so the comparison can fail in one way
                // only: a program sits in an entry that no key led to. The cure is a missing key
                // in the list above or a surplus line in the manifest.
                for (uint32_t i = 0; i < vertex[f].size(); ++i)
                    EXPECT_EQ(vertex[f][i].empty(), !reached[f][i]) << vertexFile << " family " << f << " entry " << i;
                for (uint32_t i = 0; i < pixel[f].size(); ++i)
                    EXPECT_EQ(pixel[f][i].empty(), !reached[9 + f][i]) << pixelFile << " family " << f << " entry " << i;
            }
        }
}

TEST(SceneShaders, EveryDemoProgramCompilesAndTheRendererSelectsThem)
{
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    tvk::test::TempDir out;
    std::string error;
    // Compiles every program of the manifest on the harness's device and writes the files to a
    // temporary directory. A failure is reported with its error text, and the selection checks
    // below still run.
    EXPECT_TRUE(tvk::BuildShaderFiles((tvk::test::SourceDir() / "data/shaders/manifest.txt").string(),
                                      (out.path() / "Shaders").string(), h.renderer->GetD3DDevice(), error))
        << error;
    Renderer& r = *h.renderer;
    // Combined keys with light, shadow and fog bits are selected here, not just base keys. The
    // checks ask only that a program is bound in each stage, not which one.
    r.SetPhongVertexShader(TVK_MASK_SPOT_VS | TVK_VK_SHADOW | TVK_VK_FOG_MAP, 2);
    r.SetPhongPixelShader(TVK_MASK_SPOT_PS | TVK_PK_SHADOW | TVK_PK_PROJECTION | TVK_PK_FOG_MAP);
    EXPECT_NE(r.GetD3DDevice()->GetVertexShader(), nullptr);
    EXPECT_NE(r.GetD3DDevice()->GetPixelShader(), nullptr);
    r.SetShadePixelShader(TVK_SHADE_DIRECTIONAL_PS);
    EXPECT_NE(r.GetD3DDevice()->GetPixelShader(), nullptr);
}

}  // namespace
