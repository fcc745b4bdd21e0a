/*
 * Keeps keyboard and mouse state current from SDL's event stream and hands it out as snapshots. An
 * SDL event watch, installed while at least one InputSystem exists, offers each event to the
 * registered devices, and each device takes those of its own window and kind. Read copies the
 * gathered state under the registry's lock. The Queue functions push made-up events down the same
 * path. A device must be acquired while its window has the focus, and must be acquired again after
 * the focus is lost.
 */
#include "platform/InputDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/KeyCodes.h"
#include "platform/SdlEventValues.h"
#include "platform/Video.h"
#include "platform/Window.h"

namespace tvk::platform {

// The registry holds a raw pointer to this from the device's construction to its destruction.
// Kind, window and window_id are set before registration and do not change afterwards, so they are
// read without the lock.
struct InputDevice::State {
    Kind kind;
    HWND window;
    uint32_t window_id;
    // Guarded by the registry's lock (the event watch writes them).
    bool acquired = false;
    bool relative = false;  // main thread only: SDL's relative mouse mode is on for this device
    uint8_t keys[kKeyboardStateSize] = {};
    MouseDeviceState mouse{};
};

namespace {

// The lock guards the device list as well as the devices' gathered state, since SDL may run an
// event watch on another thread.
struct Registry {
    std::mutex lock;
    std::vector<InputDevice::State*> devices;
    int systems = 0;  // main thread only
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// The index of an SDL button in the mouse state; -1 for buttons past the fourth.
int ButtonSlot(uint8_t button)
{
    // SDL numbers the middle button 2 and the right one 3; the mouse state has right in slot 1 and
    // middle in slot 2.
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// Folds one event into one device; the caller holds the registry's lock. Keys and buttons are
// followed even while the device is not acquired, so a later Acquire finds what is already held.
// Motion and wheel count only while it is acquired.
void Gather(InputDevice::State& device, const SDL_Event& event)
{
    const bool keyboard = device.kind == InputDevice::Kind::Keyboard;
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.windowID != device.window_id || event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
        // The device is lost with the focus; nothing held now will report its release.
        device.acquired = false;
        std::memset(device.keys, 0, sizeof(device.keys));
        device.mouse = MouseDeviceState{};
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (keyboard && event.key.windowID == device.window_id) {
            const uint8_t code = KeyCodesForScancode(ScancodeOf(event.key)).state_code;
            // Codes of 0 are skipped, so keys[0] stays 0. A repeated key-down just writes 0x80
            // again.
            if (code != 0) device.keys[code] = event.type == SDL_KEYDOWN ? 0x80 : 0;
        }
        return;
    case SDL_MOUSEMOTION:
        if (!keyboard && device.acquired && event.motion.windowID == device.window_id) {
            // Motion adds up until Read, Flush or a loss of focus sets it back to zero: moves of 3
            // and then -1 read as 2.
            device.mouse.x = SaturatingAdd(device.mouse.x, event.motion.xrel);
            device.mouse.y = SaturatingAdd(device.mouse.y, event.motion.yrel);
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (!keyboard && event.button.windowID == device.window_id) {
            const int slot = ButtonSlot(event.button.button);
            if (slot >= 0) device.mouse.buttons[slot] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        }
        return;
    case SDL_MOUSEWHEEL:
        if (!keyboard && device.acquired && event.wheel.windowID == device.window_id) {
            device.mouse.z = SaturatingAdd(device.mouse.z, WheelDeltaOf(event.wheel));
        }
        return;
    default:
        return;
    }
}

// SDL runs a watch as an event is pushed, not when the program polls it, and ignores the return
// value. The lock is not recursive, so code that holds it must not push events: the watch would
// lock it again on the same thread.
int SDLCALL WatchInput(void*, SDL_Event* event)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (InputDevice::State* device : registry.devices) Gather(*device, *event);
    return 0;
}

// SDL's relative mode is one switch for the whole process, while the flag is kept per device. A
// mouse that did not turn the mode on therefore does not turn it off for another.
void SetRelative(InputDevice::State& state, bool on)
{
    if (state.relative == on) return;
    state.relative = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

// SDL_PushEvent runs the watches before it returns, so a registered device has the new state by
// the time the Queue call ends.
void Push(SDL_Event& event)
{
    event.common.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

}  // namespace

InputDevice::InputDevice(Kind kind, HWND window) : m_state(std::make_unique<State>())
{
    m_state->kind = kind;
    m_state->window = window;
    m_state->window_id = SDL_GetWindowID(window);
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.devices.push_back(m_state.get());
}

// The state has to leave the registry before m_state frees it, or the watch would write through a
// dangling pointer.
InputDevice::~InputDevice()
{
    Unacquire();
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::erase(registry.devices, m_state.get());
}

bool InputDevice::Acquire()
{
    // The window is looked up by its stored id first, so HasFocus is not handed a pointer to a
    // window that has been destroyed.
    if (!SDL_GetWindowFromID(m_state->window_id) || !HasFocus(m_state->window)) return false;
    {
        std::lock_guard<std::mutex> guard(TheRegistry().lock);
        m_state->acquired = true;
    }
    // Done after the lock is released, because an event that SDL sends from within this call would
    // make WatchInput take the same lock.
    if (m_state->kind == Kind::Mouse) SetRelative(*m_state, true);
    return true;
}

void InputDevice::Unacquire()
{
    {
        std::lock_guard<std::mutex> guard(TheRegistry().lock);
        m_state->acquired = false;
    }
    if (m_state->kind == Kind::Mouse) SetRelative(*m_state, false);
}

bool InputDevice::IsAcquired() const
{
    std::lock_guard<std::mutex> guard(TheRegistry().lock);
    return m_state->acquired;
}

// Drops the movement gathered so far but keeps the buttons, which are states and not sums.
void InputDevice::Flush()
{
    std::lock_guard<std::mutex> guard(TheRegistry().lock);
    m_state->mouse.x = m_state->mouse.y = m_state->mouse.z = 0;
}

// The caller's buffer must hold kKeyboardStateSize bytes for a keyboard or one MouseDeviceState
// for a mouse, and is written only when the result is Ok. Failed means the window is gone, Lost
// that the device is not acquired.
DeviceResult InputDevice::Read(void* out)
{
    if (!SDL_GetWindowFromID(m_state->window_id)) return DeviceResult::Failed;
    bool acquired = false;
    {
        std::lock_guard<std::mutex> guard(TheRegistry().lock);
        acquired = m_state->acquired;
        if (acquired && m_state->kind == Kind::Keyboard) {
            std::memcpy(out, m_state->keys, sizeof(m_state->keys));
        } else if (acquired) {
            std::memcpy(out, &m_state->mouse, sizeof(m_state->mouse));
            // Movement is handed out once, so the next read reports only what came after this one.
            m_state->mouse.x = m_state->mouse.y = m_state->mouse.z = 0;
        }
    }
    // On a focus loss the watch clears only the acquired flag, as relative mode belongs to the
    // main thread; the mode is switched off here, at the next Read.
    if (!acquired && m_state->kind == Kind::Mouse) SetRelative(*m_state, false);  // the pointer is free again
    return acquired ? DeviceResult::Ok : DeviceResult::Lost;
}

std::unique_ptr<InputSystem> InputSystem::Create()
{
    if (!AcquireVideo()) return nullptr;
    // Only the first system adds the watch and only the last removes it; a second registration
    // would count each movement twice.
    if (TheRegistry().systems++ == 0) SDL_AddEventWatch(WatchInput, nullptr);
    return std::unique_ptr<InputSystem>(new InputSystem);
}

InputSystem::~InputSystem()
{
    if (--TheRegistry().systems == 0) SDL_DelEventWatch(WatchInput, nullptr);
    ReleaseVideo();
}

std::unique_ptr<KeyboardDevice> InputSystem::CreateKeyboard(HWND window)
{
    // SDL_GetWindowID gives 0 for a window it does not know.
    if (!window || SDL_GetWindowID(window) == 0) return nullptr;
    return std::unique_ptr<KeyboardDevice>(new KeyboardDevice(window));
}

std::unique_ptr<MouseDevice> InputSystem::CreateMouse(HWND window)
{
    if (!window || SDL_GetWindowID(window) == 0) return nullptr;
    return std::unique_ptr<MouseDevice>(new MouseDevice(window));
}

void QueueKeyEvent(HWND window, int32_t scancode, bool down)
{
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_Scancode(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
    Push(event);
}

void QueueButtonEvent(HWND window, int button, bool down)
{
    // Buttons count from 1 in the order of the mouse state's slots: button 2 sends
    // SDL_BUTTON_RIGHT, which lands in slot 1.
    static constexpr uint8_t kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};
    if (button < 1 || button > 4) return;
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = kButtons[button - 1];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    Push(event);
}

void QueueMotionEvent(HWND window, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(window);
    event.motion.x = x;
    event.motion.y = y;
    // The devices here add up only these relative values; x and y do not affect them.
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    Push(event);
}

void QueueWheelEvent(HWND window, int32_t notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(window);
    event.wheel.y = notches;
    event.wheel.preciseY = float(notches);
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(event);
}

void QueueTextEvent(HWND window, const char* utf8)
{
    if (!utf8) return;
    const size_t length = std::strlen(utf8);
    SDL_Event event{};
    // One byte is left for the terminator, which the zeroed event supplies. SDL2's text field has
    // 32 bytes, so 40 ASCII letters go out as pieces of 31 and 9.
    const size_t room = sizeof(event.text.text) - 1;
    for (size_t start = 0; start < length;) {
        size_t end = std::min(length, start + room);
        // Never split a character: back off to the start of the one that does not fit.
        while (end < length && end > start && (uint8_t(utf8[end]) & 0xC0) == 0x80) --end;
        // Reached only when the back-off found nothing but continuation bytes, which valid UTF-8
        // cannot give; cutting at full size keeps the loop moving.
        if (end == start) end = std::min(length, start + room);
        event = SDL_Event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(window);
        std::memcpy(event.text.text, utf8 + start, end - start);
        Push(event);
        start = end;
    }
}

// A loss pushed here clears the window's devices through Gather, as a real one does. A gain
// changes nothing in them, and Acquire still has to be called.
void QueueFocusEvent(HWND window, bool gained)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    event.window.windowID = SDL_GetWindowID(window);
    Push(event);
}

}  // namespace tvk::platform
