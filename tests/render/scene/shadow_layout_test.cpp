// The geometry of the shadow maps (the directional splits and their atlas, which casters a split
// skips, cube faces, the spot projection, filter constants) and the shadow and light-map shader
// keys.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Matrix.h"
#include "render/scene/LightMapKeys.h"
#include "render/scene/ShadowLayout.h"
#include "support/MathExpect.h"

namespace tvk::test {
namespace {

VECTOR4 Transform(const VECTOR3& p, const MATRIX4& m)
{
    VECTOR4 out(0, 0, 0, 0);
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    float* o[4] = {&out.x, &out.y, &out.z, &out.w};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) *o[c] += in[r] * m.m[r][c];
    return out;
}

// Exact halves, so the boxes below have exact sizes.
const VECTOR3 kEye(3.0f, 1.5f, -4.0f);
const VECTOR3 kAhead(0.0f, 0.0f, 1.0f);
// A sun low in the east, shining west and down, with no component along the camera's view.
const VECTOR3 kSun = Normalize(VECTOR3(-1.0f, -2.0f, 0.0f));

TEST(ShadowLayout, SplitsGrowByTwoAndAHalfFromTheFirstSplit)
{
    EXPECT_EQ(SplitTexels(1024), 254u);
    DirectionalSplit splits[kShadowSplitCount];
    ComputeDirectionalSplits(kEye, kAhead, kSun, 1024, 6, splits);
    const float radius[4] = {11.2f, 28.0f, 70.0f, 175.0f};
    const float reach[4] = {16.0f, 40.0f, 100.0f, 250.0f};
    const float from[4] = {0.0f, 11.2f, 28.0f, 70.0f};
    const float depth[4] = {200.0f, 500.0f, 1250.0f, 3125.0f};
    const float weight[4] = {1.0f, 0.4f, 0.16f, 0.064f};
    for (uint32_t i = 0; i < kShadowSplitCount; ++i) {
        EXPECT_NEAR(splits[i].radius, radius[i], 1e-3f) << i;
        EXPECT_NEAR(splits[i].farDistance, reach[i], 1e-3f) << i;
        EXPECT_NEAR(splits[i].nearDistance, from[i], 1e-3f) << i;
        EXPECT_NEAR(splits[i].depthHalfRange, depth[i], 1e-2f) << i;
        EXPECT_NEAR(splits[i].PixelConstant().w, weight[i], 1e-6f) << i;
        EXPECT_EQ(splits[i].PixelConstant().x, splits[i].texture.m[3][0]);
    }
    EXPECT_FLOAT_EQ(DirectionalDepthBias(6), 0.0008f);
    EXPECT_FLOAT_EQ(DirectionalDepthBias(12), 0.001f);
}

TEST(ShadowLayout, EachSplitFillsItsQuadrantInsideATwoTexelBorder)
{
    struct Case {
        uint32_t mode;
        float depthScale, depthOffset;
    };
    for (const Case& c : {Case{6, 0.5f, 0.5f}, Case{12, 2048.0f, 2048.0f}}) {
        DirectionalSplit splits[kShadowSplitCount];
        ComputeDirectionalSplits(kEye, kAhead, kSun, 1024, c.mode, splits);
        for (uint32_t i = 0; i < kShadowSplitCount; ++i) {
            const DirectionalSplit& s = splits[i];
            const float u0 = 0.5f * float(i & 1), v0 = 0.5f * float(i >> 1);
            const VECTOR3 centre = kEye + kAhead * s.radius;
            const VECTOR3 side = Normalize(CrossProduct(VECTOR3(0, 1, 0), kSun));
            const VECTOR3 up = CrossProduct(kSun, side);
            // The split's whole square (its radius around the centre, snapped) lands inside the
            // quadrant, two texels inside its border; the centre near the quadrant's middle.
            for (float a : {-1.0f, 1.0f}) {
                for (float b : {-1.0f, 1.0f}) {
                    const VECTOR4 t = Transform(centre + side * (a * s.radius * 0.99f) + up * (b * s.radius * 0.99f),
                                                s.texture);
                    EXPECT_GT(t.x, u0 + 2.0f / 1024.0f) << c.mode << " split " << i;
                    EXPECT_LT(t.x, u0 + 0.5f - 2.0f / 1024.0f) << c.mode << " split " << i;
                    EXPECT_GT(t.y, v0 + 2.0f / 1024.0f) << c.mode << " split " << i;
                    EXPECT_LT(t.y, v0 + 0.5f - 2.0f / 1024.0f) << c.mode << " split " << i;
                }
            }
            const VECTOR4 middle = Transform(centre, s.texture);
            EXPECT_NEAR(middle.x, u0 + 0.25f, 2.0f * 254.0f / 1024.0f / 254.0f) << i;
            EXPECT_NEAR(middle.y, v0 + 0.25f, 2.0f * 254.0f / 1024.0f / 254.0f) << i;
            // Depth: the view's depth scaled and offset by the mode's range.
            const float viewDepth = Transform(centre, s.view).z;
            EXPECT_NEAR(middle.z, viewDepth * c.depthScale / s.depthHalfRange + c.depthOffset,
                        1e-3f * std::fabs(c.depthOffset))
                << c.mode;
            // Texels snap: moving the camera by less than a texel keeps the translation.
            DirectionalSplit moved[kShadowSplitCount];
            const float texel = s.radius / 254.0f;
            ComputeDirectionalSplits(kEye + side * (texel * 0.01f), kAhead, kSun, 1024, c.mode, moved);
            const float shift = std::fabs(moved[i].view.m[3][0] - s.view.m[3][0]);
            EXPECT_TRUE(shift < 1e-4f || std::fabs(shift - texel) < 1e-3f) << "whole texels only, split " << i;
        }
    }
}

TEST(ShadowLayout, AVerticalLightStillSpreadsTheGroundOverTheMap)
{
    DirectionalSplit splits[kShadowSplitCount];
    ComputeDirectionalSplits(kEye, kAhead, VECTOR3(0, -1, 0), 1024, 6, splits);
    for (const DirectionalSplit& s : splits)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(s.texture.m[r][c])) << r << "," << c;
    const VECTOR4 below = Transform(kEye + kAhead * 11.2f + VECTOR3(0, -5, 0), splits[0].texture);
    const VECTOR4 above = Transform(kEye + kAhead * 11.2f, splits[0].texture);
    EXPECT_GT(below.z, above.z) << "depth grows along the light";
    // The ground under a light straight down still spreads over the map.
    const VECTOR4 east = Transform(kEye + kAhead * 11.2f + VECTOR3(4, 0, 0), splits[0].texture);
    const VECTOR4 north = Transform(kEye + kAhead * 11.2f + VECTOR3(0, 0, 4), splits[0].texture);
    EXPECT_GT(std::fabs(east.x - above.x) + std::fabs(east.y - above.y), 0.05f);
    EXPECT_GT(std::fabs(north.x - above.x) + std::fabs(north.y - above.y), 0.05f);
}

TEST(ShadowLayout, SplitsSkipSmallDistantCastersAndShadowsOutOfTheirRange)
{
    DirectionalSplit splits[kShadowSplitCount];
    ComputeDirectionalSplits(kEye, kAhead, kSun, 1024, 6, splits);
    const auto box = [](float ahead) {
        const VECTOR3 centre = kEye + kAhead * ahead;
        return BOUNDING_VOLUME(centre - VECTOR3(0.5f, 0.5f, 0.5f), centre + VECTOR3(0.5f, 0.5f, 0.5f));
    };
    struct Case {
        const char* what;
        float ahead, distanceSquared;
        bool drawn[4];
    };
    // A unit box has a diagonal of sqrt(3): at distance 16 sqrt(3) (squared 768) it is exactly
    // 1/16 of its distance.
    const Case cases[] = {
        {"25 ahead: only the second split", 25.0f, 625.0f, {false, true, false, false}},
        {"5 ahead: the first split only", 5.0f, 25.0f, {true, false, false, false}},
        {"diagonal exactly distance / 16: drawn", 25.0f, 768.0f, {false, true, false, false}},
        {"a little farther: too small", 25.0f, 769.0f, {false, false, false, false}},
        {"60 ahead: too small for its distance", 60.0f, 3600.0f, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        const BOUNDING_VOLUME b = box(c.ahead);
        for (uint32_t i = 0; i < kShadowSplitCount; ++i)
            EXPECT_EQ(SplitDrawsCaster(splits[i], kSun, c.distanceSquared, &b), c.drawn[i]) << c.what << ", split " << i;
    }
    // Moderately close and large: a 4-unit box 60 ahead is drawn into the third split.
    const VECTOR3 far = kEye + kAhead * 60.0f;
    const BOUNDING_VOLUME big(far - VECTOR3(2, 2, 2), far + VECTOR3(2, 2, 2));
    EXPECT_TRUE(SplitDrawsCaster(splits[2], kSun, 3600.0f, &big));
    EXPECT_FALSE(SplitDrawsCaster(splits[1], kSun, 3600.0f, &big));
    // A shadow reaching back along the light into a split's range keeps the caster there.
    DirectionalSplit tilted[kShadowSplitCount];
    const VECTOR3 towardsCamera = Normalize(VECTOR3(0.0f, -1.0f, -1.0f));
    ComputeDirectionalSplits(kEye, kAhead, towardsCamera, 1024, 6, tilted);
    const BOUNDING_VOLUME b = box(22.0f);
    EXPECT_TRUE(SplitDrawsCaster(tilted[0], towardsCamera, 484.0f, &b)) << "its shadow falls within 16 units";
    EXPECT_FALSE(SplitDrawsCaster(splits[0], kSun, 484.0f, &b)) << "not with a light across the view";
    EXPECT_TRUE(SplitDrawsCaster(splits[0], kSun, 484.0f, nullptr)) << "no box: never skipped";
}

TEST(ShadowLayout, CubeFacesSpotProjectionAndFilterConstants)
{
    // Every face is a rotation; face 4 looks along the light's own axes.
    for (uint32_t f = 0; f < 6; ++f) {
        const MATRIX4 m = CubeFaceMatrix(f);
        const VECTOR3 r = m.GetRow(0), u = m.GetRow(1), fw = m.GetRow(2);
        ExpectNear(CrossProduct(r, u), fw);
    }
    ExpectNear(CubeFaceMatrix(4), MATRIX4::IdentityMatrix);
    ExpectNear(CubeFaceMatrix(0).GetRow(2), VECTOR3(-1, 0, 0));

    MATRIX4 projection = MATRIX4::IdentityMatrix;
    projection.m[0][0] = 2.0f;
    projection.m[1][1] = 3.0f;
    projection.m[2][0] = 0.25f;
    const MATRIX4 t = SpotTextureProjection(projection, 256);
    EXPECT_FLOAT_EQ(t.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(t.m[1][1], -1.5f);
    EXPECT_FLOAT_EQ(t.m[2][0], 0.25f + 0.5f / 256.0f + 0.5f);
    EXPECT_FLOAT_EQ(t.m[2][1], 0.5f / 256.0f + 0.5f);

    float rows[16];
    PixelToClipRows(256, rows);
    EXPECT_FLOAT_EQ(rows[0], 2.0f / 256.0f);
    EXPECT_FLOAT_EQ(rows[3], -1.0f);
    EXPECT_FLOAT_EQ(rows[5], -2.0f / 256.0f);
    EXPECT_FLOAT_EQ(rows[7], 1.0f);
    float offsets[24];
    const float step = 0.5f / 256.0f;
    FilterOffsets(step, offsets);
    const float expected[24] = {-step, -step, 0, 0, 0, -step, 0, step, -step, 0, step, 0,
                                0,     0,     step, step, 1, 1, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(offsets[i], expected[i]) << i;
}

TEST(ShadowLayout, ShadowShaderKeysByMaterialAndLight)
{
    struct Case {
        ShadowKind kind;
        uint32_t shaderType, vertexMask, pixelMask, vertexType;
        bool fading, drawn;
        uint32_t vertexIndex, pixelIndex;
    };
    const Case cases[] = {
        {ShadowKind::Directional, 0, 0x0, 0x0, 2, false, true, 2, 0},    // Phong, skinned
        {ShadowKind::Directional, 0, 0x8, 0x1, 1, false, true, 9, 1},    // Phong, option 8, alpha-tested
        {ShadowKind::Point, 0, 0x8, 0x0, 3, false, true, 27, 4},
        {ShadowKind::Spot, 1, 0x0, 0x0, 5, false, true, 45, 9},          // Trees: card leaves
        {ShadowKind::Point, 3, 0x8, 0x1, 6, false, true, 16, 4},         // Layer ignores the vertex type
        {ShadowKind::Directional, 2, 0x0, 0x0, 0, false, false, 0, 0},   // Grass: not drawn
        {ShadowKind::Spot, 4, 0x0, 0x0, 0, false, false, 0, 0},
        {ShadowKind::Directional, 0, 0x0, 0x1, 2, true, true, 10, 3},    // dying Phong animal
        {ShadowKind::Point, 0, 0x0, 0x0, 0, true, true, 24, 6},
        {ShadowKind::Directional, 3, 0x0, 0x0, 0, true, false, 0, 0},    // dying, not Phong
    };
    for (const Case& c : cases) {
        const ShadowShaderKeys keys =
            ChooseShadowShaders(c.kind, c.shaderType, c.vertexMask, c.pixelMask, c.vertexType, c.fading);
        EXPECT_EQ(keys.drawn, c.drawn) << c.shaderType << "/" << c.vertexType;
        if (!c.drawn) continue;
        EXPECT_EQ(ShadowVertexIndex(keys.vertex), c.vertexIndex) << c.shaderType << "/" << c.vertexType;
        EXPECT_EQ(ShadowPixelIndex(keys.pixel), c.pixelIndex) << c.shaderType << "/" << c.vertexType;
        // The shared shader cache never mistakes a shadow key for the simple key of the same
        // number (the filter step selects simple vertex shader 21 right after the casters).
        EXPECT_GE(keys.vertex, 0x10000u);
        EXPECT_GE(keys.pixel, 0x10000u);
    }
}

TEST(ShadowLayout, LightMapShaderKeysByPassAndMasks)
{
    struct Case {
        LightMapPass pass;
        uint32_t vertexType, vs, ps;
        bool shadowed, projected;
        uint32_t vertexIndex, pixelIndex;
    };
    const Case cases[] = {
        {LightMapPass::Ambient, 2, 0x40 | 0x20, 0x10 | 0x4, false, false, 10, 4},
        {LightMapPass::AmbientDirectional, 1, 0x20 | 0x40 | 0x80, 0x4 | 0x8 | 0x10 | 0x20, false, false, 29, 15},
        {LightMapPass::AmbientDirectional, 0, 0x0, 0x8, false, false, 0, 2},
        {LightMapPass::Point, 3, 0x20 | 0x100 | 0x80, 0x4 | 0x40 | 0x20, true, false, 103, 49},
        {LightMapPass::Point, 0, 0x0, 0x0, false, true, 128, 64},
        {LightMapPass::Spot, 2, 0x20 | 0x80 | 0x100, 0x4 | 0x20 | 0x40, true, true, 246, 121},
    };
    for (const Case& c : cases) {
        const LightMapKeys keys = ChooseLightMapShaders(c.pass, c.vertexType, c.vs, c.ps, c.shadowed, c.projected);
        EXPECT_EQ(LightMapVertexIndex(keys.vertexOptions, keys.vertexType), c.vertexIndex) << int(c.pass);
        EXPECT_EQ(LightMapPixelIndex(keys.pixel), c.pixelIndex) << int(c.pass);
        EXPECT_GE(keys.VertexKey(), 0x80000u) << "the family's code keeps the shared cache true";
    }
}

}  // namespace
}  // namespace tvk::test
