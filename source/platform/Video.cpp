#include "platform/Video.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <mutex>

namespace tvk::platform {
namespace {

std::mutex g_video_lock;
int g_users = 0;

bool HasVideoValue(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

const char* DefaultVideoDriver()
{
    if (HasVideoValue("DISPLAY") || HasVideoValue("WAYLAND_DISPLAY")) return nullptr;
    return "offscreen";
}

bool AcquireVideo()
{
    std::lock_guard<std::mutex> guard(g_video_lock);
    if (g_users == 0) {
        // The game ends through its own quit request; an interrupt or termination signal still
        // ends the process as it does any program, instead of becoming an SDL quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (!HasVideoValue("SDL_VIDEODRIVER")) {
            if (const char* driver = DefaultVideoDriver()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    }
    ++g_users;
    return true;
}

void ReleaseVideo()
{
    std::lock_guard<std::mutex> guard(g_video_lock);
    if (g_users == 0) return;
    if (--g_users == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void KeepLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace tvk::platform
