// LightMapKeys.h: the shader keys of the light-map passes, from the material's vertex- and
// pixel-shader masks, the light's shadow and projection variants and the record's vertex type
// (`tvk::LightMapKeys`).
//
// The ambient pass takes the reflection options; the ambient-and-directional pass adds the
// ambient-map, specular, rim-specular and normal-map options; a point or spot light's pass takes
// its shadow and projection variants (shadowed only when the light got a shadow slot this
// frame). A key is the material's mask bits the pass keeps, the variant bits and the light-map
// family's code (bit 19); the vertex type is the vertex selection's extra. The table index drops
// the low bits of the options (vertex: options >> 3, OR the vertex type; pixel: key >> 2), so
// the mask bits land where the entry numbers of the family's tables put them. The bits are the
// forward passes' (render/ShaderKeys.h), which name them for the programs as well.
#pragma once

#include <cstdint>

#include "render/ShaderKeys.h"

namespace tvk {

constexpr uint32_t kLightMapKeyCode = TVK_KEY_LMAP;
// The variant bits: the light's shadow map and its projected texture.
constexpr uint32_t kLightMapVertexShadow = TVK_VK_SHADOW, kLightMapVertexProjection = TVK_VK_PROJECTION;
constexpr uint32_t kLightMapPixelShadow = TVK_PK_SHADOW, kLightMapPixelProjection = TVK_PK_PROJECTION;

constexpr uint32_t LightMapVertexIndex(uint32_t options, uint32_t vertexType)
{
    return ((options >> 3) & 0x1FF) | vertexType;
}
constexpr uint32_t LightMapPixelIndex(uint32_t key) { return (key >> 2) & 0x1FF; }

enum class LightMapPass { Ambient, AmbientDirectional, Point, Spot };

struct LightMapKeys {
    uint32_t vertexOptions = 0, vertexType = 0, pixel = 0;
    // What the shader cache compares: the options and the extra together.
    uint32_t VertexKey() const { return vertexOptions | vertexType; }
};

LightMapKeys ChooseLightMapShaders(LightMapPass pass, uint32_t vertexType, uint32_t vertexMask, uint32_t pixelMask,
                                   bool shadowed = false, bool projected = false);

}  // namespace tvk
