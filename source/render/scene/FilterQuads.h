// FilterQuads.h: where the screen passes' quads lie: the rectangle in target pixels and the
// texture coordinates that map it onto a screen-sized (or reduced) source, for the three quad
// forms of the renderer (a target of a given size, the viewport reduced by a divisor and enlarged
// by a multiplier, the full-resolution viewport).
//
// Positions start half a pixel before the first pixel (-0.5), so a quad covers whole pixels; with
// `useViewport` the coordinates select the viewport's part of a screen-sized source.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace tvk {

struct FilterQuadRect {
    float x0 = -0.5f, x1 = 0.0f, y0 = -0.5f, y1 = 0.0f;
    float uL = 0.0f, uR = 1.0f, vT = 0.0f, vB = 1.0f;
};

// A target of width x height pixels.
FilterQuadRect FilterQuadForTarget(int32_t width, int32_t height, bool useViewport, const gfx::Viewport& viewport,
                                   uint32_t screenWidth, uint32_t screenHeight);
// The viewport drawn into a target reduced by `divisor` and enlarged by `multiplier` (divisor >= 1).
FilterQuadRect FilterQuadForReducedViewport(int32_t divisor, int32_t multiplier, bool useViewport,
                                            const gfx::Viewport& viewport, uint32_t screenWidth,
                                            uint32_t screenHeight);
// The viewport at full resolution.
FilterQuadRect FilterQuadForViewport(bool useViewport, const gfx::Viewport& viewport, uint32_t screenWidth,
                                     uint32_t screenHeight);

// Corner sets: three, four or five texture sets, two `VECTOR4` each (u then v, one component per
// corner); other counts draw nothing.
inline bool IsFilterQuadSetCount(int32_t count) { return count == 6 || count == 8 || count == 10; }

}  // namespace tvk
