// GfxWindow.h: a window for the graphics device where no game window exists (tests, tools,
// benchmarks): one SDL window with an OpenGL surface, on the offscreen driver when there is no
// display. The game's own window belongs to the window layer.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace tvk::gfx {

class GfxWindow {
public:
    // A window whose client area is width x height at (x, y) on the desktop; null when video
    // or the window cannot be created.
    static std::unique_ptr<GfxWindow> Create(uint32_t width, uint32_t height, int32_t x = 0, int32_t y = 0);
    ~GfxWindow();
    GfxWindow(const GfxWindow&) = delete;
    GfxWindow& operator=(const GfxWindow&) = delete;

    SDL_Window* get() const { return m_window; }

private:
    GfxWindow() = default;
    SDL_Window* m_window = nullptr;
    bool m_videoAcquired = false;
};

}  // namespace tvk::gfx
