// GuiController.h: the GUI's input controller (`csGuiController`): bound GUI actions become the
// GUI's message queue once per frame.
//
// The GUI manager makes one and calls `AdvanceTime` first thing in its own frame step. The step
// empties the queue, then appends: the four directions while held ("Up", "Down", "Left",
// "Right", or the stick axes "UpDown" / "LeftRight" past +-750 while the menu stick is on), at
// once, again after 0.5 s and then every 0.125 s; the buttons that went down this frame (accept,
// back and the further keys); presses, releases and double clicks of "Mouse1" and "Mouse2" (a
// press within 0.125 s of the previous release is a double click); the mouse motion
// ("MouseHorizontal", "MouseVertical" x 0.2, whole pixels); and the wheel. "GameMenu" and
// "SkipCutscene" also send the game-state events "GUI_GameMenu" and "GUI_SkipCutscene". Its sets
// are the "gui" sections of the three single-player binding files (schemas 0 to 2). Main thread.
#pragma once

#include "input/BaseController.h"
#include "input/GuiMessage.h"

class csGuiController : public csBaseController {
public:
    static constexpr float kRepeatDelay = 0.5f;
    static constexpr float kRepeatInterval = 0.125f;
    static constexpr float kDoubleClickTime = 0.125f;
    static constexpr float kClickHold = 0.5f;
    static constexpr float kStickThreshold = 750.0f;
    static constexpr float kMouseScale = 0.2f;
    // The key-binding slot of the profile's "Objectives" key.
    static constexpr int32_t kObjectivesSlot = 17;
    static constexpr const char* kBindingFiles[] = {"config/key_binding.txt", "config/key_binding2.txt",
                                                    "config/key_binding3.txt"};
    static constexpr const char* kSection = "Gui";

    explicit csGuiController(tvk::GuiMessageQueue& queue);

    void Initialize(ControllableObject* object) override;
    void AdvanceTime(float dt) override;
    void OverwriteBindingsWithProfile() override;

private:
    bool WentDown(const char* action) { return GetActionState(action, KeyButton) != 0.0f; }
    void Directions(float dt);
    void Buttons();
    void MouseButtons(float dt);
    void MouseMotion();
    void StateEvents();

    tvk::GuiMessageQueue& m_queue;
    bool m_direction_active[4] = {};
    float m_repeat_timer[4] = {};
    bool m_button_held[2] = {};
    float m_click_timer[2] = {};
};
