/*
 * Ties one SDL window to one hold on the video system: every early return in Create destroys the
 * half-built object, and the destructor undoes only the steps that succeeded.
 */
#include "platform/gfx/GfxWindow.h"

#include <SDL2/SDL.h>

#include "platform/Video.h"

namespace tvk::gfx {

std::unique_ptr<GfxWindow> GfxWindow::Create(uint32_t width, uint32_t height, int32_t x, int32_t y)
{
    std::unique_ptr<GfxWindow> window(new GfxWindow());
    if (!platform::AcquireVideo()) return nullptr;
    window->m_videoAcquired = true;
    window->m_window = SDL_CreateWindow("Talvek", x, y, int(width), int(height), SDL_WINDOW_OPENGL);
    if (!window->m_window) return nullptr;
    return window;
}

GfxWindow::~GfxWindow()
{
    if (m_window) SDL_DestroyWindow(m_window);
    // Comes after the window is destroyed, since the window needs video running.
    if (m_videoAcquired) platform::ReleaseVideo();
}

}  // namespace tvk::gfx
