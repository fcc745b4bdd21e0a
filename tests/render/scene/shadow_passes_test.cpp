// The shadow and light-map passes on a headless device: which point and spot lights get the
// shadow slots of a frame (nearest first, only in the modes that draw them, at most 256 lights
// considered), the directional casters drawn into their splits' quadrants, the target set
// following a shadow-quality change at once, and the light maps handed to the first objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/math/BoundingVolume.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ParameterRegistrations.h"
#include "render/scene/LightMapKeys.h"
#include "render/scene/ShadowCasters.h"
#include "render/scene/ShadowLayout.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "scene/SpotLight.h"
#include "support/RendererHarness.h"

namespace tvk::test {
namespace {

MATRIX4 At(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

// The render lists of a test: its dynamic lights and casters; what the passes asked and drew.
class FakeCasterLists : public ShadowCasterLists {
public:
    FakeCasterLists() { Install(this); }
    ~FakeCasterLists() override { Install(nullptr); }

    struct Draw {
        uint32_t drawType;
        gfx::Viewport viewport;
        float c16z, c16w;  // vertex register 16: the alpha-test value and the dissolve
    };

    std::vector<BaseLight*> lights;
    std::vector<CasterRecord> casters;
    std::vector<BaseLight*> prepared;
    std::vector<Draw> draws;
    gfx::Device* device = nullptr;

    uint32_t GetDynamicLightCount() override { return uint32_t(lights.size()); }
    BaseLight* GetDynamicLight(uint32_t index) override { return lights[index]; }
    uint32_t PrepareDirectionalCasters(DirectionalLight* light, uint32_t) override
    {
        prepared.push_back(light);
        return uint32_t(casters.size());
    }
    uint32_t PrepareDynamicCasters(BaseLight* light, uint32_t) override
    {
        prepared.push_back(light);
        return uint32_t(casters.size());
    }
    CasterRecord GetCaster(uint32_t index) override { return casters[index]; }
    void RenderLoopBegin() override {}
    void BindDeclaration(const CasterRecord&) override {}
    void ApplyVertexTransform(const CasterRecord&) override {}
    void ApplyUVTransform(const CasterRecord&) override {}
    void DrawRecord(const CasterRecord&, uint32_t drawType) override
    {
        const float* c = device->GetVertexShaderConstants();
        draws.push_back({drawType, device->GetViewport(), c[16 * 4 + 2], c[16 * 4 + 3]});
    }
};

// A material of a shader type ("Layer" by default, which every shadow map draws); registers the
// parameter classes for its lifetime.
struct LayerMaterial {
    explicit LayerMaterial(const char* shader = "Layer")
    {
        RegisterParameterObjectTypes();
        material = std::make_unique<Material>(false, 0);
        made = material->SetParameter("Shader Type", shader);
    }
    ~LayerMaterial()
    {
        material.reset();
        DeleteParameterObjectTypes();
    }
    std::unique_ptr<Material> material;
    bool made = false;
};

// A renderer of the high shading mode (6) or, with shadow quality 1, the normal one (5), looking
// along +z from the origin.
struct ShadowScene {
    explicit ShadowScene(const char* shadowQuality = "2", uint32_t gameNameId = 1)
    {
        harness.host.gameNameId = gameNameId;
        harness.host.settings["shadow_quality"] = shadowQuality;
        initialised = harness.Init();
        lists.device = harness.renderer->GetD3DDevice();
        camera.SetCurrentMatrix(MATRIX4::IdentityMatrix);
        harness.renderer->SetCamera(&camera);
    }
    ~ShadowScene() { harness.renderer->SetCamera(nullptr); }

    template <class Light>
    Light* AddLight(float distance, bool casts = true)
    {
        auto light = std::make_unique<Light>();
        light->SetCurrentMatrix(At(VECTOR3(0.0f, 0.0f, distance)));
        light->SetCastShadows(casts);
        light->SetRenderVisibility(1.0f);
        light->SetShadowIndex(3);  // last frame's slot
        Light* raw = light.get();
        owned.push_back(std::move(light));
        lists.lights.push_back(raw);
        return raw;
    }

    RendererHarness harness{SmallDesktopPreset("sm3-d24s8")};
    bool initialised = false;
    FakeCasterLists lists;
    Camera camera;
    std::vector<std::unique_ptr<BaseLight>> owned;
};

TEST(ShadowPasses, TheNearestShadowCastingLightsTakeTheSlotsInTheHighModeOnly)
{
    struct Case {
        const char* shadowQuality;
        uint32_t mode;
        bool slotted;
    };
    for (const Case& c : {Case{"2", 6, true}, Case{"1", 5, false}}) {
        ShadowScene scene(c.shadowQuality);
        ASSERT_TRUE(scene.initialised);
        ASSERT_EQ(scene.harness.renderer->GetShaderMode(), c.mode);
        // Five casting point lights entered out of order, a nearer one that casts no shadow, a
        // nearer one not visible this frame, and four spot lights for three spot slots.
        PointLight* d30 = scene.AddLight<PointLight>(30);
        PointLight* d10 = scene.AddLight<PointLight>(10);
        PointLight* quiet = scene.AddLight<PointLight>(1, false);
        PointLight* d50 = scene.AddLight<PointLight>(50);
        PointLight* hidden = scene.AddLight<PointLight>(2);
        hidden->SetRenderVisibility(0.0f);
        PointLight* d20 = scene.AddLight<PointLight>(20);
        PointLight* d40 = scene.AddLight<PointLight>(40);
        SpotLight* s9 = scene.AddLight<SpotLight>(9);
        SpotLight* s7 = scene.AddLight<SpotLight>(7);
        SpotLight* s8 = scene.AddLight<SpotLight>(8);
        SpotLight* s6 = scene.AddLight<SpotLight>(6);
        LayerMaterial layer;
        ASSERT_TRUE(layer.made);
        CasterRecord caster;  // every light has this caster, so its map is drawn
        caster.material = layer.material.get();
        scene.lists.casters.push_back(caster);

        Renderer& r = *scene.harness.renderer;
        r.RenderShadowPoint(0x4);
        r.RenderShadowSpot(0x4);
        const auto slot = [&](int32_t expected) { return c.slotted ? expected : -1; };
        EXPECT_EQ(d10->GetShadowIndex(), slot(0)) << c.mode;
        EXPECT_EQ(d20->GetShadowIndex(), slot(1)) << c.mode;
        EXPECT_EQ(d30->GetShadowIndex(), slot(2)) << c.mode;
        EXPECT_EQ(d40->GetShadowIndex(), slot(3)) << c.mode;
        EXPECT_EQ(d50->GetShadowIndex(), -1) << "only four point slots";
        EXPECT_EQ(quiet->GetShadowIndex(), -1);
        EXPECT_EQ(hidden->GetShadowIndex(), -1);
        EXPECT_EQ(s6->GetShadowIndex(), slot(0));
        EXPECT_EQ(s7->GetShadowIndex(), slot(1));
        EXPECT_EQ(s8->GetShadowIndex(), slot(2));
        EXPECT_EQ(s9->GetShadowIndex(), -1) << "only three spot slots";
        const std::vector<BaseLight*> drawn =
            c.slotted ? std::vector<BaseLight*>{d10, d20, d30, d40, s6, s7, s8} : std::vector<BaseLight*>{};
        EXPECT_EQ(scene.lists.prepared, drawn) << "maps drawn for the slotted lights, nearest first";
        // Each cube face and each spot map draws the caster with its shadow variant.
        EXPECT_EQ(scene.lists.draws.size(), c.slotted ? 4u * 6u + 3u : 0u);
        for (const FakeCasterLists::Draw& draw : scene.lists.draws) EXPECT_EQ(draw.drawType, 0x10u);
    }
}

TEST(ShadowPasses, TheFilterStepSelectsItsShaderAfterACasterOfTheSameNumber)
{
    ShadowScene scene;
    ASSERT_TRUE(scene.initialised);
    LayerMaterial phong("Phong");
    ASSERT_TRUE(phong.made);
    // A Phong caster with card leaves (vertex type 5) in a point map: shadow vertex entry
    // 16 + 5 = 21, the number of the filter step's simple vertex shader.
    CasterRecord caster;
    caster.material = phong.material.get();
    caster.vertexType = 5;
    scene.lists.casters.push_back(caster);
    PointLight* light = scene.AddLight<PointLight>(5);
    light->SetShadowIndex(0);
    std::vector<std::string> calls;
    scene.harness.renderer->GetD3DDevice()->SetCallLog(&calls);
    scene.harness.renderer->RenderShadowPoint(0x4, light);
    scene.harness.renderer->GetD3DDevice()->SetCallLog(nullptr);
    size_t selections = 0;
    for (const std::string& call : calls) selections += call.rfind("SetVertexShader ", 0) == 0;
    EXPECT_EQ(selections, 6u * 2u) << "per face: the caster's shader, then the filter's";
}

TEST(ShadowPasses, TheShadingPassesProjectWithTheMatricesTheMapsWereDrawnWith)
{
    ShadowScene scene;
    ASSERT_TRUE(scene.initialised);
    LayerMaterial layer;
    ASSERT_TRUE(layer.made);
    CasterRecord caster;
    caster.material = layer.material.get();
    scene.lists.casters.push_back(caster);
    PointLight* point = scene.AddLight<PointLight>(5);
    MATRIX4 turned = At(VECTOR3(2.0f, 1.0f, 5.0f));
    turned.SetRotationY(0.5f);
    point->SetCurrentMatrix(turned);
    point->SetShadowIndex(1);
    SpotLight* spot = scene.AddLight<SpotLight>(7);
    spot->SetShadowIndex(2);
    Renderer& r = *scene.harness.renderer;
    r.RenderShadowPoint(0x4, point);
    r.RenderShadowSpot(0x4, spot);

    // A point light's cube is read along the light-space position: the view of its face 4 (the
    // light's own view); a spot light's map through its view and texture projection.
    const MATRIX4 expected[2] = {point->GetViewMatrix() * CubeFaceMatrix(4),
                                 spot->GetViewMatrix() * SpotTextureProjection(spot->GetProjMatrix(), r.GetSpotMapSize())};
    MATRIX4 used[2] = {MATRIX4::IdentityMatrix, MATRIX4::IdentityMatrix};
    r.ComputeTexProjMatrixPoint(point, used[0]);
    r.ComputeTexProjMatrixSpot(spot, used[1]);
    for (int k = 0; k < 2; ++k)
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                EXPECT_FLOAT_EQ(used[k].m[row][col], expected[k].m[row][col]) << (k ? "spot " : "point ") << row << col;
    EXPECT_NE(used[0].m[0][0], 0.0f) << "the point light's slot matrix was written";
}

TEST(ShadowPasses, ADyingAnimalDissolvesItsShadowOverItsLastTwoSeconds)
{
    ShadowScene scene;
    ASSERT_TRUE(scene.initialised);
    LayerMaterial phong("Phong");
    ASSERT_TRUE(phong.made);
    const float alpha = phong.material->GetCurrentAlphaTestValue();
    CasterRecord living, dying, fresh;
    living.material = dying.material = fresh.material = phong.material.get();
    dying.deathFade = 0.5f;  // 1.5 s into the dissolve
    fresh.deathFade = 3.0f;  // dead, but not fading yet
    scene.lists.casters = {living, dying, fresh, living};
    PointLight* light = scene.AddLight<PointLight>(5);
    light->SetShadowIndex(0);
    scene.harness.renderer->RenderShadowPoint(0x4, light);
    ASSERT_EQ(scene.lists.draws.size(), 6u * 4u);
    const float expected[4] = {alpha, 192.0f + alpha, alpha, alpha};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(scene.lists.draws[i].c16z, expected[i]) << "record " << i;
    EXPECT_FLOAT_EQ(scene.lists.draws[1].c16w, 1.0f);
}

TEST(ShadowPasses, LightsPastTheSelectionTableGetNoSlot)
{
    ShadowScene scene;
    ASSERT_TRUE(scene.initialised);
    // 256 lights fill the table; 44 nearer ones after them never enter it.
    std::vector<PointLight*> lights;
    for (int i = 0; i < 300; ++i) lights.push_back(scene.AddLight<PointLight>(i < 256 ? 100.0f + i : float(i - 255)));
    scene.harness.renderer->RenderShadowPoint(0x4);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(lights[i]->GetShadowIndex(), i < 4 ? i : -1) << "light " << i;
}

TEST(ShadowPasses, DirectionalCastersAreDrawnIntoTheirSplitsQuadrant)
{
    ShadowScene scene;
    ASSERT_TRUE(scene.initialised);
    LayerMaterial layer;
    ASSERT_TRUE(layer.made);
    {
        DirectionalLight sun;
        // The light's direction is its matrix's z axis: west and down, across the view.
        const VECTOR3 d = Normalize(VECTOR3(-1.0f, -2.0f, 0.0f));
        const VECTOR3 side = Normalize(CrossProduct(VECTOR3(0, 1, 0), d));
        MATRIX4 m = MATRIX4::IdentityMatrix;
        for (int c = 0; c < 3; ++c) {
            m.m[0][c] = side[c];
            m.m[1][c] = CrossProduct(d, side)[c];
            m.m[2][c] = d[c];
        }
        sun.SetCurrentMatrix(m);
        // A unit box 25 units ahead lies between the second split's 11.2 and 40 units.
        const BOUNDING_VOLUME box(VECTOR3(-0.5f, -0.5f, 24.5f), VECTOR3(0.5f, 0.5f, 25.5f));
        CasterRecord record;
        record.distanceSquared = 625.0f;
        record.material = layer.material.get();
        record.ownerBox = &box;
        scene.lists.casters.push_back(record);

        Renderer& r = *scene.harness.renderer;
        r.RenderShadowDirectional(0x4, &sun);
        ASSERT_EQ(scene.lists.draws.size(), 1u) << "drawn in the second split only";
        const gfx::Viewport& v = scene.lists.draws[0].viewport;
        EXPECT_EQ(v.x, 512u + 2u) << "quadrant (1, 0), two texels inside";
        EXPECT_EQ(v.y, 2u);
        EXPECT_EQ(v.width, 508u);
        EXPECT_EQ(scene.lists.draws[0].drawType, 0x10u);
        // The split constants for the shading passes: the weights 1, 0.4, 0.16, 0.064.
        const float* splits = r.GetShadowSplitConstants();
        EXPECT_FLOAT_EQ(splits[3], 1.0f);
        EXPECT_FLOAT_EQ(splits[7], 0.4f);
        EXPECT_NEAR(splits[15], 0.064f, 1e-6f);

        // Modes without a directional map draw nothing and prepare no list.
        ShadowScene plain("0");
        ASSERT_TRUE(plain.initialised);
        ASSERT_EQ(plain.harness.renderer->GetShaderMode(), 4u);
        plain.lists.casters.push_back(record);
        plain.harness.renderer->RenderShadowDirectional(0x4, &sun);
        EXPECT_TRUE(plain.lists.prepared.empty());
        EXPECT_TRUE(plain.lists.draws.empty());
    }
}

TEST(ShadowPasses, AShadowQualityChangeIntoOrOutOfTheHighModeSwapsTheTargetsAtOnce)
{
    ShadowScene scene;
    ASSERT_TRUE(scene.initialised);
    Renderer& r = *scene.harness.renderer;
    ASSERT_TRUE(r.IsHighTargetSet());
    ASSERT_NE(r.GetShadowPointTexture(0), nullptr);
    r.SetShadowQuality(1);
    EXPECT_EQ(r.GetShaderMode(), 5u);
    EXPECT_FALSE(r.IsHighTargetSet()) << "the normal set, without waiting for a reset";
    EXPECT_EQ(r.GetShadowPointTexture(0), nullptr);
    EXPECT_EQ(r.GetNormalTexture(3), nullptr);
    EXPECT_NE(r.GetNormalTexture(0), nullptr);
    EXPECT_NE(r.GetTargetTexture(Renderer::Target::ShadowDirectional), nullptr);
    EXPECT_TRUE(r.BeginRendering(scene.harness.window->get()));
    EXPECT_TRUE(r.EndRendering(scene.harness.window->get()));
    r.SetShadowQuality(0);
    EXPECT_EQ(r.GetShaderMode(), 4u);
    EXPECT_EQ(r.GetTargetTexture(Renderer::Target::ShadowDirectional), nullptr) << "mode 4 draws no directional map";
    r.SetShadowQuality(1);
    EXPECT_NE(r.GetTargetTexture(Renderer::Target::ShadowDirectional), nullptr) << "mode 5 draws one again";
    r.SetShadowQuality(2);
    EXPECT_EQ(r.GetShaderMode(), 6u);
    EXPECT_TRUE(r.IsHighTargetSet());
    EXPECT_NE(r.GetShadowPointTexture(3), nullptr);
    EXPECT_NE(r.GetShadowSpotTexture(2), nullptr);
    EXPECT_NE(r.GetNormalTexture(5), nullptr);
    EXPECT_TRUE(r.BeginRendering(scene.harness.window->get()));
    EXPECT_TRUE(r.EndRendering(scene.harness.window->get()));
}

TEST(LightMapPasses, NineObjectsOverEightTargetsStopAtTheNinth)
{
    // The engine's own title answers 0 and gets eight light-map targets; other titles none.
    ShadowScene scene("2", 0);
    ASSERT_TRUE(scene.initialised);
    Renderer& r = *scene.harness.renderer;
    ASSERT_EQ(r.GetLightMapTargetCount(), 8u);
    char objects[9];
    const auto object = [&](int i) { return reinterpret_cast<RenderableObject*>(&objects[i]); };
    std::vector<CasterRecord> records;
    const auto add = [&](int i) {
        CasterRecord record;
        record.object = object(i);
        records.push_back(record);
    };
    add(0);
    add(1);
    add(0);  // a second record of the first object: the same slot
    for (int i = 2; i < 9; ++i) add(i);
    add(1);  // after the ninth object: no longer distributed
    r.RenderLightMapEx(records, 0x4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.GetLightMapSlot(object(i)), i) << "object " << i;
    EXPECT_EQ(r.GetLightMapSlot(object(8)), -1) << "the ninth object gets none";
    // A mirrored view later in the frame keeps the owners.
    r.RenderLightMapEx(std::span<const CasterRecord>(records.data() + 8, 1), 0x4);
    EXPECT_EQ(r.GetLightMapSlot(object(8)), -1);
    EXPECT_EQ(r.GetLightMapSlot(object(7)), 7);
    r.ReleaseLightMapSlots();
    EXPECT_EQ(r.GetLightMapSlot(object(0)), -1);

    // Without targets nothing is handed out.
    ShadowScene other("2", 1);
    ASSERT_TRUE(other.initialised);
    EXPECT_EQ(other.harness.renderer->GetLightMapTargetCount(), 0u);
    other.harness.renderer->RenderLightMapEx(records, 0x4);
    EXPECT_EQ(other.harness.renderer->GetLightMapSlot(object(0)), -1);
}

TEST(LightMapPasses, ALightIsAddedShadowedOnlyWhenItGotASlot)
{
    ShadowScene scene("2", 0);
    ASSERT_TRUE(scene.initialised);
    LayerMaterial phong("Phong");
    ASSERT_TRUE(phong.made);
    Renderer& r = *scene.harness.renderer;
    PointLight* light = scene.AddLight<PointLight>(5);
    RenderableObject lit, unlit;
    lit.GetDynamicLightList().Add(light);
    CasterRecord records[2];
    records[0].object = &unlit;
    records[1].object = &lit;
    for (CasterRecord& record : records) record.material = phong.material.get();
    for (int32_t slot : {-1, 0}) {
        light->SetShadowIndex(slot);
        scene.lists.draws.clear();
        r.RenderLightMapPoint(records, 0, light);
        EXPECT_EQ(scene.lists.draws.size(), 1u) << "only the object that lists the light";
        const uint32_t pixelKey = uint32_t(r.GetBoundState().pixelShader);
        EXPECT_EQ((pixelKey & kLightMapPixelShadow) != 0, slot >= 0) << "slot " << slot;
        EXPECT_EQ(LightMapPixelIndex(pixelKey) & 32, slot >= 0 ? 32u : 0u) << "the shadowed entries";
    }
    // A used slot composes its objects' ambient lighting, then adds the frame's dynamic lights.
    scene.lists.draws.clear();
    r.RenderLightMapEx(records, 0x4);
    EXPECT_EQ(scene.lists.draws.size(), 2u + 1u);
    EXPECT_EQ(r.GetLightMapSlot(&unlit), 0);
    EXPECT_EQ(r.GetLightMapSlot(&lit), 1);
}

}  // namespace
}  // namespace tvk::test
