// DebugDraw.h: how the foundation's debug drawing (debug lines, debug texts, the profiler's frame
// statistics) reaches the renderer, which lies above the foundation.
//
// The renderer installs one `tvk::DebugDrawSeam` when it is constructed and removes it when it is
// destroyed; with none installed the debug modules keep their state and draw nothing (the
// viewport width reads 0). Main thread (the render side of the main loop) only.
#pragma once

#include <cstdint>

#include "foundation/RenderVertices.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"

class Renderer;

namespace tvk {

class DebugDrawSeam {
public:
    virtual ~DebugDrawSeam() = default;

    // `Renderer::Render3DLines` of the given renderer: lineCount lines (two vertices each), colour
    // (1, 1, 1, 1), depth testing on, depth writing off.
    virtual void DrawLines(Renderer* renderer, const P3C_VERTEX* vertices, uint32_t lineCount) = 0;
    // `Renderer::RenderQuad` with no texture, blending by source alpha; corners in screen pixels.
    virtual void DrawQuad(const VECTOR2 corners[4], const COLOR& color) = 0;
    // `Renderer::TextASCII` in the renderer's system font, scale in both directions.
    virtual void DrawText(float x, float y, float scale, const char* text, const COLOR& color) = 0;
    // `Renderer::GetViewportWidth`.
    virtual uint32_t GetViewportWidth() = 0;

    static void Install(DebugDrawSeam* seam) { s_installed = seam; }
    static DebugDrawSeam* Installed() { return s_installed; }

private:
    inline static DebugDrawSeam* s_installed = nullptr;
};

}  // namespace tvk
