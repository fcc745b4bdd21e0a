/*
 * Runs one GUI page from lookup and building through showing, drawing and input. Names resolve by
 * hash in the page's own lists, then if asked in the "$globals" page, and styles, events and
 * actions found this way run against the page. SetVisible starts the transition and blur timers,
 * AdvanceTime counts them down to exactly zero, and Render turns the time left into an opacity.
 * Input is refused until that transition timer is zero. Focus sits in one current button, a
 * captured button takes mouse moves ahead of it, and the button searches are shared with GuiArea
 * so that the page acts as the root of the tree.
 */
#include "gui/GuiPage.h"

#include <algorithm>
#include <cstring>

#include "foundation/CRC32.h"
#include "files/XMLElement.h"
#include "gui/Gui.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiButton.h"
#include "gui/GuiChoice.h"
#include "gui/GuiCredits.h"
#include "gui/GuiEdit.h"
#include "gui/GuiEvent.h"
#include "gui/GuiLayout.h"
#include "gui/GuiPageFile.h"
#include "gui/GuiParsers.h"
#include "gui/GuiProgress.h"
#include "gui/GuiSkin.h"
#include "gui/GuiSlider.h"
#include "gui/GuiStyle.h"
#include "gui/GuiTable.h"
#include "gui/GuiText.h"
#include "gui/GuiVideo.h"

// Both are defined here rather than in the header because the header only forward-declares the
// types held in the unique_ptr lists, and destroying those lists needs the complete types.
GuiPage::GuiPage() = default;
// Members die in reverse order of declaration, so buttons and areas go before the animations,
// skins, actions, events and styles. Keep that order in the header if elements come to use those
// records while being destroyed.
GuiPage::~GuiPage() = default;

// ---- Look-ups ----------------------------------------------------------------------------------

namespace {

// Compares hashes, not text. With duplicate names the earliest inserted item wins and later ones
// cannot be reached by name.
template <class T>
T* FindByName(const std::vector<std::unique_ptr<T>>& list, uint32_t key)
{
    for (const auto& item : list)
        if (item->GetNameCRC() == key) return item.get();
    return nullptr;
}

// "$globals", when it exists and is not `page`.
GuiPage* Globals(const GuiPage* page)
{
    // Returning null when the page is itself "$globals" keeps a failed lookup from searching the
    // same lists twice.
    GuiPage* globals = g_gui ? g_gui->GetPageSystem() : nullptr;
    return globals != page ? globals : nullptr;
}

// The first of the page's list by name, else (with `global`) of the same list of "$globals".
template <class T>
T* FindInPage(const GuiPage* page, std::vector<std::unique_ptr<T>>& (GuiPage::*list)(), const char* name, bool global)
{
    if (!name) return nullptr;
    // The const_cast is needed because the list getters are non-const; nothing is changed through
    // it. CRC32NoCase makes the lookup ignore case, so "Menu" and "menu" find the same item.
    if (T* found = FindByName((const_cast<GuiPage*>(page)->*list)(), CRC32NoCase(name))) return found;
    GuiPage* globals = global ? Globals(page) : nullptr;
    return globals ? FindByName((globals->*list)(), CRC32NoCase(name)) : nullptr;
}

}  // namespace

GuiStyle* GuiPage::GetStyle(const char* name, bool global) const
{
    return FindInPage(this, &GuiPage::GetStyleArray, name, global);
}

GuiEvent* GuiPage::GetEvent(const char* name, bool global) const
{
    return FindInPage(this, &GuiPage::GetEventArray, name, global);
}

GuiAction* GuiPage::GetAction(const char* name, bool global) const
{
    return FindInPage(this, &GuiPage::GetActionArray, name, global);
}

GuiSkin* GuiPage::GetSkin(const char* name, bool global) const { return FindInPage(this, &GuiPage::GetSkinArray, name, global); }

GuiAnimation* GuiPage::GetAnimation(const char* name, bool global) const
{
    return FindInPage(this, &GuiPage::GetAnimationArray, name, global);
}

GuiArea* GuiPage::GetArea(const char* name, bool global) const
{
    if (!name) return nullptr;
    // The top-level list is checked in full before any subtree, so a top-level area hides a nested
    // one of the same name even if the nested one's parent was inserted earlier.
    if (GuiArea* area = FindByName(m_areas, CRC32NoCase(name))) return area;
    for (const auto& area : m_areas)
        if (GuiArea* found = area->GetArea(name)) return found;
    GuiPage* globals = global ? Globals(this) : nullptr;
    // Passing false ends the search at "$globals" instead of letting it look for a further
    // fallback.
    return globals ? globals->GetArea(name, false) : nullptr;
}

GuiButton* GuiPage::GetButton(const char* name, bool global) const
{
    if (!name) return nullptr;
    if (GuiButton* button = FindByName(m_buttons, CRC32NoCase(name))) return button;
    // Nested buttons belong to areas, so after the page's own buttons each top-level area is asked
    // in insertion order and the first hit ends the search.
    for (const auto& area : m_areas)
        if (GuiButton* found = area->GetButton(name)) return found;
    GuiPage* globals = global ? Globals(this) : nullptr;
    return globals ? globals->GetButton(name, false) : nullptr;
}

// The name is resolved first and the kind is checked afterwards. If the first area with this name
// is of another kind, the result is null even when a matching text exists further on.
GuiText* GuiPage::GetText(const char* name) const { return dynamic_cast<GuiText*>(GetArea(name, false)); }
GuiEdit* GuiPage::GetEdit(const char* name) const { return dynamic_cast<GuiEdit*>(GetArea(name, false)); }
GuiVideo* GuiPage::GetVideo(const char* name) const { return dynamic_cast<GuiVideo*>(GetArea(name, false)); }
GuiProgress* GuiPage::GetProgress(const char* name) const { return dynamic_cast<GuiProgress*>(GetArea(name, false)); }
GuiCredits* GuiPage::GetCredits(const char* name) const { return dynamic_cast<GuiCredits*>(GetArea(name, false)); }
// Sliders, choices and tables are buttons, so they are looked up through GetButton; an area with
// the same name is not considered.
GuiSlider* GuiPage::GetSlider(const char* name) const { return dynamic_cast<GuiSlider*>(GetButton(name, false)); }
GuiChoice* GuiPage::GetChoice(const char* name) const { return dynamic_cast<GuiChoice*>(GetButton(name, false)); }
GuiTable* GuiPage::GetTable(const char* name) const { return dynamic_cast<GuiTable*>(GetButton(name, false)); }

// ---- Building ----------------------------------------------------------------------------------

GuiEvent* GuiPage::InsertEvent(XMLElement* element)
{
    // The event stays in a local unique_ptr until it is accepted, so a rejected one is destroyed
    // on return and never enters the list.
    auto event = std::make_unique<GuiEvent>(this);
    for (XMLAttribute* a = element->GetFirstAttribute(); a; a = a->GetNextAttribute())
        if (a->GetName()) event->SetAttribute(a->GetName(), a->GetValue());
    event->SetContent(element->GetValue());
    if (!event->IsAccepted()) return nullptr;
    m_events.push_back(std::move(event));
    // The returned pointer outlives later insertions: growing the vector moves the unique_ptrs,
    // not the events they own. The page keeps ownership.
    return m_events.back().get();
}

GuiAction* GuiPage::InsertAction(XMLElement* element)
{
    auto action = std::make_unique<GuiAction>(this);
    for (XMLAttribute* a = element->GetFirstAttribute(); a; a = a->GetNextAttribute())
        if (a->GetName()) action->SetAttribute(a->GetName(), a->GetValue());
    // Acceptance is tested after the attributes are set, since they are the action's only input
    // here; unlike an event, it takes no content from the element.
    if (!action->IsAccepted()) return nullptr;
    m_actions.push_back(std::move(action));
    return m_actions.back().get();
}

GuiStyle* GuiPage::InsertStyle(XMLElement* element) { return tvk::GuiPageBuilder(*this).InsertStyle(element); }
GuiSkin* GuiPage::InsertSkin(XMLElement* element) { return tvk::GuiPageBuilder(*this).InsertSkin(element); }
GuiAnimation* GuiPage::InsertAnimation(XMLElement* element)
{
    return tvk::GuiPageBuilder(*this).InsertAnimation(element);
}
GuiArea* GuiPage::InsertArea(XMLElement* element) { return tvk::GuiPageBuilder(*this).InsertArea(nullptr, element); }
GuiArea* GuiPage::InsertText(XMLElement* element) { return tvk::GuiPageBuilder(*this).InsertText(nullptr, element); }
GuiArea* GuiPage::InsertEdit(XMLElement* element) { return tvk::GuiPageBuilder(*this).InsertEdit(nullptr, element); }
GuiArea* GuiPage::InsertProgress(XMLElement* element)
{
    return tvk::GuiPageBuilder(*this).InsertProgress(nullptr, element);
}
GuiArea* GuiPage::InsertVideo(XMLElement* element) { return tvk::GuiPageBuilder(*this).InsertVideo(nullptr, element); }
GuiArea* GuiPage::InsertCredits(XMLElement* element)
{
    return tvk::GuiPageBuilder(*this).InsertCredits(nullptr, element);
}
GuiButton* GuiPage::InsertButton(XMLElement* element)
{
    return tvk::GuiPageBuilder(*this).InsertButton(nullptr, element);
}
GuiButton* GuiPage::InsertSlider(XMLElement* element)
{
    return tvk::GuiPageBuilder(*this).InsertSlider(nullptr, element);
}
GuiButton* GuiPage::InsertChoice(XMLElement* element)
{
    return tvk::GuiPageBuilder(*this).InsertChoice(nullptr, element);
}
GuiButton* GuiPage::InsertTable(XMLElement* element)
{
    return tvk::GuiPageBuilder(*this).InsertTable(nullptr, element);
}
GuiArea* GuiPage::InsertInclude(XMLElement* element)
{
    return tvk::GuiPageBuilder(*this).InsertInclude(nullptr, element);
}

// ---- Attributes --------------------------------------------------------------------------------

bool GuiPage::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    // The page's own keys are handled as text only. A value of another type goes straight to the
    // base class, even for a key listed below.
    if (!value.IsString()) return GuiElement::SetAttributeVar(key, value, read_only);
    const char* text = value.GetString();
    bool flag = false;
    float number = 0.0f;
    switch (key) {
    case KEY_LAYER: {
        uint32_t layer = 0;
        // Parsing into a local keeps the current layer when the text is not valid.
        if (!guiParseLayer(text, layer)) return false;
        m_layer = layer;
        return true;
    }
    // The assignment sits behind the && so a failed parse returns false and leaves the setting as
    // it was. The comma makes the result true after a success, even when the stored flag is false.
    case KEY_CURSOR: return guiParseBool(text, flag) && (m_cursor = flag, true);
    case KEY_BACKGROUND: return guiParseBool(text, flag) && (m_background = flag, true);
    case KEY_BACKGROUND_INGAME: return guiParseBool(text, flag) && (m_background_ingame = flag, true);
    case KEY_UNPAUSE: return guiParseBool(text, flag) && (m_unpause = flag, true);
    case KEY_VISIBLE: {
        if (!guiParseBool(text, flag)) return false;
        // Only the exact lowercase words "true" and "false" ask for a transition, and then only
        // while GUI time is enabled. Any other spelling that guiParseBool accepts switches the
        // page at once.
        const bool spelled = std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0;
        SetVisible(flag, spelled && g_gui && g_gui->IsTimeEnabled(), false);
        return true;
    }
    case KEY_VISIBLE_TIME: return guiParseFloatRange(text, 0.0f, 120.0f, number) && (m_visible_time = number, true);
    // The upper limit of 120 lies below kNever (666), so text can set a blur time but cannot turn
    // it back to "not set"; SetBlurTime can.
    case KEY_BLUR_TIME: return guiParseFloatRange(text, 0.0f, 120.0f, number) && (m_blur_time = number, true);
    case KEY_TIME:
        if (!guiParseFloatRange(text, 0.0f, 120.0f, number)) return false;
        // Setting the time also restarts the running countdown, so an event can rearm the page's
        // timer while the page is shown.
        m_time = m_countdown = number;
        return true;
    // The name is resolved now, not when the page is shown, so the event must already be in this
    // page's list. An unknown name stores null, which RunEvent treats as no handler.
    case KEY_ON_SHOW: m_on_show = GetEvent(text, false); return true;
    case KEY_ON_HIDE: m_on_hide = GetEvent(text, false); return true;
    case KEY_ON_BACK: m_on_back = GetEvent(text, false); return true;
    case KEY_ON_TIME: m_on_time = GetEvent(text, false); return true;
    case KEY_STYLE: {
        // A style may come from "$globals" but is applied to this page, immediately, so attributes
        // set later can override what it sets.
        GuiStyle* style = GetStyle(text, true);
        if (!style) return false;
        style->Run(this);
        return true;
    }
    case KEY_EVENT: {
        GuiEvent* event = GetEvent(text, true);
        if (!event) return false;
        event->Run(this);
        return true;
    }
    default: return GuiElement::SetAttributeVar(key, value, read_only);
    }
}

bool GuiPage::GetAttributeVar(uint32_t key, GuiVariable& value) { return GuiElement::GetAttributeVar(key, value); }

void GuiPage::OnDestroyText()
{
    for (const auto& area : m_areas) area->OnDestroyText();
    for (const auto& button : m_buttons) button->OnDestroyText();
}

// ---- Showing and events ------------------------------------------------------------------------

bool GuiPage::RunEvent(GuiEvent* event)
{
    // The result tells whether a handler is set, not what the event did.
    if (!event) return false;
    event->Run(this);
    return true;
}

bool GuiPage::OnEventShow() { return RunEvent(m_on_show); }
bool GuiPage::OnEventHide() { return RunEvent(m_on_hide); }
bool GuiPage::OnEventBack() { return RunEvent(m_on_back); }
bool GuiPage::OnEventTime() { return RunEvent(m_on_time); }

void GuiPage::SetVisible(bool visible, bool transition, bool back)
{
    // This runs before the check for an unchanged state, so a call without transition also cuts
    // short a transition already under way towards the same state.
    if (!transition) {
        if (m_blur_time != kNever) m_blur_left = 0.0f;
        m_transition_left = 0.0f;
    }
    if (visible == m_visible) return;
    m_visible = visible;
    if (transition) {
        // Turns the time left into the time already spent, so a reversal continues from the
        // present blur. With a blur time of 1.0 and 0.25 left while showing, hiding starts with
        // 0.75 left, which is the same intensity.
        if (m_blur_time != kNever) m_blur_left = m_blur_time - m_blur_left;
        m_transition_left = m_visible_time;
    }
    // At most one of the three flags is set, and it is set before the event runs, so the handler
    // already sees the new state through the IsInOn... queries.
    m_in_back = m_in_show = m_in_hide = false;
    if (!visible) {
        m_countdown = kNever;
        m_in_hide = true;
        OnEventHide();
        return;
    }
    // Restarted before the event, so a show or back handler that sets "time" on this page keeps
    // its own countdown.
    m_countdown = m_time;
    if (back) {
        m_in_back = true;
        OnEventBack();
    } else {
        m_in_show = true;
        OnEventShow();
    }
}

float GuiPage::GetBlurIntensityEx() const
{
    if (m_blur_time == kNever) return kNever;
    // The swapped bounds make the value rise as the time left shrinks on a visible page and fall
    // on a hidden one.
    return m_visible ? guiSmoothStep(m_blur_left, m_blur_time, 0.0f) : guiSmoothStep(m_blur_left, 0.0f, m_blur_time);
}

void GuiPage::StopVideo()
{
    if (GuiArea* video = GetArea("video", false)) {
        video->SetAttribute("stop", nullptr);
        video->SetAttribute("close_video_file", nullptr);
    }
}

// ---- Frame -------------------------------------------------------------------------------------

void GuiPage::AdvanceTime(float dt)
{
    // Skips a page that is settled and drew nothing in its last Render. A page shown without
    // transition therefore starts counting time once a Render has drawn it.
    if (m_transition_left == 0.0f && m_last_opacity == 0.0f) return;
    // Indexing re-reads the size on each step, so an element inserted into the list during the
    // call does not break the loop as it would an iterator.
    for (size_t i = 0; i < m_areas.size(); ++i) m_areas[i]->AdvanceTime(dt);
    for (size_t i = 0; i < m_buttons.size(); ++i) m_buttons[i]->AdvanceTime(dt);
    if (m_blur_time != kNever) m_blur_left = std::max(m_blur_left - dt, 0.0f);
    // Clamping gives an exact 0.0, which the equality tests here, in CanProcessInput and in Render
    // depend on.
    m_transition_left = std::max(m_transition_left - dt, 0.0f);
    // The video keeps playing while the page fades out and is closed once the fade has ended.
    if (m_transition_left == 0.0f && !m_visible) StopVideo();
    if (g_gui && g_gui->IsTimeEnabled() && m_countdown != kNever) {
        m_countdown -= dt;
        if (m_countdown <= 0.0f) {
            // Cleared before the event runs, so the event fires once and may set a new time
            // itself. With a time of 2.0 and steps of 0.5 it fires on the fourth step.
            m_countdown = kNever;
            OnEventTime();
        }
    }
}

void GuiPage::SetCurrentQuad(float pass, const VECTOR4& parent)
{
    for (const auto& area : m_areas) area->SetCurrentQuad(pass, parent);
    for (const auto& button : m_buttons) button->SetCurrentQuad(pass, parent);
}

void GuiPage::Render(float opacity, const VECTOR4& parent)
{
    const float target = m_visible ? opacity : 0.0f;
    float drawn = target;
    if (m_transition_left != 0.0f) {
        const float s = guiSmoothStep(m_transition_left, 0.0f, m_visible_time);
        // Blends from the old state to the new one as s falls from 1 to 0. At opacity 1 and s
        // 0.25, a page being shown draws at 0.75 and one being hidden at 0.25.
        drawn = (1.0f - s) * target + s * (m_visible ? 0.0f : opacity);
    }
    if (drawn != 0.0f) {
        // Two passes put foreground elements over the others; within a pass buttons are drawn
        // after areas and so lie on top of them.
        for (bool foreground : {false, true}) {
            for (size_t i = 0; i < m_areas.size(); ++i)
                if (m_areas[i]->IsForeground() == foreground) m_areas[i]->Render(drawn, parent);
            for (size_t i = 0; i < m_buttons.size(); ++i)
                if (m_buttons[i]->IsForeground() == foreground) m_buttons[i]->Render(drawn, parent);
        }
    }
    // Stored even when nothing was drawn, because a zero here is what lets AdvanceTime skip the
    // page.
    m_last_opacity = drawn;
}

// ---- Focus and navigation ----------------------------------------------------------------------

GuiButton* GuiPage::GetFirstButton() const { return GuiArea::FirstButtonAmong(m_areas, m_buttons); }

// Returns start itself when nothing better qualifies, and null when start is null and no button is
// usable. Callers compare the result with start to detect that no move is possible.
GuiButton* GuiPage::GetNextButton(GuiButton* start, int32_t direction) const
{
    return GuiArea::NextButtonAmong(m_areas, m_buttons, start, direction);
}

// Buttons in a list are tested last to first, so where two overlap in the same drawing pass, the
// one drawn on top is hit.
GuiButton* GuiPage::GetMouseButton(float x, float y) const { return GuiArea::MouseButtonAmong(m_areas, m_buttons, x, y); }

bool GuiPage::SetCurrentButton(GuiButton* button, int32_t direction)
{
    if (button && (!button->IsVisible() || button->IsDisabled())) {
        GuiButton* next = GetNextButton(button, direction);
        // A hidden or disabled target is replaced by its neighbour in the given direction. Getting
        // the same button back means there is none, and the focus is then cleared.
        button = next != button ? next : nullptr;
    }
    // False means that the focus did not move; OnKeyDown relies on this to fall through to the
    // page's action.
    if (button == m_current_button) return false;
    const bool instant = m_transition_left == 0.0f;
    if (GuiButton* old = m_current_button) {
        GuiArea* old_area = old->GetParentArea();
        GuiArea* new_area = button ? button->GetParentArea() : nullptr;
        // When the focus crosses areas, the entered area remembers the button it came from. Going
        // from a in one area to b in another stores a in the second; going straight back to a
        // matches that entry, so the first area does not record b.
        if (old_area && new_area && old_area != new_area && old_area->GetHistoryButton() != button)
            new_area->SetHistoryButton(old);
        old->SetHighlited(false, !instant);
        old->OnEventLeave();
        // Played only when a button loses the focus, so the first focus on a page is silent.
        if (g_gui) g_gui->PlayMenuSound(Gui::kSoundPress);
    }
    // Changed between the two events: the leave handler still sees the old button as current, the
    // enter handler sees the new one.
    m_current_button = button;
    if (button) {
        button->SetHighlited(true, !instant);
        button->OnEventEnter();
    }
    return true;
}

bool GuiPage::SetCurrentButton(const char* name, int32_t direction)
{
    GuiButton* button = GetButton(name, false);
    // An unknown name returns false and leaves the focus alone, whereas a null button passed to
    // the other overload clears it.
    return button && SetCurrentButton(button, direction);
}

// ---- Input -------------------------------------------------------------------------------------

bool GuiPage::OnKeyDown(float x, float y, int32_t key)
{
    if (!CanProcessInput()) return false;
    if (key < 0 || key >= kKeyCount) return false;
    // Keys 0 to 5 (up, down, left, right, accept, back) are offered to the focused button first,
    // so a widget can use them before they move the focus or run an action.
    if (key <= 5 && m_current_button && m_current_button->OnKeyDown(x, y, key)) return true;
    if (key <= 3) {
        // Key codes 0 to 3 double as the search directions, so their order in kKeyActions must
        // match the one used by GuiButton::GetDistance.
        GuiButton* next = GetNextButton(m_current_button, key);
        if (SetCurrentButton(next, 1)) return true;
    }
    // Reached for a direction key too when the focus could not move, so a page can give "up" an
    // action that runs at the edge of its buttons. Actions of "$globals" are not consulted.
    GuiAction* action = GetAction(kKeyActions[key], false);
    if (action && action->OnEventAction()) {
        if (g_gui) g_gui->PlayMenuSound(Gui::kSoundSelection);
        return true;
    }
    return false;
}

bool GuiPage::ButtonHandles(bool (GuiButton::*handler)(float, float), float x, float y, bool check_capture)
{
    if (!CanProcessInput() || !m_cursor) return false;
    // While a button holds the mouse, presses and double clicks are reported as consumed without
    // reaching any button. Releases skip this check so that the focused button can still end its
    // drag.
    if (check_capture && m_capture_button) return true;
    return m_current_button && (m_current_button->*handler)(x, y);
}

bool GuiPage::OnMouseMove(float x, float y)
{
    if (!CanProcessInput() || !m_cursor) return false;
    // The capturing button receives moves even when the pointer has left it, and the focus stays
    // unchanged meanwhile.
    if (m_capture_button) return m_capture_button->OnMouseMove(x, y);
    GuiButton* under = GetMouseButton(x, y);
    // With no button under the pointer this passes null, so moving the mouse off the buttons
    // clears the focus.
    if (under != m_current_button) SetCurrentButton(under, 1);
    return m_current_button && m_current_button->OnMouseMove(x, y);
}

bool GuiPage::OnLButtonDown(float x, float y) { return ButtonHandles(&GuiButton::OnLButtonDown, x, y, true); }
bool GuiPage::OnLButtonDblClk(float x, float y) { return ButtonHandles(&GuiButton::OnLButtonDblClk, x, y, true); }
bool GuiPage::OnRButtonDown(float x, float y) { return ButtonHandles(&GuiButton::OnRButtonDown, x, y, true); }
bool GuiPage::OnRButtonDblClk(float x, float y) { return ButtonHandles(&GuiButton::OnRButtonDblClk, x, y, true); }
bool GuiPage::OnLButtonUp(float x, float y) { return ButtonHandles(&GuiButton::OnLButtonUp, x, y, false); }
bool GuiPage::OnRButtonUp(float x, float y) { return ButtonHandles(&GuiButton::OnRButtonUp, x, y, false); }

bool GuiPage::OnMouseWheel(float x, float y, int32_t delta)
{
    if (!CanProcessInput() || !m_cursor) return false;
    // The wheel is swallowed during a capture, so it cannot alter a widget in the middle of a
    // drag.
    if (m_capture_button) return true;
    return m_current_button && m_current_button->OnMouseWheel(x, y, delta);
}
