/*
 * Translates polled action states into GUI messages, one frame at a time. Each frame starts by
 * emptying the shared queue, then the direction, button and mouse steps append to it in a fixed
 * order, and the last step sends game-state events through the GUI host instead. Held flags and
 * timers carried between frames turn plain states into presses, repeats, releases and double
 * clicks. Every read depends on the active schema and player slot, so a step that changes them
 * must put them back.
 */
#include "input/GuiController.h"

#include "foundation/BuildSwitches.h"
#include "input/GuiHost.h"

namespace {

struct Direction {
    const char* action;
    const char* axis;
    float sign;  // the side of the axis that counts
};
// A row's index is sent as the key code, so Up, Down, Left and Right are keys 0 to 3. Reordering
// the rows changes the messages.
constexpr Direction kDirections[4] = {
    {"Up", "UpDown", -1.0f}, {"Down", "UpDown", 1.0f}, {"Left", "LeftRight", -1.0f}, {"Right", "LeftRight", 1.0f}};

// The key codes continue after the four direction codes, so a new button must not reuse 0 to 3. A
// null alternative means the action has a single name.
struct Button {
    const char* action;
    const char* alternative;
    int32_t key;
};
constexpr Button kButtons[] = {
    {"Accept", "Accept2", 4}, {"Back", nullptr, 5},       {"XKey", nullptr, 6},         {"YKey", nullptr, 7},
    {"LBKey", nullptr, 8},    {"RBKey", nullptr, 10},     {"Objectives", nullptr, 12}, {"GameMenu", "GameMenu2", 13},
    {"Interact", nullptr, 14},
};

struct MouseButton {
    const char* action;
    uint32_t press, release, double_click;
};
constexpr MouseButton kMouseButtons[2] = {
    {"Mouse1", GUI_MESSAGE::LBUTTON_DOWN, GUI_MESSAGE::LBUTTON_UP, GUI_MESSAGE::LBUTTON_DBLCLK},
    {"Mouse2", GUI_MESSAGE::RBUTTON_DOWN, GUI_MESSAGE::RBUTTON_UP, GUI_MESSAGE::RBUTTON_DBLCLK},
};

}  // namespace

csGuiController::csGuiController(tvk::GuiMessageQueue& queue) : m_queue(queue)
{
    // Fills schemas 0 to 2 in file order. A virtual call made in a constructor does not reach
    // overrides in classes derived from this one.
    for (const char* file : kBindingFiles) LoadBindings(file, kSection);
}

void csGuiController::Initialize(ControllableObject* object)
{
    csBaseController::Initialize(object);
    // Appends the three files again after those of the constructor. One call brings the list to
    // six sets, which is kGallerySets, so gallery reads then shift from sets 0 to 2 to sets 3 to
    // 5.
    for (const char* file : kBindingFiles) LoadBindings(file, kSection);
}

void csGuiController::OverwriteBindingsWithProfile()
{
    tvk::GuiHost& host = tvk::GuiHost::Get();
    if (!host.HasPlayerData()) return;
    // Every loaded set is changed, not just the active one, so the profile's key holds after a
    // schema switch. Entries may be null, because LoadBindings stores whatever the cache returns.
    for (csKeyBindings* set : m_bindings)
        if (set) set->OverwriteAction("Objectives", host.GetPlayerKeyBinding(0, kObjectivesSlot));
}

void csGuiController::AdvanceTime(float dt)
{
    // Messages not consumed by now are dropped. Clearing must come before the steps below, which
    // only append.
    m_queue.ClearMessageArray();
    Directions(dt);
    Buttons();
    MouseButtons(dt);
    MouseMotion();
    StateEvents();
}

void csGuiController::Directions(float dt)
{
    for (int32_t d = 0; d < 4; ++d) {
        const Direction& direction = kDirections[d];
        bool active = GetActionState(direction.action, KeyPress) != 0.0f;
        if (!active && m_queue.IsMenuStickEnabled())
            active = GetActionState(direction.axis, AxisAbs) * direction.sign > kStickThreshold;
        if (active) {
            if (!m_direction_active[d]) {
                m_queue.PushMessageArray(GUI_MESSAGE::KEY, d, 0);
                // With frames of 0.0625 s, the timer started here reaches 0 at the eighth frame
                // after the press, which sends the first repeat. Later repeats come every second
                // frame.
                m_repeat_timer[d] = kRepeatDelay;
            } else if (m_repeat_timer[d] <= 0.0f) {
                m_queue.PushMessageArray(GUI_MESSAGE::KEY, d, 0);
                // Adding the interval instead of assigning it carries the overshoot of a late
                // frame into the next wait, so the average rate holds.
                m_repeat_timer[d] += kRepeatInterval;
            }
        }
        m_repeat_timer[d] -= dt;
        m_direction_active[d] = active;
    }
}

void csGuiController::Buttons()
{
    for (const Button& button : kButtons) {
        // The two names are joined by a logical OR, so pressing both keys in one frame still sends
        // one message.
        const bool down = WentDown(button.action) || (button.alternative && WentDown(button.alternative));
        if (down) m_queue.PushMessageArray(GUI_MESSAGE::KEY, button.key, 0);
    }
}

void csGuiController::MouseButtons(float dt)
{
    for (int32_t i = 0; i < 2; ++i) {
        const MouseButton& button = kMouseButtons[i];
        const bool held = GetActionState(button.action, KeyPress) != 0.0f;
        if (!held && m_button_held[i]) {
            m_queue.PushMessageArray(button.release, 0, 0);
            m_click_timer[i] = kDoubleClickTime;
        } else if (held && !m_button_held[i]) {
            // With frames of 0.05 s, the 0.125 s set on release has fallen to 0.075 one frame
            // later and 0.025 after two, so a press then is a double click. At the third frame it
            // is below 0 and the press is a plain one.
            m_queue.PushMessageArray(m_click_timer[i] > 0.0f ? button.double_click : button.press, 0, 0);
            m_click_timer[i] = kClickHold;
        }
        m_click_timer[i] -= dt;
        m_button_held[i] = held;
    }
}

void csGuiController::MouseMotion()
{
    // A raw axis value of 0.0125 reads as 12.5 and becomes 2.5, cut to 2 pixels. Fractions are not
    // carried over, so motion below one pixel per frame is lost.
    const int32_t dx = int32_t(GetActionState("MouseHorizontal", AxisRel) * kMouseScale);
    const int32_t dy = int32_t(GetActionState("MouseVertical", AxisRel) * kMouseScale);
    if (dx || dy) m_queue.PushMessageArray(GUI_MESSAGE::MOUSE_MOVE, dx, dy);
    const float up = GetActionState("MouseWheelUp", KeyButton);
    const float down = GetActionState("MouseWheelDown", KeyButton);
    // Up gives 1 and down gives -1. Both in the same frame still send a message, with 0.
    if (up != 0.0f || down != 0.0f) m_queue.PushMessageArray(GUI_MESSAGE::MOUSE_WHEEL, int32_t(up - down), 0);
}

void csGuiController::StateEvents()
{
    tvk::GuiHost& host = tvk::GuiHost::Get();
    if (!g_is_editor_version) {
        if (WentDown("GameMenu") || WentDown("GameMenu2")) host.SendStateEvent("GUI_GameMenu", nullptr);
        if (host.IsShootingGallery() && host.GetPlayerActorCount() > 1) {
            // The second player of a hot-seat gallery opens the menu with its own schema.
            SetActiveSchema(host.GetControlSchema(1));
            // The slot set here counts only while no object is controlled; otherwise GetPlayerSlot
            // takes it from the object.
            SetPlayerSlot(1);
            if (WentDown("GameMenu") || WentDown("GameMenu2")) host.SendStateEvent("GUI_GameMenu", nullptr);
            // Schema and slot must return to the first player, or the next frame's direction,
            // button and mouse reads would use the second player's.
            SetActiveSchema(host.GetControlSchema(0));
            SetPlayerSlot(0);
        }
    }
    // Outside the editor check above, so this event is sent in the editor as well.
    if (WentDown("SkipCutscene")) host.SendStateEvent("GUI_SkipCutscene", nullptr);
}
