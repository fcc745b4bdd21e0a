// WindowMessages.h: the window-message vocabulary of the engine's window procedure.
//
// The engine handles its window the way the original platform's window procedure did: messages
// with a number, a word parameter and a long parameter. The window layer (platform/Window.h)
// turns SDL's events into these messages; this header names them, with their parameter packing,
// the virtual-key codes of key messages and the window styles, once for the whole engine. No
// header of any other platform is used: the values are the ones the engine's code expects.
//
// The window handle `HWND` is the SDL window itself.
#pragma once

#include <cstdint>

struct SDL_Window;

using HWND = SDL_Window*;
using HINSTANCE = void*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
// A window procedure: answers 0 for a handled message; others go to tvk::platform::DefWindowProc.
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A rectangle in pixels; right and bottom are exclusive.
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Messages.
inline constexpr UINT WM_DESTROY = 0x0002;      // sent by DestroyGameWindow before the window goes
inline constexpr UINT WM_MOVE = 0x0003;         // lParam: client-area left, top in screen pixels
inline constexpr UINT WM_SIZE = 0x0005;         // wParam: SIZE_*; lParam: client width, height
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;        // the window needs drawing again
inline constexpr UINT WM_CLOSE = 0x0010;        // the user asked to close the window
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;  // wParam: 1 when the application becomes active
inline constexpr UINT WM_SETCURSOR = 0x0020;    // wParam: the window; lParam: HTCLIENT, WM_MOUSEMOVE
inline constexpr UINT WM_KEYDOWN = 0x0100;      // wParam: VK_*; lParam: key-message bits below
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;         // wParam: the character (a Unicode code point)
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;   // a key pressed while Alt is held, or F10
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;    // wParam: MK_*; lParam: client x, y
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;   // wParam: MK_* low, delta high; lParam: screen x, y

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_SETCURSOR hit test: the pointer is over the client area.
inline constexpr int32_t HTCLIENT = 1;

// One notch of a mouse wheel in WM_MOUSEWHEEL deltas; positive turns away from the user.
inline constexpr int32_t WHEEL_DELTA = 120;

// Mouse-message key state (wParam of WM_MOUSEMOVE, low word of WM_MOUSEWHEEL).
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;
inline constexpr uint32_t MK_XBUTTON1 = 0x0020;
inline constexpr uint32_t MK_XBUTTON2 = 0x0040;

// Key-message lParam bits: repeat count in bits 0-15, scan code in 16-23, then these.
inline constexpr uint32_t KF_EXTENDED_BIT = 1u << 24;  // right-hand Ctrl/Alt, arrows, keypad Enter ...
inline constexpr uint32_t KF_ALTDOWN_BIT = 1u << 29;   // Alt was held
inline constexpr uint32_t KF_REPEAT_BIT = 1u << 30;    // the key was already down
inline constexpr uint32_t KF_UP_BIT = 1u << 31;        // the key is being released

// Window styles understood by the window layer.
inline constexpr uint32_t WS_POPUP = 0x80000000u;       // without WS_CAPTION: fullscreen on the desktop
inline constexpr uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000u;
inline constexpr uint32_t WS_CAPTION = 0x00C00000u;     // title bar and border
inline constexpr uint32_t WS_THICKFRAME = 0x00040000u;  // resizable border

// Virtual-key codes (wParam of key messages). Left and right Shift, Ctrl and Alt report the
// shared codes; letters and digits are their upper-case ASCII codes.
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;  // Alt
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;  // Page Up
inline constexpr uint32_t VK_NEXT = 0x22;   // Page Down
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_SNAPSHOT = 0x2C;  // Print Screen
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_NUMPAD0 = 0x60;   // to VK_NUMPAD9 = 0x69
inline constexpr uint32_t VK_MULTIPLY = 0x6A;
inline constexpr uint32_t VK_ADD = 0x6B;
inline constexpr uint32_t VK_SUBTRACT = 0x6D;
inline constexpr uint32_t VK_DECIMAL = 0x6E;
inline constexpr uint32_t VK_DIVIDE = 0x6F;
inline constexpr uint32_t VK_F1 = 0x70;        // to VK_F12 = 0x7B
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_NUMLOCK = 0x90;
inline constexpr uint32_t VK_SCROLL = 0x91;
inline constexpr uint32_t VK_OEM_NEC_EQUAL = 0x92;  // keypad '='
inline constexpr uint32_t VK_OEM_1 = 0xBA;      // ';'
inline constexpr uint32_t VK_OEM_PLUS = 0xBB;   // '='
inline constexpr uint32_t VK_OEM_COMMA = 0xBC;
inline constexpr uint32_t VK_OEM_MINUS = 0xBD;
inline constexpr uint32_t VK_OEM_PERIOD = 0xBE;
inline constexpr uint32_t VK_OEM_2 = 0xBF;      // '/'
inline constexpr uint32_t VK_OEM_3 = 0xC0;      // '`'
inline constexpr uint32_t VK_OEM_4 = 0xDB;      // '['
inline constexpr uint32_t VK_OEM_5 = 0xDC;      // '\'
inline constexpr uint32_t VK_OEM_6 = 0xDD;      // ']'
inline constexpr uint32_t VK_OEM_7 = 0xDE;      // '\''

// Parameter packing.
constexpr LPARAM MakeLParam(int32_t low, int32_t high)
{
    return LPARAM(int32_t((uint32_t(low) & 0xFFFFu) | (uint32_t(high) << 16)));
}
constexpr WPARAM MakeWParam(uint32_t low, uint32_t high)
{
    return WPARAM((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
constexpr uint32_t LowWord(uintptr_t value) { return uint32_t(value) & 0xFFFFu; }
constexpr uint32_t HighWord(uintptr_t value) { return (uint32_t(value) >> 16) & 0xFFFFu; }
// The signed coordinates of WM_MOVE, WM_MOUSEMOVE and WM_MOUSEWHEEL.
constexpr int32_t SignedLowWord(uintptr_t value) { return int16_t(LowWord(value)); }
constexpr int32_t SignedHighWord(uintptr_t value) { return int16_t(HighWord(value)); }
// The signed delta of WM_MOUSEWHEEL: a multiple of WHEEL_DELTA for notched wheels.
constexpr int32_t WheelDelta(WPARAM wParam) { return int16_t(HighWord(wParam)); }
