// Special surfaces on a device: a mirror view runs only where its half-size target exists (this
// game makes none), a mirror record whose plane has no mirror target binds no texture, the mirror
// pass queries the slot of the frame's parity, a mirror view draws the frame's particles (not
// those of a zone with its own field of view, nor any with flag 0x100), and an X-ray material
// with its stencil test draws only where the stencil holds the deferred mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshRenderGeometry.h"
#include "anim/RenderBlock.h"
#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "particles/Particle.h"
#include "render/Renderer.h"
#include "render/scene/ParticlePasses.h"
#include "render/scene/RenderLists.h"
#include "render/scene/ScenePassTrace.h"
#include "render/scene/SpecialPassKeys.h"
#include "scene/Camera.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/ParticleFixture.h"
#include "support/RendererHarness.h"

namespace tvk::test {
namespace {

// A renderer of the given title and shadow quality with one quad of the material (facing up,
// below and in front of the camera, which stands at the origin looking along +z).
constexpr const char* kMirrorMaterial = "#Mirror\n{\n}\n";

class MirrorScene {
public:
    MirrorScene(uint32_t gameName, const char* shadowQuality, const char* material = kMirrorMaterial)
    {
        h.host.gameNameId = gameName;
        h.host.settings["shadow_quality"] = shadowQuality;
        ok = h.Init();
        fixture = std::make_unique<MeshFixture>();
        RenderGeometrySeam::Install(&geometry);
        // Textures are never loaded (the loader is not run): every map binds nothing.
        fixture->write("materials/test/mirror.mtl", std::string("#Basic Material Properties\n{\n}\n") + material);
        mirror = fixture->materials.materials->load("materials/test/mirror.mtl", 0);
        set = new GeometrySet();
        AddMeshBlock(*set, QuadMesh("q", 0.5f));
        set->SetMaterial(0, mirror);
        set->LoadRenderBlockBuffers();
        object.SetGeometrySet(set);
        object.InitializeMatrixArrays(1, 0);
        MATRIX4 placed = MATRIX4::IdentityMatrix;
        placed.m[3][1] = -1.0f;
        placed.m[3][2] = 2.0f;
        object.SetMeshMatrix(0, placed);
        owner.SetBoundingVolume(BOUNDING_VOLUME(VECTOR3(-0.5f, -1.1f, 1.5f), VECTOR3(0.5f, -0.9f, 2.5f)));
        object.SetOwner(&owner);
        visible.Add(&object);
        camera.SetPosition(VECTOR3(0, 0, 0));
        h.renderer->SetCamera(&camera);
        h.renderer->SetViewProjMatrix(camera.GetViewProjMatrix());
    }
    ~MirrorScene()
    {
        h.renderer->SetCamera(nullptr);
        // The object releases its set (and its buffers) before the seam and the renderer go.
        object.~RenderableObject();
        new (&object) RenderableObject();
        RenderGeometrySeam::Install(&h.geometry);
        // The materials' textures came from the fixture's texture double: they go back to it, not
        // to the device.
        Renderer* const drawing = g_renderer;
        g_renderer = nullptr;
        mirror = SPtrReference<Material>();
        fixture.reset();
        g_renderer = drawing;
    }

    Renderer& renderer() { return *h.renderer; }
    size_t Count(ScenePass pass) const
    {
        const std::vector<ScenePass>& passes = ScenePassesOf(*h.renderer);
        return size_t(std::count(passes.begin(), passes.end(), pass));
    }

    RendererHarness h;
    bool ok = false;
    ObjectStatics statics;
    std::unique_ptr<MeshFixture> fixture;
    MeshRenderGeometry geometry;
    SPtrReference<Material> mirror;
    GeometrySet* set = nullptr;
    GeometricObject owner;
    RenderableObject object;
    Camera camera;
    SimpleListDynamic<RenderableObject*, 4, 0> visible;
};

TEST(MirrorViews, AViewRunsOnlyWhereItsMirrorTargetExists)
{
    struct Case {
        uint32_t gameName;
        const char* shadowQuality;
        size_t views;
    };
    // This game (title 1) makes no half-size targets: its mirrors show no view, and nothing is
    // drawn into a target that is not there; the title that makes them draws the view.
    const Case cases[] = {{1, "1", 0}, {1, "2", 0}, {0, "1", 1}, {0, "2", 1}};
    for (const Case& c : cases) {
        MirrorScene scene(c.gameName, c.shadowQuality);
        ASSERT_TRUE(scene.ok);
        Renderer& r = scene.renderer();
        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        r.RenderSceneNormal(&scene.camera, &scene.visible, 3);
        r.EndRendering(nullptr);
        EXPECT_EQ(r.GetSceneLists().mirrorPlanes.GetInUse(), 1);
        EXPECT_EQ(scene.Count(ScenePass::MirrorView), c.views) << "title " << c.gameName << ", " << c.shadowQuality;
        EXPECT_EQ(scene.Count(ScenePass::Mirror), 1u) << "the surface itself is drawn either way";
    }
}

TEST(MirrorViews, ARecordWithoutAMirrorTargetBindsNoTextureAndTheQueryFollowsTheFramesParity)
{
    // The high set of the title with mirror targets: two mirror targets, then the mirror views'
    // geometry buffer, which no mirror surface may show.
    MirrorScene scene(0, "2");
    ASSERT_TRUE(scene.ok);
    Renderer& r = scene.renderer();
    r.PrepareNormalRenderLists(&scene.visible, 0);
    NormalListSet& n = r.GetSceneLists().normal;
    ASSERT_EQ(n.mirror.Count(), 1);
    GEOMETRY_RECORD& record = n.mirror.values[0];
    MirrorRecord& visibility = MirrorRecordOf(r.GetSceneLists(), &scene.object);
    visibility.SetOcclusionQueryIndex(0, 10);
    visibility.SetOcclusionQueryIndex(1, 11);

    ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
    r.BeginRenderToNormalAntialiased(0);
    gfx::Device& device = *r.GetD3DDevice();
    device.Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF000000u, 1.0f, 0);
    struct Case {
        int32_t key;
        gfx::BaseTexture* bound;
    };
    const Case cases[] = {{0, r.GetMirrorTexture(0)}, {1, r.GetMirrorTexture(1)}, {3, nullptr}, {63, nullptr}};
    for (const Case& c : cases) {
        record.key = c.key;
        r.SetFrameCounter(5);
        std::vector<std::string> calls;
        device.SetCallLog(&calls);
        r.RenderMirror(&n.mirror.pointers, 0);
        device.SetCallLog(nullptr);
        // The record's binding is the pass's first of stage 4 (its epilogue unbinds the stage).
        const auto bound = std::find_if(calls.begin(), calls.end(),
                                        [](const std::string& call) { return call.rfind("SetTexture 4 ", 0) == 0; });
        ASSERT_NE(bound, calls.end()) << "key " << c.key;
        EXPECT_EQ(*bound, "SetTexture 4 #" + std::to_string(c.bound ? c.bound->serial() : 0)) << "key " << c.key;
    }
    r.EndRenderToNormalAntialiased(0);
    scene.h.ReadBackBuffer();  // waits for the drawing, so the queries' answers are there
    // Frame 5 is odd: its surface was counted in the odd slot; the even one was never asked.
    EXPECT_GT(r.OcclusionQueryValue(11, Renderer::kKeepQueryReference), 0.0f);
    EXPECT_EQ(r.OcclusionQueryValue(10, Renderer::kKeepQueryReference), 0.0f);
    r.EndRendering(nullptr);
    EXPECT_NE(r.GetMirrorTexture(0), nullptr) << "the title makes its mirror targets";
}

// The draws of the mirror view in a call log of a frame: from the mirror target's clear (to its
// grey) to the next change of the colour target.
size_t MirrorViewDraws(const std::vector<std::string>& calls)
{
    const auto begin = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
        return call.rfind("Clear ", 0) == 0 && call.find(" 0xff404040 ") != std::string::npos;
    });
    if (begin == calls.end()) return 0;
    const auto end = std::find_if(begin, calls.end(),
                                  [](const std::string& call) { return call.rfind("SetRenderTarget 0 ", 0) == 0; });
    return size_t(std::count_if(begin, end, [](const std::string& call) { return call.rfind("Draw", 0) == 0; }));
}

TEST(MirrorViews, AViewDrawsTheFramesParticlesButNotThoseWithTheirOwnFieldOfView)
{
    struct Case {
        const char* what;
        float fovBias;
        uint32_t flags;
        size_t particleDraws;
    };
    const Case cases[] = {
        {"a plain particle", 0.0f, 0, 1},
        {"flag 0x100", 0.0f, 0x100, 0},
        {"a zone with a FOV bias", 0.5f, 0, 0},
    };
    size_t baseline = 0;
    for (const bool withParticle : {false, true})
        for (const Case& c : cases) {
            MirrorScene scene(0, "1");
            ASSERT_TRUE(scene.ok);
            ParticleStatics particles;
            if (withParticle) {
                // One textured particle above the mirror, in front of the camera.
                Particle* particle = Particle::CreateParticle();
                particle->SetSetting(Particle::LIT_BY_LIGHTS, 2);
                SetHolder(*particle, Particle::UVS, 0, {{"0", "materials/common/default_white.dds", "0", "0", "1", "1"}});
                Particle::ComputeFlags(false);
                const int zone = Particle::RegisterZone(nullptr);
                Particle::SetZoneZBias(zone, false, c.fovBias);
                std::vector<char> record(size_t(particle->GetDataSize()), 0);
                const VECTOR3 at(0.0f, -0.5f, 3.0f);
                particle->EmitParticle(record.data(), at, at, VECTOR3(0, 0, 1), 0.0f, VECTOR3(1, 0, 0), 1.0f, zone);
                particle->InsertParticle(record.data(), zone);
                ASSERT_EQ(Particle::GetAllParticleRenderSize(), 1) << c.what;
            }
            Renderer& r = scene.renderer();
            ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
            std::vector<std::string> calls;
            r.GetD3DDevice()->SetCallLog(&calls);
            r.RenderSceneNormal(&scene.camera, &scene.visible, 3 | c.flags);
            r.GetD3DDevice()->SetCallLog(nullptr);
            r.EndRendering(nullptr);
            ASSERT_EQ(scene.Count(ScenePass::MirrorView), 1u) << c.what;
            if (!withParticle) {
                // Without particles every case draws the same view.
                if (baseline == 0) baseline = MirrorViewDraws(calls);
                EXPECT_EQ(MirrorViewDraws(calls), baseline) << c.what;
                continue;
            }
            ASSERT_EQ(r.GetParticleFrame().unitCount, 1) << c.what << ": computed whatever the flags";
            EXPECT_EQ(MirrorViewDraws(calls), baseline + c.particleDraws) << c.what;
        }
}

TEST(XrayPass, WithItsStencilTestAnXrayMaterialDrawsOnlyWhereTheStencilHoldsTheMark)
{
    struct Case {
        const char* material;
        uint32_t stencil;
        bool drawn;
    };
    const Case cases[] = {
        {"#XRAY\n{\nStencilTest = true\n}\n", 0, false},
        {"#XRAY\n{\nStencilTest = true\n}\n", 1, true},
        {"#XRAY\n{\n}\n", 0, true},
    };
    for (const Case& c : cases) {
        MirrorScene scene(1, "2", c.material);
        ASSERT_TRUE(scene.ok);
        Renderer& r = scene.renderer();
        r.PrepareNormalRenderLists(&scene.visible, 0);
        NormalListSet& n = r.GetSceneLists().normal;
        ASSERT_EQ(n.xray.Count(), 1) << c.material;
        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        r.BeginRenderToNormalAntialiased(0);
        r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF000000u, 1.0f,
                                c.stencil);
        // The query counts the pixels that pass the depth and stencil tests, whatever colour they add.
        r.OcclusionQueryBegin(20, 1);
        r.RenderXRAY(&n.xray.pointers, 0);
        r.OcclusionQueryEnd(20, 1);
        r.EndRenderToNormalAntialiased(0);
        scene.h.ReadBackBuffer();  // waits for the drawing, so the query's answer is there
        const float seen = r.OcclusionQueryValue(20, Renderer::kKeepQueryReference);
        r.EndRendering(nullptr);
        EXPECT_EQ(seen > 0.0f, c.drawn) << c.material << " on stencil " << c.stencil << ": " << seen;
        EXPECT_EQ(scene.Count(ScenePass::XRay), 1u);
    }
}

}  // namespace
}  // namespace tvk::test
