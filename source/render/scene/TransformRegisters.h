// TransformRegisters.h: the constant registers the render loops and the transform setters write
// (vertex registers unless named pixel).
#pragma once

#include <cstdint>

namespace tvk::reg {

constexpr uint32_t kFurShell = 1;
constexpr uint32_t kXYTransform = 14;
constexpr uint32_t kUVTransform = 20;  // and 21
constexpr uint32_t kVertexTransform = 23;
constexpr uint32_t kView = 24;           // rows 0-2
constexpr uint32_t kViewProj = 28;       // rows 0-3
constexpr uint32_t kViewProjDepth = 30;  // rows 2-3 (depth bias, transparency layers)
constexpr uint32_t kWorld = 32;          // three rows, or the bone palette from here
constexpr uint32_t kRegistersPerBone = 3;
// The most bones the palette holds: 3 registers each from 32 within the 256 vertex registers
// would allow 74 (the 222 registers 32-253).
constexpr uint32_t kMaxPaletteBones = 74;
constexpr uint32_t kPixelXYTransform = 7;
constexpr uint32_t kPixelFogColor = 8;

}  // namespace tvk::reg
