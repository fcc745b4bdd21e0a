// SdlEvents.h: SDL events as a desktop would queue them, for tests of the window and input layers.
//
// Each helper fills the event the way SDL's own backends do and pushes it with SDL_PushEvent, so
// the code under test takes the path of a real key press, mouse move or window-manager request
// (text and motion go through the platform's own queueing, which the script player uses too).
// `UseOffscreenVideo` makes sure SDL runs on its offscreen driver whatever the machine has.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "platform/WindowMessages.h"

namespace tvk::test {

void UseOffscreenVideo();

uint32_t WindowId(HWND window);

void PushWindowEvent(HWND window, uint8_t kind, int32_t data1 = 0, int32_t data2 = 0);
void PushKey(HWND window, SDL_Scancode scancode, bool down, uint16_t mod = 0, bool repeat = false);
// A key event with any scancode value, even one SDL never sends.
void PushRawKey(HWND window, int32_t scancode, bool down);
void PushText(HWND window, const char* utf8);
void PushMotion(HWND window, int32_t x, int32_t y, int32_t dx, int32_t dy);
void PushButton(HWND window, uint8_t button, bool down);
// `y` notches; flipped: the system reports the wheel's direction inverted.
void PushWheel(HWND window, int32_t y, bool flipped = false);

}  // namespace tvk::test
