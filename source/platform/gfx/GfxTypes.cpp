/*
 * Answers questions about the layer's enumerations: names for printing, storage sizes, vertex
 * counts, and a neutral gamma ramp. The size functions build on one another: the bytes of a texel
 * or block give the pitch of a row, and pitch times rows gives a level, with compressed formats
 * counted in 4 x 4 blocks. The name lookups for states and usages index tables by the enumerator's
 * value, so table and enumeration must change together. The functions share no mutable state and
 * can be called in any order.
 */
#include "platform/gfx/GfxTypes.h"

#include <cstddef>

namespace tvk::gfx {

const char* FormatName(Format format)
{
    switch (format) {
    case Format::Unknown: return "Unknown";
    case Format::A8R8G8B8: return "A8R8G8B8";
    case Format::X8R8G8B8: return "X8R8G8B8";
    case Format::R5G6B5: return "R5G6B5";
    case Format::R8G8B8: return "R8G8B8";
    case Format::L8: return "L8";
    case Format::A8: return "A8";
    case Format::DXT1: return "DXT1";
    case Format::DXT3: return "DXT3";
    case Format::DXT5: return "DXT5";
    case Format::R32F: return "R32F";
    case Format::G16R16: return "G16R16";
    case Format::D24S8: return "D24S8";
    case Format::DF16: return "DF16";
    case Format::DF24: return "DF24";
    case Format::Index16: return "Index16";
    case Format::Index32: return "Index32";
    }
    // Reached only by a value that is no enumerator. The switch has no default, so a compiler's
    // switch warnings can point out a format added without a name.
    return "?";
}

bool IsDepthFormat(Format format)
{
    return format == Format::D24S8 || format == Format::DF16 || format == Format::DF24;
}

bool IsCompressedFormat(Format format)
{
    return format == Format::DXT1 || format == Format::DXT3 || format == Format::DXT5;
}

uint32_t FormatBytes(Format format)
{
    switch (format) {
    case Format::Unknown: return 0;
    case Format::L8:
    case Format::A8: return 1;
    case Format::R5G6B5:
    case Format::DF16:
    case Format::Index16: return 2;
    case Format::R8G8B8: return 3;
    case Format::DXT1: return 8;
    case Format::DXT3:
    case Format::DXT5: return 16;
    // Everything not listed above counts as 4 bytes, including D24S8, DF24 and Index32. A new
    // format of another size needs its own case, or pitches and level sizes will be wrong.
    default: return 4;
    }
}

uint32_t FormatPitch(Format format, uint32_t width)
{
    // A partly covered block still takes its full storage: DXT1 at width 10 has 3 blocks of 8
    // bytes, so the pitch is 24.
    if (IsCompressedFormat(format)) return ((width + 3) / 4) * FormatBytes(format);
    return width * FormatBytes(format);
}

uint32_t FormatRows(Format format, uint32_t height)
{
    return IsCompressedFormat(format) ? (height + 3) / 4 : height;
}

uint64_t FormatLevelSize(Format format, uint32_t width, uint32_t height)
{
    // Repeats the pitch arithmetic instead of calling FormatPitch, whose product is 32 bits wide:
    // a width of 0x40000000 at 4 bytes would wrap to 0 there. A 10 x 10 DXT5 level gives 48 * 3 =
    // 144 bytes.
    const uint64_t pitch = IsCompressedFormat(format) ? uint64_t((width + 3) / 4) * FormatBytes(format)
                                                      : uint64_t(width) * FormatBytes(format);
    return pitch * FormatRows(format, height);
}

uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t count)
{
    // Without this, the strip and fan formulas would report 1 or 2 vertices for an empty draw.
    if (count == 0) return 0;
    switch (type) {
    case PrimitiveType::PointList: return count;
    case PrimitiveType::LineList: return count * 2;
    case PrimitiveType::LineStrip: return count + 1;
    case PrimitiveType::TriangleList: return count * 3;
    case PrimitiveType::TriangleStrip:
    // The first triangle takes three vertices and each later one adds a single vertex, so 2
    // triangles need 4.
    case PrimitiveType::TriangleFan: return count + 2;
    }
    return 0;
}

const char* RenderStateName(RS state)
{
    static const char* const kNames[] = {
        "ZEnable",          "ZWriteEnable",      "ZFunc",           "FillMode",
        "CullMode",         "AlphaBlendEnable",  "SrcBlend",        "DestBlend",
        "BlendOp",          "SeparateAlphaBlendEnable", "SrcBlendAlpha", "DestBlendAlpha",
        "BlendOpAlpha",     "BlendFactor",       "AlphaTestEnable", "AlphaRef",
        "AlphaFunc",        "StencilEnable",     "StencilFunc",     "StencilRef",
        "StencilMask",      "StencilWriteMask",  "StencilFail",     "StencilZFail",
        "StencilPass",      "TwoSidedStencilMode", "CcwStencilFunc", "CcwStencilFail",
        "CcwStencilZFail",  "CcwStencilPass",    "ColorWriteEnable", "ColorWriteEnable1",
        "ColorWriteEnable2", "ColorWriteEnable3", "DepthBias",      "SlopeScaleDepthBias",
        "ScissorTestEnable", "ClipPlaneEnable",
    };
    // This checks the number of names, not their order: a new state must be inserted at the same
    // position in both lists.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(RS::Count));
    // The unsigned comparison also rejects RS::Count itself, so the index stays inside the table.
    return uint32_t(state) < uint32_t(RS::Count) ? kNames[uint32_t(state)] : "?";
}

const char* SamplerStateName(SS state)
{
    static const char* const kNames[] = {"AddressU",  "AddressV",      "AddressW",    "BorderColor",  "MagFilter",
                                         "MinFilter", "MipFilter",     "MipMapLodBias", "MaxMipLevel", "MaxAnisotropy"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == size_t(SS::Count));
    return uint32_t(state) < uint32_t(SS::Count) ? kNames[uint32_t(state)] : "?";
}

const char* DeclUsageName(uint8_t usage)
{
    static const char* const kNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                         "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                         "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == DeclUsage::Count);
    // Unlike the other name lookups, an unknown usage yields a null pointer, so callers must test
    // the result before using it as a string.
    return usage < DeclUsage::Count ? kNames[usage] : nullptr;
}

GammaRamp IdentityGammaRamp()
{
    GammaRamp ramp;
    // Multiplying by 257 spreads 0..255 evenly over the full 16-bit range: 128 becomes 32896 and
    // 255 becomes 65535. The loop sets every entry, which is needed because GammaRamp has no
    // default values.
    for (uint32_t i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(i * 257);
    return ramp;
}

}  // namespace tvk::gfx
