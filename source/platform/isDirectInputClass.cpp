#include "platform/isDirectInputClass.h"

#include <cstring>

using tvk::platform::DeviceResult;

isDirectInputClass::~isDirectInputClass()
{
    // Devices go before the system that feeds them.
    m_keyboard.reset();
    m_mouse.reset();
    m_input_system.reset();
}

bool isDirectInputClass::Initialize(HWND window, HINSTANCE)
{
    if (m_input_system) return false;
    m_input_system = tvk::platform::InputSystem::Create();
    if (!m_input_system) return false;
    m_keyboard = m_input_system->CreateKeyboard(window);
    if (!m_keyboard) return false;
    m_keyboard->Acquire();
    m_mouse = m_input_system->CreateMouse(window);
    if (!m_mouse) return false;
    m_mouse->Acquire();
    return true;
}

namespace {

// The read of one device: a lost device is flushed and acquired again, and the frame reads as
// nothing held; any other failure also reads as nothing held.
template <class Device, class Buffer>
void PollDevice(Device* device, Buffer& buffer)
{
    const DeviceResult result = device ? device->GetState(buffer) : DeviceResult::Failed;
    if (result == DeviceResult::Ok) return;
    if (result == DeviceResult::Lost) {
        device->Flush();
        device->Acquire();
    }
    std::memset(&buffer, 0, sizeof(buffer));
}

}  // namespace

void isDirectInputClass::PollKeyboard()
{
    PollDevice(m_keyboard.get(), m_keyboard_state);
}

void isDirectInputClass::PollMouse()
{
    PollDevice(m_mouse.get(), m_mouse_state);
}
