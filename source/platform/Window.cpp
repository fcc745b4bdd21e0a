/*
 * Puts a Win32-style message interface on top of SDL windows. Each window has a shared WindowState
 * in one process-wide Layer, looked up by SDL id for events and by handle for callers.
 * PumpMessages delivers posted messages first, then polls SDL and lets Translate turn events into
 * messages; both paths end in Dispatch, which calls the window's procedure or DefWindowProc. Focus
 * is also recorded earlier, by an event watch that may run on another thread, so the window list
 * has a lock and the focus flag is atomic. The other state has no lock and relies on the pump's
 * thread.
 */
#include "platform/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/InputDevice.h"
#include "platform/KeyCodes.h"
#include "platform/SdlEventValues.h"
#include "platform/Video.h"

namespace tvk::platform {

// An HCURSOR points to one of these. The SDL cursor inside can be freed and made again while the
// handle stays valid.
struct Cursor {
    SDL_Cursor* sdl = nullptr;  // made on first use while SDL's video runs; null on drivers without cursors
    bool tried = false;
};

namespace {

// One entry of a window's posted queue, kept until DeliverPosted hands it to Dispatch.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Held through shared pointers, so a handler that destroys its own window does not free the state
// that the code calling it still uses.
struct WindowState {
    SDL_Window* window = nullptr;
    // SDL events name their window by this id, while callers pass the SDL_Window pointer; FindById
    // and Find serve the two cases.
    uint32_t id = 0;
    WNDPROC proc = nullptr;
    uint32_t style = 0;
    std::deque<Message> posted;
    // Written by the event watch when SDL queues a focus event (possibly on another thread).
    std::atomic<bool> focus{false};
    bool close_requested = false;
    // Key and button state as the pump has translated it, for the MK_* bits and Alt.
    uint32_t buttons = 0;
    // Left and right keys have separate slots, so releasing one Shift while the other is down
    // still counts as Shift held.
    bool shift[2] = {false, false};
    bool ctrl[2] = {false, false};
    bool alt[2] = {false, false};
    bool clipped = false;
    // The rectangle as the caller gave it, in desktop coordinates; it has meaning only while
    // clipped is true.
    RECT clip{};
};

using StatePtr = std::shared_ptr<WindowState>;

struct Layer {
    std::mutex lock;  // guards `windows` against the event watch; never held while calling SDL
    std::vector<StatePtr> windows;
    // Main thread only.
    int cursor_count = 0;
    Cursor arrow;
    HCURSOR cursor = &arrow;
    HWND capture = nullptr;
};

Layer& TheLayer()
{
    static Layer layer;
    return layer;
}

StatePtr FindById(uint32_t id)
{
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> guard(layer.lock);
    for (const StatePtr& state : layer.windows) {
        if (state->id == id) return state;
    }
    return nullptr;
}

// Only compares the pointer with the known windows and does not dereference it, so a handle that
// is not in the list gives null.
StatePtr Find(HWND window)
{
    if (!window) return nullptr;
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> guard(layer.lock);
    for (const StatePtr& state : layer.windows) {
        if (state->window == window) return state;
    }
    return nullptr;
}

// Returns a copy so that callers can call SDL or run handlers without the lock, and so that
// windows created or destroyed meanwhile do not disturb their loops.
std::vector<StatePtr> Snapshot()
{
    Layer& layer = TheLayer();
    std::lock_guard<std::mutex> guard(layer.lock);
    return layer.windows;
}

// Records focus as SDL queues it, so that input devices asking HasFocus in the same frame see
// the state the queued events describe (the messages follow with the pump).
int SDLCALL WatchFocus(void*, SDL_Event* event)
{
    if (event->type != SDL_WINDOWEVENT) return 0;
    const uint8_t kind = event->window.event;
    if (kind != SDL_WINDOWEVENT_FOCUS_GAINED && kind != SDL_WINDOWEVENT_FOCUS_LOST) return 0;
    if (StatePtr state = FindById(event->window.windowID)) {
        state->focus = kind == SDL_WINDOWEVENT_FOCUS_GAINED;
    }
    return 0;
}

// These drivers have no window manager to hand out focus, so creating, showing and hiding a window
// queue the focus events themselves. Before video starts the driver name is null and the answer is
// false.
bool WithoutWindowManager()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The window manager's frame around a window of this style, as SDL knows it from our framed
// windows; zero when unknown.
RECT FrameOf(uint32_t style)
{
    RECT frame{};
    if (!(style & (WS_CAPTION | WS_THICKFRAME))) return frame;
    for (const StatePtr& state : Snapshot()) {
        if (!(state->style & (WS_CAPTION | WS_THICKFRAME))) continue;
        int top = 0, left = 0, bottom = 0, right = 0;
        // A non-zero result means SDL cannot tell the borders of this window, so the search goes
        // on to the next framed one. The first framed window ever created finds none to ask and
        // gets a zero frame.
        if (SDL_GetWindowBordersSize(state->window, &top, &left, &bottom, &right) == 0) {
            frame = {left, top, right, bottom};
            break;
        }
    }
    return frame;
}

void ApplyCursor()
{
    // Cursor changes made before video runs are only stored in the layer; CreateGameWindow calls
    // this again to apply them.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    Layer& layer = TheLayer();
    if (layer.cursor && !layer.cursor->tried) {
        // Set before the attempt, so a driver that returns no cursor is not asked again at every
        // change.
        layer.cursor->tried = true;
        layer.cursor->sdl = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    }
    if (layer.cursor && layer.cursor->sdl) SDL_SetCursor(layer.cursor->sdl);
    // The pointer shows only with a count of zero or more and a cursor set; SetCursor(nullptr)
    // therefore hides it whatever the count is.
    const bool visible = layer.cursor_count >= 0 && layer.cursor != nullptr;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void FreeCursors()
{
    Cursor& arrow = TheLayer().arrow;
    if (arrow.sdl) SDL_FreeCursor(arrow.sdl);
    // Clearing tried as well lets the next window make a new SDL cursor once video has started
    // again.
    arrow = Cursor{};
}

LRESULT Dispatch(const StatePtr& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (state->proc) return state->proc(state->window, message, wParam, lParam);
    return DefWindowProc(state->window, message, wParam, lParam);
}

uint32_t MouseKeyState(const WindowState& state)
{
    uint32_t mk = state.buttons;
    if (state.shift[0] || state.shift[1]) mk |= MK_SHIFT;
    if (state.ctrl[0] || state.ctrl[1]) mk |= MK_CONTROL;
    return mk;
}

// An unknown button gives 0, which leaves the button state unchanged both when it is set and when
// it is cleared.
uint32_t ButtonBit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    case SDL_BUTTON_X1: return MK_XBUTTON1;
    case SDL_BUTTON_X2: return MK_XBUTTON2;
    default: return 0;
    }
}

// Tracks Shift, Ctrl and Alt from the key events the pump translates (events queued by the
// program itself carry no modifier state of SDL's).
void TrackModifier(WindowState& state, int32_t scancode, bool down)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: state.shift[0] = down; break;
    case SDL_SCANCODE_RSHIFT: state.shift[1] = down; break;
    case SDL_SCANCODE_LCTRL: state.ctrl[0] = down; break;
    case SDL_SCANCODE_RCTRL: state.ctrl[1] = down; break;
    case SDL_SCANCODE_LALT: state.alt[0] = down; break;
    case SDL_SCANCODE_RALT: state.alt[1] = down; break;
    default: break;
    }
}

void TranslateKey(const StatePtr& state, const SDL_KeyboardEvent& key)
{
    const bool down = key.type == SDL_KEYDOWN;
    const int32_t scancode = ScancodeOf(key);
    const KeyCodes codes = KeyCodesForScancode(scancode);
    bool alt = state->alt[0] || state->alt[1];  // before a release of Alt itself
    TrackModifier(*state, scancode, down);
    // A press counts Alt after tracking and a release counts it from before, so pressing and
    // releasing Alt alone both become WM_SYSKEY messages.
    if (down) alt = state->alt[0] || state->alt[1];
    alt = alt || (key.keysym.mod & KMOD_ALT);
    const bool ctrl = state->ctrl[0] || state->ctrl[1] || (key.keysym.mod & KMOD_CTRL);
    // Comes after TrackModifier, so a modifier is tracked even when its scancode has no virtual
    // key.
    if (codes.virtual_key == 0) return;

    uint32_t vk = codes.virtual_key;
    // Letters follow the keyboard layout rather than the key's position: if the key yields SDLK_a,
    // the virtual key is 'A' wherever the key sits. The scan code in lParam still describes the
    // position.
    if (key.keysym.sym >= SDLK_a && key.keysym.sym <= SDLK_z) vk = uint32_t('A' + (key.keysym.sym - SDLK_a));
    // Ctrl together with Alt is not a system key, which keeps AltGr combinations, often reported
    // as both, ordinary key messages. F10 is a system key even without Alt.
    const bool sys = (alt && !ctrl) || vk == VK_F10;

    // The low word is a repeat count of 1 and the scan code starts at bit 16. A state code of 0x9D
    // gives 0x1D there, and its 0x80 bit becomes the extended flag.
    uint32_t bits = 1u | (uint32_t(codes.state_code & 0x7F) << 16);
    if (codes.state_code & 0x80) bits |= KF_EXTENDED_BIT;
    if (alt) bits |= KF_ALTDOWN_BIT;
    // This bit says the key was down before the message, which holds for auto-repeat and for every
    // release.
    if (!down || key.repeat) bits |= KF_REPEAT_BIT;
    if (!down) bits |= KF_UP_BIT;
    const LPARAM lParam = LPARAM(int32_t(bits));

    const UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Dispatch(state, message, vk, lParam);
    // SDL sends no text event for these keys, so their WM_CHAR is made here. Their virtual key
    // codes equal their control characters, for example 13 for Return.
    if (down && !sys && (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)) {
        Dispatch(state, WM_CHAR, vk, lParam);
    }
}

// One WM_CHAR per character of SDL's UTF-8 text; malformed sequences are skipped.
void TranslateText(const StatePtr& state, const char* text, size_t capacity)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strnlen(text, capacity);
    for (size_t i = 0; i < length;) {
        const unsigned char lead = bytes[i];
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence cut off by the end of the text is dropped byte by byte, so nothing is read
        // past length.
        if (extra < 0 || i + size_t(extra) >= length) {
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask 0x1F leaves
        // 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + size_t(k)];
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            // Skips only the lead byte, so a valid character that starts right after it is still
            // found.
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        Dispatch(state, WM_CHAR, code, 1);
    }
}

void SendSetCursor(const StatePtr& state)
{
    Dispatch(state, WM_SETCURSOR, WPARAM(state->window), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
}

// Translates one SDL event; true when it was a WM_PAINT (the pump stops there).
bool Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT: {
        StatePtr state = FindById(event.window.windowID);
        if (!state) return false;
        const int32_t a = event.window.data1, b = event.window.data2;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MOVED:
            Dispatch(state, WM_MOVE, 0, MakeLParam(a, b));
            return false;
        // SDL sends this for size changes by the program and by the user. The RESIZED event that
        // can follow falls to the default case, so a size is not reported twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            const bool maximized = SDL_GetWindowFlags(state->window) & SDL_WINDOW_MAXIMIZED;
            Dispatch(state, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MakeLParam(a, b));
            return false;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            Dispatch(state, WM_SIZE, SIZE_MINIMIZED, 0);
            return false;
        case SDL_WINDOWEVENT_RESTORED: {
            int w = 0, h = 0;
            SDL_GetWindowSize(state->window, &w, &h);
            Dispatch(state, WM_SIZE, SIZE_RESTORED, MakeLParam(w, h));
            return false;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Dispatch(state, WM_ACTIVATEAPP, 1, 0);
            Dispatch(state, WM_SETFOCUS, 0, 0);
            return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys and buttons held now will not report their release to this window.
            state->buttons = 0;
            std::fill(std::begin(state->shift), std::end(state->shift), false);
            std::fill(std::begin(state->ctrl), std::end(state->ctrl), false);
            std::fill(std::begin(state->alt), std::end(state->alt), false);
            Dispatch(state, WM_ACTIVATEAPP, 0, 0);
            Dispatch(state, WM_KILLFOCUS, 0, 0);
            return false;
        case SDL_WINDOWEVENT_CLOSE:
            Dispatch(state, WM_CLOSE, 0, 0);
            return false;
        case SDL_WINDOWEVENT_EXPOSED:
            Dispatch(state, WM_PAINT, 0, 0);
            return true;
        case SDL_WINDOWEVENT_ENTER:
            SendSetCursor(state);
            return false;
        default:
            return false;
        }
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (StatePtr state = FindById(event.key.windowID)) {
            TranslateKey(state, event.key);
        }
        return false;
    case SDL_TEXTINPUT:
        if (StatePtr state = FindById(event.text.windowID)) {
            TranslateText(state, event.text.text, sizeof(event.text.text));
        }
        return false;
    case SDL_MOUSEMOTION:
        if (StatePtr state = FindById(event.motion.windowID)) {
            SendSetCursor(state);
            Dispatch(state, WM_MOUSEMOVE, MouseKeyState(*state), MakeLParam(event.motion.x, event.motion.y));
        }
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (StatePtr state = FindById(event.button.windowID)) {
            // Buttons send no window message from here; they only change the MK_ bits that later
            // motion and wheel messages carry.
            const uint32_t bit = ButtonBit(event.button.button);
            if (event.type == SDL_MOUSEBUTTONDOWN) state->buttons |= bit;
            else state->buttons &= ~bit;
        }
        return false;
    case SDL_MOUSEWHEEL:
        if (StatePtr state = FindById(event.wheel.windowID)) {
            const int32_t delta = WheelDeltaOf(event.wheel);
            if (delta == 0) return false;
            // Wheel messages carry desktop coordinates, unlike WM_MOUSEMOVE, so the client origin
            // is added to SDL's window-relative position.
            int32_t x = 0, y = 0;
            GetClientOrigin(state->window, &x, &y);
            Dispatch(state, WM_MOUSEWHEEL, MakeWParam(MouseKeyState(*state), uint32_t(delta)),
                     MakeLParam(x + event.wheel.mouseX, y + event.wheel.mouseY));
        }
        return false;
    default:
        return false;
    }
}

// Delivers one posted message of any window; false when none is waiting.
bool DeliverPosted()
{
    for (const StatePtr& state : Snapshot()) {
        if (state->posted.empty()) continue;
        const Message message = state->posted.front();
        // Removed before the dispatch, so a handler that pumps messages itself does not get the
        // same one again.
        state->posted.pop_front();
        Dispatch(state, message.message, message.wParam, message.lParam);
        // Stops after one message because the handler may have changed the window list; the next
        // call takes a new snapshot.
        return true;
    }
    return false;
}

}  // namespace

HWND CreateGameWindow(const WindowDesc& desc)
{
    // Each window holds one video reference, returned below if creation fails and otherwise by
    // DestroyGameWindow.
    if (!AcquireVideo()) return nullptr;
    const uint32_t style = desc.style;
    const bool fullscreen = (style & WS_POPUP) && !(style & WS_CAPTION);
    const bool visible = style & WS_VISIBLE;
    uint32_t flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    int32_t x = desc.x, y = desc.y, width = desc.width, height = desc.height;
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        x = y = 0;
    } else {
        if (!(style & (WS_CAPTION | WS_THICKFRAME))) flags |= SDL_WINDOW_BORDERLESS;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        // The caller gives the outer rectangle and SDL wants the client area. With borders of 4
        // left, 30 top, 4 right and 4 bottom, 800x600 becomes 792x566, moved by 4 and 30.
        const RECT frame = FrameOf(style);
        x += frame.left;
        y += frame.top;
        width -= frame.left + frame.right;
        height -= frame.top + frame.bottom;
    }
    SDL_Window* window = SDL_CreateWindow(desc.title ? desc.title : "", x, y, std::max(width, 1),
                                          std::max(height, 1), flags);
    if (!window) {
        ReleaseVideo();
        return nullptr;
    }
    KeepLoadedLibraries();

    auto state = std::make_shared<WindowState>();
    state->window = window;
    state->id = SDL_GetWindowID(window);
    state->proc = desc.proc;
    state->style = style;
    // Read directly because the watch cannot find this window until it is in the list, so focus
    // gained during creation would be missed.
    state->focus = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    bool first = false;
    {
        Layer& layer = TheLayer();
        std::lock_guard<std::mutex> guard(layer.lock);
        first = layer.windows.empty();
        layer.windows.push_back(state);
    }
    // Called after the lock is released: the watch takes the same lock in FindById, and holding it
    // while SDL runs could deadlock.
    if (first) SDL_AddEventWatch(WatchFocus, nullptr);
    SDL_StartTextInput();

    // The original platform told a new window its size and place before anything else.
    RECT client{};
    GetClientRect(window, &client);
    int32_t cx = 0, cy = 0;
    GetClientOrigin(window, &cx, &cy);
    // Posted rather than sent, so the procedure first sees them in PumpMessages, when the caller
    // already has the handle.
    state->posted.push_back({WM_SIZE, SIZE_RESTORED, MakeLParam(client.right, client.bottom)});
    state->posted.push_back({WM_MOVE, 0, MakeLParam(cx, cy)});
    if (visible && WithoutWindowManager() && !state->focus) QueueFocusEvent(window, true);
    ApplyCursor();
    return window;
}

void DestroyGameWindow(HWND window)
{
    StatePtr state = Find(window);
    if (!state) return;
    // Sent while the window is still listed and alive, so the handler can still query it.
    Dispatch(state, WM_DESTROY, 0, 0);
    Layer& layer = TheLayer();
    if (layer.capture == window) ReleaseCapture();
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(layer.lock);
        std::erase(layer.windows, state);
        last = layer.windows.empty();
    }
    // Must come before ReleaseVideo, which may shut video down: the cursor is freed while SDL
    // still runs.
    if (last) {
        SDL_DelEventWatch(WatchFocus, nullptr);
        SDL_StopTextInput();
        FreeCursors();
    }
    SDL_DestroyWindow(window);
    ReleaseVideo();
}

void ShowGameWindow(HWND window, bool show)
{
    StatePtr state = Find(window);
    if (!state) return;
    if (show) {
        SDL_ShowWindow(window);
        if (WithoutWindowManager() && !state->focus) QueueFocusEvent(window, true);
    } else {
        SDL_HideWindow(window);
        if (WithoutWindowManager() && state->focus) QueueFocusEvent(window, false);
    }
}

void SetWindowPos(HWND window, int32_t x, int32_t y)
{
    StatePtr state = Find(window);
    if (!state) return;
    // As in CreateGameWindow, the position is that of the outer frame: with borders of 4 and 30, a
    // request for 100,100 passes 104,130 to SDL.
    const RECT frame = FrameOf(state->style);
    SDL_SetWindowPosition(window, x + frame.left, y + frame.top);
}

void SetWindowSize(HWND window, int32_t width, int32_t height)
{
    StatePtr state = Find(window);
    if (!state) return;
    const RECT frame = FrameOf(state->style);
    SDL_SetWindowSize(window, std::max(width - frame.left - frame.right, 1),
                      std::max(height - frame.top - frame.bottom, 1));
}

// An unknown window gives false and an all-zero rectangle, not an untouched one.
bool GetClientRect(HWND window, RECT* rect)
{
    RECT result{};
    const bool known = Find(window) != nullptr;
    if (known) SDL_GetWindowSize(window, &result.right, &result.bottom);
    if (rect) *rect = result;
    return known;
}

bool GetClientOrigin(HWND window, int32_t* x, int32_t* y)
{
    int sx = 0, sy = 0;
    const bool known = Find(window) != nullptr;
    if (known) SDL_GetWindowPosition(window, &sx, &sy);
    if (x) *x = sx;
    if (y) *y = sy;
    return known;
}

RECT GetWorkArea()
{
    RECT area{};
    // Holds video only for this query, so it also works before a window exists. If video cannot
    // start or no bounds are known, the rectangle is empty.
    if (!AcquireVideo()) return area;
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0 || SDL_GetDisplayBounds(0, &bounds) == 0) {
        area = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    }
    ReleaseVideo();
    return area;
}

// Grows a client rectangle to the outer one, the reverse of the subtraction in CreateGameWindow.
// With borders of 4, 30, 4 and 4, (0, 0, 800, 600) becomes (-4, -30, 804, 604).
void AdjustWindowRect(RECT* rect, uint32_t style)
{
    if (!rect) return;
    const RECT frame = FrameOf(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
}

// Runs the window's procedure before returning, whereas PostMessage only queues and leaves
// delivery to the pump.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    StatePtr state = Find(window);
    if (!state) return 0;
    return Dispatch(state, message, wParam, lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    StatePtr state = Find(window);
    if (!state) return false;
    state->posted.push_back({message, wParam, lParam});
    return true;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (uint32_t(lParam) & KF_ALTDOWN_BIT)) {
        // Goes through the window's own procedure, which can refuse to close by not passing
        // WM_CLOSE on. If it arrives here, only a flag is set; the window stays until
        // DestroyGameWindow.
        SendMessage(window, WM_CLOSE, 0, 0);
    } else if (message == WM_CLOSE) {
        if (StatePtr state = Find(window)) state->close_requested = true;
    }
    return 0;
}

void PumpMessages()
{
    // With no windows SDL is not polled at all, so its queue is left alone.
    if (Snapshot().empty()) return;
    SDL_Event event;
    for (;;) {
        // Checked before every SDL event, so a message posted by a handler arrives ahead of the
        // next input.
        if (DeliverPosted()) continue;
        if (!SDL_PollEvent(&event)) break;
        // Ends this round after a paint; events still queued wait for the next call.
        if (Translate(event)) break;
    }
}

bool IsCloseRequested(HWND window)
{
    StatePtr state = Find(window);
    return state && state->close_requested;
}

bool HasFocus(HWND window)
{
    if (StatePtr state = Find(window)) return state->focus;
    // A window of someone else (an editor host's): SDL's own view.
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS);
}

// Calls are counted: after two hides the count is -2 and it takes two shows to bring the pointer
// back.
int ShowCursor(bool show)
{
    Layer& layer = TheLayer();
    layer.cursor_count += show ? 1 : -1;
    ApplyCursor();
    return layer.cursor_count;
}

HCURSOR LoadArrowCursor()
{
    // Points into the layer, so callers must not free it; ApplyCursor makes the SDL cursor behind
    // it when needed.
    return &TheLayer().arrow;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    Layer& layer = TheLayer();
    HCURSOR previous = layer.cursor;
    layer.cursor = cursor;
    ApplyCursor();
    return previous;
}

bool SetCursorPos(int32_t x, int32_t y)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    bool moved = SDL_WarpMouseGlobal(x, y) == 0;
    if (!moved) {
        // Without free warping the pointer can be put only over a window of ours: the focused one.
        StatePtr target;
        for (const StatePtr& state : Snapshot()) {
            // Takes the first window, then switches to a focused one if there is one, so an
            // unfocused window serves only as the fallback.
            if (!target || (state->focus && !target->focus)) target = state;
        }
        if (target) {
            int32_t ox = 0, oy = 0;
            GetClientOrigin(target->window, &ox, &oy);
            SDL_WarpMouseInWindow(target->window, x - ox, y - oy);
            moved = true;
        }
    }
    return moved;
}

void ClipCursor(const RECT* rect)
{
    const std::vector<StatePtr> windows = Snapshot();
    if (!rect) {
        // Lifting the clip goes through all windows, since focus may have moved since the clip was
        // set.
        for (const StatePtr& state : windows) {
            if (!state->clipped) continue;
            state->clipped = false;
            SDL_SetWindowMouseRect(state->window, nullptr);
            SDL_SetWindowGrab(state->window, SDL_FALSE);
        }
        return;
    }
    StatePtr target;
    for (const StatePtr& state : windows) {
        if (!target || (state->focus && !target->focus)) target = state;
    }
    if (!target) return;
    int32_t ox = 0, oy = 0;
    GetClientOrigin(target->window, &ox, &oy);
    // SDL wants the area relative to the client: a left edge of 110 with the client at 100 becomes
    // 10. An inverted rectangle gets size 0 instead of a negative one.
    const SDL_Rect area{rect->left - ox, rect->top - oy, std::max(rect->right - rect->left, 0),
                        std::max(rect->bottom - rect->top, 0)};
    target->clipped = true;
    target->clip = *rect;
    SDL_SetWindowMouseRect(target->window, &area);
    SDL_SetWindowGrab(target->window, SDL_TRUE);
}

bool GetClipCursor(HWND window, RECT* rect)
{
    StatePtr state = Find(window);
    if (!state || !state->clipped) return false;
    if (rect) *rect = state->clip;
    return true;
}

void SetCapture(HWND window)
{
    if (!Find(window)) return;
    TheLayer().capture = window;
    SDL_CaptureMouse(SDL_TRUE);
}

void ReleaseCapture()
{
    Layer& layer = TheLayer();
    // Without a capture this returns early, so SDL's mouse capture is not touched.
    if (!layer.capture) return;
    layer.capture = nullptr;
    SDL_CaptureMouse(SDL_FALSE);
}

HWND GetCapture()
{
    return TheLayer().capture;
}

void ResetWindowStatics()
{
    // Iterates over a copy because DestroyGameWindow removes each window from the layer's list.
    for (const StatePtr& state : Snapshot()) DestroyGameWindow(state->window);
    Layer& layer = TheLayer();
    // Reset after the windows are gone, so changes made by WM_DESTROY handlers are undone too.
    layer.cursor_count = 0;
    layer.cursor = &layer.arrow;
    layer.capture = nullptr;
}

}  // namespace tvk::platform
