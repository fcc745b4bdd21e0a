// RendererLinks.h: the PC game core's links to the renderer, both ways.
//
// `RendererFrame` is the renderer as the game core and its states drive it (the RenderSeam of
// CoreSeams.h over `g_renderer`); `RendererHost` is what the renderer asks of the game core
// (the RenderHostSeam of render/RenderSeams.h: the title id, player settings, a world destruction
// in progress, the console around a resolution change); `RendererDraw` is the immediate drawing
// the console draws with. The PC game core installs both when it
// creates the renderer, unless a test has installed its own, and removes them when it goes.
#pragma once

#include "core/CoreSeams.h"
#include "render/RenderSeams.h"

class Renderer;

namespace tvk {

class RendererFrame final : public RenderSeam {
public:
    explicit RendererFrame(Renderer& renderer) : m_renderer(renderer) {}
    void SetRenderThread() override;
    bool Init(SDL_Window* window, bool windowed, int32_t width, int32_t height, int32_t refresh_rate) override;
    bool IsWindowed() override;
    bool BeginRendering(SDL_Window* window) override;
    void EndRendering(SDL_Window* window) override;
    void Clear(uint32_t argb) override;
    void DrawQuad(const float corners[8], const COLOR& color, TEXTURE_STRUCT* texture) override;
    void ProcessCommandsFromQueue(bool drain) override;

private:
    Renderer& m_renderer;
};

// The renderer's immediate drawing as the console draws: the viewport, the system font and its
// glyphs, coloured quads and text. Font files are not loaded here: the console keeps the system
// font.
class RendererDraw final : public ImmediateDrawSeam {
public:
    explicit RendererDraw(Renderer& renderer) : m_renderer(renderer) {}
    void GetViewport(uint32_t& width, uint32_t& height) override;
    void* DefaultFont() override;
    void* LoadFont(const char* path, int32_t size, bool& texture_failed) override;
    bool GlyphSize(void* font, unsigned char character, float& width, float& height) override;
    void DrawQuad(const float corners[8], const COLOR& color) override;
    void DrawText(void* font, float x, float y, const char* text, const COLOR& color) override;

private:
    Renderer& m_renderer;
};

class RendererHost final : public RenderHostSeam {
public:
    uint32_t GetGameNameID() override;
    uint32_t GetObjectGlowType(GeometricObject* owner) override;
    bool GetPlayerSetting(const char* key, char* buffer, uint32_t size) override;
    bool IsWorldDestructing() override;
    void DestroyConsole() override;
    void CreateConsole() override;
    float GetFrameStep() override;
};

}  // namespace tvk
