// LightMapKeys.cpp: light-map shader keys.
#include "render/scene/LightMapKeys.h"

namespace tvk {

namespace {

// The mask bits each pass keeps (vertex, pixel).
struct PassMasks {
    uint32_t vertex, pixel;
};
// The bits under the names the manifest's light-map entries use: a material's forward masks always
// hold the light bits (vertex 0x80 and 0x100, pixel 0x20 and 0x40), so each pass keeps its own.
constexpr PassMasks kPassMasks[] = {
    // ambient: reflection
    {TVK_VK_REFLECTION, TVK_PK_REFLECTION},
    // and directional: + specular (vertex 0x20, also the ambient-map bit), rim specular and the
    // directional light (pixel 0x20, also the normal-map bit)
    {TVK_VK_SPECULAR | TVK_VK_REFLECTION | TVK_VK_DIRECTIONAL,
     TVK_PK_SPECULAR | TVK_PK_RIM_SPECULAR | TVK_PK_REFLECTION | TVK_PK_DIRECTIONAL},
    // point light
    {TVK_VK_SPECULAR | TVK_VK_POINT, TVK_PK_SPECULAR | TVK_PK_POINT},
    // spot light
    {TVK_VK_SPECULAR | TVK_VK_DIRECTIONAL | TVK_VK_POINT, TVK_PK_SPECULAR | TVK_PK_DIRECTIONAL | TVK_PK_POINT},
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
