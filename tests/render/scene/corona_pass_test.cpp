// The corona pass's bookkeeping: where a corona lands on screen (or that it is dropped), the sizes
// of its occlusion test quad and sprite, and its query read back two frames later.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/scene/CoronaPass.h"
#include "render/scene/SceneFrame.h"
#include "scene/Camera.h"
#include "scene/OcclusionRecords.h"

namespace {

using tvk::CoronaPlacement;
using tvk::CoronaSettings;

// A camera at the origin looking along +z.
tvk::CoronaView ViewFromOrigin(Camera& camera)
{
    tvk::CoronaView view;
    view.eye = camera.GetPosition();
    view.direction = camera.GetDirection();
    view.viewProj = camera.GetViewProjMatrix();
    view.projX = camera.GetProjMatrix().m[0][0];
    view.projY = camera.GetProjMatrix().m[1][1];
    view.zNear = camera.GetZNear();
    return view;
}

TEST(CoronaPass, PlacementDropsWhatIsBehindAndPullsLocalCoronasTowardsTheCamera)
{
    auto camera = std::make_unique<Camera>();
    camera->SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
    tvk::CoronaView view = ViewFromOrigin(*camera);
    view.environmentCentre = VECTOR3(0.0f, 0.0f, -50.0f);
    ASSERT_GT(view.zNear, 0.0f);
    // Depth of a point straight ahead at distance d.
    const auto depthAt = [&](float d) {
        CoronaPlacement p;
        EXPECT_TRUE(tvk::PlaceCorona(view, {VECTOR3(0, 0, d), 1.0f, 0.0f, false}, p));
        return p.position.z;
    };
    struct Case {
        const char* name;
        CoronaSettings corona;
        bool placed;
        float x, y, z;  // z < 0: the depth of the point 8 ahead
    };
    const Case cases[] = {
        {"behind", {VECTOR3(0, 0, -5), 1, 0, false}, false, 0, 0, 0},
        {"level with the camera", {VECTOR3(5, 0, 0), 1, 0, false}, false, 0, 0, 0},
        {"pulled by its offset", {VECTOR3(0, 0, 10), 1, 2, false}, true, 0.5f, 0.5f, -1},
        {"closer than offset + near: in place at depth 0", {VECTOR3(0, 0, 1), 1, 2, false}, true, 0.5f, 0.5f, 0},
        {"environment ahead of its centre", {VECTOR3(0, 0, 100), 1, 0, true}, true, 0.5f, 0.5f, 1},
        {"environment behind its centre", {VECTOR3(0, 0, -60), 1, 0, true}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CoronaPlacement p;
        ASSERT_EQ(tvk::PlaceCorona(view, c.corona, p), c.placed) << c.name;
        if (!c.placed) continue;
        EXPECT_NEAR(p.position.x, c.x, 1e-5f) << c.name;
        EXPECT_NEAR(p.position.y, c.y, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(p.position.z, c.z < 0 ? depthAt(8.0f) : c.z) << c.name;
    }
    // Local coronas shrink with distance, environment ones keep the projection's scale.
    CoronaPlacement local, far;
    ASSERT_TRUE(tvk::PlaceCorona(view, {VECTOR3(0, 0, 10), 0.6f, 2.0f, false}, local));
    EXPECT_NEAR(local.size.x, 0.6f * view.projX / 8.0f, 1e-5f);
    EXPECT_NEAR(local.size.y, 0.6f * view.projY / 8.0f, 1e-5f);
    ASSERT_TRUE(tvk::PlaceCorona(view, {VECTOR3(30, 20, 100), 0.6f, 0.0f, true}, far));
    EXPECT_FLOAT_EQ(far.size.x, 0.6f * view.projX);
    EXPECT_GT(far.position.x, 0.5f) << "right of centre";
    EXPECT_LT(far.position.y, 0.5f) << "above centre (y runs down)";
}

TEST(CoronaPass, TestQuadsAndSpritesAreClampedSoATinyCoronaStillCoversFourByFourPixels)
{
    struct Case {
        VECTOR2 size;
        float testW, testH, spriteW, spriteH;
        uint32_t expected;
    };
    const Case cases[] = {
        {VECTOR2(0.0001f, 0.0001f), 2, 2, 2, 2, 4},
        {VECTOR2(1.0f, 1.0f), 16, 12, 160, 120, 192},
        {VECTOR2(0.1f, 0.3f), 2, 3.6f, 16, 36, 6},
        {VECTOR2(20.0f, 20.0f), 32, 32, 2048, 2048, 1024},
    };
    for (const Case& c : cases) {
        const tvk::CoronaQuads q = tvk::CoronaQuadSizes(c.size, 640.0f, 480.0f);
        EXPECT_FLOAT_EQ(q.testHalfWidth, c.testW) << c.size.x;
        EXPECT_FLOAT_EQ(q.testHalfHeight, c.testH) << c.size.y;
        EXPECT_FLOAT_EQ(q.spriteHalfWidth, c.spriteW) << c.size.x;
        EXPECT_FLOAT_EQ(q.spriteHalfHeight, c.spriteH) << c.size.y;
        EXPECT_EQ(q.expectedPixels, c.expected) << c.size.x;
    }
}

class QueriedCorona : public OcclusionRecords {};

TEST(CoronaPass, VisibilityLagsTwoFramesAndTheRingWrapsFrom63To0)
{
    QueriedCorona corona;
    uint32_t ring = 62;
    std::vector<uint32_t> read;
    // Query slot s saw s / 100 of its pixels.
    const auto query = [&](uint32_t slot) {
        read.push_back(slot);
        return float(slot) / 100.0f;
    };
    struct Step {
        uint32_t frame;
        uint32_t slot;
        float visibility;
    };
    // New: nothing for two frames; then each frame reads what its parity issued two frames ago.
    // Frame 14 is skipped (the corona was not drawn), so frame 16 finds no query of frame 14.
    const Step steps[] = {{10, 62, 0.0f}, {11, 63, 0.0f}, {12, 0, 0.62f}, {13, 1, 0.63f}, {15, 2, 0.01f}, {16, 3, 0.0f}};
    for (const Step& s : steps) {
        EXPECT_EQ(tvk::ReadCoronaQuery(corona, s.frame, ring, query), s.slot) << s.frame;
        EXPECT_FLOAT_EQ(corona.GetRenderVisibility(), s.visibility) << s.frame;
        EXPECT_EQ(corona.GetOcclusionQueryFrame(int32_t(s.frame & 1)), s.frame);
        EXPECT_EQ(corona.GetOcclusionQueryIndex(int32_t(s.frame & 1)), s.slot);
    }
    EXPECT_EQ(ring, 4u);
    EXPECT_EQ(read, (std::vector<uint32_t>{62, 63, 1})) << "only queries of two frames ago are read";
}

}  // namespace
