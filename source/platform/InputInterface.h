// InputInterface.h: the PC keyboard and mouse front of the engine.
//
// Turns the state of the keyboard and mouse devices (isDirectInputClass) into per-key states on
// one index space of 119 named entries, the key-name table: keyboard keys 2 to 103, mouse buttons
// 106 to 111 (four buttons, then "MouseWheelUp" and "MouseWheelDown", which read as held in a poll
// after the wheel turned away from or towards the user) and mouse axes 114 to 116 (X, Y and wheel
// motion). The entries whose names begin with two underscores mark ranges and never read as
// pressed. Key-binding files, the console, the settings and the controllers name keys through
// this table (names compare without case).
//
// `Poll`, once a frame on the main thread, reads the devices and keeps for every key and button:
// held now, went down in this poll, and a toggle that flips on each press; and for each axis a
// smoothed value: motion / 100 clamped to -1 .. 1, averaged with the previous value. Every
// registered callback is called, in registration order, for each key or button whose held state
// changed (index, down).
//
// With the environment variable TVK_INPUT_SCRIPT naming a file, the interface also plays that
// scripted input (platform/InputScript.h) into the window before each poll, through SDL's event
// queue like a player's keys; a script that counts only the frames of play ("clock play") does not
// count the polls made while its clock is held (a map loads).
//
// Queries take a controller number, which the PC ignores, and answer false (or 0 for axes) for
// any index outside their range.
#pragma once

#include <memory>
#include <span>

#include "platform/InputInterfaceBase.h"
#include "platform/WindowMessages.h"

class isDirectInputClass;
class InputScript;

class InputInterface : public InputInterfaceBase {
public:
    static constexpr int32_t FIRST_KEY = 2;      // "Escape"
    static constexpr int32_t LAST_KEY = 103;     // "NumpadEnter"
    static constexpr int32_t FIRST_BUTTON = 106; // "Mouse1"
    static constexpr int32_t LAST_BUTTON = 111;  // "MouseWheelDown"
    static constexpr int32_t FIRST_AXIS = 114;   // "MouseHorizontal"
    static constexpr int32_t LAST_AXIS = 116;    // "MouseScroll"
    static constexpr int32_t KEY_COUNT = LAST_KEY - FIRST_KEY + 1;
    static constexpr int32_t BUTTON_COUNT = LAST_BUTTON - FIRST_BUTTON + 1;
    static constexpr int32_t AXIS_COUNT = LAST_AXIS - FIRST_AXIS + 1;
    static constexpr int32_t KEY_NAME_COUNT = 119;

    // One entry of the key-name table; keyboard entries carry their keyboard-state code.
    struct KeyName {
        int32_t index;
        const char* name;
        uint8_t code;  // 0 for entries that are not keyboard keys
    };

    // What the devices are made for: the game window and the program's instance.
    struct DeviceBlock {
        HWND window;
        HINSTANCE instance;
    };

    InputInterface();
    ~InputInterface() override;

    // With a device block, makes and initialises the devices for its window (a failure leaves the
    // interface reading nothing held); in every case clears all key, button, toggle and axis state.
    void Initialize(const DeviceBlock* block);

    void Poll();
    // While held, the input script's clock stands still: the frames a map loads in are not paced,
    // so their number depends on the machine, and a script counted through them would act at a
    // different moment of play in every run.
    void HoldScriptClock(bool held) { m_script_clock_held = held; }

    // The index of a name in the key-name table, without regard to case; -1 when absent.
    static int32_t GetKeyIndex(const char* name);
    static std::span<const KeyName> GetKeyNames();
    // The name a player reads for a key ("Enter", "Mouse 1", "Mouse Wheel Up"); null for an index
    // that names no key or button.
    static const char* GetKeyDisplayName(int32_t index);

    bool IsKeyPressed(int32_t controller, int32_t key) const;  // held now
    bool IsKeyDown(int32_t controller, int32_t key) const;     // went down in the last poll
    bool IsKeyToggled(int32_t controller, int32_t key) const;
    float GetAxisValue(int32_t controller, int32_t axis) const;

    // Appends the callback unless it is registered already; answers its position in the list.
    int32_t AddCallback(InputCallback callback);
    // Removes it (later entries move up one place); nothing when it is not registered.
    void RemoveCallback(InputCallback callback);

    // Every key and button reads as neither held nor just pressed (toggles and axes stay).
    void ResetKeyStates();

    // The left-handed stick layout of the console pads; kept for the controllers, unused by the
    // keyboard and mouse.
    void SetSouthPaw(bool on) { m_south_paw = on; }
    bool IsSouthPaw() const { return m_south_paw; }

    isDirectInputClass* GetDirectInput() { return m_direct_input.get(); }

private:
    void Update(int32_t index, bool down, bool& held, bool& pressed, bool& toggled);

    bool m_key_held[KEY_COUNT];
    bool m_key_pressed[KEY_COUNT];
    bool m_key_toggled[KEY_COUNT];
    bool m_button_held[BUTTON_COUNT];
    bool m_button_pressed[BUTTON_COUNT];
    bool m_button_toggled[BUTTON_COUNT];
    float m_axis[AXIS_COUNT];
    float m_axis_previous[AXIS_COUNT];
    std::unique_ptr<isDirectInputClass> m_direct_input;
    // Scripted input (TVK_INPUT_SCRIPT) and the number of polls so far that were not held, its clock.
    std::unique_ptr<InputScript> m_script;
    HWND m_script_window = nullptr;
    uint32_t m_polls = 0;
    bool m_script_clock_held = false;
    bool m_south_paw = false;
};
