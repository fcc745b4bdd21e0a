/*
 * Builds SDL events for window changes, keys, mouse buttons and the wheel and puts them on SDL's
 * queue, while text and motion are handed to the platform layer's queueing functions. The events
 * built here start zeroed, carry the target window's ID and go through Push. Nothing is delivered
 * until the code under test pumps or polls the queue.
 */
#include "support/SdlEvents.h"

#include "platform/InputDevice.h"

#include <cstdlib>
#include <cstring>

namespace tvk::test {
namespace {

void Push(SDL_Event& event)
{
    // SDL copies the event into its queue, so callers can pass a local.
    SDL_PushEvent(&event);
}

}  // namespace

void UseOffscreenVideo()
{
    // The 1 overwrites a value already set. SDL reads the variable when video starts, so this has
    // to run before that.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

uint32_t WindowId(HWND window)
{
    // Without a window the event carries ID 0, which belongs to no SDL window.
    return window ? SDL_GetWindowID(window) : 0;
}

void PushWindowEvent(HWND window, uint8_t kind, int32_t data1, int32_t data2)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(window);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    Push(event);
}

void PushKey(HWND window, SDL_Scancode scancode, bool down, uint16_t mod, bool repeat)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    // The scancode is the physical key; the key symbol follows from SDL's current keyboard layout.
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = mod;
    Push(event);
}

// Unlike PushKey, this leaves the key symbol and modifiers zero, so an arbitrary scancode is never
// passed to SDL's layout lookup.
void PushRawKey(HWND window, int32_t scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Any number, also one outside SDL's enumeration, as a program could queue it.
    std::memcpy(&event.key.keysym.scancode, &scancode, sizeof(scancode));
    Push(event);
}

void PushText(HWND window, const char* utf8)
{
    tvk::platform::QueueTextEvent(window, utf8);
}

void PushMotion(HWND window, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    tvk::platform::QueueMotionEvent(window, x, y, dx, dy);
}

void PushButton(HWND window, uint8_t button, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId(window);
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each press counts as a single click, so two quick calls do not add up to a double click.
    event.button.clicks = 1;
    Push(event);
}

void PushWheel(HWND window, int32_t y, bool flipped)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId(window);
    event.wheel.y = y;
    event.wheel.preciseY = float(y);
    // Only the direction flag changes; y keeps the sign the caller gave.
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Push(event);
}

}  // namespace tvk::test
