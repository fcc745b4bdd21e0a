// RendererLinks.h: the PC game core's links to the renderer, both ways.
//
// `RendererFrame` is the renderer as the game core and its states drive it (the RenderSeam of
// CoreSeams.h over `g_renderer`); `RendererHost` is what the renderer asks of the game core
// (the RenderHostSeam of render/RenderSeams.h: the title id, player settings, a world destruction
// in progress, the console around a resolution change). The PC game core installs both when it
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
    bool BeginRendering(SDL_Window* window) override;
    void EndRendering(SDL_Window* window) override;
    void Clear(uint32_t argb) override;
    void ProcessCommandsFromQueue(bool drain) override;

private:
    Renderer& m_renderer;
};

class RendererHost final : public RenderHostSeam {
public:
    uint32_t GetGameNameID() override;
    bool GetPlayerSetting(const char* key, char* buffer, uint32_t size) override;
    bool IsWorldDestructing() override;
    void DestroyConsole() override;
    void CreateConsole() override;
};

}  // namespace tvk
