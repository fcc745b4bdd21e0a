// Window.h: the game window over SDL, delivering its events as window messages.
//
// One SDL window (made with OpenGL support, so the renderer creates its context on it) stands in
// for the original platform's window. The engine installs a window procedure when it creates the
// window; `PumpMessages`, called once a frame, turns SDL's queued events into the messages of
// WindowMessages.h and hands them to that procedure:
//
//   SDL event                          message(s)
//   window moved                       WM_MOVE (client-area left, top in screen pixels)
//   window size changed                WM_SIZE (SIZE_RESTORED or SIZE_MAXIMIZED, client size)
//   window minimised / restored        WM_SIZE (SIZE_MINIMIZED, 0 x 0) / WM_SIZE (SIZE_RESTORED, size)
//   focus gained                       WM_ACTIVATEAPP (1), then WM_SETFOCUS
//   focus lost                         WM_ACTIVATEAPP (0), then WM_KILLFOCUS
//   close request (title bar, Alt+F4
//     from the window manager)         WM_CLOSE
//   exposed                            WM_PAINT (the pump stops after dispatching it)
//   pointer entered, pointer moved     WM_SETCURSOR, then (moved) WM_MOUSEMOVE (client x, y)
//   wheel                              WM_MOUSEWHEEL (delta in 120ths, negative towards the user)
//   key down / up                      WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN / WM_SYSKEYUP while
//                                      Alt is held (and for F10); Backspace, Tab, Enter and
//                                      Escape also send their WM_CHAR (8, 9, 13, 27)
//   text input                         one WM_CHAR per character (Unicode code point)
//
// Key messages carry the virtual-key code (platform/KeyCodes.h) and the usual lParam bits; mouse
// messages carry the MK_* state of the buttons, Shift and Ctrl as the pump has seen them.
// A new window receives WM_SIZE and WM_MOVE with its first pump. `DefWindowProc` does what the
// original platform did by default for the messages that matter here: WM_SYSKEYDOWN of F4 with
// Alt sends WM_CLOSE, and WM_CLOSE marks the window as asked to close (`IsCloseRequested`);
// a procedure that answers them itself swallows both. The window is never destroyed by a message.
//
// Without a window manager (SDL's "offscreen" and "dummy" drivers) nothing would ever give the
// window the focus; the layer then gives a shown window the focus itself, as a desktop does, by
// queueing SDL's own focus event for it.
//
// Coordinates: positions and rectangles are in screen pixels; a window's outer rectangle is its
// client area grown by the window manager's frame (AdjustWindowRect), which is zero when SDL does
// not know it (no window manager, or before the first framed window is shown).
//
// Everything here runs on the main thread. Windows hold a reference on SDL's video subsystem
// (platform/Video.h) while they exist.
#pragma once

#include <cstdint>

#include "platform/WindowMessages.h"

namespace tvk::platform {

struct Cursor;
using HCURSOR = Cursor*;

struct WindowDesc {
    const char* title = "";
    uint32_t style = WS_VISIBLE | WS_CAPTION;  // WS_POPUP without WS_CAPTION: fullscreen desktop
    int32_t x = 0;                             // outer rectangle (ignored for fullscreen)
    int32_t y = 0;
    int32_t width = 640;
    int32_t height = 480;
    WNDPROC proc = nullptr;                    // null: every message goes to DefWindowProc
};

// Creates the window; null when SDL's video or the window cannot be made. Windowed styles: a
// caption gives a title bar, WS_THICKFRAME makes it resizable, WS_VISIBLE shows it.
HWND CreateGameWindow(const WindowDesc& desc);
// Sends WM_DESTROY to the window's procedure, then destroys it. Null is ignored.
void DestroyGameWindow(HWND window);
// Shows or hides the window.
void ShowGameWindow(HWND window, bool show);

// Moves the window so its outer rectangle's top-left is (x, y) / resizes its outer rectangle.
void SetWindowPos(HWND window, int32_t x, int32_t y);
void SetWindowSize(HWND window, int32_t width, int32_t height);
// The client area as (0, 0, width, height); false (and a zero rectangle) for an unknown window.
bool GetClientRect(HWND window, RECT* rect);
// The client area's top-left corner in screen pixels.
bool GetClientOrigin(HWND window, int32_t* x, int32_t* y);

// The usable part of the main display (without task bars and docks).
RECT GetWorkArea();
// Grows a client rectangle into the outer rectangle of a window of that style: the window
// manager's frame for styles with a caption or a resizable frame, nothing otherwise.
void AdjustWindowRect(RECT* rect, uint32_t style);

// Messages.
// Calls the window's procedure now and answers its result; DefWindowProc for a window without one.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the next pump; false for an unknown window.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling described above; answers 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers the posted messages, then SDL's queued events, until none is left or a WM_PAINT was
// dispatched. Events of windows this layer did not create are dropped.
void PumpMessages();
// True once a WM_CLOSE reached DefWindowProc for the window.
bool IsCloseRequested(HWND window);
// True while the window has the keyboard focus (as of the last focus event SDL queued for it).
bool HasFocus(HWND window);

// The mouse cursor. It is shown while the display count (ShowCursor) is not negative and the
// current cursor is not null.
int ShowCursor(bool show);        // answers the new display count
HCURSOR LoadArrowCursor();        // the system arrow
HCURSOR SetCursor(HCURSOR cursor);  // answers the previous cursor
// Puts the pointer at a screen position (over one of our windows when the system cannot warp
// freely). False when it cannot be moved.
bool SetCursorPos(int32_t x, int32_t y);
// Confines the pointer to a screen rectangle over the focused window (grabbing the window); null
// releases every confinement.
void ClipCursor(const RECT* rect);
// The confinement of a window as a screen rectangle; false when it is not confined.
bool GetClipCursor(HWND window, RECT* rect);
// Mouse capture: the window keeps receiving mouse events while a button is held outside it.
void SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();

// Destroys every window still open and resets the cursor state (tests).
void ResetWindowStatics();

}  // namespace tvk::platform
