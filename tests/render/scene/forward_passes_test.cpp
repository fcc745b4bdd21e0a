// The forward passes on a device, over quads of real materials: the depth pass cuts the texels of
// an alpha-tested map below the material's reference, a fog map adds its bits to the
// Phong keys, a transparent list's layers are lit one after the other (layer 0 before 3), and a
// fur shell record draws its shells only for an object that holds a light map this frame; the
// frame of a title with light maps composes a furred object's map before the shells read it; a
// dying animal dissolves in the depth and ambient passes and in its fur shells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshRenderGeometry.h"
#include "anim/RenderBlock.h"
#include "base/ByteOrder.h"
#include "files/TextureStruct.h"
#include "foundation/math/Transform.h"
#include "materials/Material.h"
#include "materials/ModuleGlowFur.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderPhong.h"
#include "objects/GeometricObject.h"
#include "render/Renderer.h"
#include "render/ShaderIndex.h"
#include "render/ShaderKeys.h"
#include "render/ShaderRegisters.h"
#include "render/scene/FurShellPass.h"
#include "render/scene/LightMapKeys.h"
#include "render/scene/RenderLists.h"
#include "render/scene/ScenePassTrace.h"
#include "render/scene/ShadowCasters.h"
#include "render/scene/TargetPartTextures.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/Fog.h"
#include "scene/PointLight.h"
#include "objects/ObjectTypes.h"
#include "support/DyingAnimals.h"
#include "support/GfxHarness.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"

namespace tvk::test {
namespace {

// One quad of a material, facing up, its box centred on the quad.
struct ForwardQuad {
    GeometricObject owner;
    RenderableObject object;
    GeometrySet* set = nullptr;
};

// A renderer of the given title (1 this game, 0 the title with light maps) in the normal shading
// set (shadow quality "2": the high set), the camera at the origin looking along +z, and quads
// placed ahead of it.
class ForwardScene {
public:
    explicit ForwardScene(uint32_t gameName = 1, const char* shadowQuality = "1")
    {
        h.host.gameNameId = gameName;
        h.host.settings["shadow_quality"] = shadowQuality;
        ok = h.Init();
        fixture = std::make_unique<MeshFixture>();
        RenderGeometrySeam::Install(&geometry);
        camera.SetPosition(VECTOR3(0, 0, 0));
        h.renderer->SetCamera(&camera);
        h.renderer->SetViewProjMatrix(camera.GetViewProjMatrix());
    }
    ~ForwardScene()
    {
        h.renderer->SetCamera(nullptr);
        h.renderer->SetFog(nullptr);
        // The objects release their sets (and buffers) before the seam and the renderer go.
        for (auto& quad : quads) {
            quad->object.~RenderableObject();
            new (&quad->object) RenderableObject();
        }
        RenderGeometrySeam::Install(&h.geometry);
        // The materials' textures came from the fixture's texture double: they go back to it.
        Renderer* const drawing = g_renderer;
        g_renderer = nullptr;
        materials.clear();
        fixture.reset();
        g_renderer = drawing;
    }

    Material* Load(const std::string& name, const std::string& text)
    {
        const std::string path = "materials/test/" + name + ".mtl";
        fixture->write(path, "#Basic Material Properties\n{\n}\n" + text);
        materials.push_back(fixture->materials.materials->load(path.c_str(), 0));
        return materials.back().get();
    }

    // With `fur` the block carries fur vectors: each points up, the quad's normal, and its
    // light-map coordinates are its vertex's corner of the map, so the quad covers the whole map.
    ForwardQuad& Add(Material* material, float z, bool fur = false)
    {
        auto quad = std::make_unique<ForwardQuad>();
        quad->set = new GeometrySet();
        AddMeshBlock(*quad->set, QuadMesh("q", 0.5f));
        if (fur) GiveFur(*quad->set->GetRenderBlock(0));
        for (const auto& held : materials)
            if (held.get() == material) quad->set->SetMaterial(0, held);
        quad->set->LoadRenderBlockBuffers();
        quad->object.SetGeometrySet(quad->set);
        quad->object.InitializeMatrixArrays(1, 0);
        MATRIX4 placed = MATRIX4::IdentityMatrix;
        placed.m[3][1] = -1.0f;
        placed.m[3][2] = z;
        quad->object.SetMeshMatrix(0, placed);
        quad->owner.SetBoundingVolume(BOUNDING_VOLUME(VECTOR3(-0.5f, -1.1f, z - 0.5f), VECTOR3(0.5f, -0.9f, z + 0.5f)));
        quad->object.SetOwner(&quad->owner);
        visible.Add(&quad->object);
        quads.push_back(std::move(quad));
        return *quads.back();
    }

    // One fur-shell record of each opaque record (the blocks carry no fur stream here: each
    // shell draws the block itself).
    std::vector<GEOMETRY_RECORD> ShellRecords()
    {
        std::vector<GEOMETRY_RECORD> shells;
        for (GEOMETRY_RECORD& record : Lists().opaque.values) {
            shells.push_back(record);
            shells.back().furShell = 1;
        }
        return shells;
    }

    static void GiveFur(RENDER_BLOCK& block)
    {
        // The corners in the quad mesh's vertex order.
        constexpr uint16_t kMap = TVK_LIGHT_MAP_COORDS;
        const uint16_t corners[4][2] = {{0, 0}, {0, kMap}, {kMap, kMap}, {kMap, 0}};
        block.furVectors = new uint8_t[4 * kFurBytes];
        block.furCount = 4;
        for (int v = 0; v < 4; ++v) {
            uint8_t* fur = block.furVectors + v * kFurBytes;
            fur[0] = 128, fur[1] = 255, fur[2] = 128, fur[3] = 0;
            StoreLE16(fur + 4, corners[v][0]);
            StoreLE16(fur + 6, corners[v][1]);
        }
    }

    // The pixel where the camera sees a point.
    bool PixelOf(const VECTOR3& p, int& x, int& y)
    {
        VECTOR4 clip;
        mtTransform4(camera.GetViewProjMatrix(), VECTOR4(p.x, p.y, p.z, 1.0f), clip);
        if (clip.w <= 0.0f) return false;
        x = int((0.5f * clip.x / clip.w + 0.5f) * float(kWidth));
        y = int((0.5f - 0.5f * clip.y / clip.w) * float(kHeight));
        return x >= 0 && y >= 0 && x < int(kWidth) && y < int(kHeight);
    }

    Renderer& renderer() { return *h.renderer; }
    NormalListSet& Lists() { return h.renderer->GetSceneLists().normal; }
    void Prepare() { h.renderer->PrepareNormalRenderLists(&visible, 0); }

    // The first vertex of each drawn record's block in the vertex pool, in draw order.
    static std::vector<int32_t> DrawnVertices(const std::vector<std::string>& calls)
    {
        std::vector<int32_t> drawn;
        for (const std::string& call : calls) {
            unsigned type = 0;
            int base = 0;
            if (std::sscanf(call.c_str(), "DrawIndexedPrimitive %u %d", &type, &base) == 2) drawn.push_back(base);
        }
        return drawn;
    }
    static int32_t FirstVertexOf(const ForwardQuad& quad)
    {
        return int32_t(quad.set->GetRenderBlock(0)->vertexBuffer.offset / kVertexBytes);
    }
    static constexpr uint32_t kVertexBytes = 32;
    static constexpr uint32_t kFurBytes = 8;
    // The harness's screen.
    static constexpr uint32_t kWidth = 320, kHeight = 240;

    RendererHarness h;
    bool ok = false;
    ObjectStatics statics;
    std::unique_ptr<MeshFixture> fixture;
    MeshRenderGeometry geometry;
    std::vector<SPtrReference<Material>> materials;
    std::vector<std::unique_ptr<ForwardQuad>> quads;
    Camera camera;
    SimpleListDynamic<RenderableObject*, 4, 0> visible;
};

TEST(ForwardPasses, AFogMapAddsItsBitsToThePhongKeys)
{
    ForwardScene scene;
    ASSERT_TRUE(scene.ok);
    scene.Add(scene.Load("plain", "#Phong\n{\n}\n"), 3.0f);
    scene.Prepare();
    ASSERT_EQ(scene.Lists().opaque.Count(), 1);
    Renderer& r = scene.renderer();
    Fog fog;
    r.SetFog(&fog);

    struct Keys {
        int32_t vertex, pixel;
    };
    const auto keysOfAPass = [&](bool fogMap) {
        fog.SetUseFogMap(fogMap);
        fog.SetFogMap(fogMap ? r.GetSystemFontTexture() : nullptr);
        r.ResetShaderKeys();
        r.RenderAmbient(&scene.Lists().opaque.pointers, 0);
        return Keys{r.GetBoundState().vertexShader, r.GetBoundState().pixelShader};
    };
    const Keys without = keysOfAPass(false), with = keysOfAPass(true);
    EXPECT_EQ(r.GetBoundState().vertexFamily, int32_t(Renderer::Phong));
    EXPECT_EQ(with.vertex - without.vertex, 2048);
    EXPECT_EQ(with.pixel - without.pixel, 512);
    // A fog that asks for its map but has none adds nothing.
    fog.SetUseFogMap(true);
    fog.SetFogMap(nullptr);
    r.ResetShaderKeys();
    r.RenderAmbient(&scene.Lists().opaque.pointers, 0);
    EXPECT_EQ(r.GetBoundState().vertexShader, without.vertex);
}

TEST(ForwardPasses, TheDepthPassCutsTexelsBelowTheMaterialsAlphaReference)
{
    struct Case {
        const char* name;
        int alphaTest;  // the material's "AlphaTestValue" (0 is no test)
        uint8_t alpha;  // of every texel of its diffuse map
        bool drawn;
    };
    const Case cases[] = {
        {"a quarter below a reference of one half", 128, 64, false},
        {"three quarters above it", 128, 192, true},
        {"no alpha test", 0, 64, true},
    };
    for (const Case& c : cases) {
        ForwardScene scene;
        ASSERT_TRUE(scene.ok);
        Renderer& r = scene.renderer();
        Material* material = scene.Load(
            "cut", "#Phong\n{\n}\n#Transparency\n{\nAlphaTestValue = " + std::to_string(c.alphaTest) + "\n}\n");
        ASSERT_EQ((material->GetPixelShaderMaskF() & 1) != 0, c.alphaTest > 0) << c.name;
        TEXTURE_STRUCT* map = static_cast<ShaderPhong*>(material->GetShader())->GetDiffuseMap();
        ASSERT_NE(map, nullptr) << c.name;
        // The map of the test's alpha on the device, in place of the texture double's.
        TEXTURE_STRUCT texels;
        texels.texture = r.GetD3DDevice()->CreateTexture(8, 8, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed);
        texels.width = texels.height = 8;
        const std::vector<uint8_t> alphas(64, c.alpha);
        r.UpdateTexture(&texels, alphas.data(), 1);
        void* const held = map->texture;
        map->texture = texels.texture;

        scene.Add(material, 3.0f);
        scene.Prepare();
        ASSERT_EQ(scene.Lists().opaque.Count(), 1) << c.name;
        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF000000u, 1.0f, 0);
        r.RenderZPass(&scene.Lists().opaque.pointers, 0);
        const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
        r.EndRendering(nullptr);
        map->texture = held;
        static_cast<gfx::Texture*>(texels.texture)->Release();

        // The quad's middle: the pass writes the view depth (past 1, so full red) where it draws.
        VECTOR4 clip;
        mtTransform4(scene.camera.GetViewProjMatrix(), VECTOR4(0.0f, -1.0f, 3.0f, 1.0f), clip);
        ASSERT_GT(clip.w, 0.0f);
        const uint32_t x = uint32_t((0.5f * clip.x / clip.w + 0.5f) * 320.0f);
        const uint32_t y = uint32_t((0.5f - 0.5f * clip.y / clip.w) * 240.0f);
        ASSERT_EQ(pixels.size(), size_t(320) * 240) << c.name;
        ASSERT_LT(y, 240u) << c.name;
        EXPECT_EQ((pixels[size_t(y) * 320 + x] >> 16) & 0xFFu, c.drawn ? 0xFFu : 0u) << c.name;
    }
}

TEST(ForwardPasses, ATransparentListIsLitLayerByLayerFromLayerZero)
{
    ForwardScene scene;
    ASSERT_TRUE(scene.ok);
    Material* third = scene.Load("l3", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\nTransparencyLayer = 3\n}\n");
    Material* first = scene.Load("l0", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n");
    // Far to near: layer 3 at 9, layer 0 at 5, layer 3 at 2.
    ForwardQuad& far3 = scene.Add(third, 9.0f);
    ForwardQuad& mid0 = scene.Add(first, 5.0f);
    ForwardQuad& near3 = scene.Add(third, 2.0f);
    PointLight lamp;
    lamp.SetIntensity(1.0f);
    lamp.SetRange(20.0f);
    for (auto& quad : scene.quads) quad->object.GetDynamicLightList().Add(&lamp);
    scene.Prepare();
    ASSERT_EQ(scene.Lists().frameLights.GetCount(), 1);
    ASSERT_EQ(scene.Lists().transparent.Count(), 3);

    std::vector<std::string> calls;
    scene.renderer().GetD3DDevice()->SetCallLog(&calls);
    scene.renderer().RenderDynamicEx(&scene.Lists().transparent.pointers, 0x20);
    scene.renderer().GetD3DDevice()->SetCallLog(nullptr);
    const std::vector<int32_t> expected = {scene.FirstVertexOf(mid0), scene.FirstVertexOf(far3), scene.FirstVertexOf(near3)};
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_NE(expected[1], expected[2]);
    EXPECT_EQ(scene.DrawnVertices(calls), expected) << "layer 0 first, then layer 3 far to near";
    for (auto& quad : scene.quads) quad->object.GetDynamicLightList().Clear();
}

constexpr const char* kPlainFur = "#Phong\n{\n}\n#Fur\n{\nFurLayers = 4\nFurLength = 2\n}\n";

TEST(ForwardPasses, FurShellsShowOnlyOnObjectsHoldingALightMap)
{
    // The title with light maps (this game has none, so its fur never shows).
    ForwardScene scene(0);
    ASSERT_TRUE(scene.ok);
    Material* furred = scene.Load("fur", kPlainFur);
    ForwardQuad& mapped = scene.Add(furred, 2.0f);
    ForwardQuad& unmapped = scene.Add(furred, 2.5f);
    scene.Prepare();
    ASSERT_EQ(scene.Lists().opaque.Count(), 2);
    std::vector<GEOMETRY_RECORD> shells = scene.ShellRecords();
    // The first object takes a light map this frame.
    CasterRecord owner;
    owner.object = &mapped.object;
    owner.material = furred;
    Renderer& r = scene.renderer();
    r.RenderLightMapEx(std::span<const CasterRecord>(&owner, 1), 0);
    ASSERT_EQ(r.GetLightMapSlot(&mapped.object), 0);
    ASSERT_EQ(r.GetLightMapSlot(&unmapped.object), -1);

    for (GEOMETRY_RECORD& shell : shells) {
        SCOPED_TRACE(shell.object == &mapped.object ? "mapped" : "unmapped");
        RecordPointerList list;
        list.Add(&shell);
        list.Add(nullptr);
        std::vector<std::string> calls;
        r.GetD3DDevice()->SetCallLog(&calls);
        r.RenderAmbient(&list, 0x20);
        r.GetD3DDevice()->SetCallLog(nullptr);
        const size_t draws = scene.DrawnVertices(calls).size();
        if (shell.object != &mapped.object) {
            EXPECT_EQ(draws, 0u);
            continue;
        }
        // Four layers seen from 2 units: three shells, the last at 0.6875 of the fur's length.
        EXPECT_EQ(draws, 3u);
        const float* c = r.GetD3DDevice()->GetVertexShaderConstants();
        EXPECT_FLOAT_EQ(c[1 * 4 + 3], 0.6875f);
        EXPECT_FLOAT_EQ(c[1 * 4 + 0], 2.0f * 0.6875f * 0.01f);
        EXPECT_EQ(r.GetBoundState().pixelShader, int32_t(kFurShellPixelKey));
        EXPECT_EQ(r.GetBoundState().pixelFamily, int32_t(Renderer::Simple));
        const std::string lightMap = "SetTexture " + std::to_string(TVK_S_LIGHT_MAP) + " #" +
                                     std::to_string(r.GetLightMapTexture(0)->serial());
        EXPECT_NE(std::find(calls.begin(), calls.end(), lightMap), calls.end()) << "the object's light map";
    }
    r.ReleaseLightMapSlots();
}

// ---- Fur light maps -----------------------------------------------------------------------------

// Glowing white (the light map holds the emissive light over its range), with fur.
constexpr const char* kFurredMaterial =
    "#Phong\n{\nEmissiveIntensity = 1\nEmissiveColor = 0xFFFFFFFF\n}\n#Fur\n{\nFurLayers = 4\nFurLength = 2\n}\n";

// A texture record's stand-in for one test: a 4 x 4 device texture of one colour, which the
// record (of the fixture's texture double, whose records hold no device texture) shows until the
// stand-in goes.
class SolidTexture {
public:
    SolidTexture(Renderer& renderer, TEXTURE_STRUCT* record, uint32_t argb) : m_record(record)
    {
        m_own.texture = renderer.GetD3DDevice()->CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed);
        m_own.width = m_own.height = 4;
        std::vector<uint8_t> texels(4 * 4 * 4);
        for (size_t i = 0; i < 16; ++i) StoreLE32(&texels[i * 4], argb);
        if (m_own.texture) renderer.UpdateTexture(&m_own, texels.data(), 4);
        if (m_record) std::swap(m_record->texture, m_own.texture);
    }
    ~SolidTexture()
    {
        if (m_record) std::swap(m_record->texture, m_own.texture);
        if (m_own.texture) static_cast<gfx::BaseTexture*>(m_own.texture)->Release();
    }
    SolidTexture(const SolidTexture&) = delete;
    SolidTexture& operator=(const SolidTexture&) = delete;
    bool ok() const { return m_record && m_record->texture; }

private:
    TEXTURE_STRUCT* m_record;
    TEXTURE_STRUCT m_own;
};

// The first call at or after `from` that starts with `prefix`; calls.size() when none does.
size_t FindCall(const std::vector<std::string>& calls, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].rfind(prefix, 0) == 0) return i;
    return calls.size();
}

// The last value a call starting with `prefix` set before call `at` ("" when none did).
std::string LastSetBefore(const std::vector<std::string>& calls, const std::string& prefix, size_t at)
{
    for (size_t i = std::min(at, calls.size()); i-- > 0;)
        if (calls[i].rfind(prefix, 0) == 0) return calls[i].substr(prefix.size());
    return "";
}

TEST(FurLightMaps, TheFrameComposesAFurredObjectsMapWithTheLightMapProgramsBeforeItsShellsReadIt)
{
    ForwardScene scene(0);
    ASSERT_TRUE(scene.ok);
    Material* furred = scene.Load("fur", kFurredMaterial);
    ForwardQuad& quad = scene.Add(furred, 2.0f, true);
    Renderer& r = scene.renderer();
    std::vector<std::string> calls;
    ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
    r.GetD3DDevice()->SetCallLog(&calls);
    r.RenderSceneNormal(&scene.camera, &scene.visible, 0);
    r.GetD3DDevice()->SetCallLog(nullptr);
    r.EndRendering(nullptr);

    // One light map, composed after the shadow maps and before the depth pass.
    const std::vector<ScenePass>& passes = ScenePassesOf(r);
    const auto lightMap = std::find(passes.begin(), passes.end(), ScenePass::LightMap);
    ASSERT_NE(lightMap, passes.end());
    EXPECT_EQ(std::count(passes.begin(), passes.end(), ScenePass::LightMap), 1);
    EXPECT_LT(lightMap - passes.begin(), std::find(passes.begin(), passes.end(), ScenePass::ZPass) - passes.begin());
    // The object holds map 0 and is among the frame's fur light-map objects (which a mirror
    // view's list leaves out).
    EXPECT_EQ(r.GetLightMapSlot(&quad.object), 0);
    ASSERT_EQ(scene.Lists().furLightMapObjects.GetCount(), 1);
    EXPECT_EQ(scene.Lists().furLightMapObjects[0], &quad.object);

    // The composing draw: the ambient light-map programs of a rigid fur record, in texture space
    // (no blending, culling or depth).
    const LightMapKeys keys = ChooseLightMapShaders(LightMapPass::Ambient, DT_FUR, furred->GetVertexShaderMaskF(),
                                                    furred->GetPixelShaderMaskF());
    const gfx::VertexShader* composeVS =
        r.GetVertexShader(Renderer::LMap, LightMapVertexIndex(keys.vertexOptions, keys.vertexType));
    const gfx::PixelShader* composePS = r.GetPixelShader(Renderer::LMap, LightMapPixelIndex(keys.pixel));
    ASSERT_NE(composeVS, nullptr);
    ASSERT_NE(composePS, nullptr);
    const size_t composeAt = FindCall(calls, "SetVertexShader #" + std::to_string(composeVS->serial()));
    const size_t composed = FindCall(calls, "DrawIndexedPrimitive", composeAt);
    ASSERT_LT(composed, calls.size()) << "the light map is composed";
    EXPECT_EQ(LastSetBefore(calls, "SetPixelShader #", composed), std::to_string(composePS->serial()));
    EXPECT_EQ(LastSetBefore(calls, "SetVertexDeclaration #", composed),
              std::to_string(r.GetVertexDeclaration(DT_FUR)->serial()))
        << "the fur layout, whose stream holds the light-map coordinates";
    for (const char* off : {"ZEnable", "ZWriteEnable", "AlphaBlendEnable", "AlphaTestEnable"})
        EXPECT_EQ(LastSetBefore(calls, std::string("SetRenderState ") + off + " ", composed), "0") << off;
    EXPECT_EQ(LastSetBefore(calls, "SetRenderState CullMode ", composed), std::to_string(gfx::Cull::None));
    // Then the filter into the object's map, and later the shells with the Simple fur programs.
    const gfx::PixelShader* filter = r.GetPixelShader(Renderer::Simple, 50);
    ASSERT_NE(filter, nullptr);
    const size_t filtered = FindCall(calls, "SetPixelShader #" + std::to_string(filter->serial()), composed);
    EXPECT_LT(filtered, calls.size());
    const gfx::VertexShader* shellVS = r.GetVertexShader(Renderer::Simple, kFurShellVertexKey);
    const gfx::PixelShader* shellPS = r.GetPixelShader(Renderer::Simple, kFurShellPixelKey);
    ASSERT_NE(shellVS, nullptr);
    ASSERT_NE(shellPS, nullptr);
    const size_t shells = FindCall(calls, "SetVertexShader #" + std::to_string(shellVS->serial()), filtered);
    const size_t shellDrawn = FindCall(calls, "DrawIndexedPrimitive", shells);
    ASSERT_LT(shellDrawn, calls.size()) << "the shells are drawn";
    EXPECT_EQ(LastSetBefore(calls, "SetPixelShader #", shellDrawn), std::to_string(shellPS->serial()));
}

TEST(FurLightMaps, TheLightMapIsDrawnWholeWhateverTheViewportBefore)
{
    ForwardScene scene(0);
    ASSERT_TRUE(scene.ok);
    scene.Add(scene.Load("fur", kFurredMaterial), 2.0f, true);
    scene.Prepare();
    Renderer& r = scene.renderer();
    ASSERT_EQ(scene.Lists().furLightMap.Count(), 1);
    r.GetD3DDevice()->SetViewport({10, 20, 30, 40, 0.0f, 1.0f});
    std::vector<std::string> calls;
    r.GetD3DDevice()->SetCallLog(&calls);
    r.RenderFurLightMaps(scene.Lists().furLightMap, 0);
    r.GetD3DDevice()->SetCallLog(nullptr);
    // Both the composing and the filtering draw cover the map.
    const gfx::Viewport v = r.GetD3DDevice()->GetViewport();
    EXPECT_EQ(v.x, 0u);
    EXPECT_EQ(v.y, 0u);
    EXPECT_EQ(v.width, r.GetLightMapSize());
    EXPECT_EQ(v.height, r.GetLightMapSize());
    EXPECT_EQ(FindCall(calls, "SetViewport"), calls.size()) << "no viewport of the scene is put back";
}

TEST(FurLightMaps, FurShellsShowTheFurColourOnlyWhereTheTitleHasLightMaps)
{
    // Title 0 makes light maps, this game (1) none.
    for (uint32_t title : {0u, 1u}) {
        SCOPED_TRACE(title == 0 ? "with light maps" : "without light maps");
        ForwardScene scene(title);
        ASSERT_TRUE(scene.ok);
        Material* furred = scene.Load("fur", kFurredMaterial);
        scene.Add(furred, 4.0f, true);
        Renderer& r = scene.renderer();
        // A green fur diffuse map (the record also serves the quad's own untextured maps, which
        // light adds nothing to: the quad glows white).
        const SolidTexture green(r, furred->GetModuleFur()->GetFurDiffuseMap(), 0xFF00FF00u);
        ASSERT_TRUE(green.ok());

        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        r.RenderSceneNormal(&scene.camera, &scene.visible, 0);
        const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
        r.EndRendering(nullptr);

        int x = 0, y = 0;
        ASSERT_TRUE(scene.PixelOf(VECTOR3(0.0f, -1.0f, 4.0f), x, y));
        ASSERT_EQ(pixels.size(), size_t(ForwardScene::kWidth) * ForwardScene::kHeight);
        const uint32_t p = pixels[size_t(y) * ForwardScene::kWidth + size_t(x)];
        const int red = int((p >> 16) & 0xFF), greenLevel = int((p >> 8) & 0xFF), blue = int(p & 0xFF);
        if (title == 0) {
            // The shells: green fur in the map's light.
            EXPECT_GT(greenLevel, 96) << std::hex << p;
            EXPECT_GT(greenLevel, 2 * red + 16) << std::hex << p;
            EXPECT_GT(greenLevel, 2 * blue + 16) << std::hex << p;
        } else {
            // The quad alone: white.
            EXPECT_GT(red, 96) << std::hex << p;
            EXPECT_LT(std::abs(red - greenLevel), 24) << std::hex << p;
            EXPECT_LT(std::abs(blue - greenLevel), 24) << std::hex << p;
        }
    }
}

// The texels of a render-target texture's top level (A8R8G8B8 words, top row first).
std::vector<uint32_t> ReadTarget(gfx::Device& device, gfx::Texture* texture)
{
    GfxRef<gfx::Surface> level(texture->GetSurfaceLevel(0));
    GfxRef<gfx::Surface> copy(
        device.CreateOffscreenPlainSurface(level->width(), level->height(), gfx::Format::A8R8G8B8, gfx::Pool::SystemMem));
    std::vector<uint32_t> texels(size_t(level->width()) * level->height());
    gfx::LockedRect locked;
    if (device.GetRenderTargetData(level.get(), copy.get()) != gfx::Result::Ok ||
        copy->LockRect(locked, nullptr, gfx::Lock::ReadOnly) != gfx::Result::Ok)
        return {};
    std::memcpy(texels.data(), locked.bits, texels.size() * 4);
    copy->UnlockRect();
    return texels;
}

TEST(FurLightMaps, TheMapHoldsTheObjectsLightOverItsRangeFromEachKindOfLight)
{
    // The furred quad faces up at (0, -1, 4); its map's middle texel is the quad's middle. Each
    // light is white; a light map holds the light over 5 (255 / 5 = 51).
    enum class Light { None, LampAbove, LampBelow, SunAbove, SunBelow };
    struct Case {
        const char* name;
        bool emissive;
        Light light;
        int low, high;
    };
    const Case cases[] = {
        {"white emissive", true, Light::None, 47, 55},
        {"no light", false, Light::None, 0, 3},
        // One unit under an attenuated lamp of range 5: 1 - 0.2 * 0.2 of its light.
        {"lamp above", false, Light::LampAbove, 44, 52},
        {"lamp below", false, Light::LampBelow, 0, 3},
        {"sun above", false, Light::SunAbove, 47, 55},
        {"sun below", false, Light::SunBelow, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForwardScene scene(0);
        ASSERT_TRUE(scene.ok);
        Material* furred = scene.Load("fur", c.emissive ? kFurredMaterial : "#Phong\n{\n}\n#Fur\n{\n}\n");
        ForwardQuad& quad = scene.Add(furred, 4.0f, true);
        Renderer& r = scene.renderer();
        // A flat normal map, as the game's default one.
        const SolidTexture flat(r, static_cast<const ShaderPhong*>(furred->GetShader())->GetNormalMap(), 0xFF8080FFu);
        ASSERT_TRUE(flat.ok());
        PointLight lamp;
        DirectionalLight sun;
        for (BaseLight* light : {static_cast<BaseLight*>(&lamp), static_cast<BaseLight*>(&sun)}) {
            light->SetColor(COLOR(1, 1, 1, 1));
            light->SetIntensity(1.0f);
            light->SetCastShadows(false);
        }
        lamp.SetRange(5.0f);
        lamp.SetDistanceAttenuation(true);
        MATRIX4 placed = MATRIX4::IdentityMatrix;
        switch (c.light) {
        case Light::LampAbove:
        case Light::LampBelow:
            placed.m[3][1] = c.light == Light::LampAbove ? 0.0f : -2.0f;
            placed.m[3][2] = 4.0f;
            lamp.SetCurrentMatrix(placed);
            quad.object.GetDynamicLightList().Add(&lamp);
            break;
        case Light::SunAbove:
        case Light::SunBelow: {
            // The sun shines along its z axis.
            const float down = c.light == Light::SunAbove ? -1.0f : 1.0f;
            placed.m[1][1] = 0.0f, placed.m[1][2] = -down;
            placed.m[2][1] = down, placed.m[2][2] = 0.0f;
            sun.SetCurrentMatrix(placed);
            r.SetDirectionalLight(&sun);
            quad.object.SetDirectionalLight(&sun);
            break;
        }
        case Light::None: break;
        }
        scene.Prepare();
        ASSERT_EQ(scene.Lists().furLightMap.Count(), 1);
        r.RenderFurLightMaps(scene.Lists().furLightMap, 0);
        r.SetDirectionalLight(nullptr);
        quad.object.SetDirectionalLight(nullptr);
        quad.object.GetDynamicLightList().Clear();

        const uint32_t size = r.GetLightMapSize();
        const std::vector<uint32_t> texels = ReadTarget(*r.GetD3DDevice(), r.GetLightMapTexture(0));
        ASSERT_EQ(texels.size(), size_t(size) * size);
        const uint32_t middle = texels[size_t(size / 2) * size + size / 2];
        for (int shift : {16, 8, 0}) {
            const int level = int((middle >> shift) & 0xFF);
            EXPECT_GE(level, c.low) << std::hex << middle;
            EXPECT_LE(level, c.high) << std::hex << middle;
        }
    }
}

// ---- Dying animals ---------------------------------------------------------------------------------

// Each draw of a call log with the serial of the pixel program bound for it.
struct TracedDraw {
    int32_t firstVertex;
    std::string pixelShader;
    size_t at;
};
std::vector<TracedDraw> TraceDraws(const std::vector<std::string>& calls)
{
    std::vector<TracedDraw> draws;
    for (size_t i = 0; i < calls.size(); ++i) {
        unsigned type = 0;
        int base = 0;
        if (std::sscanf(calls[i].c_str(), "DrawIndexedPrimitive %u %d", &type, &base) == 2)
            draws.push_back({base, LastSetBefore(calls, "SetPixelShader #", i), i});
    }
    return draws;
}

std::string PixelSerial(Renderer& r, uint32_t family, uint32_t key)
{
    const gfx::PixelShader* shader = r.GetPixelShader(Renderer::ShaderFamily(family), PixelShaderIndex(family, key));
    return shader ? std::to_string(shader->serial()) : "none";
}

// A Phong quad and a tree quad of a dying animal, and a standing Phong quad behind them, listed.
struct DyingTrio {
    explicit DyingTrio(ForwardScene& scene)
        : phong(scene.Load("plain", "#Phong\n{\n}\n")),
          dying(scene.Add(phong, 3.0f)),
          dyingTree(scene.Add(scene.Load("tree", "#Trees\n{\n}\n"), 4.0f)),
          standing(scene.Add(phong, 5.0f))
    {
        scene.Prepare();
    }
    Material* phong;
    ForwardQuad& dying;
    ForwardQuad& dyingTree;
    ForwardQuad& standing;
};

TEST(DyingAnimals, TheDepthAndAmbientPassesDissolveADyingPhongAnimalAndSkipItsOtherMaterials)
{
    ForwardScene scene;
    ASSERT_TRUE(scene.ok);
    DyingTrio trio(scene);
    auto& [phong, dying, dyingTree, standing] = trio;
    ASSERT_EQ(scene.Lists().opaque.Count(), 3);
    Renderer& r = scene.renderer();
    const RecordPointerList* opaque = &scene.Lists().opaque.pointers;
    const auto trace = [&](auto pass) {
        std::vector<std::string> calls;
        r.ResetShaderKeys();
        r.GetD3DDevice()->SetCallLog(&calls);
        pass();
        r.GetD3DDevice()->SetCallLog(nullptr);
        return calls;
    };
    const auto zpass = [&] { r.RenderZPass(opaque, 0); };
    const auto ambient = [&] { r.RenderAmbient(opaque, 0); };
    const auto drawnOnce = [&](const std::vector<std::string>& calls, const char* what) {
        std::vector<int32_t> drawn = scene.DrawnVertices(calls);
        std::sort(drawn.begin(), drawn.end());
        // Through `trio`: clang 14 does not let a lambda capture structured bindings.
        std::vector<int32_t> all = {scene.FirstVertexOf(trio.dying), scene.FirstVertexOf(trio.dyingTree),
                                    scene.FirstVertexOf(trio.standing)};
        std::sort(all.begin(), all.end());
        EXPECT_EQ(drawn, all) << what;
    };
    // With no seam every record draws once.
    drawnOnce(trace(zpass), "depth, no seam");
    drawnOnce(trace(ambient), "ambient, no seam");

    DyingAnimals animals;
    animals.dying = {&dying.owner, &dyingTree.owner};
    const std::string zpassPS = PixelSerial(r, Renderer::ZPass, TVK_KEY_ZPASS);
    const std::string dissolvePS = PixelSerial(r, Renderer::ZPass, TVK_KEY_ZPASS | TVK_PK_DISSOLVE);
    const std::string phongPS = PixelSerial(r, Renderer::Phong, phong->GetPixelShaderMaskF() & TVK_MASK_AMBIENT_PS);
    const std::string noise = "#" + std::to_string(r.GetSystemTexture(4)->serial());
    ASSERT_NE(dissolvePS, zpassPS);
    ASSERT_NE(dissolvePS, "none");
    const float* c = r.GetD3DDevice()->GetVertexShaderConstants();

    // The depth pass: the dying Phong quad with the dissolve programs, the standing one as before,
    // the dying tree not at all.
    {
        const std::vector<std::string> calls = trace(zpass);
        const std::vector<TracedDraw> draws = TraceDraws(calls);
        ASSERT_EQ(draws.size(), 2u);
        for (const TracedDraw& d : draws) {
            const bool isDying = d.firstVertex == scene.FirstVertexOf(dying);
            EXPECT_TRUE(isDying || d.firstVertex == scene.FirstVertexOf(standing));
            EXPECT_EQ(d.pixelShader, isDying ? dissolvePS : zpassPS) << "depth, dying " << isDying;
            if (isDying) {
                EXPECT_EQ(LastSetBefore(calls, "SetTexture " + std::to_string(TVK_S_DISSOLVE) + " ", d.at), noise);
            }
        }
        EXPECT_FLOAT_EQ(c[TVK_VC_MATERIAL * 4 + 2], DyingAnimals::kThreshold);
        EXPECT_FLOAT_EQ(c[TVK_VC_MATERIAL * 4 + 3], 1.0f);
    }
    // The ambient pass: the dying quad's dissolved depth (no colour), then its colour where that
    // depth lies; the standing one as before.
    {
        const std::vector<std::string> calls = trace(ambient);
        const std::vector<TracedDraw> draws = TraceDraws(calls);
        ASSERT_EQ(draws.size(), 3u);
        size_t dyingDraws = 0;
        for (size_t i = 0; i < draws.size(); ++i) {
            const TracedDraw& d = draws[i];
            if (d.firstVertex != scene.FirstVertexOf(dying)) {
                EXPECT_EQ(d.firstVertex, scene.FirstVertexOf(standing));
                EXPECT_EQ(d.pixelShader, phongPS) << "standing";
                EXPECT_EQ(LastSetBefore(calls, "SetRenderState ZFunc ", d.at), std::to_string(gfx::Cmp::LessEqual));
                continue;
            }
            const bool depth = dyingDraws++ == 0;
            SCOPED_TRACE(depth ? "dissolved depth" : "colour");
            EXPECT_EQ(d.pixelShader, depth ? dissolvePS : phongPS);
            EXPECT_EQ(LastSetBefore(calls, "SetRenderState ZFunc ", d.at),
                      std::to_string(depth ? gfx::Cmp::LessEqual : gfx::Cmp::Equal));
            EXPECT_EQ(LastSetBefore(calls, "SetRenderState ZWriteEnable ", d.at), depth ? "1" : "0");
            EXPECT_EQ(LastSetBefore(calls, "SetRenderState ColorWriteEnable ", d.at), depth ? "0" : "15");
            if (!depth) {
                EXPECT_EQ(draws[i - 1].firstVertex, d.firstVertex) << "the colour follows its depth";
            }
        }
        EXPECT_EQ(dyingDraws, 2u);
        EXPECT_FLOAT_EQ(c[TVK_VC_MATERIAL * 4 + 2], DyingAnimals::kThreshold);
        EXPECT_FLOAT_EQ(c[TVK_VC_MATERIAL * 4 + 3], 0.1f);
    }
    // In a transparent list the colour keeps the target's alpha; the passes after it write all
    // four channels again.
    {
        const std::vector<std::string> calls = trace([&] { r.RenderAmbient(opaque, 0x20); });
        const std::vector<TracedDraw> draws = TraceDraws(calls);
        ASSERT_EQ(draws.size(), 3u);
        size_t colour = draws.size();
        for (size_t i = 1; i < draws.size(); ++i)
            if (draws[i].firstVertex == scene.FirstVertexOf(dying) && draws[i - 1].firstVertex == draws[i].firstVertex)
                colour = i;
        ASSERT_LT(colour, draws.size());
        EXPECT_EQ(LastSetBefore(calls, "SetRenderState ColorWriteEnable ", draws[colour].at), "7");
        EXPECT_EQ(LastSetBefore(calls, "SetRenderState ColorWriteEnable ", calls.size()), "15");
    }
}

TEST(DyingAnimals, TheDeferredPassDissolvesADyingPhongAnimalAndSkipsItsOtherMaterials)
{
    ForwardScene scene(1, "2");
    ASSERT_TRUE(scene.ok);
    Renderer& r = scene.renderer();
    DyingTrio trio(scene);
    auto& [phong, dying, dyingTree, standing] = trio;
    ASSERT_EQ(scene.Lists().opaque.Count(), 3);
    const RecordPointerList* opaque = &scene.Lists().opaque.pointers;

    DyingAnimals animals;
    animals.dying = {&dying.owner, &dyingTree.owner};
    const uint32_t key = phong->GetPixelShaderMaskD() & TVK_MASK_DEFER_PHONG_PS;
    const std::string deferPS = PixelSerial(r, Renderer::Defer, key);
    const std::string dissolvePS = PixelSerial(r, Renderer::Defer, key | TVK_PK_DISSOLVE_DEFER);
    ASSERT_NE(dissolvePS, deferPS);
    ASSERT_NE(dissolvePS, "none");
    std::vector<std::string> calls;
    r.ResetShaderKeys();
    r.GetD3DDevice()->SetCallLog(&calls);
    r.RenderDefer(opaque, 0);
    r.GetD3DDevice()->SetCallLog(nullptr);
    const std::vector<TracedDraw> draws = TraceDraws(calls);
    ASSERT_EQ(draws.size(), 2u) << "the dying tree is not drawn";
    for (const TracedDraw& d : draws) {
        const bool isDying = d.firstVertex == scene.FirstVertexOf(dying);
        EXPECT_TRUE(isDying || d.firstVertex == scene.FirstVertexOf(standing));
        EXPECT_EQ(d.pixelShader, isDying ? dissolvePS : deferPS) << "dying " << isDying;
        if (isDying) {
            EXPECT_EQ(LastSetBefore(calls, "SetTexture " + std::to_string(TVK_S_DISSOLVE) + " ", d.at),
                      "#" + std::to_string(r.GetSystemTexture(4)->serial()));
        }
    }
    // Register 16.z holds the alpha reference again after the dissolve.
    EXPECT_FLOAT_EQ(r.GetD3DDevice()->GetVertexShaderConstants()[TVK_VC_MATERIAL * 4 + 2], 0.0f);

    // The pixels: the geometry buffer's depth (past 1, full red) where the quad is drawn. Half a
    // second into the dissolve about a quarter of them (the noise below 64 of 255) drop out.
    const auto drawnOfTheDyingQuad = [&](size_t& total) {
        EXPECT_TRUE(r.BeginRendering(scene.h.window->get()));
        r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF000000u, 1.0f, 0);
        r.RenderDefer(opaque, 0);
        const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
        r.EndRendering(nullptr);
        std::set<std::pair<int, int>> inside;
        for (float x = -0.4f; x <= 0.4f; x += 0.01f)
            for (float z = 2.6f; z <= 3.4f; z += 0.01f) {
                int px = 0, py = 0;
                if (scene.PixelOf(VECTOR3(x, -1.0f, z), px, py)) inside.insert({px, py});
            }
        total = inside.size();
        size_t drawn = 0;
        for (const auto& [px, py] : inside)
            drawn += ((pixels[size_t(py) * ForwardScene::kWidth + size_t(px)] >> 16) & 0xFFu) == 0xFFu;
        return drawn;
    };
    size_t total = 0;
    const size_t dissolved = drawnOfTheDyingQuad(total);
    ASSERT_GT(total, 100u);
    EXPECT_GT(dissolved, total * 55 / 100) << dissolved << " of " << total;
    EXPECT_LT(dissolved, total * 90 / 100) << dissolved << " of " << total;
    animals.dying.clear();
    EXPECT_EQ(drawnOfTheDyingQuad(total), total) << "alive, the quad is whole";
}

// ---- Target parts' holes -----------------------------------------------------------------------------

// The parts' side: the hole texture of each part that has one.
class HoledParts : public TargetPartSeam {
public:
    HoledParts() { Install(this); }
    ~HoledParts() override { Install(nullptr); }
    int32_t GetAlphaTextureID(GeometricObject& part) override { return &part == holed ? slot : -1; }
    GeometricObject* holed = nullptr;
    int32_t slot = -1;
};

TEST(TargetHoles, TheDeferredPassBindsAPartsHoleTextureAndSetsTheNextRecordUpAgain)
{
    ForwardScene scene(1, "2");
    ASSERT_TRUE(scene.ok);
    Renderer& r = scene.renderer();
    Material* phong = scene.Load("plain", "#Phong\n{\n}\n");
    // Drawn nearest first: a wall, then a part with holes and one without, all of one material.
    ForwardQuad& wall = scene.Add(phong, 3.0f);
    ForwardQuad& paper = scene.Add(phong, 4.0f);
    ForwardQuad& board = scene.Add(phong, 5.0f);
    paper.owner.SetType(OT_TARGET);
    board.owner.SetType(OT_TARGET);
    scene.Prepare();
    ASSERT_EQ(scene.Lists().opaque.Count(), 3);
    uint32_t slot = 0;
    ASSERT_NE(r.CreateDynamicTexture(&slot, 8, 8), nullptr);
    HoledParts parts;
    parts.holed = &paper.owner;
    parts.slot = int32_t(slot);
    const uint32_t key = phong->GetPixelShaderMaskD() & TVK_MASK_DEFER_PHONG_PS;
    const std::string plainPS = PixelSerial(r, Renderer::Defer, key);
    const std::string holesPS = PixelSerial(r, Renderer::Defer, key | TVK_PK_TARGET_HOLES);
    ASSERT_NE(holesPS, plainPS);
    ASSERT_NE(holesPS, "none");
    std::vector<std::string> calls;
    r.ResetShaderKeys();
    r.GetD3DDevice()->SetCallLog(&calls);
    r.RenderDefer(&scene.Lists().opaque.pointers, 0);
    r.GetD3DDevice()->SetCallLog(nullptr);
    const std::vector<TracedDraw> draws = TraceDraws(calls);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].firstVertex, scene.FirstVertexOf(wall));
    EXPECT_EQ(draws[1].firstVertex, scene.FirstVertexOf(paper)) << "the part follows a record of its material";
    for (const TracedDraw& d : draws) {
        const bool holed = d.firstVertex == scene.FirstVertexOf(paper);
        EXPECT_EQ(d.pixelShader, holed ? holesPS : plainPS)
            << (holed ? "paper" : d.firstVertex == scene.FirstVertexOf(board) ? "board" : "wall");
        if (holed) {
            EXPECT_EQ(LastSetBefore(calls, "SetTexture " + std::to_string(TVK_S_TARGET_HOLES) + " ", d.at),
                      "#" + std::to_string(r.GetDynamicTexture(slot)->serial()));
        }
    }
    r.DeleteDynamicTexture(slot);
}

TEST(TargetHoles, TheHolesOfThePartsTextureDarkenItsAlbedo)
{
    ForwardScene scene(1, "2");
    ASSERT_TRUE(scene.ok);
    Renderer& r = scene.renderer();
    gfx::Device& device = *r.GetD3DDevice();
    scene.fixture->write("targets/white.dds", "dds");
    Material* phong = scene.Load("paper", "#Phong\n{\nDiffuseMap = targets\\white.dds\n}\n");
    ASSERT_NE(phong->GetShader(), nullptr);
    TEXTURE_STRUCT* diffuse = static_cast<ShaderPhong*>(phong->GetShader())->GetDiffuseMap();
    ASSERT_NE(diffuse, nullptr);
    // A white diffuse map of the device in place of the double's.
    GfxRef<gfx::Texture> white(device.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed));
    ASSERT_TRUE(white);
    gfx::LockedRect texels;
    ASSERT_EQ(white->LockRect(0, texels, nullptr, 0), gfx::Result::Ok);
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t x = 0; x < 4; ++x) static_cast<uint32_t*>(texels.bits)[row * uint32_t(texels.pitch) / 4 + x] = 0xFFFFFFFFu;
    white->UnlockRect(0);
    void* const doubled = diffuse->texture;
    diffuse->texture = white.get();
    diffuse->width = diffuse->height = 4;

    ForwardQuad& paper = scene.Add(phong, 3.0f);
    paper.owner.SetType(OT_TARGET);
    scene.Prepare();
    // The paper's blocks: white and black, every pixel a hole (index 1) or none (index 0).
    uint32_t slot = 0;
    uint8_t* blocks = r.CreateDynamicTexture(&slot, 8, 8);
    ASSERT_NE(blocks, nullptr);
    const auto fill = [&](uint8_t indices) {
        for (int block = 0; block < 4; ++block) {
            uint8_t* b = blocks + block * 8;
            b[0] = b[1] = 0xFF;
            b[2] = b[3] = 0;
            for (int row = 0; row < 4; ++row) b[4 + row] = indices;
        }
        r.UpdateDynamicTexture(slot, 0, 0, 8, 8);
    };
    HoledParts parts;
    parts.holed = &paper.owner;
    parts.slot = int32_t(slot);

    // The albedo (render target 1) at a point of the quad.
    GfxRef<gfx::Texture> albedo(device.CreateTexture(ForwardScene::kWidth, ForwardScene::kHeight, 1,
                                                     gfx::Usage::RenderTarget, gfx::Format::A8R8G8B8,
                                                     gfx::Pool::Default));
    ASSERT_TRUE(albedo);
    GfxRef<gfx::Surface> target(albedo->GetSurfaceLevel(0));
    const auto grey = [&](float x) {
        EXPECT_TRUE(r.BeginRendering(scene.h.window->get()));
        device.SetRenderTarget(1, target.get());
        device.Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF808080u, 1.0f, 0);
        r.RenderDefer(&scene.Lists().opaque.pointers, 0);
        device.SetRenderTarget(1, nullptr);
        r.EndRendering(nullptr);
        const std::vector<uint32_t> pixels = ReadTarget(device, albedo.get());
        int px = 0, py = 0;
        if (!scene.PixelOf(VECTOR3(x, -1.0f, 3.0f), px, py) || pixels.empty()) return -1;
        return int((pixels[size_t(py) * ForwardScene::kWidth + size_t(px)] >> 8) & 0xFFu);
    };
    fill(0x55);
    EXPECT_LT(grey(-0.25f), 0x20) << "holes";
    EXPECT_LT(grey(0.25f), 0x20) << "holes";
    fill(0x00);
    EXPECT_GT(grey(-0.25f), 0xE0) << "paper without holes";
    parts.slot = -1;
    EXPECT_GT(grey(-0.25f), 0xE0) << "without holes";
    EXPECT_GT(grey(0.25f), 0xE0) << "without holes";
    diffuse->texture = doubled;
    r.DeleteDynamicTexture(slot);
}

TEST(DyingAnimals, ADyingAnimalsFurShellsDissolveAndTheNextObjectsShellsDoNot)
{
    ForwardScene scene(0);
    ASSERT_TRUE(scene.ok);
    Material* furred = scene.Load("fur", kPlainFur);
    ForwardQuad& dying = scene.Add(furred, 2.0f);
    ForwardQuad& standing = scene.Add(furred, 2.5f);
    scene.Prepare();
    ASSERT_EQ(scene.Lists().opaque.Count(), 2);
    std::vector<GEOMETRY_RECORD> shells = scene.ShellRecords();
    // The dying object's shells first.
    if (shells[0].object != &dying.object) std::swap(shells[0], shells[1]);
    Renderer& r = scene.renderer();
    CasterRecord owners[2];
    for (int i = 0; i < 2; ++i) {
        owners[i].object = shells[size_t(i)].object;
        owners[i].material = furred;
    }
    r.RenderLightMapEx(std::span<const CasterRecord>(owners, 2), 0);
    ASSERT_GE(r.GetLightMapSlot(&dying.object), 0);
    ASSERT_GE(r.GetLightMapSlot(&standing.object), 0);
    RecordPointerList list;
    for (GEOMETRY_RECORD& shell : shells) list.Add(&shell);
    list.Add(nullptr);

    DyingAnimals animals;
    animals.dying = {&dying.owner};
    std::vector<std::string> calls;
    r.GetD3DDevice()->SetCallLog(&calls);
    r.RenderAmbient(&list, 0x20);
    r.GetD3DDevice()->SetCallLog(nullptr);
    const std::vector<TracedDraw> draws = TraceDraws(calls);
    // Three shells each, from 2 and 2.5 units.
    ASSERT_EQ(draws.size(), 6u);
    const std::string dissolvePS = PixelSerial(r, Renderer::Simple, TVK_SIMPLE_FUR_DISSOLVE_PS);
    const std::string furPS = PixelSerial(r, Renderer::Simple, TVK_SIMPLE_FUR_PS);
    ASSERT_NE(dissolvePS, furPS);
    const gfx::VertexShader* dissolveVS = r.GetVertexShader(Renderer::Simple, TVK_SIMPLE_FUR_DISSOLVE_VS);
    ASSERT_NE(dissolveVS, nullptr) << "the dissolving shells' vertex programs are filled";
    for (size_t i = 0; i < draws.size(); ++i)
        EXPECT_EQ(draws[i].pixelShader, i < 3 ? dissolvePS : furPS) << "shell draw " << i;
    EXPECT_EQ(LastSetBefore(calls, "SetTexture " + std::to_string(TVK_S_DISSOLVE) + " ", draws[0].at),
              "#" + std::to_string(r.GetSystemTexture(4)->serial()));
    EXPECT_FLOAT_EQ(r.GetD3DDevice()->GetVertexShaderConstants()[TVK_VC_MATERIAL * 4 + 2], DyingAnimals::kThreshold);
    // The shader keys the renderer ended with are the normal shells'.
    EXPECT_EQ(r.GetBoundState().pixelShader, int32_t(TVK_SIMPLE_FUR_PS));
    r.ReleaseLightMapSlots();
}

}  // namespace
}  // namespace tvk::test
