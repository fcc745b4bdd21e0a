// The forward passes on a device, over quads of real materials: the depth pass cuts the texels of
// an alpha-tested map below the material's reference, a fog map adds its bits to the
// Phong keys, a transparent list's layers are lit one after the other (layer 0 before 3), and a
// fur shell record draws its shells only for an object that holds a light map this frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshRenderGeometry.h"
#include "anim/RenderBlock.h"
#include "files/TextureStruct.h"
#include "foundation/math/Transform.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderPhong.h"
#include "objects/GeometricObject.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/FurShellPass.h"
#include "render/scene/RenderLists.h"
#include "render/scene/ShadowCasters.h"
#include "scene/Camera.h"
#include "scene/Fog.h"
#include "scene/PointLight.h"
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
// set, the camera at the origin looking along +z, and quads placed ahead of it.
class ForwardScene {
public:
    explicit ForwardScene(uint32_t gameName = 1)
    {
        h.host.gameNameId = gameName;
        h.host.settings["shadow_quality"] = "1";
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

    ForwardQuad& Add(Material* material, float z)
    {
        auto quad = std::make_unique<ForwardQuad>();
        quad->set = new GeometrySet();
        AddMeshBlock(*quad->set, QuadMesh("q", 0.5f));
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

TEST(ForwardPasses, FurShellsShowOnlyOnObjectsHoldingALightMap)
{
    // The title with light maps (this game has none, so its fur never shows).
    ForwardScene scene(0);
    ASSERT_TRUE(scene.ok);
    Material* furred = scene.Load("fur", "#Phong\n{\n}\n#Fur\n{\nFurLayers = 4\nFurLength = 2\n}\n");
    ForwardQuad& mapped = scene.Add(furred, 2.0f);
    ForwardQuad& unmapped = scene.Add(furred, 2.5f);
    scene.Prepare();
    ASSERT_EQ(scene.Lists().opaque.Count(), 2);
    // Shell records of both blocks (the blocks carry no fur stream here: each shell draws the
    // block itself).
    std::vector<GEOMETRY_RECORD> shells;
    for (GEOMETRY_RECORD& record : scene.Lists().opaque.values) {
        shells.push_back(record);
        shells.back().furShell = 1;
    }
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

}  // namespace
}  // namespace tvk::test
