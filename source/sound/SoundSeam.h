// SoundSeam.h: what the sound subsystem needs of the game around it (`tvk::SoundSeam`).
//
// The sound controller moves the listener with the world's current camera, reflects 3D sounds
// when the renderer draws the picture mirrored, measures the playing-sounds dump from the local
// player, and prints a few lines on the in-game console; the sound script class prints the
// resource loader's advice for a sound that a level did not load in advance. The camera, the
// renderer, the actors, the console and the world's resource loader belong to other subsystems;
// they reach the sound code through the one implementation that the engine installs.
//
// With nothing installed there is no camera (the listener stays at the origin facing +z), no
// mirroring and no local player, and console lines go nowhere. `Install (nullptr)` resets the
// seam. Main thread.
#pragma once

#include "base/Types.h"

class TransformObject;

namespace tvk {

class SoundSeam {
public:
    virtual ~SoundSeam() = default;

    // The world's current camera; null when there is none.
    virtual TransformObject* GetCurrentCamera() = 0;
    // Whether the renderer draws the camera's picture mirrored horizontally.
    virtual bool IsCameraMirror() = 0;
    // The local player's actor; null when there is none.
    virtual TransformObject* GetLocalPlayer() = 0;
    // Prints one line on the in-game console.
    virtual void ConsolePrint(const char* line) = 0;
    // The console advice for a sound played by a script without being loaded in advance (the
    // script line that would load it with the level).
    virtual void PrintLoadSoundConsoleMessage(const char* path) = 0;

    static void Install(SoundSeam* seam) { s_installed = seam; }
    static SoundSeam* Installed() { return s_installed; }

private:
    inline static SoundSeam* s_installed = nullptr;
};

// Formats (at most 4 KB) and prints a line through the installed seam; nothing without one.
void SoundConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tvk
