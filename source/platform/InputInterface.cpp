/*
 * Turns the device state read in each poll into held, pressed and toggled flags for keys and
 * buttons and a smoothed value for each axis. Initialize makes the devices and may load an input
 * script. Each Poll then plays the script events that are due, reads both devices, and passes the
 * keys and after them the buttons through Update, which stores the flags and calls the callbacks.
 * The axes are worked out last. The queries only read the arrays the latest poll left, so their
 * answers stand still between polls.
 */
#include "platform/InputInterface.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "platform/InputScript.h"
#include "platform/isDirectInputClass.h"

namespace {

using KeyName = InputInterface::KeyName;

// Each row must stand at the position given by its index, because Poll, GetKeyDisplayName and the
// script parser subscript the table directly. The code is the byte to look at in the keyboard
// state: row 16, "1", reads byte 0x02.
constexpr KeyName kKeyNames[InputInterface::KEY_NAME_COUNT] = {
    {0, "Nothing", 0}, {1, "__KeyboardBegin", 0},
    {2, "Escape", 0x01}, {3, "F1", 0x3B}, {4, "F2", 0x3C}, {5, "F3", 0x3D}, {6, "F4", 0x3E},
    {7, "F5", 0x3F}, {8, "F6", 0x40}, {9, "F7", 0x41}, {10, "F8", 0x42}, {11, "F9", 0x43},
    {12, "F10", 0x44}, {13, "F11", 0x57}, {14, "F12", 0x58}, {15, "Grave", 0x29},
    {16, "1", 0x02}, {17, "2", 0x03}, {18, "3", 0x04}, {19, "4", 0x05}, {20, "5", 0x06},
    {21, "6", 0x07}, {22, "7", 0x08}, {23, "8", 0x09}, {24, "9", 0x0A}, {25, "0", 0x0B},
    {26, "Minus", 0x0C}, {27, "Equals", 0x0D}, {28, "Backspace", 0x0E}, {29, "Tab", 0x0F},
    {30, "Q", 0x10}, {31, "W", 0x11}, {32, "E", 0x12}, {33, "R", 0x13}, {34, "T", 0x14},
    {35, "Y", 0x15}, {36, "U", 0x16}, {37, "I", 0x17}, {38, "O", 0x18}, {39, "P", 0x19},
    {40, "LeftBracket", 0x1A}, {41, "RightBracket", 0x1B}, {42, "BackSlash", 0x2B},
    {43, "CapsLock", 0x3A}, {44, "A", 0x1E}, {45, "S", 0x1F}, {46, "D", 0x20}, {47, "F", 0x21},
    {48, "G", 0x22}, {49, "H", 0x23}, {50, "J", 0x24}, {51, "K", 0x25}, {52, "L", 0x26},
    {53, "Semicolon", 0x27}, {54, "Apostrophe", 0x28}, {55, "Enter", 0x1C},
    {56, "LeftShift", 0x2A}, {57, "Z", 0x2C}, {58, "X", 0x2D}, {59, "C", 0x2E}, {60, "V", 0x2F},
    {61, "B", 0x30}, {62, "N", 0x31}, {63, "M", 0x32}, {64, "Comma", 0x33}, {65, "Period", 0x34},
    {66, "Slash", 0x35}, {67, "RightShift", 0x36}, {68, "LeftCtrl", 0x1D}, {69, "LeftAlt", 0x38},
    {70, "Space", 0x39}, {71, "RightAlt", 0xB8}, {72, "RightCtrl", 0x9D},
    {73, "PrintScreen", 0xB7}, {74, "ScrollLock", 0x46}, {75, "Pause", 0xC5},
    {76, "Insert", 0xD2}, {77, "Home", 0xC7}, {78, "PageUp", 0xC9}, {79, "Delete", 0xD3},
    {80, "End", 0xCF}, {81, "PageDown", 0xD1}, {82, "Up", 0xC8}, {83, "Left", 0xCB},
    {84, "Down", 0xD0}, {85, "Right", 0xCD}, {86, "NumLock", 0x45}, {87, "NumpadSlash", 0xB5},
    {88, "NumpadStar", 0x37}, {89, "NumpadMinus", 0x4A}, {90, "Numpad7", 0x47},
    {91, "Numpad8", 0x48}, {92, "Numpad9", 0x49}, {93, "Numpad4", 0x4B}, {94, "Numpad5", 0x4C},
    {95, "Numpad6", 0x4D}, {96, "NumpadPlus", 0x4E}, {97, "Numpad1", 0x4F},
    {98, "Numpad2", 0x50}, {99, "Numpad3", 0x51}, {100, "Numpad0", 0x52},
    {101, "NumpadPeriod", 0x53}, {102, "NumpadEquals", 0x8D}, {103, "NumpadEnter", 0x9C},
    {104, "__KeyboardEnd", 0}, {105, "__MouseButtonBegin", 0}, {106, "Mouse1", 0},
    {107, "Mouse2", 0}, {108, "Mouse3", 0}, {109, "Mouse4", 0}, {110, "MouseWheelUp", 0},
    {111, "MouseWheelDown", 0}, {112, "__MouseButtonEnd", 0}, {113, "__MouseAxisBegin", 0},
    {114, "MouseHorizontal", 0}, {115, "MouseVertical", 0}, {116, "MouseScroll", 0},
    {117, "__MouseAxisEnd", 0}, {118, "__LastEntry", 0},
};

// Axis values are device counts scaled so that 100 counts in one poll reach full deflection.
constexpr float kCountsPerUnit = 100.0f;

bool IsKey(int32_t key) { return key >= InputInterface::FIRST_KEY && key <= InputInterface::LAST_KEY; }
bool IsButton(int32_t key) { return key >= InputInterface::FIRST_BUTTON && key <= InputInterface::LAST_BUTTON; }

}  // namespace

// The flag and axis arrays have no initialisers in the class, so they hold no defined values until
// they are filled here.
InputInterface::InputInterface()
{
    ResetKeyStates();
    std::fill(std::begin(m_key_toggled), std::end(m_key_toggled), false);
    std::fill(std::begin(m_button_toggled), std::end(m_button_toggled), false);
    std::fill(std::begin(m_axis), std::end(m_axis), 0.0f);
    std::fill(std::begin(m_axis_previous), std::end(m_axis_previous), 0.0f);
}

// Defined here because the header only forward-declares the device and script classes, and their
// unique_ptr members need the complete types to delete them.
InputInterface::~InputInterface() = default;

void InputInterface::Initialize(const DeviceBlock* block)
{
    // A null block keeps the present devices, script and poll count, and only clears the state
    // below.
    if (block) {
        m_direct_input = std::make_unique<isDirectInputClass>();
        m_direct_input->Initialize(block->window, block->instance);
        m_script_window = block->window;
        m_polls = 0;
        // The old script goes first, so that it does not play on when the variable is unset or the
        // new file fails to load.
        m_script.reset();
        const char* script = std::getenv("TVK_INPUT_SCRIPT");
        if (script && *script && block->window) m_script = InputScript::LoadFile(script);
    }
    ResetKeyStates();
    std::fill(std::begin(m_key_toggled), std::end(m_key_toggled), false);
    std::fill(std::begin(m_button_toggled), std::end(m_button_toggled), false);
    std::fill(std::begin(m_axis), std::end(m_axis), 0.0f);
    std::fill(std::begin(m_axis_previous), std::end(m_axis_previous), 0.0f);
}

void InputInterface::Update(int32_t index, bool down, bool& held, bool& pressed, bool& toggled)
{
    // Must come before held is overwritten, since it compares with the previous poll. For a key
    // down in three polls and then up, pressed reads true, false, false, false, the toggle flips
    // once, and the callbacks run in the first and fourth polls.
    pressed = down && !held;
    if (pressed) toggled = !toggled;
    const bool changed = held != down;
    // Stored before the callbacks run, so a callback that asks about this key gets the new state.
    // Keys with a higher index, and the axes, still show the previous poll.
    held = down;
    if (!changed) return;
    // A callback may register or remove callbacks; walk a copy of the list as it stood.
    const Array<InputCallback, 0, 4> callbacks = m_callbacks;
    for (int32_t i = 0; i < callbacks.GetCount(); ++i) callbacks.GetData()[i](index, down);
}

void InputInterface::Poll()
{
    if (!m_direct_input) return;
    // The clock stands still only when it is held and the loaded script counts play alone;
    // otherwise polls count on during a hold.
    if (!m_script_clock_held || !m_script || !m_script->CountsPlayOnly()) {
        // Played before the devices are read, because they gather events as these are queued, so
        // scripted input counts in this same poll. The count goes up afterwards, which makes the
        // first poll frame 0.
        if (m_script) m_script->Play(m_polls, m_script_window);
        ++m_polls;
    }

    m_direct_input->PollKeyboard();
    m_direct_input->PollMouse();

    const uint8_t* keys = m_direct_input->GetKeyboardState();
    for (int32_t index = FIRST_KEY; index <= LAST_KEY; ++index) {
        const int32_t slot = index - FIRST_KEY;
        const bool down = keys[kKeyNames[index].code] & 0x80;
        Update(index, down, m_key_held[slot], m_key_pressed[slot], m_key_toggled[slot]);
    }

    const tvk::platform::MouseDeviceState& mouse = m_direct_input->GetMouseState();
    for (int32_t slot = 0; slot < BUTTON_COUNT; ++slot) {
        bool down = false;
        // Slots 0 to 3 are real buttons; 4 and 5 are made from the sign of the wheel motion. A z
        // of 240 is two notches but still a single press of slot 4.
        if (slot < 4) down = mouse.buttons[slot] & 0x80;
        else if (slot == 4) down = mouse.z > 0;
        else down = mouse.z < 0;
        Update(FIRST_BUTTON + slot, down, m_button_held[slot], m_button_pressed[slot], m_button_toggled[slot]);
    }

    const int32_t motion[AXIS_COUNT] = {mouse.x, mouse.y, mouse.z};
    for (int32_t axis = 0; axis < AXIS_COUNT; ++axis) {
        // From rest, 50 counts give 0.5, smoothed to 0.25. One wheel notch of 120 is clamped to 1
        // and gives 0.5.
        const float value = std::clamp(float(motion[axis]) / kCountsPerUnit, -1.0f, 1.0f);
        const float smoothed = (m_axis_previous[axis] + value) * 0.5f;
        m_axis[axis] = smoothed;
        // The smoothed value is kept, not the raw one, so after motion stops the axis halves in
        // each poll (0.25, 0.125, and so on) instead of dropping straight to 0.
        m_axis_previous[axis] = smoothed;
    }
}

int32_t InputInterface::GetKeyIndex(const char* name)
{
    if (!name) return -1;
    for (const KeyName& entry : kKeyNames) {
        // Range markers and "Nothing" match too, so a result other than -1 may still be no key;
        // callers that need one check the range.
        if (strcasecmp(entry.name, name) == 0) return entry.index;
    }
    return -1;
}

const char* InputInterface::GetKeyDisplayName(int32_t index)
{
    // The mouse's names are spelled out; the keys read as the table names them.
    static constexpr const char* kMouseNames[] = {"Mouse 1", "Mouse 2", "Mouse 3", "Mouse 4", "Mouse Wheel Up",
                                                  "Mouse Wheel Down"};
    if (IsButton(index)) return kMouseNames[index - FIRST_BUTTON];
    return IsKey(index) ? kKeyNames[index].name : nullptr;
}

std::span<const InputInterface::KeyName> InputInterface::GetKeyNames()
{
    return kKeyNames;
}

bool InputInterface::IsKeyPressed(int32_t, int32_t key) const
{
    if (IsKey(key)) return m_key_held[key - FIRST_KEY];
    if (IsButton(key)) return m_button_held[key - FIRST_BUTTON];
    return false;
}

bool InputInterface::IsKeyDown(int32_t, int32_t key) const
{
    if (IsKey(key)) return m_key_pressed[key - FIRST_KEY];
    if (IsButton(key)) return m_button_pressed[key - FIRST_BUTTON];
    return false;
}

bool InputInterface::IsKeyToggled(int32_t, int32_t key) const
{
    if (IsKey(key)) return m_key_toggled[key - FIRST_KEY];
    if (IsButton(key)) return m_button_toggled[key - FIRST_BUTTON];
    return false;
}

float InputInterface::GetAxisValue(int32_t, int32_t axis) const
{
    if (axis < FIRST_AXIS || axis > LAST_AXIS) return 0.0f;
    return m_axis[axis - FIRST_AXIS];
}

int32_t InputInterface::AddCallback(InputCallback callback)
{
    for (int32_t i = 0; i < m_callbacks.GetCount(); ++i) {
        // The position holds only until an earlier callback is removed.
        if (m_callbacks.GetData()[i] == callback) return i;
    }
    return m_callbacks.Add(callback);
}

void InputInterface::RemoveCallback(InputCallback callback)
{
    for (int32_t i = 0; i < m_callbacks.GetCount(); ++i) {
        if (m_callbacks.GetData()[i] == callback) {
            // AddCallback keeps entries unique, so one removal is enough.
            m_callbacks.RemoveAt(i);
            return;
        }
    }
}

void InputInterface::ResetKeyStates()
{
    // No callback hears of this clearing. A key that is still down at the next poll therefore
    // counts as a new press: its toggle flips and the callbacks are called.
    std::fill(std::begin(m_key_held), std::end(m_key_held), false);
    std::fill(std::begin(m_key_pressed), std::end(m_key_pressed), false);
    std::fill(std::begin(m_button_held), std::end(m_button_held), false);
    std::fill(std::begin(m_button_pressed), std::end(m_button_pressed), false);
}
