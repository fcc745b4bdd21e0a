/*
 * Turns a stored text into positioned lines and draws them with the colours, size and highlight
 * fade of the moment. Setters and attributes replace the text and call OnSetTextCaption, which
 * rebuilds the shared line and icon lists from the text rectangle and line height. Each draw goes
 * through RenderText: it resolves the frame, adopts its rectangle and height, lays out again if
 * needed, then draws background, text and border. OnSetCurrentQuad has to run before
 * OnSetTextCaption, because the layout reads the rectangle it computes.
 */
#include "gui/GuiText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/StringUtils.h"
#include "foundation/Unicode.h"
#include "gui/Gui.h"
#include "gui/GuiParsers.h"
#include "gui/GuiTextLayout.h"
#include "input/GuiController.h"
#include "input/GuiHost.h"
#include "platform/InputInterface.h"
#include "render/CharManager.h"

namespace {

constexpr float kTwoPi = 6.283185307f;

// Alpha is left alone, so pulsing darkens a colour without changing how transparent it is.
COLOR ScaleRGB(const COLOR& c, float k) { return COLOR(c.r * k, c.g * k, c.b * k, c.a); }

}  // namespace

GuiText::GuiText(GuiPage* page, GuiArea* parent) : GuiArea(page, parent) {}

// The line records need their Release call before the lists go away; guiWrapRelease makes it for
// each one.
GuiText::~GuiText() { guiWrapRelease(m_lines, m_icons); }

// ---- Text --------------------------------------------------------------------------------------

void GuiText::SetTextASCII(const char* text, bool safe) { SetTextUNICODE(text ? ConvertString(text) : nullptr, safe); }

void GuiText::SetTextUNICODE(const wchar16* text, bool safe)
{
    // The old text is released before the new one is read, so the argument must not point into
    // m_text itself.
    m_text.Release();
    m_text.Init(text, safe);
    OnSetTextCaption();
}

void GuiText::SetTextID(uint32_t id)
{
    m_text.Release();
    m_text.Init(id);
    OnSetTextCaption();
}

void GuiText::SetValue(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetTextASCII(text, true);
}

void GuiText::OnSetCurrentQuad()
{
    // The offset shifts the whole rectangle, while the margin narrows it on both sides. A
    // rectangle of 100, 50, 300, 80 with an offset of 10, 2 gives 115, 52, 305, 82.
    const VECTOR4& q = m_current_rect;
    m_text_rect = VECTOR4(q.x + m_align_offset.x + kMargin, q.y + m_align_offset.y, q.z + m_align_offset.x - kMargin,
                          q.w + m_align_offset.y);
}

void GuiText::OnSetTextCaption()
{
    // The layout appends to the lists, so the old lines must go first. This also clears the
    // display when there is no text any more.
    guiWrapRelease(m_lines, m_icons);
    if (!m_text.text) return;
    // The widths come from the element's own font if its glyph cache exists, else from the default
    // glyphs. With neither, the pointer is null and the layout produces no lines.
    const CharManager* glyphs = m_font && m_font->cache ? m_font->cache.get()
                                : g_gui                  ? g_gui->Canvas().DefaultGlyphs()
                                                         : nullptr;
    if (!m_parse_text) {
        guiWrapMultiLine(m_lines, m_icons, m_text.text.get(), glyphs, m_align, m_text_rect, m_line_height, nullptr);
        return;
    }
    // A local buffer is enough, since the layout turns the text into tokens before it builds
    // lines. The stored text keeps its tags, so the next layout can look up the keys afresh.
    wchar16 parsed[kParseBuffer];
    SubstituteKeyNames(parsed);
    guiWrapMultiLine(m_lines, m_icons, parsed, glyphs, m_align, m_text_rect, m_line_height, nullptr);
}

void GuiText::SubstituteKeyNames(wchar16* out) const
{
    // One place is kept for the terminator, so a text is cut after 511 characters.
    constexpr size_t kLimit = kParseBuffer - 1;
    size_t length = 0;
    for (const wchar16* c = m_text.text.get(); c && *c && length < kLimit; ++c) out[length++] = *c;
    out[length] = 0;
    if (!g_gui) return;
    size_t open = SIZE_MAX;
    for (size_t i = 0; i < length; ++i) {
        // A later opening brace replaces an earlier one: in "{a{b}" the tag is "b".
        if (out[i] == '{') {
            open = i;
            continue;
        }
        if (out[i] != '}' || open == SIZE_MAX) continue;
        // The tag's content as text: an optional player digit and "::", then the action.
        char tag[kParseBuffer] = {};
        // Only the low byte of each character is kept. The content is at most 509 characters, so
        // the zero-filled buffer still ends in a terminator.
        for (size_t k = open + 1; k < i; ++k) tag[k - open - 1] = char(out[k] & 0xFF);
        const char* action = tag;
        int32_t schema = 0;
        // In "2::Accept" the digit picks the player whose control schema is used, and the action
        // starts after the third character. Without that prefix the active controller's schema
        // applies, or 0 when there is no controller.
        if (tag[0] >= '0' && tag[0] <= '3' && tag[1] == ':' && tag[2] == ':') {
            schema = tvk::GuiHost::Get().GetControlSchema(tag[0] - '0') + 3;
            action = tag + 3;
        } else if (csGuiController* controller = g_gui->GetController()) {
            schema = controller->GetActiveSchema();
        }
        // The three action sets are tried in turn, and the first that knows the action supplies
        // the key.
        int32_t key = g_gui->GetKeyIndexActor(schema, action);
        if (key < 0) key = g_gui->GetKeyIndexWeapon(schema, action);
        if (key < 0) key = g_gui->GetKeyIndexGui(schema, action);
        const char* name = key >= 0 ? InputInterface::GetKeyDisplayName(key) : nullptr;
        // A tag without a key name stays as written, so layout markup such as "{BR}" reaches
        // guiWrapMultiLine when no action matches it. Forgetting the brace keeps a later "}" from
        // pairing with it.
        if (!name) {
            open = SIZE_MAX;
            continue;
        }
        // The tag (braces included) gives way to the name, cut where the buffer ends.
        const size_t name_length = std::min(std::strlen(name), kKeyNameLength);
        // For "Press {Accept}!" and a key named "A", the brace is at 6, i is 13 and the length 15.
        // The tail is 1 character, moves from 14 to 7, and the new length is 8: "Press A!".
        const size_t tail = length - (i + 1);
        const size_t kept_tail = std::min(tail, kLimit - std::min(kLimit, open + name_length));
        // The tail moves before the name is written, because a name longer than its tag would
        // overwrite it. The two ranges can overlap, hence memmove.
        std::memmove(out + open + name_length, out + i + 1, kept_tail * sizeof(wchar16));
        const size_t written = std::min(name_length, kLimit - open);
        for (size_t k = 0; k < written; ++k) out[open + k] = wchar16((unsigned char)name[k]);
        length = std::min(open + written + kept_tail, kLimit);
        out[length] = 0;
        // Scanning resumes after the name, so braces inside a key name are never taken for a tag.
        // An empty name at position 0 wraps i around, and the loop's increment brings it back to
        // 0.
        i = open + written - 1;
        open = SIZE_MAX;
    }
}

// ---- Attributes --------------------------------------------------------------------------------

bool GuiText::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    // This stays null for a value that is not a string, and the cases below use that to refuse it.
    // Cases that also accept typed values, such as a vector or a float, test for those first.
    const char* text = value.IsString() ? value.GetString() : nullptr;
    uint32_t number = 0;
    bool flag = false;
    switch (key) {
    case KEY_TEXT:
        if (!value.IsString()) return false;
        SetTextASCII(text, guiIsSafeText(text));
        return true;
    case KEY_TEXT_ID:
        if (!text || !guiParseUIntRange(text, 1, kMaxTextId, number)) return false;
        SetTextID(number);
        return true;
    case KEY_CREDITS_TEXT:
    case KEY_CREDITS_TEXT_ID: {
        if (!text) return false;
        if (key == KEY_CREDITS_TEXT && text[0] == '@') {
            // Names no platform: the line is dropped while the page is read.
            SetAttribute("platform", "");
            return true;
        }
        // Up to four leading "#" choose the style and are cut off: "##Title" gives "credits2" and
        // the text "Title". A fifth one stays in the text, and the id form uses "credits0".
        int32_t hashes = 0;
        while (key == KEY_CREDITS_TEXT && hashes < 4 && text[hashes] == '#') ++hashes;
        char style[16];
        std::snprintf(style, sizeof style, "credits%d", hashes);
        SetAttribute("style", style);
        if (key == KEY_CREDITS_TEXT) {
            SetTextASCII(text + hashes, guiIsSafeText(text + hashes));
            return true;
        }
        if (!guiParseUIntRange(text, 1, kMaxTextId, number)) return false;
        SetTextID(number);
        return true;
    }
    // The layout reads the vertical part from the upper 16 bits and the horizontal part from the
    // lower: 0x00010002 centres the block vertically and sets its lines to the right.
    case KEY_ALIGN: {
        if (!text) return false;
        const bool known = guiParseAlign(text, number);
        m_align = number;
        return known;
    }
    case KEY_ALIGN_OFFSET:
        if (value.IsVECTOR2()) {
            m_align_offset = value.GetVECTOR2();
            return true;
        }
        return text && guiParseVector2(text, m_align_offset);
    case KEY_TEXT_COLOR: return guiColorValue(value, m_text_color);
    case KEY_TEXT_COLOR_H: return guiColorValue(value, m_text_color_h);
    case KEY_TEXT_COLOR_D: return guiColorValue(value, m_text_color_d);
    case KEY_TEXT_SHADOW: return guiColorValue(value, m_shadow);
    case KEY_TEXT_SHADOW_H: return guiColorValue(value, m_shadow_h);
    case KEY_TEXT_SHADOW_D: return guiColorValue(value, m_shadow_d);
    case KEY_FONT:
        if (!text) return false;
        // A font already known to the manager is reused before loading is tried. If both fail, the
        // pointer stays null and the default glyphs are used.
        m_font = g_gui ? g_gui->GetFont(text) : nullptr;
        if (!m_font && g_gui) m_font = g_gui->LoadFont(text);
        return true;
    case KEY_FONT_SIZE:
    case KEY_FONT_SIZE_H: {
        // A number from an animation, or the notation.
        float& size = key == KEY_FONT_SIZE ? m_font_size : m_font_size_h;
        // Storing the size is enough: the next draw resolves the height, and TakeFrameRect asks
        // for a new layout if it differs.
        if (value.IsFloat()) return size = value.GetFloat(), true;
        return text && guiParseFontSize(text, size);
    }
    // The flag is stored only when the text parses, and the comma makes the result true even for a
    // flag of false.
    case KEY_PARSE_TEXT: return text && guiParseBool(text, flag) && (m_parse_text = flag, true);
    case KEY_DESTROY_TEXT: return text && guiParseBool(text, flag) && (m_destroy_text = flag, true);
    default: return GuiArea::SetAttributeVar(key, value, read_only);
    }
}

bool GuiText::GetAttributeVar(uint32_t key, GuiVariable& value)
{
    if (key == KEY_TEXT) {
        // Without a text the answer is an empty string rather than a null pointer.
        value.SetString(m_text.text ? ConvertString(m_text.text.get()) : "", true);
        return true;
    }
    if (key == KEY_TEXT_ID) {
        value.SetDWORD(m_text.text_id);
        return true;
    }
    return GuiArea::GetAttributeVar(key, value);
}

void GuiText::OnDestroyText()
{
    GuiArea::OnDestroyText();
    if (!m_destroy_text) return;
    m_text.Release();
    m_text.text_id = kGuiNoTextId;
    m_text.safe = false;
    // The laid-out lines are kept apart from the text and would still be drawn, so the layout has
    // to run again to drop them.
    OnSetTextCaption();
}

// Uses the last layout: 3 lines of height 20 with a gap of 10 give 70.
float GuiText::GetCreditsSizeEx() { return float(m_lines.size()) * m_line_height + m_credits_gap; }

// ---- Frame -------------------------------------------------------------------------------------

void GuiText::SetCurrentQuad(float, const VECTOR4& parent)
{
    const VECTOR4 rect = guiBuildQuad(parent, m_place, m_highlighted);
    const bool moved = !guiSameRect(rect, m_current_rect);
    m_current_rect = rect;
    // The text rectangle is refreshed even if the area did not move, as the align offset may have
    // changed; the costlier layout runs only after a move.
    OnSetCurrentQuad();
    if (moved) OnSetTextCaption();
}

void GuiText::AdvanceTime(float dt)
{
    // Read before the base class advances, so the pulse goes by the state at the start of this
    // step.
    const bool active = m_visible_left != 0.0f || m_opacity != 0.0f;
    GuiArea::AdvanceTime(dt);
    if (!active || m_pulsing_time <= 0.0f) return;
    m_pulse_phase -= dt;
    // One division: a page's period may be far shorter than a frame (adding it back one period
    // at a time would never reach 0).
    if (m_pulse_phase < 0.0f) m_pulse_phase = std::fmod(m_pulse_phase, m_pulsing_time) + m_pulsing_time;
}

void GuiText::Render(float parent_opacity, const VECTOR4& parent) { RenderText(parent_opacity, parent, true); }

bool GuiText::ResolveTextFrame(float parent_opacity, const VECTOR4& parent, TextFrame& frame)
{
    if (!g_gui) return false;
    frame.opacity = UpdateOpacity(parent_opacity);
    if (frame.opacity == 0.0f) return false;
    const float opacity = frame.opacity;
    frame.blending = BlendedLook(parent, opacity, frame.now, frame.other);
    // This is the share of the other state's look in the mix; it is 0 when no fade is running.
    const float w = frame.blending ? guiTransitionWeight(m_highlight_left, m_highlight_time) : 0.0f;

    // Text and shadow colours and the font size of a state.
    const auto state = [&](bool highlighted, COLOR& text, COLOR& shadow, float& size) {
        // A colour of 0 means "not set" and falls back to the normal one. Highlighting takes
        // precedence over the disabled colours.
        uint32_t t = m_text_color, s = m_shadow;
        if (highlighted) {
            if (m_text_color_h) t = m_text_color_h;
            if (m_shadow_h) s = m_shadow_h;
        } else if (m_disabled) {
            if (m_text_color_d) t = m_text_color_d;
            if (m_shadow_d) s = m_shadow_d;
        }
        text = shadow = COLOR();
        guiResolveColor(t, opacity, GUI_BLEND_ALPHA, text);
        guiResolveColor(s, opacity, GUI_BLEND_ALPHA, shadow);
        const VECTOR4 quad = guiBuildRenderQuad(parent, m_place, highlighted);
        size = guiResolveFontHeight(quad, highlighted && m_font_size_h != 0.0f ? m_font_size_h : m_font_size);
    };
    state(m_highlighted, frame.text, frame.shadow, frame.size);
    if (frame.blending) {
        COLOR other_text, other_shadow;
        float other_size = 0.0f;
        state(!m_highlighted, other_text, other_shadow, other_size);
        frame.text = guiLerp(frame.text, other_text, w);
        frame.shadow = guiLerp(frame.shadow, other_shadow, w);
        // With a size of 20, another of 30 and a weight of 0.25, the text is drawn at 22.5. The
        // changing size makes TakeFrameRect request a layout during the fade.
        frame.size += (other_size - frame.size) * w;
    }
    if (m_pulsing && m_pulsing_time > 0.0f) {
        // The factor swings between 1 at phase 0 and 0.5 at half the period.
        const float pulse = 0.75f + 0.25f * std::cos(kTwoPi * m_pulse_phase / m_pulsing_time);
        // Only the highlighted share pulses, so the effect fades in and out with the highlight.
        // For a highlighted text with w at 0.25 and a pulse of 0.5, the share is 0.75 and k is
        // 0.625.
        const float highlighted_weight = m_highlighted ? 1.0f - w : w;
        const float k = 1.0f + (pulse - 1.0f) * highlighted_weight;
        frame.text = ScaleRGB(frame.text, k);
        frame.shadow = ScaleRGB(frame.shadow, k);
    }
    return true;
}

bool GuiText::TakeFrameRect(const TextFrame& frame)
{
    // A parsed text is laid out on every draw, because a key can be rebound without any change to
    // the rectangle or size.
    if (!m_parse_text && guiSameRect(frame.now.rect, m_current_rect) && frame.size == m_line_height) return false;
    m_current_rect = frame.now.rect;
    m_line_height = frame.size;
    return true;
}

void GuiText::DrawLines(const VECTOR4& rect, const std::vector<GUI_TEXT>& lines, const std::vector<GUI_ICON>& icons,
                        const COLOR& text, const COLOR& shadow, bool safe) const
{
    COLOR color = text;
    // Only the text colour is replaced, and the icons share it; the shadow stays as resolved. The
    // manager must exist here, which RenderText ensures through ResolveTextFrame.
    if (!safe) g_gui->GetUnsafeTextColor(text, color);
    for (const GUI_TEXT& line : lines) g_gui->RenderText(rect, line, color, shadow, m_font);
    for (const GUI_ICON& icon : icons) g_gui->RenderIcon(rect, icon, color);
}

void GuiText::RenderText(float parent_opacity, const VECTOR4& parent, bool cull)
{
    TextFrame frame;
    if (!ResolveTextFrame(parent_opacity, parent, frame)) return;
    if (TakeFrameRect(frame)) {
        OnSetCurrentQuad();
        OnSetTextCaption();
    }
    // The test comes after the layout step, so the lines and rectangle are up to date even for an
    // area that is not drawn.
    if (cull && OffScreen(frame.now.rect)) return;
    // The result is handed to End3D, so nothing may return between the two calls.
    const bool began = Begin3D(frame.now);
    DrawBackground(parent, frame.now, frame.blending ? &frame.other : nullptr);
    DrawLines(m_text_rect, m_lines, m_icons, frame.text, frame.shadow, m_text.safe);
    DrawBorder(frame.now);
    End3D(frame.now, began);
}
