// ShadowLayout.cpp: split, cube-face and spot matrices, filter constants, caster skipping and
// shadow shader keys.
#include "render/scene/ShadowLayout.h"

#include <cmath>

#include "foundation/math/BoundingVolume.h"
#include "foundation/math/Matrix.h"
#include "materials/ShaderLayer.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderTreesGrass.h"

namespace tvk {

namespace {

// The first split and the growth from one split to the next.
constexpr float kFirstRadius = 11.2f;
constexpr float kFirstFar = 16.0f;
// Depth reaches this far to both sides of the split's centre along the light, and grows with the
// splits: 200, 500, 1250, 3125.
constexpr float kFirstDepthHalfRange = 200.0f;
constexpr float kSplitGrowth = 2.5f;
// Objects smaller than 1/16 of their distance (squared: 1/256) cast no directional shadow.
constexpr float kSmallCasterRatioSq = 0.00390625f;
// Below this squared length the light is taken as vertical.
constexpr float kParallelSq = 1e-12f;
// Modes 8..12 store depth in a 16-bit depth texture read back as integers.
bool IntegerDepthMode(uint32_t mode) { return mode >= 8; }

// Vectors are multiplied from the left as rows, so a translation belongs in r3.
MATRIX4 Rows(const VECTOR4& r0, const VECTOR4& r1, const VECTOR4& r2, const VECTOR4& r3)
{
    MATRIX4 m;
    const VECTOR4* rows[4] = {&r0, &r1, &r2, &r3};
    for (int i = 0; i < 4; ++i) {
        m.m[i][0] = rows[i]->x;
        m.m[i][1] = rows[i]->y;
        m.m[i][2] = rows[i]->z;
        m.m[i][3] = rows[i]->w;
    }
    return m;
}

// The box corner farthest along a normal.
VECTOR3 FarthestCorner(const BOUNDING_VOLUME& box, const VECTOR3& n)
{
    // This corner has the largest plane distance of the whole box, so if it lies behind the plane,
    // the box does too.
    return VECTOR3(n.x >= 0 ? box.max.x : box.min.x, n.y >= 0 ? box.max.y : box.min.y,
                   n.z >= 0 ? box.max.z : box.min.z);
}

// Whether the box lies behind the plane even when moved `reach` along the light.
bool ShadowBehind(const PLANE& plane, const BOUNDING_VOLUME& box, const VECTOR3& light, float reach)
{
    const VECTOR3 corner = FarthestCorner(box, plane.n);
    // Distance changes linearly along the light, so when both ends of the path are behind the
    // plane, everything between them is as well.
    return plane.GetDistance(corner) < 0.0f && plane.GetDistance(corner + light * reach) < 0.0f;
}

}  // namespace

// The bias goes into the matrix that draws the map and not into the one that reads it, so stored
// depths lie slightly farther than the surfaces compared with them.
float DirectionalDepthBias(uint32_t shaderMode) { return IntegerDepthMode(shaderMode) ? 0.001f : 0.0008f; }

void ComputeDirectionalSplits(const VECTOR3& cameraPosition, const VECTOR3& cameraDirection,
                              const VECTOR3& lightDirection, uint32_t size, uint32_t shaderMode,
                              DirectionalSplit splits[kShadowSplitCount])
{
    // Running values of the split being built; the end of the loop grows them for the next one.
    // The weight W goes 1, 0.4, 0.16, 0.064.
    float R = kFirstRadius, F = kFirstFar, D = kFirstDepthHalfRange, W = 1.0f, N = 0.0f;
    const float bias = DirectionalDepthBias(shaderMode);
    const uint32_t k = SplitTexels(size);
    const float fsize = float(size);
    const VECTOR3& d = lightDirection;
    // A light straight up or down has no side against the vertical (the map would collapse to a
    // line): take the one against z.
    VECTOR3 across = CrossProduct(VECTOR3(0.0f, 1.0f, 0.0f), d);
    if (mtLengthSq(across) < kParallelSq) across = CrossProduct(VECTOR3(0.0f, 0.0f, 1.0f), d);
    const VECTOR3 side = Normalize(across);
    // Needs no normalising: d has unit length and is perpendicular to the unit vector side.
    const VECTOR3 up = CrossProduct(d, side);
    for (uint32_t i = 0; i < kShadowSplitCount; ++i) {
        DirectionalSplit& split = splits[i];
        split.radius = R;
        split.farDistance = F;
        split.depthHalfRange = D;
        split.weight = W;
        split.nearDistance = N;

        const VECTOR3 centre = cameraPosition + cameraDirection * R;
        // World size of one shadow texel, since 2k texels span 2R: a 1024 map has k = 254, so the
        // first split's texel is about 0.044 units.
        const float step = R / float(k);
        // Rounding the translation down to whole texels makes the map move in texel jumps as the
        // camera moves, which keeps shadow edges still.
        const float tx = std::floor(-mtDot(centre, side) / step) * step;
        const float ty = std::floor(-mtDot(centre, up) / step) * step;
        const float tz = std::floor(-16.0f * mtDot(centre, d)) / 16.0f;
        split.view = Rows({side.x, up.x, d.x, 0}, {side.y, up.y, d.y, 0}, {side.z, up.z, d.z, 0}, {tx, ty, tz, 1});

        // Maps -R..R to clip space across the map and -D..D to 0..1 in depth, with the bias added
        // on top.
        const MATRIX4 projection =
            Rows({1 / R, 0, 0, 0}, {0, 1 / R, 0, 0}, {0, 0, 0.5f / D, 0}, {0, 0, 0.5f + bias, 1});
        mtMultiply(split.view, projection, split.viewProj);

        // Scales the split to k texels on each side of its quadrant's centre. With size 1024 the
        // first quadrant is centred on texel 256 and uses 2 to 510, which leaves the border that
        // keeps filtering out of the neighbouring split.
        const float j = float(k) / fsize;
        // Bit 0 of the index picks the right half and bit 1 the lower half, so split 3 gets 0.75
        // for both; half a texel is added.
        const float tu = ((i & 1) ? 0.75f : 0.25f) + 0.5f / fsize;
        const float tv = ((i & 2) ? 0.75f : 0.25f) + 0.5f / fsize;
        // Integer depth modes read back 0..4096 instead of 0..1, so scale and offset are both 4096
        // times larger.
        const float zs = IntegerDepthMode(shaderMode) ? 4096.0f * 0.5f / D : 0.5f / D;
        const float zo = IntegerDepthMode(shaderMode) ? 2048.0f : 0.5f;
        const MATRIX4 atlas = Rows({j / R, 0, 0, 0}, {0, -j / R, 0, 0}, {0, 0, zs, 0}, {tu, tv, zo, 1});
        mtMultiply(split.view, atlas, split.texture);

        split.nearPlane = PLANE(cameraPosition + cameraDirection * N, cameraDirection);
        split.farPlane = PLANE(cameraPosition + cameraDirection * F, cameraDirection * -1.0f);

        // The next split starts at this radius and not at the far distance, so neighbours overlap:
        // split 0 reaches 16 while split 1 starts at 11.2.
        N = R;
        R *= kSplitGrowth;
        F *= kSplitGrowth;
        D *= kSplitGrowth;
        W /= kSplitGrowth;
    }
}

bool SplitDrawsCaster(const DirectionalSplit& split, const VECTOR3& lightDirection, float distanceSquared,
                      const BOUNDING_VOLUME* box)
{
    if (!box) return true;
    // Compares the box diagonal with the distance, both squared to avoid roots: at distance 160 a
    // diagonal below 10 is dropped.
    if (distanceSquared * kSmallCasterRatioSq > mtLengthSq(box->max - box->min)) return false;
    // A box 2 units high gets a reach of 15.
    const float reach = (box->max.y - box->min.y + 3.0f) * 3.0f;
    return !ShadowBehind(split.nearPlane, *box, lightDirection, reach) &&
           !ShadowBehind(split.farPlane, *box, lightDirection, reach);
}

MATRIX4 CubeFaceMatrix(uint32_t face)
{
    // Rows right, up, forward of each face.
    static const float kFaces[6][3][3] = {
        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    // Face 4 is the identity, so its view equals the light's own. Face numbers past 5 wrap round
    // instead of reading outside the table.
    const auto& f = kFaces[face % 6];
    return Rows({f[0][0], f[0][1], f[0][2], 0}, {f[1][0], f[1][1], f[1][2], 0}, {f[2][0], f[2][1], f[2][2], 0},
                {0, 0, 0, 1});
}

MATRIX4 SpotTextureProjection(const MATRIX4& projection, uint32_t size)
{
    MATRIX4 m = projection;
    const float half = float(size / 2) / float(size);
    // The offsets are added to the third row, where they are multiplied by the view depth. With a
    // perspective projection whose w is that depth, the divide turns them into a constant shift to
    // the middle of the map; 512 texels give 0.5 + 0.00098.
    const float offset = 0.5f / float(size) + 0.5f;
    m.m[0][0] *= half;
    m.m[1][1] *= -half;
    m.m[2][0] += offset;
    m.m[2][1] += offset;
    return m;
}

void PixelToClipRows(uint32_t size, float rows[16])
{
    const float n = float(size);
    // Pixel x becomes 2x / n - 1 and pixel y becomes 1 - 2y / n, so on a 512 target pixel 256
    // lands on 0. Depth and w pass unchanged.
    const float values[16] = {2 / n, 0, 0, -1, 0, -2 / n, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) rows[i] = values[i];
}

void FilterOffsets(float t, float rows[24])
{
    const float values[24] = {-t, -t, 0, 0, 0, -t, 0, t, -t, 0, t, 0, 0, 0, t, t, 1, 1, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 24; ++i) rows[i] = values[i];
}

ShadowShaderKeys ChooseShadowShaders(ShadowKind kind, uint32_t shaderType, uint32_t vertexMask, uint32_t pixelMask,
                                     uint32_t vertexType, bool fading)
{
    // Each kind owns 16 vertex and 4 pixel programs, so a vertex type has to stay below 8 or it
    // would run into the next kind's range.
    const uint32_t B = uint32_t(kind) * 16, P = uint32_t(kind) * 4;
    const bool alphaTested = (pixelMask & 0x1) != 0;
    ShadowShaderKeys keys;
    if (fading) {
        if (shaderType != ShaderPhong::TYPE) return keys;
        keys = {true, B + 8 + vertexType, P + 2 + (alphaTested ? 1 : 0)};
    } else if (shaderType == ShaderPhong::TYPE) {
        // An alpha-tested Phong material with vertex mask 0x8 and vertex type 2 under a point
        // light gets vertex index 16 + 8 + 2 = 26 and pixel index 4 + 1 = 5.
        keys = {true, B + ((vertexMask & 0x8) ? 8 : 0) + vertexType, P + (alphaTested ? 1 : 0)};
    } else if (shaderType == ShaderTrees::TYPE) {
        // Trees use the alpha-tested program whatever their masks say.
        keys = {true, B + 8 + vertexType, P + 1};
    } else if (shaderType == ShaderLayer::TYPE) {
        // Layered materials have one program pair per kind, whatever the vertex type.
        keys = {true, B, P};
    } else {
        return keys;
    }
    keys.vertex |= kShadowKeyCode;
    keys.pixel |= kShadowKeyCode;
    return keys;
}

}  // namespace tvk
