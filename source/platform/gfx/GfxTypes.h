// GfxTypes.h: the vocabulary of the graphics device layer (`tvk::gfx`).
//
// The renderer was designed against a Direct3D 9 device; this layer gives it a device with those
// semantics on OpenGL. The enumerations the renderer passes through unchanged (blend factors,
// compare functions, stencil operations, cull modes, colour-write masks, primitive types, vertex
// element types and usages, lock and usage flags) keep the numeric values the renderer's data
// and callers were written with; everything else (state identifiers, formats) is our own.
#pragma once

#include <cstdint>

namespace tvk::gfx {

// Result of the operations that can fail in more than one way.
enum class Result : int32_t {
    Ok = 0,
    Error,           // the device could not do it (creation failed, bad data)
    InvalidCall,     // the arguments or the device's state do not allow the call
    NotAvailable,    // a format or feature the adapter does not offer
    DeviceLost,      // the device is lost and cannot be reset yet
    DeviceNotReset,  // the device is lost and can be reset now
    StillDrawing,    // a query's result is not available yet
};
inline bool Succeeded(Result r) { return r == Result::Ok; }

enum class Format : uint32_t {
    Unknown = 0,
    A8R8G8B8,
    X8R8G8B8,
    R5G6B5,
    R8G8B8,  // source images only (24-bit, blue first in memory)
    L8,
    A8,
    DXT1,
    DXT3,
    DXT5,
    R32F,
    G16R16,
    D24S8,
    DF16,  // depth texture whose samples read the depth value
    DF24,
    Index16,
    Index32,
};
const char* FormatName(Format format);
bool IsDepthFormat(Format format);
bool IsCompressedFormat(Format format);
// Bytes of one texel, or of one 4x4 block for the compressed formats; 0 for Unknown.
uint32_t FormatBytes(Format format);
// Bytes of one row (of texels, or of blocks for the compressed formats) of a level `width` wide.
uint32_t FormatPitch(Format format, uint32_t width);
// Number of rows (texel rows, or block rows) of a level `height` high.
uint32_t FormatRows(Format format, uint32_t height);
// Bytes of a whole level, computed in 64 bits.
uint64_t FormatLevelSize(Format format, uint32_t width, uint32_t height);

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

namespace Usage {
constexpr uint32_t RenderTarget = 0x1;
constexpr uint32_t DepthStencil = 0x2;
constexpr uint32_t WriteOnly = 0x8;
constexpr uint32_t Dynamic = 0x200;
}  // namespace Usage

namespace Lock {
constexpr uint32_t ReadOnly = 0x10;
constexpr uint32_t NoSysLock = 0x800;
constexpr uint32_t NoOverwrite = 0x1000;
constexpr uint32_t Discard = 0x2000;
}  // namespace Lock

namespace Clear {
constexpr uint32_t Target = 0x1;
constexpr uint32_t ZBuffer = 0x2;
constexpr uint32_t Stencil = 0x4;
}  // namespace Clear

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};
// Vertices used by `count` primitives of a type.
uint32_t PrimitiveVertexCount(PrimitiveType type, uint32_t count);

enum class ResourceType : uint32_t { Surface = 1, Texture = 3, CubeTexture = 5, VertexBuffer = 6, IndexBuffer = 7 };

enum class CubeFace : uint32_t { PositiveX = 0, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

// Render states. Values of the blend, compare, stencil, cull and fill enumerations follow.
enum class RS : uint32_t {
    ZEnable,
    ZWriteEnable,
    ZFunc,
    FillMode,
    CullMode,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    BlendOp,
    SeparateAlphaBlendEnable,
    SrcBlendAlpha,
    DestBlendAlpha,
    BlendOpAlpha,
    BlendFactor,
    AlphaTestEnable,
    AlphaRef,
    AlphaFunc,
    StencilEnable,
    StencilFunc,
    StencilRef,
    StencilMask,
    StencilWriteMask,
    StencilFail,
    StencilZFail,
    StencilPass,
    TwoSidedStencilMode,
    CcwStencilFunc,
    CcwStencilFail,
    CcwStencilZFail,
    CcwStencilPass,
    ColorWriteEnable,
    ColorWriteEnable1,
    ColorWriteEnable2,
    ColorWriteEnable3,
    DepthBias,            // float, by its bit pattern
    SlopeScaleDepthBias,  // float, by its bit pattern
    ScissorTestEnable,
    ClipPlaneEnable,
    Count
};
const char* RenderStateName(RS state);

enum class SS : uint32_t {
    AddressU,
    AddressV,
    AddressW,
    BorderColor,
    MagFilter,
    MinFilter,
    MipFilter,
    MipMapLodBias,  // float by bit pattern; the vendor fetch codes are accepted and ignored
    MaxMipLevel,
    MaxAnisotropy,
    Count
};
const char* SamplerStateName(SS state);

namespace Blend {
constexpr uint32_t Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
                   DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
                   BothSrcAlpha = 12, BothInvSrcAlpha = 13, BlendFactor = 14, InvBlendFactor = 15;
}
namespace BlendOp {
constexpr uint32_t Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5;
}
namespace Cmp {
constexpr uint32_t Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7,
                   Always = 8;
}
namespace StencilOp {
constexpr uint32_t Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8;
}
namespace Cull {
constexpr uint32_t None = 1, CW = 2, CCW = 3;
}
namespace Fill {
constexpr uint32_t Point = 1, Wireframe = 2, Solid = 3;
}
namespace ColorWrite {
constexpr uint32_t Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15;
}
namespace TexAddress {
constexpr uint32_t Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5;
}
namespace TexFilter {
constexpr uint32_t None = 0, Point = 1, Linear = 2, Anisotropic = 3;
}
namespace ZBuffer {
constexpr uint32_t False = 0, True = 1, UseW = 2;
}

// Vertex element types and usages.
namespace DeclType {
constexpr uint8_t Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Color = 4, UByte4 = 5, Short2 = 6, Short4 = 7,
                  UByte4N = 8, Short2N = 9, Short4N = 10, UShort2N = 11, UShort4N = 12, Float16x2 = 15,
                  Float16x4 = 16, Unused = 17;
}
namespace DeclUsage {
constexpr uint8_t Position = 0, BlendWeight = 1, BlendIndices = 2, Normal = 3, PSize = 4, TexCoord = 5,
                  Tangent = 6, Binormal = 7, TessFactor = 8, PositionT = 9, Color = 10, Fog = 11, Depth = 12,
                  Sample = 13, Count = 14;
}
// The name a shader gives the input of a usage: "in_" + this + the usage index ("in_TEXCOORD1").
const char* DeclUsageName(uint8_t usage);

struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    uint8_t type = DeclType::Unused;
    uint8_t method = 0;
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
};
// The terminator of an element list.
constexpr VertexElement kDeclEnd = {0xFF, 0, DeclType::Unused, 0, 0, 0};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct DisplayMode {
    uint32_t width = 0, height = 0, refreshRate = 0;
    Format format = Format::Unknown;
};

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    ResourceType type = ResourceType::Surface;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t width = 0, height = 0;
};

// Shader model versions as the caps report them.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

struct Caps {
    uint32_t vertexShaderVersion = 0;
    uint32_t pixelShaderVersion = 0;
    // Temporary registers of the pixel shader 2.0 profile.
    uint32_t ps20NumTemps = 0;
    uint32_t maxAnisotropy = 1;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t numSimultaneousRTs = 0;
    uint32_t maxVertexShaderConst = 0;
    uint32_t maxPixelShaderConst = 0;
};

struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    char deviceName[32] = {};
    uint32_t vendorId = 0, deviceId = 0;
};

enum class SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3 };
namespace PresentInterval {
constexpr uint32_t Default = 0, One = 1, Immediate = 0x80000000u;
}

struct PresentParameters {
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = 0;
    SwapEffect swapEffect = SwapEffect::Discard;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = PresentInterval::Default;
};

// Three tables of 256 16-bit values, applied to the presented image.
struct GammaRamp {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
};
GammaRamp IdentityGammaRamp();

enum class QueryType : uint32_t { Occlusion = 9 };
namespace Issue {
constexpr uint32_t End = 0x1, Begin = 0x2;
}
namespace GetDataFlags {
constexpr uint32_t Flush = 0x1;
}

// Texture filter of StretchRect.
enum class StretchFilter : uint32_t { None = 0, Point = 1, Linear = 2 };

}  // namespace tvk::gfx
