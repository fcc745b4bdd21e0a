/*
 * Maps page attributes to event pointers and confirmation settings, then answers menu keys and
 * mouse presses by running those events. Input first passes CanProcessInput, then goes to the
 * handler of its action, and the returned bool tells the caller whether the input was taken.
 * Accept from a key or the left button goes through OnEventAcceptEx, which may open a message page
 * in place of the event. Attributes not handled here, and the text drawing, are left to GuiText.
 * The protected helpers at the end serve widgets built on the button: guarded change events, drags
 * held by the page's capture, and drawing of shared areas.
 */
#include "gui/GuiButton.h"

#include "foundation/StringUtils.h"
#include "gui/Gui.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"
#include "input/GuiHost.h"

GuiButton::GuiButton(GuiPage* page, GuiArea* parent) : GuiText(page, parent) {}

GuiButton::~GuiButton() = default;

bool GuiButton::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    // The event keys share one assignment below; a slot still null after the switch means the key
    // is no event and goes on to the second switch.
    GuiEvent** event_slot = nullptr;
    switch (key) {
    case KEY_ON_KEY_UP: event_slot = &m_on_key_up; break;
    case KEY_ON_KEY_DOWN: event_slot = &m_on_key_down; break;
    case KEY_ON_KEY_LEFT: event_slot = &m_on_key_left; break;
    case KEY_ON_KEY_RIGHT: event_slot = &m_on_key_right; break;
    case KEY_ON_ACCEPT: event_slot = &m_on_accept; break;
    case KEY_ON_CONTEXT: event_slot = &m_on_context; break;
    case KEY_ON_BACK: event_slot = &m_on_back; break;
    case KEY_ON_ENTER: event_slot = &m_on_enter; break;
    case KEY_ON_LEAVE: event_slot = &m_on_leave; break;
    default: break;
    }
    if (event_slot) {
        // A value that is no string is refused and the earlier event stays. Without a page the
        // slot is cleared, yet the attribute counts as taken.
        if (!value.IsString()) return false;
        *event_slot = m_page ? m_page->GetEvent(value.GetString(), false) : nullptr;
        return true;
    }
    const char* text = value.IsString() ? value.GetString() : nullptr;
    bool flag = false;
    uint32_t number = 0;
    switch (key) {
    // The comma expression stores the flag once parsing has succeeded and then yields true, so a
    // text that does not parse leaves the member as it was.
    case KEY_CONFIRM: return text && guiParseBool(text, flag) && (m_confirm = flag, true);
    case KEY_CONFIRM_ALT: return text && guiParseBool(text, flag) && (m_confirm_alt = flag, true);
    case KEY_CONFIRM_CONDITION:
        if (!value.IsString()) return false;
        m_condition = tvk::GuiCopy(text);
        return true;
    case KEY_CONFIRM_MODE:
    case KEY_CONFIRM_MODE_ALT: {
        if (!text) return false;
        // The number is stored even when the text is not known; the result alone tells the caller
        // so.
        const bool known = guiParseMessageButtons(text, number);
        (key == KEY_CONFIRM_MODE ? m_confirm_mode : m_confirm_mode_alt) = number;
        return known;
    }
    case KEY_CONFIRM_TEXT:
    case KEY_CONFIRM_TEXT_ALT: {
        if (!value.IsString()) return false;
        GUI_TEXT_STRING& target = key == KEY_CONFIRM_TEXT ? m_confirm_text : m_confirm_text_alt;
        // The text and the text id attributes fill the same string, so whichever is set last wins;
        // the old content is released before each Init.
        target.Release();
        target.Init(text ? ConvertString(text) : nullptr, guiIsSafeText(text));
        return true;
    }
    case KEY_CONFIRM_TEXT_ID:
    case KEY_CONFIRM_TEXT_ID_ALT: {
        // Parsing comes before the release: an id of 0 or above kMaxTextId is refused with the
        // earlier text intact.
        if (!text || !guiParseUIntRange(text, 1, kMaxTextId, number)) return false;
        GUI_TEXT_STRING& target = key == KEY_CONFIRM_TEXT_ID ? m_confirm_text : m_confirm_text_alt;
        target.Release();
        target.Init(number);
        return true;
    }
    default: return GuiText::SetAttributeVar(key, value, read_only);
    }
}

// The highlight state goes into the rectangle, and OnSetCurrentQuad then lets a derived widget
// place its parts inside it, as GuiChoice does with its arrows.
void GuiButton::SetCurrentQuad(float, const VECTOR4& parent)
{
    m_current_rect = guiBuildQuad(parent, m_place, m_highlighted);
    OnSetCurrentQuad();
}

void GuiButton::Render(float parent_opacity, const VECTOR4& parent) { RenderText(parent_opacity, parent, false); }

// ---- Events ------------------------------------------------------------------------------------

bool GuiButton::RunEvent(GuiEvent* event)
{
    if (!event) return false;
    event->Run(this);
    return true;
}

bool GuiButton::OnEventKeyUp() { return RunEvent(m_on_key_up); }
bool GuiButton::OnEventKeyDown() { return RunEvent(m_on_key_down); }
bool GuiButton::OnEventKeyLeft() { return RunEvent(m_on_key_left); }
bool GuiButton::OnEventKeyRight() { return RunEvent(m_on_key_right); }
bool GuiButton::OnEventEnter() { return RunEvent(m_on_enter); }
bool GuiButton::OnEventLeave() { return RunEvent(m_on_leave); }

bool GuiButton::OnEventAccept()
{
    // The sound follows the run and depends on its result, so a button without the event stays
    // silent.
    const bool ran = RunEvent(m_on_accept);
    if (ran && g_gui) g_gui->PlayMenuSound(kPressSound);
    return ran;
}

bool GuiButton::OnEventContext()
{
    const bool ran = RunEvent(m_on_context);
    if (ran && g_gui) g_gui->PlayMenuSound(kPressSound);
    return ran;
}

bool GuiButton::OnEventBack()
{
    const bool ran = RunEvent(m_on_back);
    if (ran && g_gui) g_gui->PlayMenuSound(kPressSound);
    return ran;
}

// An id other than -1, supplied by the condition, replaces the configured text; with -1 the
// button's own text is shown along with its safe flag. The mode comes from the chosen confirmation
// in both cases.
void GuiButton::ShowConfirmation(bool second, int32_t text_id)
{
    if (!g_gui) return;
    const uint32_t mode = second ? m_confirm_mode_alt : m_confirm_mode;
    const GUI_TEXT_STRING& text = second ? m_confirm_text_alt : m_confirm_text;
    if (text_id != -1) g_gui->ShowErrorMessage(uint32_t(text_id), mode, this, kConfirmPriority);
    else g_gui->ShowErrorMessage(text.text.get(), mode, this, text.safe, kConfirmPriority);
}

// With a condition, a true answer asks the first confirmation and a false one the second, each
// only if its flag is set; otherwise the event runs at once. For example, m_confirm set,
// m_confirm_alt clear and a false answer means no question. Without a condition m_confirm alone
// decides. Opening a message page also returns true, although the event has not run.
bool GuiButton::OnEventAcceptEx()
{
    if (!m_on_accept) return false;
    if (m_condition && (m_confirm || m_confirm_alt)) {
        // -1 stands for "no text given" in ShowConfirmation, so it must be set before the
        // condition gets the chance to write an id.
        int32_t text_id = -1;
        const bool holds = tvk::GuiHost::Get().GetConditionState(m_condition.get(), &text_id);
        if (holds && m_confirm) {
            ShowConfirmation(false, text_id);
            return true;
        }
        if (!holds && m_confirm_alt) {
            ShowConfirmation(true, text_id);
            return true;
        }
    } else if (!m_condition && m_confirm) {
        ShowConfirmation(false, -1);
        return true;
    }
    m_on_accept->Run(this);
    if (g_gui) g_gui->PlayMenuSound(kPressSound);
    return true;
}

// ---- Input -------------------------------------------------------------------------------------

bool GuiButton::Contains(float x, float y) const { return guiInside(m_current_rect, x, y); }

bool GuiButton::OnKeyDown(float, float, int32_t key)
{
    if (!CanProcessInput()) return false;
    switch (key) {
    case 0: return OnEventKeyUp();
    case 1: return OnEventKeyDown();
    case 2: return OnEventKeyLeft();
    case 3: return OnEventKeyRight();
    case 4: return m_on_accept && OnEventAcceptEx();
    case 5: return m_on_back && OnEventBack();
    default: return false;
    }
}

bool GuiButton::OnLButtonDown(float x, float y)
{
    // Without an accept event the click is not taken, even inside the rectangle.
    if (!CanProcessInput() || !Contains(x, y) || !m_on_accept) return false;
    OnEventAcceptEx();
    return true;
}

bool GuiButton::OnRButtonDown(float x, float y)
{
    if (!CanProcessInput() || !Contains(x, y) || !m_on_context) return false;
    OnEventContext();
    return true;
}

// While the guard is set, a widget's setter can refuse changes, as GuiChoice::SetIndex does, so a
// change event that sets the value again does not start itself anew. The guard is written after
// the run, so it must outlive the event.
bool GuiButton::RunGuarded(GuiEvent* event, bool& guard)
{
    if (!event) return false;
    guard = true;
    event->Run(this);
    guard = false;
    return true;
}

void GuiButton::BeginDrag(float x, float y)
{
    // The capture comes first, so an OnMouseMove override that asks the page for it already finds
    // this button.
    if (m_page) m_page->SetCaptuteButton(this);
    OnMouseMove(x, y);
}

bool GuiButton::EndDrag(float x, float y)
{
    if (!m_page || !m_page->GetCaptureButton()) return false;
    // The last move is handled while the capture is still held, so the release point counts as
    // part of the drag.
    OnMouseMove(x, y);
    m_page->SetCaptuteButton(nullptr);
    return true;
}

void GuiButton::RenderSharedArea(GuiArea* area, const VECTOR4& rect, bool highlighted, bool disabled, bool vertical,
                                 float opacity)
{
    if (!area) return;
    // Other widgets draw the same area, so its state is set afresh before each draw; what the
    // previous user left must not show here.
    area->SetHighlited(highlighted, false);
    area->SetDisabled(disabled);
    area->SetVertical(vertical);
    area->Render(opacity, rect);
}
