// ScenePassBits.h: the key bits and device values the forward and deferred scene passes share.
#pragma once

#include <cstdint>

#include "scene/Fog.h"

namespace tvk::pass {

inline constexpr uint32_t kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5, kCmpGreaterEqual = 7,
                          kCmpAlways = 8;
inline constexpr uint32_t kStencilKeep = 1, kStencilReplace = 3;
// Fog-map bits of the mesh and shade families' keys.
inline constexpr uint32_t kFogMapVS = 0x800, kFogMapPS = 0x200;
// A light's shadow-map and texture-projection variants.
inline constexpr uint32_t kShadowVS = 0x200, kShadowPS = 0x80, kProjectionVS = 0x400, kProjectionPS = 0x100;
// The ambient-map coordinates' scale (vertex register 22).
inline constexpr float kAmbientMapScale = 1.0f / 16384.0f;

inline bool HasFogMap(const Fog* fog) { return fog && fog->GetUseFogMap() && fog->GetFogMap(); }

}  // namespace tvk::pass
