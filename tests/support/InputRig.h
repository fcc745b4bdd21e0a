// InputRig: keyboard and mouse input for tests of the controllers and the GUI: a game window on
// SDL's offscreen driver, the engine's input interface on it, and key-binding files in a fresh
// data root whose sets are created in the key-binding cache. Events are queued as SDL events and
// reach the interface at the next poll, like a player's.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "platform/WindowMessages.h"
#include "support/FileRoots.h"

class InputInterface;

namespace tvk::test {

// A "gui" section binding the GUI controller's actions as the demo data does.
extern const char* const kGuiBindings;

class InputRig {
public:
    // Writes `bindings` as "config/key_binding.txt" (and its "gui" set into the cache).
    explicit InputRig(const std::string& bindings = kGuiBindings);
    ~InputRig();

    void Key(SDL_Scancode key, bool down);
    void Button(uint8_t button, bool down);
    void Motion(int32_t dx, int32_t dy);
    void Wheel(int32_t notches);
    // The input poll and the window's message pump, as a frame does.
    void Poll();

    FileRoots roots;
    HWND window = nullptr;
    std::unique_ptr<InputInterface> input;
};

}  // namespace tvk::test
