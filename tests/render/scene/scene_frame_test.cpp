// The scene frame: which passes a frame calls in the normal and high sets, how a light's
// occlusion record is read, and the light volumes of the deferred shade passes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "render/Renderer.h"
#include "render/scene/DeferredPasses.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneCasterLists.h"
#include "render/scene/ScenePassTrace.h"
#include "render/scene/SceneFrame.h"
#include "scene/Camera.h"
#include "scene/OcclusionRecords.h"
#include "support/DyingAnimals.h"
#include "support/LevelFixture.h"
#include "support/RendererHarness.h"

namespace {

using tvk::ScenePass;
using tvk::test::RendererHarness;
using tvk::test::SmallDesktopPreset;

// ---- The frame's passes -------------------------------------------------------------------------

std::vector<ScenePass> PassesOfAFrame(const char* quality, uint32_t& mode)
{
    RendererHarness h(SmallDesktopPreset("sm3-d24s8"));
    h.host.settings["shadow_quality"] = quality;
    EXPECT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    mode = r.GetShaderMode();
    auto camera = std::make_unique<Camera>();
    Renderer::RenderableList objects;
    r.RenderSceneNormal(camera.get(), &objects, 3);
    std::vector<ScenePass> passes = tvk::ScenePassesOf(r);
    r.SetCamera(nullptr);
    return passes;
}

TEST(SceneFrame, TheNormalSetLaysDepthTheHighSetTheGeometryBufferAndNeitherLightsWithoutLights)
{
    struct Case {
        const char* quality;
        uint32_t mode;
        std::vector<ScenePass> passes;
    };
    // No directional light and no dynamic light in these frames: the plain ambient passes and no
    // dynamic-light pass; the post chain closes every frame.
    const Case cases[] = {
        {"1", 5, {ScenePass::ZPass, ScenePass::Ambient, ScenePass::Post}},
        {"2", 6, {ScenePass::Defer, ScenePass::ShadeAmbient, ScenePass::Post}},
    };
    for (const Case& c : cases) {
        uint32_t mode = 0;
        const std::vector<ScenePass> passes = PassesOfAFrame(c.quality, mode);
        EXPECT_EQ(mode, c.mode) << c.quality;
        EXPECT_EQ(passes, c.passes) << "shadow quality " << c.quality;
    }
}

// ---- Hunter-sense glow -------------------------------------------------------------------------

TEST(SceneFrame, GlowThatOnlyHunterSenseShowsFollowsHunterLayersOneAndThree)
{
    RendererHarness h;
    h.host.settings["shadow_quality"] = "2";
    ASSERT_TRUE(h.Init());
    Renderer& r = *h.renderer;
    EXPECT_FLOAT_EQ(r.GetHunterSenseGlowWeight(), 0.0f);
    // Layer 1 (mode 2) fades in with the HDR pass's frames.
    r.SetHunterFilterParam(2);
    for (int frame = 0; frame < 4; ++frame) r.RenderHDR(0.0f);
    ASSERT_GT(r.GetHunterLayerWeight(1), 0.0f);
    EXPECT_FLOAT_EQ(r.GetHunterSenseGlowWeight(), r.GetHunterLayerWeight(1) + r.GetHunterLayerWeight(3));
    // Moving the strength to layer 2 (mode 3) hides such glow.
    r.SetHunterFilterParam(3);
    EXPECT_FLOAT_EQ(r.GetHunterSenseGlowWeight(), 0.0f);
    // Layer 3 (mode 4) shows it again.
    r.SetHunterFilterParam(4);
    EXPECT_GT(r.GetHunterSenseGlowWeight(), 0.0f);
}

// ---- Occlusion records --------------------------------------------------------------------------

struct Record : OcclusionRecords {};

TEST(SceneFrame, ALightsVisibilityIsItsQueryOfTwoFramesAgoOrOneWhenItHasNone)
{
    Record light;
    uint32_t ring = 0;
    std::vector<uint32_t> asked;
    // The query saw 50 of its 200 pixels.
    const std::function<float(uint32_t)> query = [&](uint32_t slot) {
        asked.push_back(slot);
        return 50.0f / 200.0f;
    };
    // Seen for the first time: fully visible, no query read; the record takes ring slot 0.
    EXPECT_FLOAT_EQ(tvk::ReadVisibilityRecord(light, 10, ring, query), 1.0f);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(light.GetOcclusionQueryIndex(0), 0u);
    EXPECT_EQ(ring, 1u);
    // The next frame has the other parity: still no query of its own.
    EXPECT_FLOAT_EQ(tvk::ReadVisibilityRecord(light, 11, ring, query), 1.0f);
    EXPECT_TRUE(asked.empty());
    // Two frames later the same parity's query is read.
    EXPECT_FLOAT_EQ(tvk::ReadVisibilityRecord(light, 12, ring, query), 0.25f);
    EXPECT_EQ(asked, (std::vector<uint32_t>{0}));
    EXPECT_FLOAT_EQ(light.GetRenderVisibility(), 0.25f);
    // A record skipped for a frame pair starts again at 1.
    EXPECT_FLOAT_EQ(tvk::ReadVisibilityRecord(light, 16, ring, query), 1.0f);

    // The ring wraps after its 64 slots.
    ring = tvk::kQueryRing - 1;
    Record other;
    tvk::ReadVisibilityRecord(other, 3, ring, query);
    EXPECT_EQ(other.GetOcclusionQueryIndex(1), tvk::kQueryRing - 1);
    EXPECT_EQ(ring, 0u);
}

// ---- What the shadow passes read of a record -----------------------------------------------------

TEST(SceneCasterLists, ARecordCarriesItsOwnersBoxAndADyingAnimalsDeathTimer)
{
    tvk::test::ObjectStatics statics;
    GeometricObject dying, standing;
    RenderableObject dyingPart, standingPart;
    dyingPart.SetOwner(&dying);
    standingPart.SetOwner(&standing);
    tvk::test::DyingAnimals actors;
    actors.dying = {&dying};

    GEOMETRY_RECORD record;
    record.object = &dyingPart;
    record.drawType = DT_SKINNED;
    record.distance = 9.0f;
    tvk::CasterRecord view = tvk::SceneCasterLists::RecordView(record);
    EXPECT_FLOAT_EQ(view.deathFade, tvk::test::DyingAnimals::kTimer);
    EXPECT_EQ(view.ownerBox, dying.GetBoundingVolume());
    EXPECT_EQ(view.vertexType, uint32_t(DT_SKINNED));
    EXPECT_FLOAT_EQ(view.distanceSquared, 9.0f);
    EXPECT_EQ(view.record, &record);

    record.object = &standingPart;
    EXPECT_LT(tvk::SceneCasterLists::RecordView(record).deathFade, 0.0f) << "only the dying fade";
}

// ---- Light volumes of the shade passes --------------------------------------------------------------

// Every triangle is wound clockwise seen from outside: its (b - a) x (c - a) points away from the
// volume's centre.
void ExpectOutwardFaces(const float (*v)[3], int triangles, const float centre[3], const char* what)
{
    for (int t = 0; t < triangles; ++t) {
        const float* a = v[3 * t];
        const float* b = v[3 * t + 1];
        const float* c = v[3 * t + 2];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        float out = 0.0f;
        for (int k = 0; k < 3; ++k) out += n[k] * ((a[k] + b[k] + c[k]) / 3.0f - centre[k]);
        EXPECT_GT(out, 0.0f) << what << " triangle " << t;
    }
}

TEST(ShadeVolumes, TheCubeAndThePyramidFaceOutwardAndSpanTheLightsReach)
{
    float cube[36][3];
    tvk::PointLightCube(4.0f, cube);
    const float origin[3] = {0, 0, 0};
    ExpectOutwardFaces(cube, 12, origin, "cube");
    for (const auto& v : cube)
        for (float x : v) EXPECT_FLOAT_EQ(std::fabs(x), 4.0f);

    float pyramid[18][3];
    tvk::SpotLightPyramid(10.0f, 90.0f, pyramid);
    const float inside[3] = {0, 0, 7.5f};
    ExpectOutwardFaces(pyramid, 6, inside, "pyramid");
    // A 90-degree cone reaches as far sideways as forwards at its base.
    EXPECT_FLOAT_EQ(pyramid[1][0], -10.0f);
    EXPECT_FLOAT_EQ(pyramid[1][2], 10.0f);
}

TEST(ShadeVolumes, ACameraInsideALightShadesWithBackFacesAndNoDepthTest)
{
    constexpr uint32_t kCW = 2, kCCW = 3, kLess = 2;
    struct Case {
        bool inside;
        uint32_t mirrorCull;
        bool depthTest;
        uint32_t cull;
    };
    const Case cases[] = {
        {true, kCCW, false, kCW},   // inside: the reverse of the mirror-aware mode, no depth test
        {true, kCW, false, kCCW},   // ... also in a mirror view
        {false, kCCW, true, kCCW},  // outside: front faces, depth test less
        {false, kCW, true, kCW},
    };
    for (const Case& c : cases) {
        const tvk::ShadeLightState s = tvk::ChooseShadeLightState(c.inside, c.mirrorCull);
        EXPECT_EQ(s.depthTest, c.depthTest) << c.inside << " " << c.mirrorCull;
        EXPECT_EQ(s.cull, c.cull) << c.inside << " " << c.mirrorCull;
        if (c.depthTest) {
            EXPECT_EQ(s.depthFunc, kLess);
        }
    }
}

}  // namespace
