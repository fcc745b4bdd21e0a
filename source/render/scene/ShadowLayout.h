// ShadowLayout.h: the geometry of the shadow maps, apart from any device: the four cascaded
// splits of the directional map packed into the quadrants of one square atlas, the six faces of a
// point light's cube, a spot light's texture projection, the constants of the filter step, which
// directional casters a split skips, and the shadow shader keys.
//
// Splits: radius 11.2 reaching 16 units ahead of the camera, each next split 2.5 times as large
// (11.2, 28, 70, 175 reaching 16, 40, 100, 250), each starting where the previous radius ended.
// A split's map is snapped to whole texels (and its depth to 1/16 unit), so the shadows of a
// still scene do not crawl while the camera moves. Its texture matrix maps world positions into
// the split's quadrant (i mod 2, i div 2), two texels inside the quadrant's border.
#pragma once

#include <cstdint>

#include "render/ShaderRegisters.h"

#include "foundation/math/Matrix4.h"
#include "foundation/math/Plane.h"
#include "foundation/math/Vector.h"

struct BOUNDING_VOLUME;

namespace tvk {

constexpr uint32_t kShadowSplitCount = 4;

struct DirectionalSplit {
    float radius = 0, farDistance = 0, depthHalfRange = 0, weight = 0, nearDistance = 0;
    MATRIX4 view, viewProj, texture;
    // Facing into the split's range (a point passes when its distance is >= 0).
    PLANE nearPlane, farPlane;
    // The split's pixel constant: the texture matrix's translation and the weight.
    VECTOR4 PixelConstant() const { return VECTOR4(texture.m[3][0], texture.m[3][1], texture.m[3][2], weight); }
};

// The texel step of a map of `size` texels: each split spans 2k texels of its half.
constexpr uint32_t SplitTexels(uint32_t size) { return (size / 2 - 4) / 2; }
// The depth bias of the shader mode's directional map.
float DirectionalDepthBias(uint32_t shaderMode);
// The four splits for a camera and a light direction (unit length) on a map of `size` texels.
void ComputeDirectionalSplits(const VECTOR3& cameraPosition, const VECTOR3& cameraDirection,
                              const VECTOR3& lightDirection, uint32_t size, uint32_t shaderMode,
                              DirectionalSplit splits[kShadowSplitCount]);
// Whether a split draws a caster: objects smaller than 1/16 of their distance cast nothing, and
// a box whose shadow (reaching along the light by three times its height plus 3) cannot enter the
// split's range is skipped. A null box is never skipped.
bool SplitDrawsCaster(const DirectionalSplit& split, const VECTOR3& lightDirection, float distanceSquared,
                      const BOUNDING_VOLUME* box);

// A point light's cube face (0..5): the rotation that turns the light's view to that face.
MATRIX4 CubeFaceMatrix(uint32_t face);
// The spot light's texture projection on a map of `size` texels.
MATRIX4 SpotTextureProjection(const MATRIX4& projection, uint32_t size);
// The filter step: the simple vertex shader that reads the four offsets, and the registers of the
// pixel-to-clip rows and of the offsets.
constexpr uint32_t kFilterQuadVertexShader = 21;
constexpr uint32_t kFilterToClipRegister = TVK_VC_VIEW_PROJ;
constexpr uint32_t kFilterOffsetRegister = TVK_VC_WORLD;
// The rows of the pixel-to-clip matrix of an n x n target (registers c28..c31).
void PixelToClipRows(uint32_t size, float rows[16]);
// The filter offsets (registers c32..c37) with step t.
void FilterOffsets(float t, float rows[24]);

// Shadow shader keys. Vertex and pixel keys carry the shadow family's code (bit 16), so that the
// shader cache, shared by all families, never takes a shadow key for an equal simple one; the
// table index is the key's low bits.
constexpr uint32_t kShadowKeyCode = 0x10000;
constexpr uint32_t ShadowVertexIndex(uint32_t key) { return key & 0xFFF; }
constexpr uint32_t ShadowPixelIndex(uint32_t key) { return key & 0x7FF; }
enum class ShadowKind : uint32_t { Directional = 0, Point = 1, Spot = 2 };
struct ShadowShaderKeys {
    bool drawn = false;
    uint32_t vertex = 0, pixel = 0;
};
// The keys of a material (shader type, vertex- and pixel-shader masks) drawn with a vertex type;
// `fading` chooses the dissolve variant of a dying animal (Phong only).
ShadowShaderKeys ChooseShadowShaders(ShadowKind kind, uint32_t shaderType, uint32_t vertexMask, uint32_t pixelMask,
                                     uint32_t vertexType, bool fading);

}  // namespace tvk
