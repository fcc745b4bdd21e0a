// DebugViews.h: what the debug views (information, wireframe, solid, textured) decide apart from
// the device: the information view's colour of a record from its lighting facts, and the Simple
// shader keys each view selects. Plain functions, so that the palette choices and the shader
// manifest's entries can be checked without a device.
#pragma once

#include <cstdint>

#include "foundation/math/Color.h"

namespace tvk {

// Flags of the debug passes (besides the transparent-list flag 0x20 of every pass).
inline constexpr uint32_t kDebugGrassFirst = 0x2 | 0x4;
inline constexpr uint32_t kDebugNoCulling = 0x40;
inline constexpr uint32_t kDebugZBias = 0x80;
inline constexpr uint32_t kDebugNoDepthTest = 0x200;
inline constexpr uint32_t kInfoLightCodes = 0x1000;
inline constexpr uint32_t kInfoLightCount = 0x2000;
inline constexpr uint32_t kInfoByBlock = 0x4000;
inline constexpr uint32_t kInfoGreen = 0x10000;
inline constexpr uint32_t kInfoRed = 0x20000;
inline constexpr uint32_t kTexturedBright = 0x40000;

// The lighting facts of one record that the information view shows.
struct InfoFacts {
    // The sum of the debug colour codes of the object's dynamic and static lights.
    int32_t lightCodeSum = 0;
    // The number of lights in the object's dynamic-light list.
    int32_t dynamicLights = 0;
    // A number that stays the same for one block of one object from run to run.
    uint32_t blockNumber = 0;
};

// The colour the information view gives a record under `flags`: each step that applies overrides
// the one before it (light codes, light count, block, green, red). False when no colour flag is
// set: the colour register keeps what it held.
bool InfoColor(uint32_t flags, const InfoFacts& facts, COLOR& out);

// Sizes of the three palettes.
inline constexpr int32_t kLightCodeColors = 8, kLightCountColors = 9, kBlockColors = 33;

// Simple vertex keys of the debug views: the draw type ORed onto each view's base.
inline constexpr uint32_t kWireframeVertexBase = 0x70;
inline constexpr uint32_t kFlatVertexBase = 0x78;       // information and solid
inline constexpr uint32_t kTexturedVertexBase = 0x80;
inline constexpr uint32_t kTexturedFurVertexBase = 0x88;
// Simple pixel keys of the textured view: diffuse map, fur diffuse map, layer blend.
inline constexpr uint32_t kTexturedPixel = 46, kTexturedFurPixel = 47, kTexturedLayerPixel = 48;
// Simple vertex key of the textured view's layer materials.
inline constexpr uint32_t kTexturedLayerVertex = 61;

}  // namespace tvk
