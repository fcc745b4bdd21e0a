// GuiButton.h: the focusable, clickable text of menus (`GuiButton`).
//
// A button reacts to the menu keys (0 up, 1 down, 2 left, 3 right, 4 accept, 5 back) and to the
// mouse by running page events: one per direction, accept, context (right button), back, and
// enter and leave when it gains or loses the focus. It can ask for a confirmation through the
// GUI's message pages before its accept event runs, optionally depending on a condition the game
// answers; the message page's answer then drives what follows. A hidden or fading button (or one
// in a hidden or fading area) takes no input. Unlike texts, a button is drawn beyond the
// off-screen margins too. Main thread.
#pragma once

#include <memory>

#include "gui/GuiText.h"

class GuiEvent;

class GuiButton : public GuiText {
public:
    static constexpr uint32_t KEY_ON_KEY_UP = 0x86666D2F;
    static constexpr uint32_t KEY_ON_KEY_DOWN = 0xFB87C2A2;
    static constexpr uint32_t KEY_ON_KEY_LEFT = 0x9D1FB5F1;
    static constexpr uint32_t KEY_ON_KEY_RIGHT = 0x0690066E;
    static constexpr uint32_t KEY_ON_ACCEPT = 0xFCB21AE8;
    static constexpr uint32_t KEY_ON_CONTEXT = 0x5619A9BE;
    static constexpr uint32_t KEY_ON_BACK = 0xDA211A77;
    static constexpr uint32_t KEY_ON_ENTER = 0xF4754EED;
    static constexpr uint32_t KEY_ON_LEAVE = 0xD6B50E53;
    static constexpr uint32_t KEY_CONFIRM = 0xB0965D5E;
    static constexpr uint32_t KEY_CONFIRM_ALT = 0x5074E999;
    static constexpr uint32_t KEY_CONFIRM_CONDITION = 0x59D2D5BD;
    static constexpr uint32_t KEY_CONFIRM_MODE = 0x5F65162B;
    static constexpr uint32_t KEY_CONFIRM_MODE_ALT = 0x7F7E9681;
    static constexpr uint32_t KEY_CONFIRM_TEXT = 0xF324F647;
    static constexpr uint32_t KEY_CONFIRM_TEXT_ALT = 0x916E9F1D;
    static constexpr uint32_t KEY_CONFIRM_TEXT_ID = 0xC39BF806;
    static constexpr uint32_t KEY_CONFIRM_TEXT_ID_ALT = 0xFDDC0F94;
    // The priority of confirmation boxes.
    static constexpr int32_t kConfirmPriority = 10;
    // The menu sound of accept, context and back.
    static constexpr uint32_t kPressSound = 2;

    explicit GuiButton(GuiPage* page = nullptr, GuiArea* parent = nullptr);
    ~GuiButton() override;

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    void SetCurrentQuad(float pass, const VECTOR4& parent) override;
    void Render(float parent_opacity, const VECTOR4& parent) override;

    virtual bool OnKeyDown(float x, float y, int32_t key);
    virtual bool OnLButtonDown(float x, float y);
    virtual bool OnLButtonUp(float, float) { return false; }
    virtual bool OnLButtonDblClk(float x, float y) { return OnLButtonDown(x, y); }
    virtual bool OnRButtonDown(float x, float y);
    virtual bool OnRButtonUp(float, float) { return false; }
    virtual bool OnRButtonDblClk(float x, float y) { return OnRButtonDown(x, y); }
    virtual bool OnMouseMove(float, float) { return false; }
    virtual bool OnMouseWheel(float, float, int32_t) { return false; }

    // Each runs its event with this button; false when none is set.
    bool OnEventKeyUp();
    bool OnEventKeyDown();
    bool OnEventKeyLeft();
    bool OnEventKeyRight();
    bool OnEventEnter();
    bool OnEventLeave();
    // These also request the press sound.
    bool OnEventAccept();
    bool OnEventContext();
    bool OnEventBack();
    // Accept with the confirmation rules; false without an accept event.
    bool OnEventAcceptEx();

    bool HasAcceptEvent() const { return m_on_accept != nullptr; }
    bool HasBackEvent() const { return m_on_back != nullptr; }
    // True when the point lies in the current rectangle (left and top edges included).
    bool Contains(float x, float y) const;

protected:
    // Runs a change event with its guard set (a widget changes nothing while its change event
    // runs); false without an event.
    bool RunGuarded(GuiEvent* event, bool& guard);
    // A drag of this button (a slider's or a table's thumb): the page's mouse capture taken and
    // the pointer's place handled at once; at the release (anywhere) handled once more and the
    // capture given back. `EndDrag` answers whether a drag was held.
    void BeginDrag(float x, float y);
    bool EndDrag(float x, float y);
    // Draws one of the areas widgets share (arrows, scroll track and thumb) in a rectangle of
    // this widget, in the state this widget gives it.
    static void RenderSharedArea(GuiArea* area, const VECTOR4& rect, bool highlighted, bool disabled, bool vertical,
                                 float opacity);

private:
    bool RunEvent(GuiEvent* event);
    // Opens the message page of the first or the second confirmation.
    void ShowConfirmation(bool second, int32_t text_id);

    bool m_confirm = false;
    bool m_confirm_alt = false;
    uint32_t m_confirm_mode = 1;
    uint32_t m_confirm_mode_alt = 1;
    GUI_TEXT_STRING m_confirm_text;
    GUI_TEXT_STRING m_confirm_text_alt;
    std::unique_ptr<char[]> m_condition;
    GuiEvent* m_on_key_up = nullptr;
    GuiEvent* m_on_key_down = nullptr;
    GuiEvent* m_on_key_left = nullptr;
    GuiEvent* m_on_key_right = nullptr;
    GuiEvent* m_on_accept = nullptr;
    GuiEvent* m_on_context = nullptr;
    GuiEvent* m_on_back = nullptr;
    GuiEvent* m_on_enter = nullptr;
    GuiEvent* m_on_leave = nullptr;
};
