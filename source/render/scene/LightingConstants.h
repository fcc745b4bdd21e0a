// LightingConstants.h: the values the lighting, fog, shadow-filter and sway setters of the
// renderer upload, computed apart from the device so they can be checked as numbers.
#pragma once

#include <cstdint>

#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

class Fog;

namespace tvk {

// Billboard corners (registers 224-231): a unit quad, then one centred on x.
extern const VECTOR4 kBillboardCorners[8];

// The grass sway table (registers 232-239) at `seconds` of world time: three phases of one
// 1024-step sine table, each mixed into two of x and z.
void ComputeSwayTable(float seconds, VECTOR4 out[8]);

// (-8 / range^2, max fog, 0, 0), or zeros without a fog.
VECTOR4 FogParams(const Fog* fog);

// The HDR colour weights of pixel register 9 at an exposure.
VECTOR4 HDRColorWeights(float exposure);

// Pixel register 15 of the shadow filter for a map of `size` texels and the adapter quirk;
// false for a quirk value that leaves the register as it was.
bool ShadowFilterRegister(uint32_t quirk, int32_t size, VECTOR4& out);

// A spot light's projection into its texture: view x the projection scaled to half of the map
// (rounded down, y turned over) and moved by half a texel plus one half.
MATRIX4 SpotTextureProjection(const MATRIX4& view, const MATRIX4& projection, uint32_t mapSize);

}  // namespace tvk
