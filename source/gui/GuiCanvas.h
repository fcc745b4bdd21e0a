// GuiCanvas.h: what the GUI needs of the renderer: its 2-D quads, triangles and text, its GUI
// modes, and its textures (glyph textures, texture files, releases).
//
// `RendererCanvas` forwards every call to `g_renderer` (doing nothing without one); the GUI draws
// through it unless a test hands the GUI a recording canvas (`Gui::SetCanvas`). Coordinates are
// physical pixels. Main thread (the renderer's frame), except the texture calls of font loading.
#pragma once

#include "foundation/RenderVertices.h"
#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

class CharManager;
struct TEXTURE_STRUCT;

namespace tvk {

class GuiCanvas {
public:
    // GUI modes of the renderer.
    static constexpr int32_t kModePlain = 0;
    static constexpr int32_t kModeRotation3D = 1;
    static constexpr int32_t kModeDepth3D = 2;
    static constexpr int32_t kModeCamera = 3;

    virtual ~GuiCanvas() = default;

    // The size of the picture drawn (the renderer's viewport); false without a renderer.
    virtual bool GetScreenSize(uint32_t& width, uint32_t& height) = 0;
    virtual void RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, TEXTURE_STRUCT* texture,
                            uint32_t blend) = 0;
    virtual void RenderQuad(const P2TT_VERTEX corners[4], const COLOR& color, const COLOR& second,
                            TEXTURE_STRUCT* texture, uint32_t blend) = 0;
    virtual void Render2DTriangles(const VECTOR2* points, uint32_t triangles, const COLOR& color) = 0;
    virtual void TextUNICODE(float x, float y, float scale_x, float scale_y, float space_extra, const wchar16* text,
                             const COLOR& color, CharManager* glyphs) = 0;
    // The renderer's default glyph set (texts without a font).
    virtual CharManager* DefaultGlyphs() = 0;
    virtual int32_t GetGuiMode() = 0;
    virtual void SetGuiMode(int32_t mode) = 0;
    // Pivot x and y in physical pixels, sine, cosine; reset (0, 0, 0, 1).
    virtual void SetRotation(const VECTOR4& rotation) = 0;
    virtual void SetDepth(float depth) = 0;
    virtual void SetViewProjMatrix(const MATRIX4& view, const MATRIX4& projection) = 0;
    // Blurs what is drawn so far behind the GUI (0 .. 1); the renderer's post filters do it.
    virtual void RenderFilterGUI(float intensity) = 0;
    // An 8-bit glyph texture; null when it cannot be made.
    virtual TEXTURE_STRUCT* CreateGlyphTexture(uint32_t width, uint32_t height) = 0;
    // A texture file through the texture manager (queued in the load group when `async`); null
    // when it cannot be had.
    virtual TEXTURE_STRUCT* LoadTexture(const char* path, bool async, uint32_t group) = 0;
    virtual void DestroyTexture(TEXTURE_STRUCT* texture) = 0;
};

// The canvas of `g_renderer`.
class RendererCanvas : public GuiCanvas {
public:
    bool GetScreenSize(uint32_t& width, uint32_t& height) override;
    void RenderQuad(const P2T_VERTEX corners[4], const COLOR& color, TEXTURE_STRUCT* texture, uint32_t blend) override;
    void RenderQuad(const P2TT_VERTEX corners[4], const COLOR& color, const COLOR& second, TEXTURE_STRUCT* texture,
                    uint32_t blend) override;
    void Render2DTriangles(const VECTOR2* points, uint32_t triangles, const COLOR& color) override;
    void TextUNICODE(float x, float y, float scale_x, float scale_y, float space_extra, const wchar16* text,
                     const COLOR& color, CharManager* glyphs) override;
    CharManager* DefaultGlyphs() override;
    int32_t GetGuiMode() override;
    void SetGuiMode(int32_t mode) override;
    void SetRotation(const VECTOR4& rotation) override;
    void SetDepth(float depth) override;
    void SetViewProjMatrix(const MATRIX4& view, const MATRIX4& projection) override;
    void RenderFilterGUI(float intensity) override;
    TEXTURE_STRUCT* CreateGlyphTexture(uint32_t width, uint32_t height) override;
    TEXTURE_STRUCT* LoadTexture(const char* path, bool async, uint32_t group) override;
    void DestroyTexture(TEXTURE_STRUCT* texture) override;
};

}  // namespace tvk
