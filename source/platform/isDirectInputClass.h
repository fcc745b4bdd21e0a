// isDirectInputClass.h: the PC keyboard and mouse devices behind the input front.
//
// Owns the input system and its two devices (platform/InputDevice.h), both exclusive to the game
// window while it has the focus, and fetches their state once a frame for InputInterface. A
// device that was lost (the window lost the focus) or never acquired reads as all keys and
// buttons up and no motion in that frame and is acquired again, so held keys release and press
// again when the focus returns. A device that could not be made reads the same way, every frame.
#pragma once

#include <memory>

#include "platform/InputDevice.h"
#include "platform/WindowMessages.h"

class isDirectInputClass {
public:
    isDirectInputClass() = default;
    virtual ~isDirectInputClass();
    isDirectInputClass(const isDirectInputClass&) = delete;
    isDirectInputClass& operator=(const isDirectInputClass&) = delete;

    // Makes the input system, then the keyboard and the mouse for the window, acquiring each
    // (an acquisition that fails is retried by the polls). False on the first step that fails,
    // and when the devices were made before; what was made stays until the destructor.
    bool Initialize(HWND window, HINSTANCE instance);

    // Fetch the devices' state into the buffers below; see the banner for lost devices.
    void PollKeyboard();
    void PollMouse();

    // High bit set while down, indexed by keyboard-state code.
    const uint8_t* GetKeyboardState() const { return m_keyboard_state; }
    const tvk::platform::MouseDeviceState& GetMouseState() const { return m_mouse_state; }

private:
    std::unique_ptr<tvk::platform::InputSystem> m_input_system;
    std::unique_ptr<tvk::platform::KeyboardDevice> m_keyboard;
    std::unique_ptr<tvk::platform::MouseDevice> m_mouse;
    uint8_t m_keyboard_state[tvk::platform::kKeyboardStateSize] = {};
    tvk::platform::MouseDeviceState m_mouse_state{};
};
