// LightMapKeys.cpp: light-map shader keys.
#include "render/scene/LightMapKeys.h"

namespace tvk {

namespace {

uint32_t Bit(uint32_t mask, uint32_t bit) { return (mask & bit) ? 1u : 0u; }

}  // namespace

LightMapKeys ChooseLightMapShaders(LightMapPass pass, uint32_t vertexType, uint32_t vs, uint32_t ps, bool shadowed,
                                   bool projected)
{
    const uint32_t s = shadowed ? 1u : 0u, p = projected ? 1u : 0u;
    LightMapKeys keys;
    switch (pass) {
    case LightMapPass::Ambient:
        keys = {vertexType + 8 * Bit(vs, 0x40), 4 * Bit(ps, 0x10)};
        break;
    case LightMapPass::AmbientDirectional:
        keys = {vertexType + 4 * Bit(vs, 0x20) + 8 * Bit(vs, 0x40) + 16 * Bit(vs, 0x80),
                Bit(ps, 0x4) + 2 * Bit(ps, 0x8) + 4 * Bit(ps, 0x10) + 8 * Bit(ps, 0x20)};
        break;
    case LightMapPass::Point:
        keys = {vertexType + 4 * Bit(vs, 0x20) + 32 * Bit(vs, 0x100) + 64 * s + 128 * p,
                Bit(ps, 0x4) + 16 * Bit(ps, 0x40) + 32 * s + 64 * p};
        break;
    case LightMapPass::Spot:
        keys = {vertexType + 4 * Bit(vs, 0x20) + 16 * Bit(vs, 0x80) + 32 * Bit(vs, 0x100) + 64 * s + 128 * p,
                Bit(ps, 0x4) + 8 * Bit(ps, 0x20) + 16 * Bit(ps, 0x40) + 32 * s + 64 * p};
        break;
    }
    keys.vertex |= kLightMapKeyCode;
    keys.pixel |= kLightMapKeyCode;
    return keys;
}

}  // namespace tvk
