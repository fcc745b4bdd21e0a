// ShaderIndex.h: how a shader key selects an entry of its family's table. The renderer's
// selectors and the shader manifest (which fills the entries the passes' keys reach) use the same
// rules, so a key formed by a pass always lands on the entry the manifest wrote for it.
#pragma once

#include <cstdint>

namespace tvk {

// Families are numbered in table order: Simple, Shadow, ZPass, Defer, Shade, Phong, Trees, Grass,
// LMap (`Renderer::ShaderFamily`).

// The vertex table index of (options, extra): the options shifted and masked by family, OR extra.
constexpr uint32_t VertexShaderIndex(uint32_t family, uint32_t options, uint32_t extra)
{
    switch (family) {
    case 4: return ((options >> 5) & 0x7F) | extra;
    case 6:
    case 7: return ((options >> 4) & 0xFF) | extra;
    case 8: return ((options >> 3) & 0x1FF) | extra;
    default: return (options & 0xFFF) | extra;
    }
}

// The pixel table index of a key.
constexpr uint32_t PixelShaderIndex(uint32_t family, uint32_t key)
{
    switch (family) {
    case 4:
    case 8: return (key >> 2) & 0x1FF;
    case 6:
    case 7: return (key >> 5) & 0x3F;
    default: return key & 0x7FF;
    }
}

}  // namespace tvk
