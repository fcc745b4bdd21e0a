// GuiMessage.h: the GUI's input messages, as the GUI controller queues them each frame and the
// GUI manager delivers them to its current page.
#pragma once

#include "base/Types.h"

// One message of a frame.
struct GUI_MESSAGE {
    // Types.
    static constexpr uint32_t KEY = 0;  // a: the page's key code (0 up .. 5 back, 6 .. 14 further keys)
    static constexpr uint32_t LBUTTON_DOWN = 1;
    static constexpr uint32_t LBUTTON_UP = 2;
    static constexpr uint32_t LBUTTON_DBLCLK = 3;
    static constexpr uint32_t RBUTTON_DOWN = 4;
    static constexpr uint32_t RBUTTON_UP = 5;
    static constexpr uint32_t RBUTTON_DBLCLK = 6;
    static constexpr uint32_t MOUSE_MOVE = 7;   // a, b: the motion in physical pixels
    static constexpr uint32_t MOUSE_WHEEL = 8;  // a: wheel steps, up minus down

    uint32_t type = KEY;
    int32_t a = 0;
    int32_t b = 0;

    void Init(uint32_t type_, int32_t a_, int32_t b_)
    {
        type = type_;
        a = a_;
        b = b_;
    }
};

namespace tvk {

// Where the GUI controller puts a frame's messages: the GUI manager's queue.
class GuiMessageQueue {
public:
    virtual ~GuiMessageQueue() = default;
    virtual void ClearMessageArray() = 0;
    virtual void PushMessageArray(uint32_t type, int32_t a, int32_t b) = 0;
    // Whether stick deflection turns into direction keys.
    virtual bool IsMenuStickEnabled() const = 0;
};

}  // namespace tvk
