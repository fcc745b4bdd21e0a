// RendererDebugDraw.h: the renderer's side of the foundation's debug-draw seam (debug lines,
// debug texts, frame statistics; foundation/DebugDraw.h). Each renderer makes one at construction
// and installs it; its destructor removes it when it is still the installed one.
#pragma once

#include "foundation/DebugDraw.h"

class Renderer;

namespace tvk {

class RendererDebugDraw final : public DebugDrawSeam {
public:
    explicit RendererDebugDraw(Renderer* owner) : m_owner(owner) {}

    void DrawLines(Renderer* renderer, const P3C_VERTEX* vertices, uint32_t lineCount) override;
    void DrawQuad(const VECTOR2 corners[4], const COLOR& color) override;
    void DrawText(float x, float y, float scale, const char* text, const COLOR& color) override;
    uint32_t GetViewportWidth() override;

private:
    Renderer* m_owner;
};

}  // namespace tvk
