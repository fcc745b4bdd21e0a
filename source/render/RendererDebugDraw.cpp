/*
 * Forwards each debug-draw call to a renderer: lines go to the renderer passed in, while quads,
 * text and the width query go to the stored owner.
 */
#include "render/RendererDebugDraw.h"

#include "render/Renderer.h"

namespace tvk {

void RendererDebugDraw::DrawLines(Renderer* renderer, const P3C_VERTEX* vertices, uint32_t lineCount)
{
    // With a null renderer the lines are dropped; the owner does not stand in.
    if (renderer) renderer->Render3DLines(vertices, lineCount, COLOR(1.0f, 1.0f, 1.0f, 1.0f), true, false);
}

void RendererDebugDraw::DrawQuad(const VECTOR2 corners[4], const COLOR& color)
{
    m_owner->RenderQuad(corners, color, static_cast<TEXTURE_STRUCT*>(nullptr), 0);
}

void RendererDebugDraw::DrawText(float x, float y, float scale, const char* text, const COLOR& color)
{
    m_owner->TextASCII(x, y, scale, scale, text, color, nullptr);
}

uint32_t RendererDebugDraw::GetViewportWidth() { return m_owner->GetViewportWidth(); }

}  // namespace tvk
