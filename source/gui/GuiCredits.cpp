/*
 * A countdown in `m_next_time` drives the scroll: DoPlay resets the lines and sets it, AdvanceTime
 * lowers it and highlights the next line when it runs out, and Render draws the lines. Once
 * `m_next_line` equals the number of lines, the same countdown runs on below zero to time the end
 * event. ResetLines alone hands the speed to the lines' transitions, so a speed set during play
 * changes the spacing at once but the scrolling only from the next play or stop.
 */
#include "gui/GuiCredits.h"

#include <algorithm>

#include "gui/Gui.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"

namespace {

// A line scrolls three screen heights.
constexpr float kScrollDistance = 3.0f * 720.0f;
constexpr float kScreenHeight = 720.0f;

}  // namespace

bool GuiCredits::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    float number = 0.0f;
    switch (key) {
    case KEY_PLAY: DoPlay(); return true;
    case KEY_STOP: DoStop(); return true;
    case KEY_SPEED:
        // Times are distances divided by the speed: 0 is refused.
        if (!text || !guiParseFloatRange(text, 0.0f, kMaxSpeed, number) || !(number > 0.0f)) return false;
        m_speed = number;
        return true;
    case KEY_DELAY_BEGIN: return text && guiParseFloatRange(text, 0.0f, 120.0f, m_delay_begin);
    case KEY_DELAY_END: return text && guiParseFloatRange(text, 0.0f, 120.0f, m_delay_end);
    case KEY_ON_EOF:
        if (!text) return false;
        m_on_eof = m_page ? m_page->GetEvent(text, false) : nullptr;
        return true;
    default: return GuiArea::SetAttributeVar(key, value, read_only);
    }
}

// At the default speed of 48 a line takes 2160 / 48 = 45 seconds from its start place to its end
// place.
void GuiCredits::ResetLines(float scroll_time)
{
    for (const auto& line : m_areas) {
        line->SetHighlited(false, false);
        line->SetHighlitedTime(scroll_time);
    }
}

void GuiCredits::DoPlay()
{
    ResetLines(kScrollDistance / m_speed);
    m_next_time = m_delay_begin;
    m_next_line = 0;
}

void GuiCredits::DoStop()
{
    ResetLines(kScrollDistance / m_speed);
    m_next_time = kStopped;
    m_next_line = 0;
}

bool GuiCredits::OnEventEOF()
{
    if (!m_on_eof) return false;
    m_on_eof->Run(this);
    return true;
}

void GuiCredits::SetCurrentQuad(float pass, const VECTOR4& parent)
{
    m_current_rect = guiBuildQuad(parent, m_place, false);
    for (const auto& line : m_areas) line->SetCurrentQuad(pass, m_current_rect);
}

void GuiCredits::AdvanceTime(float dt)
{
    if (m_visible_left != 0.0f || m_opacity != 0.0f) {
        const bool time = g_gui && g_gui->IsTimeEnabled();
        if (time)
            for (size_t i = 0; i < m_areas.size(); ++i) m_areas[i]->AdvanceTime(dt);
        m_visible_left = std::max(m_visible_left - dt, 0.0f);
        if (time && m_next_time != kStopped) {
            m_next_time -= dt;
            if (m_next_time <= 0.0f) {
                if (m_next_line < int32_t(m_areas.size())) {
                    GuiArea* line = m_areas[size_t(m_next_line)].get();
                    line->SetHighlited(true, true);
                    // Added, not assigned, so an overshoot below zero shortens the next wait and
                    // the spacing does not drift with the frame time. A size of 40 at speed 48
                    // waits 0.833 s, or 0.823 s after an overshoot of 0.01.
                    m_next_time += line->GetCreditsSizeEx() / m_speed;
                    ++m_next_line;
                } else if (kScreenHeight / m_speed + (m_next_time + m_delay_end) <= 0.0f) {
                    // Reached when the countdown is below zero by the screen time plus the end
                    // delay: 15 + 2 = 17 seconds at speed 48 with a delay of 2. The state is reset
                    // before the event runs, so a handler that starts play again is not undone.
                    m_next_time = kStopped;
                    m_next_line = 0;
                    OnEventEOF();
                }
            }
        }
    }
    UpdateAnimation(dt);
}

void GuiCredits::Render(float parent_opacity, const VECTOR4& parent)
{
    if (!g_gui) return;
    const float opacity = UpdateOpacity(parent_opacity);
    if (opacity == 0.0f) return;
    const Look plain = ResolveLook(parent, false, opacity);
    const Look highlighted = ResolveLook(parent, true, opacity);
    m_current_rect = plain.rect;
    if (m_blend != GUI_BLEND_NONE) {
        g_gui->RenderQuad(m_texture, plain.rect, plain.uv, plain.color, m_vertical, nullptr, m_blend);
        g_gui->RenderQuad(m_texture, highlighted.rect, highlighted.uv, highlighted.color, m_vertical, nullptr, m_blend);
    }
    for (bool foreground : {false, true})
        for (size_t i = 0; i < m_areas.size(); ++i)
            if (m_areas[i]->IsForeground() == foreground) m_areas[i]->Render(opacity, plain.rect);
}
