/*
 * Sets up key bindings, an offscreen window and an input interface, so that tests can push made-up
 * key and mouse events and then call Poll to have them processed. Bindings and window are global
 * state, so only one rig should live at a time.
 */
#include "support/InputRig.h"

#include "input/KeyBindings.h"
#include "platform/InputInterface.h"
#include "platform/Window.h"
#include "support/SdlEvents.h"

namespace tvk::test {

const char* const kGuiBindings = R"(#gui
{
    Up = Up, KeyPress
    Down = Down, KeyPress
    Left = Left, KeyPress
    Right = Right, KeyPress
    Accept = Enter, KeyButton
    Accept2 = NumpadEnter, KeyButton
    Back = Escape, KeyButton
    GameMenu = F10, KeyButton
    SkipCutscene = Space, KeyButton
    Mouse1 = Mouse1, KeyPress
    Mouse2 = Mouse2, KeyPress
    MouseHorizontal = MouseHorizontal, AxisRel
    MouseVertical = MouseVertical, AxisRel
    MouseWheelUp = MouseWheelUp, KeyButton
    MouseWheelDown = MouseWheelDown, KeyButton
}
)";

InputRig::InputRig(const std::string& bindings)
{
    roots.data().write("config/key_binding.txt", bindings);
    // Clears bindings left by earlier code before the new file is read, which must already be
    // written.
    csKeyBindings::DestroyAll();
    csKeyBindings::Create("config\\key_binding.txt", "gui");
    UseOffscreenVideo();
    platform::WindowDesc desc;
    desc.title = "input";
    window = platform::CreateGameWindow(desc);
    input = std::make_unique<InputInterface>();
    const InputInterface::DeviceBlock block{window, nullptr};
    input->Initialize(&block);
}

InputRig::~InputRig()
{
    // The interface was initialized with the window, so it goes before the window state is reset.
    input.reset();
    platform::ResetWindowStatics();
    csKeyBindings::DestroyAll();
}

void InputRig::Key(SDL_Scancode key, bool down) { PushKey(window, key, down); }
void InputRig::Button(uint8_t button, bool down) { PushButton(window, button, down); }
// The pointer position stays at 10, 10; only the relative movement varies.
void InputRig::Motion(int32_t dx, int32_t dy) { PushMotion(window, 10, 10, dx, dy); }
void InputRig::Wheel(int32_t notches) { PushWheel(window, notches); }

void InputRig::Poll()
{
    input->Poll();
    platform::PumpMessages();
}

}  // namespace tvk::test
