/*
 * Passes the GUI's drawing, mode and glyph texture calls on to g_renderer. Each call tests the
 * pointer, so without a renderer drawing does nothing and queries give a fallback: false, null or
 * the plain mode. Texture files take another way, through the TextureManager, and so do not depend
 * on the renderer to load.
 */
#include "gui/GuiCanvas.h"

#include "files/TextureManager.h"
#include "foundation/math/Matrix.h"
#include "render/Renderer.h"

namespace tvk {

namespace {

// The renderer's texture formats and load level of a glyph texture.
constexpr uint32_t kGlyphFormat = 4;
constexpr uint32_t kGlyphLevel = 3;
// The load level of GUI texture files.
constexpr uint32_t kGuiTextureLevel = 2;

}  // namespace

// The GUI's intensity is the blur's radius.
void RendererCanvas::RenderFilterGUI(float intensity)
{
    if (g_renderer) g_renderer->RenderFilterGUI(intensity);
}

bool RendererCanvas::GetScreenSize(uint32_t& width, uint32_t& height)
{
    // Width and height stay untouched here, so the caller must check the result before using them.
    if (!g_renderer) return false;
    // The picture the player sees: the viewport of the (possibly larger) back buffer.
    width = g_renderer->GetViewportWidth();
    height = g_renderer->GetViewportHeight();
    return true;
}

void RendererCanvas::RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, TEXTURE_STRUCT* texture,
                                uint32_t blend)
{
    if (g_renderer) g_renderer->RenderQuad(corners, color, texture, blend);
}

void RendererCanvas::RenderQuad(const P2TT_VERTEX corners[4], const COLOR& color, const COLOR& second,
                                TEXTURE_STRUCT* texture, uint32_t blend)
{
    if (g_renderer) g_renderer->RenderQuad(corners, color, second, texture, blend);
}

void RendererCanvas::Render2DTriangles(const VECTOR2* points, uint32_t triangles, const COLOR& color)
{
    if (g_renderer) g_renderer->Render2DTriangles(points, triangles, color);
}

void RendererCanvas::TextUNICODE(float x, float y, float scale_x, float scale_y, float space_extra,
                                 const wchar16* text, const COLOR& color, CharManager* glyphs)
{
    if (g_renderer) g_renderer->TextUNICODE(x, y, scale_x, scale_y, space_extra, text, color, glyphs);
}

CharManager* RendererCanvas::DefaultGlyphs() { return g_renderer ? g_renderer->GetSystemFont() : nullptr; }

// Without a renderer the mode reads as plain, even after SetGuiMode was given another.
int32_t RendererCanvas::GetGuiMode() { return g_renderer ? g_renderer->GetPrimTransformType() : kModePlain; }

void RendererCanvas::SetGuiMode(int32_t mode)
{
    if (g_renderer) g_renderer->SetPrimTransformType(mode);
}

void RendererCanvas::SetRotation(const VECTOR4& rotation)
{
    if (g_renderer) g_renderer->SetRotation3DCenter(rotation);
}

void RendererCanvas::SetDepth(float depth)
{
    if (g_renderer) g_renderer->SetDepth3DValue(depth);
}

void RendererCanvas::SetViewProjMatrix(const MATRIX4& view, const MATRIX4& projection)
{
    if (!g_renderer) return;
    MATRIX4 combined;
    // mtMultiply takes the transform applied first on the left, as in the plane matrix of the
    // camera animation; swapping the two would project before viewing.
    mtMultiply(view, projection, combined);
    g_renderer->SetViewProjMatrix(combined);
}

TEXTURE_STRUCT* RendererCanvas::CreateGlyphTexture(uint32_t width, uint32_t height)
{
    return g_renderer ? g_renderer->CreateTexture(width, height, kGlyphFormat, kGlyphLevel, nullptr) : nullptr;
}

TEXTURE_STRUCT* RendererCanvas::LoadTexture(const char* path, bool async, uint32_t group)
{
    TextureManager* textures = TextureManager::getInstance();
    if (!textures) return nullptr;
    // The load group matters for queued loads alone; a direct load ignores it.
    return async ? textures->loadAsync(path, kGuiTextureLevel, group, false) : textures->load(path, kGuiTextureLevel, false);
}

void RendererCanvas::DestroyTexture(TEXTURE_STRUCT* texture)
{
    // Null is accepted, so a failed result of CreateGlyphTexture or LoadTexture can be handed back
    // unchecked.
    if (g_renderer && texture) g_renderer->DestroyTexture(texture, false);
}

}  // namespace tvk
