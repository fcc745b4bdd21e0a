// InputDevice.h: the keyboard and the mouse as devices that the engine reads once a frame.
//
// The engine reads its keyboard and mouse as state, not as messages: a 256-byte keyboard state
// indexed by keyboard-state code (platform/KeyCodes.h), high bit set while the key is down, and a
// 16-byte mouse state with the X, Y and wheel motion since the last read and four button bytes.
// These devices gather that state from SDL's input events at the moment SDL queues them (real
// ones while the window layer pumps, and events the program queues itself, such as the scripted
// input of TVK_INPUT_SCRIPT), independently of who later takes them from the queue.
//
// A device belongs to one window and is exclusive to it while acquired: it can be acquired only
// while that window has the focus, and while the mouse is acquired SDL's relative mouse mode hides
// and holds the pointer, so motion is reported without bounds. When the window loses the focus
// the device is lost: its state drops to all keys and buttons up, and reading it reports
// `DeviceResult::Lost` until it is acquired again. Motion and wheel are gathered only while the
// mouse is acquired (in relative mode SDL reports no motion for the program's own pointer moves).
//
// Devices are created by an `InputSystem`, which keeps SDL's video and event source running, and
// must be destroyed before it. Reads run on the main thread; the gathering may run on any thread
// that queues SDL events.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/WindowMessages.h"

namespace tvk::platform {

// The mouse state in its 16-byte form: motion counts since the last read, then the left, right,
// middle and fourth buttons (high bit set while down).
struct MouseDeviceState {
    int32_t x;
    int32_t y;
    int32_t z;  // wheel: 120 a notch, positive away from the user
    uint8_t buttons[4];
};
static_assert(sizeof(MouseDeviceState) == 16);

inline constexpr int kKeyboardStateSize = 256;

enum class DeviceResult {
    Ok,
    Lost,    // lost or not acquired: acquire it again
    Failed,  // the device's window is gone
};

class InputDevice {
public:
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // True when the device is acquired now (its window has the focus).
    bool Acquire();
    void Unacquire();
    bool IsAcquired() const;
    // Drops the motion gathered since the last read.
    void Flush();

    enum class Kind { Keyboard, Mouse };
    struct State;  // the gathered state, shared with SDL's event watch

protected:
    InputDevice(Kind kind, HWND window);
    // Copies the gathered state out (and restarts the motion counts); the result as above.
    DeviceResult Read(void* out);

private:
    std::unique_ptr<State> m_state;
};

class KeyboardDevice final : public InputDevice {
public:
    DeviceResult GetState(uint8_t (&state)[kKeyboardStateSize]) { return Read(state); }

private:
    friend class InputSystem;
    explicit KeyboardDevice(HWND window) : InputDevice(Kind::Keyboard, window) {}
};

class MouseDevice final : public InputDevice {
public:
    DeviceResult GetState(MouseDeviceState& state) { return Read(&state); }

private:
    friend class InputSystem;
    explicit MouseDevice(HWND window) : InputDevice(Kind::Mouse, window) {}
};

class InputSystem {
public:
    // Null when SDL's video and events cannot start.
    static std::unique_ptr<InputSystem> Create();
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Null without a window.
    std::unique_ptr<KeyboardDevice> CreateKeyboard(HWND window);
    std::unique_ptr<MouseDevice> CreateMouse(HWND window);

private:
    InputSystem() = default;
};

// Queues input events for a window as SDL's own backends queue them, so that they reach the
// devices and the window's procedure as a player's input would (scripted input).
void QueueKeyEvent(HWND window, int32_t scancode, bool down);  // SDL scancodes only
void QueueButtonEvent(HWND window, int button, bool down);  // 1 left, 2 right, 3 middle, 4 fourth
// Motion by (dx, dy) counts, the pointer ending at client position (x, y).
void QueueMotionEvent(HWND window, int32_t x, int32_t y, int32_t dx, int32_t dy);
void QueueWheelEvent(HWND window, int32_t notches);  // positive away from the user
void QueueTextEvent(HWND window, const char* utf8);   // split into SDL's text-event size
void QueueFocusEvent(HWND window, bool gained);

}  // namespace tvk::platform
