/*
 * A button with a value from 0 to 1, shown as a caption on the left and a scroll bar on the right.
 * Keys, arrow clicks, the wheel, dragging and the value attribute all end in SetValue, which
 * clamps, moves the thumb and then runs the change event. Render lays the parts out again when the
 * frame rectangle is taken anew, and input is tested against the rectangles of that layout.
 * OnSetCurrentQuad, OnSetValue and DragValue share one geometry and have to be changed together.
 */
#include "gui/GuiSlider.h"

#include <algorithm>
#include <cmath>

#include "gui/Gui.h"
#include "gui/GuiEvent.h"
#include "gui/GuiLayout.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"

GuiSlider::GuiSlider(GuiPage* page, GuiArea* parent) : GuiButton(page, parent) {}

// ---- Value -------------------------------------------------------------------------------------

void GuiSlider::SetValue(float value)
{
    // OnEventChange hands this flag to RunGuarded; while it is set, a value written by the change
    // event itself is ignored and cannot start the event again.
    if (m_changing) return;
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == m_value) return;
    m_value = value;
    // The thumb is moved before the event runs, so the event finds value and thumb in agreement.
    OnSetValue();
    OnEventChange();
}

bool GuiSlider::OnEventChange() { return RunGuarded(m_on_change, m_changing); }

void GuiSlider::OnAreaPrev()
{
    if (m_value <= 0.0f) return;
    // May go below 0 on the last step; SetValue clamps it.
    SetValue(m_value - kStep);
    if (g_gui) g_gui->PlayMenuSound(kStepSound);
}

void GuiSlider::OnAreaNext()
{
    if (m_value >= 1.0f) return;
    SetValue(m_value + kStep);
    if (g_gui) g_gui->PlayMenuSound(kStepSound);
}

bool GuiSlider::DragValue(float x, float& value) const
{
    const float x0 = m_current_rect.x, x1 = m_current_rect.z;
    const float h = m_current_rect.w - m_current_rect.y;
    // The bar starts at `l`. Both arrows and the thumb are as wide as the slider is high, which
    // leaves the thumb's centre a travel of the bar's width less three heights.
    const float l = x0 + m_split * (x1 - x0);
    // The track's travel: a slider too narrow for it takes no drag (nothing to divide by).
    const float travel = (x1 - l) - 3.0f * h;
    if (!(travel > 0.0f)) return false;
    // The inverse of the centre formula in OnSetValue, rounded to tenths. For a slider from 0 to
    // 400, 20 high and split at 0.5, `l` is 200 and the travel 140; a pointer at 290 gives 60 /
    // 140 = 0.43, so 0.4. A pointer beyond the track gives a value outside 0 to 1, which SetValue
    // clamps.
    const float f = (x - (l + 1.5f * h)) / travel;
    value = std::floor(f * 10.0f + 0.5f) / 10.0f;
    return std::isfinite(value);
}

// ---- Attributes --------------------------------------------------------------------------------

bool GuiSlider::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    float number = 0.0f;
    bool handled = false;
    const bool area = m_parts.SetArea(m_page, key, text, handled);
    if (handled) return area;
    switch (key) {
    // Goes through SetValue, so setting the attribute to a new value also runs the change event.
    case KEY_VALUE: return text && guiParseFloatRange(text, 0.0f, 1.0f, number) && (SetValue(number), true);
    case KEY_SPLIT: return text && guiParseFloatRange(text, 0.0f, 1.0f, m_split);
    case KEY_ON_CHANGE:
        if (!text) return false;
        m_on_change = m_page ? m_page->GetEvent(text, false) : nullptr;
        return true;
    // Writing this attribute performs the step; its value is not read.
    case KEY_ON_AREA_PREV: OnAreaPrev(); return true;
    case KEY_ON_AREA_NEXT: OnAreaNext(); return true;
    default: return GuiButton::SetAttributeVar(key, value, read_only);
    }
}

bool GuiSlider::GetAttributeVar(uint32_t key, GuiVariable& value)
{
    if (key != KEY_VALUE) return GuiButton::GetAttributeVar(key, value);
    value.SetFloat(m_value);
    return true;
}

// ---- Layout ------------------------------------------------------------------------------------

void GuiSlider::OnSetCurrentQuad()
{
    const float x0 = m_current_rect.x, y0 = m_current_rect.y, x1 = m_current_rect.z, y1 = m_current_rect.w;
    const float h = y1 - y0;
    const float l = x0 + m_split * (x1 - x0);
    m_text_rect = VECTOR4(x0 + kMargin, y0, l - kMargin, y1);
    m_parts.prev_rect = VECTOR4(l, y0, l + h, y1);
    m_parts.next_rect = VECTOR4(x1 - h, y0, x1, y1);
    m_parts.track_rect = VECTOR4(l + h, y0, x1 - h, y1);
}

void GuiSlider::OnSetValue()
{
    const float x0 = m_current_rect.x, y0 = m_current_rect.y, x1 = m_current_rect.z, y1 = m_current_rect.w;
    // SetValue can be called before there is a usable rectangle. The thumb then stays as it is
    // until Render lays the slider out.
    if (!(x1 > x0) || !(y1 > y0) || x0 == kGuiUnset) return;
    const float h = y1 - y0;
    const float l = x0 + m_split * (x1 - x0);
    // In the example at DragValue, value 0 puts the centre at 230 and value 1 at 370, so the thumb
    // touches the arrows at 220 and 380 without covering them.
    const float centre = l + 1.5f * h + m_value * ((x1 - l) - 3.0f * h);
    m_parts.thumb_rect = VECTOR4(centre - h / 2.0f, y0, centre + h / 2.0f, y1);
}

// ---- Input -------------------------------------------------------------------------------------

bool GuiSlider::OnKeyDown(float x, float y, int32_t key)
{
    if (!CanProcessInput()) return false;
    switch (key) {
    case 0:
    case 1: return GuiButton::OnKeyDown(x, y, key);
    case 2:
        // At the end of the range the key is passed to the button's own left event, and to the
        // right event below, so it can still do something else there.
        if (m_value <= 0.0f) return OnEventKeyLeft();
        OnAreaPrev();
        return true;
    case 3:
        if (m_value >= 1.0f) return OnEventKeyRight();
        OnAreaNext();
        return true;
    case 4: return HasAcceptEvent() && OnEventAccept();
    case 5: return HasBackEvent() && OnEventBack();
    default: return false;
    }
}

bool GuiSlider::OnMouseMove(float x, float y)
{
    if (!CanProcessInput()) return false;
    // While this slider holds the capture the pointer drags the value wherever it is, and the
    // hover flags stay unchanged.
    if (m_page && m_page->GetCaptureButton() == this) {
        float value = 0.0f;
        if (DragValue(x, value)) {
            SetValue(value);
            if (g_gui) g_gui->PlayMenuSound(kStepSound);
        }
        return true;
    }
    m_parts.Hover(x, y);
    return true;
}

bool GuiSlider::OnLButtonDown(float x, float y)
{
    if (!CanProcessInput()) return false;
    // The arrows and the thumb are tested before the whole rectangle that contains them, otherwise
    // a click on them would run the accept event.
    if (guiInside(m_parts.prev_rect, x, y)) return OnAreaPrev(), true;
    if (guiInside(m_parts.next_rect, x, y)) return OnAreaNext(), true;
    if (guiInside(m_parts.thumb_rect, x, y)) {
        BeginDrag(x, y);
        return true;
    }
    if (Contains(x, y) && HasAcceptEvent()) {
        OnEventAccept();
        return true;
    }
    return false;
}

bool GuiSlider::OnLButtonUp(float x, float y) { return EndDrag(x, y); }

bool GuiSlider::OnMouseWheel(float x, float y, int32_t delta)
{
    if (!CanProcessInput() || !Contains(x, y)) return false;
    if (delta < 0) OnAreaPrev();
    else OnAreaNext();
    return true;
}

// ---- Frame -------------------------------------------------------------------------------------

void GuiSlider::Render(float parent_opacity, const VECTOR4& parent)
{
    TextFrame frame;
    if (!ResolveTextFrame(parent_opacity, parent, frame)) return;
    // The part rectangles come first, since the text rectangle is set there; the thumb is placed
    // last from the current value.
    if (TakeFrameRect(frame)) {
        OnSetCurrentQuad();
        OnSetTextCaption();
        OnSetValue();
    }
    DrawBackground(parent, frame.now, frame.blending ? &frame.other : nullptr);
    DrawLines(m_text_rect, m_lines, m_icons, frame.text, frame.shadow, m_text.safe);
    const float opacity = frame.opacity;
    const GuiScrollParts& p = m_parts;
    // An arrow is drawn disabled once the value has reached its end of the range, and lights up
    // only while the slider itself is highlighted.
    RenderSharedArea(p.prev, p.prev_rect, m_highlighted && m_value > 0.0f && p.over_prev, m_disabled || m_value <= 0.0f,
                     false, opacity);
    RenderSharedArea(p.next, p.next_rect, m_highlighted && m_value < 1.0f && p.over_next, m_disabled || m_value >= 1.0f,
                     false, opacity);
    // The track is drawn before the thumb, which lies inside it and would otherwise be covered.
    RenderSharedArea(p.back, p.track_rect, m_highlighted && p.over_track, m_disabled, false, opacity);
    RenderSharedArea(p.fore, p.thumb_rect, m_highlighted && p.over_thumb, m_disabled, false, opacity);
    DrawBorder(frame.now);
}
