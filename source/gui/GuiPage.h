// GuiPage.h: one screen or overlay of the GUI (`GuiPage`), built from a page file.
//
// A page owns everything its file declares: styles, events, actions, skins, animations, and the
// tree of areas and widgets (top-level areas and top-level buttons in two lists). It keeps the focused button, the button
// that holds the mouse, its show and hide transition, the blur timer the manager's background
// blur reads, a delayed "time" event and the history page the manager returns to. The page file
// format and the insert operations are in gui/GuiPageFile.h.
//
// Showing a page runs its show event (its back event when the manager goes back to it) and starts
// the "time" countdown, which runs while GUI time runs and fires the time event once; hiding runs
// the hide event. Transitions ease with the smoothstep over the visible time. Input reaches a page
// only while it is visible and settled: keys move the focus between buttons or run the page's
// actions ("up", "down", "accept", "back" ...), the mouse focuses the button under the pointer.
// Main thread once published.
#pragma once

#include <memory>
#include <vector>

#include "gui/GuiElement.h"
#include "gui/GuiRecords.h"

class GuiAction;
class GuiAnimation;
class GuiArea;
class GuiButton;
class GuiChoice;
class GuiCredits;
class GuiEdit;
class GuiEvent;
class GuiProgress;
class GuiSkin;
class GuiSlider;
class GuiStyle;
class GuiTable;
class GuiText;
class GuiVideo;
class XMLElement;

class GuiPage : public GuiElement {
public:
    static constexpr uint32_t KEY_LAYER = GuiKey("layer");
    static constexpr uint32_t KEY_CURSOR = GuiKey("cursor");
    static constexpr uint32_t KEY_BACKGROUND = GuiKey("background");
    static constexpr uint32_t KEY_BACKGROUND_INGAME = GuiKey("background_ingame");
    static constexpr uint32_t KEY_UNPAUSE = GuiKey("unpause");
    static constexpr uint32_t KEY_VISIBLE = GuiKey("visible");
    static constexpr uint32_t KEY_VISIBLE_TIME = GuiKey("visible_time");
    static constexpr uint32_t KEY_BLUR_TIME = GuiKey("blur_time");
    static constexpr uint32_t KEY_TIME = GuiKey("time");
    static constexpr uint32_t KEY_ON_SHOW = GuiKey("on_show");
    static constexpr uint32_t KEY_ON_HIDE = GuiKey("on_hide");
    static constexpr uint32_t KEY_ON_BACK = GuiKey("on_back");
    static constexpr uint32_t KEY_ON_TIME = GuiKey("on_time");
    static constexpr uint32_t KEY_STYLE = GuiKey("style");
    static constexpr uint32_t KEY_EVENT = GuiKey("event");
    // "Never": a blur time or page time of this value is not set.
    static constexpr float kNever = 666.0f;
    static constexpr int32_t kDefaultPriority = 10;
    // Key codes of page input and the actions they run when nothing else takes them.
    static constexpr int32_t kKeyCount = 15;
    static constexpr const char* kKeyActions[kKeyCount] = {"up",    "down",  "left",  "right", "accept",
                                                           "back",  "xkey",  "ykey",  "lbkey", "ltkey",
                                                           "rbkey", "rtkey", "objectives", "game_menu", "interact"};

    GuiPage();
    ~GuiPage() override;

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    bool GetAttributeVar(uint32_t key, GuiVariable& value) override;
    void OnDestroyText() override;
    virtual void AdvanceTime(float dt);
    virtual void SetCurrentQuad(float pass, const VECTOR4& parent);
    virtual void Render(float opacity, const VECTOR4& parent);

    // ---- Look-ups; with `global`, a failed look-up is repeated in "$globals" (unless this is it).
    GuiStyle* GetStyle(const char* name, bool global) const;
    GuiEvent* GetEvent(const char* name, bool global) const;
    GuiAction* GetAction(const char* name, bool global) const;
    GuiSkin* GetSkin(const char* name, bool global) const;
    GuiAnimation* GetAnimation(const char* name, bool global) const;
    // The page's areas, then each top-level area's tree, then "$globals".
    GuiArea* GetArea(const char* name, bool global) const;
    GuiButton* GetButton(const char* name, bool global) const;
    // `GetArea` / `GetButton` without "$globals", as the kind asked for (none when it is another).
    GuiText* GetText(const char* name) const;
    GuiEdit* GetEdit(const char* name) const;
    GuiVideo* GetVideo(const char* name) const;
    GuiProgress* GetProgress(const char* name) const;
    GuiCredits* GetCredits(const char* name) const;
    GuiSlider* GetSlider(const char* name) const;
    GuiChoice* GetChoice(const char* name) const;
    GuiTable* GetTable(const char* name) const;

    // ---- Building (gui/GuiPageFile.h).
    GuiStyle* InsertStyle(XMLElement* element);
    GuiEvent* InsertEvent(XMLElement* element);
    GuiAction* InsertAction(XMLElement* element);
    GuiSkin* InsertSkin(XMLElement* element);
    GuiAnimation* InsertAnimation(XMLElement* element);
    GuiArea* InsertArea(XMLElement* element);
    GuiArea* InsertText(XMLElement* element);
    GuiArea* InsertEdit(XMLElement* element);
    GuiArea* InsertProgress(XMLElement* element);
    GuiArea* InsertVideo(XMLElement* element);
    GuiArea* InsertCredits(XMLElement* element);
    GuiButton* InsertButton(XMLElement* element);
    GuiButton* InsertSlider(XMLElement* element);
    GuiButton* InsertChoice(XMLElement* element);
    GuiButton* InsertTable(XMLElement* element);
    GuiArea* InsertInclude(XMLElement* element);
    std::vector<std::unique_ptr<GuiStyle>>& GetStyleArray() { return m_styles; }
    std::vector<std::unique_ptr<GuiEvent>>& GetEventArray() { return m_events; }
    std::vector<std::unique_ptr<GuiAction>>& GetActionArray() { return m_actions; }
    std::vector<std::unique_ptr<GuiSkin>>& GetSkinArray() { return m_skins; }
    std::vector<std::unique_ptr<GuiAnimation>>& GetAnimationArray() { return m_animations; }
    std::vector<std::unique_ptr<GuiArea>>& GetAreaArray() { return m_areas; }
    std::vector<std::unique_ptr<GuiButton>>& GetButtonArray() { return m_buttons; }

    // ---- Focus and navigation.
    GuiButton* GetFirstButton() const;
    GuiButton* GetNextButton(GuiButton* start, int32_t direction) const;
    GuiButton* GetMouseButton(float x, float y) const;
    bool SetCurrentButton(GuiButton* button, int32_t direction);
    bool SetCurrentButton(const char* name, int32_t direction);
    GuiButton* GetCurrentButton() const { return m_current_button; }
    GuiButton* GetCaptureButton() const { return m_capture_button; }
    void SetCaptuteButton(GuiButton* button) { m_capture_button = button; }

    // ---- Showing and events.
    void SetVisible(bool visible, bool transition, bool back);
    bool IsVisible() const { return m_visible; }
    bool OnEventShow();
    bool OnEventHide();
    bool OnEventBack();
    bool OnEventTime();
    bool CanProcessInput() const { return m_visible && m_transition_left == 0.0f; }
    bool IsInOnShowTransition() const { return m_transition_left != 0.0f && m_in_show; }
    bool IsInOnHideTransition() const { return m_transition_left != 0.0f && m_in_hide; }
    bool IsInOnBackTransition() const { return m_transition_left != 0.0f && m_in_back; }
    // 666 without a blur time; else the blur's rise (shown) or fall (hidden), 0 .. 1.
    float GetBlurIntensityEx() const;

    // ---- Input (coordinates: the manager's virtual mouse position); true when consumed.
    bool OnKeyDown(float x, float y, int32_t key);
    bool OnMouseMove(float x, float y);
    bool OnLButtonDown(float x, float y);
    bool OnLButtonUp(float x, float y);
    bool OnLButtonDblClk(float x, float y);
    bool OnRButtonDown(float x, float y);
    bool OnRButtonUp(float x, float y);
    bool OnRButtonDblClk(float x, float y);
    bool OnMouseWheel(float x, float y, int32_t delta);

    // ---- Settings.
    bool IsCursor() const { return m_cursor; }
    void SetCursor(bool on) { m_cursor = on; }
    bool IsBackground() const { return m_background; }
    void SetBackground(bool on) { m_background = on; }
    bool IsBackgroundIngame() const { return m_background_ingame; }
    void SetBackgroundIngame(bool on) { m_background_ingame = on; }
    bool IsUnpause() const { return m_unpause; }
    void SetUnpause(bool on) { m_unpause = on; }
    uint32_t GetLayer() const { return m_layer; }
    void SetLayer(uint32_t layer) { m_layer = layer; }
    float GetBlurTime() const { return m_blur_time; }
    void SetBlurTime(float t) { m_blur_time = t; }
    float GetVisibleTime() const { return m_visible_time; }
    float GetTime() const { return m_time; }
    float GetTimeCountdown() const { return m_countdown; }
    float GetLastOpacity() const { return m_last_opacity; }
    GuiPage* GetHistoryPage() const { return m_history; }
    void SetHistoryPage(GuiPage* page) { m_history = page; }
    int32_t GetPriority() const { return m_priority; }
    void SetPriority(int32_t priority) { m_priority = priority; }

private:
    bool RunEvent(GuiEvent* event);
    bool ButtonHandles(bool (GuiButton::*handler)(float, float), float x, float y, bool check_capture);
    // Stops and closes the page's video, when it has an area "video".
    void StopVideo();

    bool m_cursor = false;
    bool m_background = false;
    bool m_background_ingame = false;
    bool m_unpause = true;
    uint32_t m_layer = 1;
    float m_blur_time = kNever;
    bool m_visible = false;
    float m_visible_time = 0.2f;
    GuiEvent* m_on_back = nullptr;
    GuiEvent* m_on_show = nullptr;
    GuiEvent* m_on_hide = nullptr;
    GuiEvent* m_on_time = nullptr;
    float m_time = kNever;
    std::vector<std::unique_ptr<GuiStyle>> m_styles;
    std::vector<std::unique_ptr<GuiEvent>> m_events;
    std::vector<std::unique_ptr<GuiAction>> m_actions;
    std::vector<std::unique_ptr<GuiSkin>> m_skins;
    std::vector<std::unique_ptr<GuiAnimation>> m_animations;
    std::vector<std::unique_ptr<GuiArea>> m_areas;
    std::vector<std::unique_ptr<GuiButton>> m_buttons;
    float m_blur_left = 0.0f;
    float m_transition_left = 0.0f;
    float m_last_opacity = 0.0f;
    float m_countdown = kNever;
    GuiButton* m_current_button = nullptr;
    GuiButton* m_capture_button = nullptr;
    GuiPage* m_history = nullptr;
    int32_t m_priority = kDefaultPriority;
    bool m_in_back = false, m_in_show = false, m_in_hide = false;
};
