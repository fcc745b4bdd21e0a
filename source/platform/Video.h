// Video.h: SDL's video subsystem, shared by the window, the input layer and the graphics device.
//
// With no display to talk to (neither DISPLAY nor WAYLAND_DISPLAY set) the layer chooses SDL's
// "offscreen" video driver, so the same program runs headless on servers and in CI and draws
// through EGL with Mesa's llvmpipe; SDL_VIDEODRIVER overrides the choice as usual. Acquire and
// release are counted: the subsystem starts on the first acquire and stops on the last release.
#pragma once

namespace tvk::platform {

// Starts SDL's video subsystem (and its events) unless already started; false when SDL cannot.
bool AcquireVideo();
// Balances one successful AcquireVideo.
void ReleaseVideo();

// The driver AcquireVideo asks for when SDL_VIDEODRIVER is not set: "offscreen" without a
// display, else null (SDL's own choice).
const char* DefaultVideoDriver();

// Every shared library loaded so far (SDL's GL libraries, the GL driver a context pulled in) stays
// loaded for the life of the process: they keep allocations in static storage that unloading
// would strand (LeakSanitizer then reports leaks of an unknown module), and the next window or
// context would load them all over again.
void KeepLoadedLibraries();

}  // namespace tvk::platform
