/*
 * Implements a button that holds a list of texts, each with up to three data strings, and shows
 * one of them between two arrows. Items come from XML elements or PushItem; later selections by
 * key, click, wheel or attribute go through SetIndex, which clamps the index, wraps the new text
 * and runs the change event. Render renews the layout when the rectangle has changed, then draws
 * caption, item, arrows and border. The arrow areas may be shared with other widgets, so each
 * choice keeps their highlight state itself.
 */
#include "gui/GuiChoice.h"

#include <algorithm>
#include <cstring>

#include "files/TextDatabase.h"
#include "files/XMLElement.h"
#include "foundation/StringUtils.h"
#include "foundation/Unicode.h"
#include "gui/Gui.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"
#include "gui/GuiTextLayout.h"

namespace {

const char* AttributeText(const XMLElement* element, const char* name)
{
    const XMLAttribute* attribute = element->GetAttribute(name);
    return attribute ? attribute->GetValue() : nullptr;
}

}  // namespace

GuiChoice::GuiChoice(GuiPage* page, GuiArea* parent) : GuiButton(page, parent)
{
    // These are the default arrows; the area attributes can replace either with an area of the
    // page, and RenderArrow skips a null one.
    if (g_gui) {
        m_area_prev = g_gui->GetAreaPrev();
        m_area_next = g_gui->GetAreaNext();
    }
}

GuiChoice::~GuiChoice() { guiWrapRelease(m_item_lines, m_item_icons); }

// ---- Items -------------------------------------------------------------------------------------

void GuiChoice::InsertItem(XMLElement* item)
{
    if (!item) return;
    // "data" and "data1" both name the first data slot, and "data" wins when both are present.
    // KEY_DATA and KEY_DATA1 match this when the item is read or selected.
    const char* data1 = AttributeText(item, "data");
    if (!data1) data1 = AttributeText(item, "data1");
    const char* data2 = AttributeText(item, "data2");
    const char* data3 = AttributeText(item, "data3");
    uint32_t id = 0;
    // A valid id wins over a text. An id that is 0, too large or no number falls through to the
    // "text" attribute, and an item with neither is dropped.
    if (const char* text_id = AttributeText(item, "text_id"); text_id && guiParseUIntRange(text_id, 1, kMaxTextId, id)) {
        PushItem(id, data1, data2, data3);
        return;
    }
    const char* text = AttributeText(item, "text");
    if (text) PushItem(ConvertString(text), data1, data2, data3, guiIsSafeText(text));
}

// Each push selects the first item again and makes all items selectable, undoing an earlier
// SetIndex or a smaller SetCount. It neither wraps the text nor runs the change event, so Update
// or a later layout must follow before the item shows.
void GuiChoice::PushItem(const wchar16* text, const char* data1, const char* data2, const char* data3, bool safe)
{
    if (!text) return;
    GUI_ITEM item;
    item.Init(text, data1, data2, data3, safe);
    m_items.push_back(std::move(item));
    m_index = 0;
    m_count = int32_t(m_items.size());
}

void GuiChoice::PushItem(uint32_t text_id, const char* data1, const char* data2, const char* data3)
{
    // Database texts are marked safe; a null text adds no item.
    PushItem(TextDatabase::GetText(text_id), data1, data2, data3, true);
}

void GuiChoice::Reset()
{
    m_items.clear();
    guiWrapRelease(m_item_lines, m_item_icons);
    m_count = 0;
    // -1 means no selection; drawing, wrapping and the data attributes all test for it.
    m_index = -1;
}

// The lower bound is applied before the upper one, so an empty list gives -1, which equals the
// index after Reset and changes nothing. With a count of 3, an index of 7 becomes 2 and -4 becomes
// 0. Calls made while the change event runs are ignored, and selecting the current item again runs
// no event.
void GuiChoice::SetIndex(int32_t index)
{
    if (m_changing) return;
    if (index < 0) index = 0;
    if (index > m_count - 1) index = m_count - 1;
    if (index == m_index) return;
    // Index and wrapped text are renewed before the event, so an event that reads KEY_INDEX or the
    // data gets the new item.
    m_index = index;
    OnSetTextCurrent();
    OnEventChange();
}

// Limits how many items can be selected: a count of 2 on five items stops SetIndex at index 1.
// Values below 1 become 1, but an empty list still ends at 0.
void GuiChoice::SetCount(int32_t count)
{
    if (count <= 0) count = 1;
    m_count = std::min(count, int32_t(m_items.size()));
}

bool GuiChoice::OnEventChange() { return RunGuarded(m_on_change, m_changing); }

// The sound plays whether or not SetIndex changed anything, so callers check CanStepBack or
// CanStepForward first.
void GuiChoice::Step(int32_t delta)
{
    SetIndex(m_index + delta);
    if (g_gui) g_gui->PlayMenuSound(kStepSound);
}

void GuiChoice::OnAreaPrev()
{
    if (CanStepBack()) Step(-1);
}

void GuiChoice::OnAreaNext()
{
    if (CanStepForward()) Step(1);
}

void GuiChoice::Update()
{
    // The rectangles must come first, since OnSetTextCurrent wraps the item into m_value_rect.
    OnSetCurrentQuad();
    OnSetTextCaption();
    OnSetTextCurrent();
}

// The first item with exactly this string in the slot wins; items without data there are passed
// over. True means a match was found, even if SetIndex then had nothing to change.
bool GuiChoice::SelectByData(int slot, const char* text)
{
    if (!text) return false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const char* data = m_items[i].data[slot].get();
        if (data && std::strcmp(data, text) == 0) {
            SetIndex(int32_t(i));
            return true;
        }
    }
    return false;
}

// ---- Attributes --------------------------------------------------------------------------------

bool GuiChoice::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    int32_t number = 0;
    switch (key) {
    // The parser admits 0 to 49 whatever the list holds; SetIndex then clamps to the real count.
    case KEY_INDEX: return text && guiParseIntRange(text, 0, 49, number) && (SetIndex(number), true);
    case KEY_COUNT: return text && guiParseIntRange(text, 1, 50, number) && (SetCount(number), true);
    case KEY_SPLIT: return text && guiParseFloatRange(text, 0.0f, 1.0f, m_split);
    case KEY_DATA:
    case KEY_DATA1: return SelectByData(0, text);
    case KEY_DATA2: return SelectByData(1, text);
    case KEY_DATA3: return SelectByData(2, text);
    case KEY_ON_CHANGE:
        if (!text) return false;
        m_on_change = m_page ? m_page->GetEvent(text, false) : nullptr;
        return true;
    case KEY_AREA_PREV:
    case KEY_AREA_NEXT: {
        if (!text) return false;
        GuiArea* area = m_page ? m_page->GetArea(text, true) : nullptr;
        // An unknown area name keeps the present arrow, and the attribute still counts as taken.
        if (area) (key == KEY_AREA_PREV ? m_area_prev : m_area_next) = area;
        return true;
    }
    // The value is ignored: setting this attribute is itself the command, with the same effect as
    // a click on the arrow.
    case KEY_ON_AREA_PREV: OnAreaPrev(); return true;
    case KEY_ON_AREA_NEXT: OnAreaNext(); return true;
    default: return GuiButton::SetAttributeVar(key, value, read_only);
    }
}

bool GuiChoice::GetAttributeVar(uint32_t key, GuiVariable& value)
{
    switch (key) {
    case KEY_INDEX: value.SetInt(m_index); return true;
    case KEY_COUNT: value.SetInt(m_count); return true;
    case KEY_DATA:
    case KEY_DATA1:
    case KEY_DATA2:
    case KEY_DATA3: {
        if (m_index < 0 || m_index >= int32_t(m_items.size())) return false;
        const int slot = key == KEY_DATA2 ? 1 : key == KEY_DATA3 ? 2 : 0;
        value.SetString(m_items[size_t(m_index)].data[slot].get(), false);
        return true;
    }
    default: return GuiButton::GetAttributeVar(key, value);
    }
}

// ---- Layout ------------------------------------------------------------------------------------

void GuiChoice::OnSetCurrentQuad()
{
    // The split divides the width between caption and value, and the arrows are squares as wide as
    // the row is high. For L 100, R 500, T 10, B 50 and a split of 0.5, h is 40 and X is 300: the
    // caption ends at 300 less the margin, the arrows cover 300 to 340 and 460 to 500, and the
    // value gets 340 to 460.
    const float L = m_current_rect.x, T = m_current_rect.y, R = m_current_rect.z, B = m_current_rect.w;
    const float h = B - T;
    const float X = L * (1.0f - m_split) + R * m_split;
    m_text_rect = VECTOR4(L + kMargin, T, X - kMargin, B);
    m_prev_rect = VECTOR4(X, T, X + h, B);
    m_next_rect = VECTOR4(R - h, T, R, B);
    m_value_rect = VECTOR4(X + h, T, R - h, B);
}

void GuiChoice::OnSetTextCurrent()
{
    if (m_index < 0 || m_index >= int32_t(m_items.size())) return;
    guiWrapRelease(m_item_lines, m_item_icons);
    // The same glyphs must serve measuring and drawing: the font's own cache first, then the
    // renderer's default set, and null without a GUI.
    const CharManager* glyphs = m_font && m_font->cache ? m_font->cache.get()
                                : g_gui                  ? g_gui->Canvas().DefaultGlyphs()
                                                         : nullptr;
    guiWrapMultiLine(m_item_lines, m_item_icons, m_items[size_t(m_index)].text.get(), glyphs, kItemAlign, m_value_rect,
                     m_line_height, nullptr);
}

// ---- Input -------------------------------------------------------------------------------------

bool GuiChoice::OnKeyDown(float, float, int32_t key)
{
    if (!CanProcessInput()) return false;
    switch (key) {
    case 0: return OnEventKeyUp();
    case 1: return OnEventKeyDown();
    case 2:
        // At the first item the key runs the left event instead, so a menu can use it to move on;
        // the right key does the same at the last.
        if (!CanStepBack()) return OnEventKeyLeft();
        Step(-1);
        return true;
    case 3:
        if (!CanStepForward()) return OnEventKeyRight();
        Step(1);
        return true;
    // This calls OnEventAccept, not OnEventAcceptEx, so the confirmation settings inherited from
    // the button play no part, here or on a click.
    case 4: return HasAcceptEvent() && OnEventAccept();
    case 5: return HasBackEvent() && OnEventBack();
    default: return false;
    }
}

bool GuiChoice::OnMouseMove(float x, float y)
{
    if (!CanProcessInput()) return false;
    // Only the hover flags are kept here; RenderArrow turns them into highlights at the next draw.
    m_over_prev = guiInside(m_prev_rect, x, y);
    m_over_next = guiInside(m_next_rect, x, y);
    return true;
}

bool GuiChoice::OnLButtonDown(float x, float y)
{
    if (!CanProcessInput()) return false;
    // The arrows lie inside the button's rectangle, so they are tested before Contains. A click on
    // an arrow that cannot move is still taken and does not run the accept event.
    if (guiInside(m_prev_rect, x, y)) {
        OnAreaPrev();
        return true;
    }
    if (guiInside(m_next_rect, x, y)) {
        OnAreaNext();
        return true;
    }
    if (Contains(x, y) && HasAcceptEvent()) {
        OnEventAccept();
        return true;
    }
    return false;
}

bool GuiChoice::OnMouseWheel(float x, float y, int32_t delta)
{
    if (!CanProcessInput() || !Contains(x, y)) return false;
    // At the ends nothing changes, and no sound plays; the wheel is taken all the same.
    if (delta < 0) OnAreaPrev();
    else OnAreaNext();
    return true;
}

// ---- Frame -------------------------------------------------------------------------------------

void GuiChoice::AdvanceTime(float dt)
{
    // The timers stand still once the choice has no visible time left and zero opacity; the
    // animation below advances regardless.
    if (m_visible_left != 0.0f || m_opacity != 0.0f) {
        m_visible_left = std::max(m_visible_left - dt, 0.0f);
        m_highlight_left = std::max(m_highlight_left - dt, 0.0f);
        m_pulse_phase -= dt;
        // The phase counts down and wraps by one period: with a period of 1.0, a phase of 0.1 and
        // a step of 0.3 it goes to -0.2 and then 0.8.
        if (m_pulse_phase <= 0.0f && m_pulsing_time > 0.0f) m_pulse_phase += m_pulsing_time;
        m_prev_state.highlight_left = std::max(m_prev_state.highlight_left - dt, 0.0f);
        m_next_state.highlight_left = std::max(m_next_state.highlight_left - dt, 0.0f);
    }
    UpdateAnimation(dt);
}

void GuiChoice::RenderArrow(GuiArea* area, ArrowState& state, const VECTOR4& rect, bool can_move, bool hovered,
                            float opacity)
{
    if (!area) return;
    // This choice's stored state goes into the area before SetHighlited, so a change of highlight
    // is judged against this arrow's last frame and not against another user of the area.
    area->SetHighlitedEx(state.highlighted);
    area->SetCurrentHighlitedTime(state.highlight_left);
    area->SetHighlited(m_highlighted && can_move && hovered, true);
    area->SetDisabled(m_disabled || !can_move);
    area->SetVertical(false);
    area->Render(opacity, rect);
    // Read back after the draw, as the next user of the area will overwrite it.
    state.highlighted = area->IsHighlited();
    state.highlight_left = area->GetCurrentHighlitedTime();
}

void GuiChoice::Render(float parent_opacity, const VECTOR4& parent)
{
    TextFrame frame;
    if (!ResolveTextFrame(parent_opacity, parent, frame)) return;
    // The item is laid out with the caption: its rectangle and height change with the caption's.
    if (TakeFrameRect(frame)) {
        OnSetCurrentQuad();
        OnSetTextCaption();
        OnSetTextCurrent();
    }
    DrawPlainQuad(frame.now, frame.blending ? &frame.other : nullptr);
    DrawLines(m_text_rect, m_lines, m_icons, frame.text, frame.shadow, m_text.safe);
    // An empty choice draws its caption and arrows without a value. The item brings its own safe
    // flag, separate from the caption's.
    if (m_index >= 0 && m_index < int32_t(m_items.size()))
        DrawLines(m_value_rect, m_item_lines, m_item_icons, frame.text, frame.shadow, m_items[size_t(m_index)].safe);
    RenderArrow(m_area_prev, m_prev_state, m_prev_rect, CanStepBack(), m_over_prev, frame.opacity);
    RenderArrow(m_area_next, m_next_state, m_next_rect, CanStepForward(), m_over_next, frame.opacity);
    DrawBorder(frame.now);
}
