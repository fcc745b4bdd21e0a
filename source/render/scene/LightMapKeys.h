// LightMapKeys.h: the shader keys of the light-map passes, from a record's vertex type and the
// material's vertex- and pixel-shader masks (`tvk::LightMapKeys`).
//
// The ambient pass takes the ambient-map and reflection options; the ambient-and-directional pass
// adds the normal map, specular and rim-specular options; a point or spot light's pass takes its
// shadow and projection variants (shadowed only when the light got a shadow slot this frame).
// Keys carry the light-map family's code (8 in bits 16 to 19) for the shared shader cache; the
// table index is the low bits.
#pragma once

#include <cstdint>

namespace tvk {

constexpr uint32_t kLightMapKeyCode = 0x80000;
constexpr uint32_t LightMapVertexIndex(uint32_t key) { return key & 0xFFF; }
constexpr uint32_t LightMapPixelIndex(uint32_t key) { return key & 0x7FF; }

enum class LightMapPass { Ambient, AmbientDirectional, Point, Spot };

struct LightMapKeys {
    uint32_t vertex = 0, pixel = 0;
};

LightMapKeys ChooseLightMapShaders(LightMapPass pass, uint32_t vertexType, uint32_t vertexMask, uint32_t pixelMask,
                                   bool shadowed = false, bool projected = false);

}  // namespace tvk
