// LightMapKeys.cpp: light-map shader keys.
#include "render/scene/LightMapKeys.h"

namespace tvk {

namespace {

// The mask bits each pass keeps (vertex, pixel).
struct PassMasks {
    uint32_t vertex, pixel;
};
constexpr PassMasks kPassMasks[] = {
    {0x40, 0x10},                       // ambient: reflection
    {0x20 | 0x40 | 0x80, 0x3C},         // and directional: + ambient map, specular, rim, normal map
    {0x20 | 0x100, 0x4 | 0x40},         // point light
    {0x20 | 0x80 | 0x100, 0x4 | 0x20 | 0x40},  // spot light
};

}  // namespace

LightMapKeys ChooseLightMapShaders(LightMapPass pass, uint32_t vertexType, uint32_t vs, uint32_t ps, bool shadowed,
                                   bool projected)
{
    const PassMasks& masks = kPassMasks[uint32_t(pass)];
    LightMapKeys keys;
    keys.vertexOptions = (vs & masks.vertex) | kLightMapKeyCode;
    keys.pixel = (ps & masks.pixel) | kLightMapKeyCode;
    keys.vertexType = vertexType;
    if (pass == LightMapPass::Point || pass == LightMapPass::Spot) {
        if (shadowed) {
            keys.vertexOptions |= kLightMapVertexShadow;
            keys.pixel |= kLightMapPixelShadow;
        }
        if (projected) {
            keys.vertexOptions |= kLightMapVertexProjection;
            keys.pixel |= kLightMapPixelProjection;
        }
    }
    return keys;
}

}  // namespace tvk
