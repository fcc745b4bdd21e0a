/*
 * Lays out, draws and steers a table through a window of rows that starts at m_start and is
 * m_count long. Input handlers change either the selection or the window's start. A moved window
 * is laid out again in a fixed order, rectangles, then cell text, then the scroll thumb, because
 * each step reads what the one before it wrote. Render repeats that work when the table's
 * rectangle or header text size changes, and wraps single rows again when their text size does.
 * Each row carries a countdown that blends it between its plain and its selected look.
 */
#include "gui/GuiTable.h"

#include <algorithm>
#include <cmath>

#include "foundation/StringUtils.h"
#include "gui/Gui.h"
#include "gui/GuiEvent.h"
#include "gui/GuiLayout.h"
#include "gui/GuiPage.h"
#include "gui/GuiParsers.h"
#include "gui/GuiTextLayout.h"

namespace {

// Constant expressions, so the hashes can serve as case labels in the attribute switches below.
constexpr uint32_t KEY_INTERACTIVE = GuiKey("Interactive");
constexpr uint32_t KEY_INDEX = GuiKey("index");
constexpr uint32_t KEY_START = GuiKey("start");
constexpr uint32_t KEY_COUNT = GuiKey("count");
constexpr uint32_t KEY_FONT_D = GuiKey("font_d");
constexpr uint32_t KEY_FONT_SIZE_D = GuiKey("font_size_d");
constexpr uint32_t KEY_WIDTH = GuiKey("width");
constexpr uint32_t KEY_HEIGHT = GuiKey("height");
constexpr uint32_t KEY_WIDTH_D = GuiKey("width_d");
constexpr uint32_t KEY_HEIGHT_D = GuiKey("height_d");
constexpr uint32_t KEY_WIDTH_S = GuiKey("width_s");
constexpr uint32_t KEY_HEIGHT_S = GuiKey("height_s");
constexpr uint32_t KEY_BLEND_H = GuiKey("blend_h");
constexpr uint32_t KEY_BLEND_D = GuiKey("blend_d");
constexpr uint32_t KEY_BLEND_S = GuiKey("blend_s");
constexpr uint32_t KEY_ON_CHANGE = GuiKey("on_change");
constexpr uint32_t KEY_ON_AREA_PREV = GuiKey("on_area_prev");
constexpr uint32_t KEY_ON_AREA_NEXT = GuiKey("on_area_next");
constexpr uint32_t KEY_TEXT = GuiKey("text");


bool ParseSize(const GuiVariable& value, float& out)
{
    return value.IsString() && guiParseFontSize(value.GetString(), out);
}

}  // namespace

GuiTable::GuiTable(GuiPage* page, GuiArea* parent) : GuiButton(page, parent) {}

GuiTable::~GuiTable() = default;

// ---- Attributes --------------------------------------------------------------------------------

bool GuiTable::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    int32_t number = 0;
    bool flag = false;
    bool handled = false;
    // The scroll parts see the key first; handled tells a key that belongs to them, whose answer
    // is final, from one the switch must still look at.
    const bool area = m_parts.SetArea(m_page, key, text, handled);
    if (handled) return area;
    switch (key) {
    // In the cases of this form the comma expression stores the number or flag after a successful
    // parse and then yields true, so a bad value leaves the old setting alone.
    case KEY_INTERACTIVE: return text && guiParseBool(text, flag) && (m_interactive = flag, true);
    case KEY_INDEX: return text && guiParseIntRange(text, 0, 99, number) && (SetIndex(number), true);
    // Start and count are stored without a new layout and without a check against the row count,
    // which is why the loops over the window clamp both of its ends.
    case KEY_START: return text && guiParseIntRange(text, 0, 99, number) && (m_start = number, true);
    case KEY_COUNT: return text && guiParseIntRange(text, 1, 30, number) && (m_count = number, true);
    case KEY_FONT_D:
        if (!text) return false;
        // A font already known to the GUI is preferred to loading. If neither call finds one the
        // answer is still true, and Glyphs falls back to the default glyphs when the headers are
        // wrapped.
        m_header_font = g_gui ? g_gui->GetFont(text) : nullptr;
        if (!m_header_font && g_gui) m_header_font = g_gui->LoadFont(text);
        return true;
    case KEY_FONT_SIZE_D: return ParseSize(value, m_header_font_size);
    case KEY_WIDTH: return ParseSize(value, m_width);
    case KEY_HEIGHT: return ParseSize(value, m_row_height);
    case KEY_WIDTH_D: return ParseSize(value, m_header_width);
    case KEY_HEIGHT_D: return ParseSize(value, m_header_height);
    case KEY_WIDTH_S: return ParseSize(value, m_scroll_width);
    case KEY_HEIGHT_S: return ParseSize(value, m_scroll_height);
    case KEY_BLEND_H:
    case KEY_BLEND_D:
    case KEY_BLEND_S: {
        if (!text) return false;
        int32_t blend = 0;
        const bool known = guiParseBlend(text, blend);
        (key == KEY_BLEND_H ? m_row_blend : key == KEY_BLEND_D ? m_header_blend : m_scroll_blend) = blend;
        return known;
    }
    case KEY_ON_CHANGE:
        if (!text) return false;
        m_on_change = m_page ? m_page->GetEvent(text, false) : nullptr;
        return true;
    // These two keys are commands, not stored settings: writing them scrolls by one row and the
    // value is ignored.
    case KEY_ON_AREA_PREV: OnAreaPrev(); return true;
    case KEY_ON_AREA_NEXT: OnAreaNext(); return true;
    default: return GuiButton::SetAttributeVar(key, value, read_only);
    }
}

bool GuiTable::GetAttributeVar(uint32_t key, GuiVariable& value)
{
    const bool selected = m_index >= 0 && m_index < int32_t(m_rows.size());
    switch (key) {
    case KEY_TEXT: {
        // Text and data describe the selected row, so without a selection the read fails instead
        // of giving an empty answer. The text is that of the row's first cell.
        if (!selected) return false;
        const GUI_ROW& row = *m_rows[size_t(m_index)];
        const wchar16* text = row.cells.empty() ? nullptr : row.cells.front()->text.get();
        value.SetString(text ? ConvertString(text) : "", true);
        return true;
    }
    case KEY_DATA:
        if (!selected) return false;
        value.SetDWORD(m_rows[size_t(m_index)]->data);
        return true;
    case KEY_START: value.SetInt(m_start); return true;
    case KEY_COUNT: value.SetInt(m_count); return true;
    case KEY_INDEX: value.SetInt(m_index); return true;
    default: return GuiButton::GetAttributeVar(key, value);
    }
}

void GuiTable::OnDestroyText()
{
    GuiText::OnDestroyText();
    if (m_destroy_text) Reset();
}

// ---- Selection and window ----------------------------------------------------------------------

void GuiTable::SetData(int32_t row, uint32_t value)
{
    if (row >= 0 && row < int32_t(m_rows.size())) m_rows[size_t(row)]->data = value;
}

uint32_t GuiTable::GetData(int32_t row) const
{
    // The answer for a row out of range is also a value a row can hold, so callers that store it
    // cannot tell the two apart.
    return row >= 0 && row < int32_t(m_rows.size()) ? m_rows[size_t(row)]->data : 0xFFFFFFFFu;
}

// RunGuarded is handed m_changing, the flag SetIndex tests before it touches the selection.
bool GuiTable::OnEventChange() { return RunGuarded(m_on_change, m_changing); }

// Header text is left out because the column rectangles do not depend on the window's start.
void GuiTable::Relayout()
{
    OnSetCurrentQuad();
    OnSetTextRow(-1);
    OnSetStart();
}

void GuiTable::SetIndex(int32_t index)
{
    if (m_changing) return;
    const int32_t rows = int32_t(m_rows.size());
    // Clamping first and then overriding keeps the clamp's bounds valid for an empty table, where
    // the upper bound would otherwise be -1.
    index = std::clamp(index, 0, std::max(rows - 1, 0));
    if (rows == 0) index = -1;
    if (index == m_index) return;
    const auto visible = [this](int32_t i) { return i >= m_start && i < m_start + m_count; };
    if (visible(index)) {
        // Mirrors the countdown of the rows losing and gaining the selection, so that a fade cut
        // short turns round where it stands instead of jumping. With a highlight time of 0.4 and
        // 0.3 left, the row gets 0.1; a row at rest goes from 0 to the full 0.4. If the new row is
        // outside the window no fade is started.
        for (int32_t i : {m_index, index})
            if (i >= 0 && i < rows) m_rows[size_t(i)]->highlight_time = m_highlight_time - m_rows[size_t(i)]->highlight_time;
    }
    m_index = index;
    // The window moves just far enough to show the new row. With start 0 and count 9, index 12
    // gives start 4, so rows 4 to 12 show and the selection is last.
    if (index >= 0 && index < m_start) {
        m_start = index;
        Relayout();
    } else if (index >= m_start + m_count) {
        m_start = index - m_count + 1;
        Relayout();
    }
    // Runs last, so a handler that reads the table finds the new index and window in place.
    OnEventChange();
}

// Scrolls without touching the selection, which may therefore leave the view. A table without a
// selection does not scroll this way.
void GuiTable::OnAreaPrev()
{
    if (m_index < 0 || m_start < 1) return;
    --m_start;
    Relayout();
}

void GuiTable::OnAreaNext()
{
    if (m_index < 0 || m_start + m_count >= int32_t(m_rows.size())) return;
    ++m_start;
    Relayout();
}

bool GuiTable::DragStart(float y, int32_t& start) const
{
    // The thumb is a square as wide as the track (see OnSetStart), so this width is its height
    // too.
    const float track_width = m_parts.track_rect.z - m_parts.track_rect.x;
    // The thumb's travel: a track no longer than the thumb takes no drag (nothing to divide by).
    const float travel = (m_parts.track_rect.w - m_parts.track_rect.y) - track_width;
    if (!(travel > 0.0f)) return false;
    // Half a thumb is taken off so that the pointer holds the thumb by its centre. For a track
    // from y 100 to 300 that is 20 wide, travel is 180 and y 200 gives (200 - 110) / 180 = 0.5.
    const float f = std::clamp((y - (m_parts.track_rect.y + track_width / 2.0f)) / travel, 0.0f, 1.0f);
    const int32_t hidden = std::max(int32_t(m_rows.size()) - m_count, 0);
    // The cast rounds down, so the last start needs the pointer at the end of the travel: with 20
    // rows and count 9, 11 rows are hidden and a fraction of 0.5 gives start 5.
    start = int32_t(float(hidden) * f);
    return true;
}

// ---- Layout ------------------------------------------------------------------------------------

void GuiTable::SetCurrentQuad(float, const VECTOR4& parent)
{
    m_current_rect = guiBuildQuad(parent, m_place, false);
    OnSetCurrentQuad();
}

void GuiTable::OnSetCurrentQuad()
{
    const float x0 = m_current_rect.x, y0 = m_current_rect.y, x1 = m_current_rect.z, y1 = m_current_rect.w;
    const float W = x1 - x0, H = y1 - y0;
    // For a height of 600, a row height of 0.1 resolves to 60 pixels while a header height of 40
    // stays 40.
    const float r = Resolve(m_row_height, H), h = Resolve(m_header_height, H), s = Resolve(m_scroll_width, W);
    float x = x0;
    // Columns come first because the cells below copy their left and right edges from them.
    for (const auto& col : m_cols) {
        const float width = Resolve(col->width, W);
        col->rect = VECTOR4(x + kMargin, y0, x + width - kMargin, y0 + h);
        x += width;
    }
    float y = y0 + h;
    const int32_t end = std::min(m_start + m_count, int32_t(m_rows.size()));
    // Rows outside the window keep whatever rectangle they last had, so code that uses row
    // rectangles must stay within the window, as RowAt and Render do.
    for (int32_t i = std::max(m_start, 0); i < end; ++i) {
        GUI_ROW& row = *m_rows[size_t(i)];
        row.rect = VECTOR4(x0, y, x1 - s, y + r);
        size_t cell = 0;
        for (const auto& col : m_cols) {
            // An empty column still takes up its width above but owns no cell, so the cell
            // position does not advance. In a table of columns A, empty, B, a row's cell 1 lies
            // under B.
            if (col->sort_key == kSortEmpty) continue;
            // Rows may have fewer cells than there are columns, for instance while they are still
            // being filled.
            if (cell < row.cells.size()) row.cells[cell]->rect = VECTOR4(col->rect.x, y, col->rect.z, y + r);
            ++cell;
        }
        y += r;
    }
    // Measured by the window's count, not by the rows present, so the scroll bar keeps its length
    // when the table is short of rows.
    const float bottom = y0 + h + float(m_count) * r;
    m_header_rect = VECTOR4(x0, y0, x1, y0 + h);
    m_scroll_rect = VECTOR4(x1 - s, y0 + h, x1, bottom);
    // The arrows are squares with the scroll width as their side, and the track is what remains
    // between them.
    m_parts.prev_rect = VECTOR4(x1 - s, y0 + h, x1, y0 + h + s);
    m_parts.next_rect = VECTOR4(x1 - s, bottom - s, x1, bottom);
    m_parts.track_rect = VECTOR4(x1 - s, y0 + h + s, x1, bottom - s);
}

void GuiTable::OnSetStart()
{
    if (!(m_current_rect.z > m_current_rect.x) || !(m_current_rect.w > m_current_rect.y)) return;
    const int32_t rows = int32_t(m_rows.size());
    // When everything fits there is nothing to scroll: the thumb's rectangle is unset, and the
    // division by rows - m_count below cannot meet zero.
    if (rows <= m_count) {
        m_parts.thumb_rect = kGuiUnsetRect;
        return;
    }
    const float track_width = m_parts.track_rect.z - m_parts.track_rect.x;
    // The inverse of DragStart: start 0 puts the thumb at the top of the track, start rows -
    // m_count at its bottom.
    const float top = m_parts.track_rect.y + (float(m_start) / float(rows - m_count)) *
                                           ((m_parts.track_rect.w - m_parts.track_rect.y) - track_width);
    m_parts.thumb_rect = VECTOR4(m_parts.track_rect.x, top, m_parts.track_rect.z, top + track_width);
}

const CharManager* GuiTable::Glyphs(GUI_FONT* font) const
{
    if (font && font->cache) return font->cache.get();
    return g_gui ? g_gui->Canvas().DefaultGlyphs() : nullptr;
}

void GuiTable::OnSetTextCol()
{
    for (const auto& col : m_cols) {
        // The old lines and icons are released before the same lists are filled again.
        guiWrapRelease(col->lines, col->icons);
        guiWrapMultiLine(col->lines, col->icons, col->text.get(), Glyphs(m_header_font), col->alignment | kVerticalCentre,
                         col->rect, m_header_line_height, nullptr);
    }
}

void GuiTable::OnSetTextRow(int32_t row)
{
    // Expands to the visible rows. The indices passed on are at least 0, so the recursion is one
    // level deep.
    if (row < 0) {
        const int32_t end = std::min(m_start + m_count, int32_t(m_rows.size()));
        for (int32_t i = std::max(m_start, 0); i < end; ++i) OnSetTextRow(i);
        return;
    }
    if (row >= int32_t(m_rows.size())) return;
    GUI_ROW& r = *m_rows[size_t(row)];
    // Remembered so that Render can tell when the row was wrapped at another size. The sizes come
    // from Render, which must have set them for the wrap to be right.
    r.laid_out_size = row == m_index && m_font_size_h != 0.0f ? m_cell_size_h : m_cell_size;
    size_t cell = 0;
    for (const auto& col : m_cols) {
        // Pairs cells with columns by the same rule as OnSetCurrentQuad; the two must stay in
        // step, or text would be aligned for the wrong column.
        if (col->sort_key == kSortEmpty) continue;
        if (cell >= r.cells.size()) break;
        GUI_CELL& c = *r.cells[cell++];
        guiWrapRelease(c.lines, c.icons);
        guiWrapMultiLine(c.lines, c.icons, c.text.get(), Glyphs(m_font), col->alignment | kVerticalCentre, c.rect,
                         r.laid_out_size, nullptr);
    }
}

// ---- Input -------------------------------------------------------------------------------------

int32_t GuiTable::RowAt(float x, float y) const
{
    const int32_t end = std::min(m_start + m_count, int32_t(m_rows.size()));
    for (int32_t i = std::max(m_start, 0); i < end; ++i)
        if (guiInside(m_rows[size_t(i)]->rect, x, y)) return i;
    return -1;
}

bool GuiTable::NearScrollBar(float x, float y) const
{
    const VECTOR4& r = m_scroll_rect;
    return x >= r.x - kScrollMargin && x < r.z + kScrollMargin && y >= r.y - kScrollMargin && y < r.w + kScrollMargin;
}

bool GuiTable::OnKeyDown(float x, float y, int32_t key)
{
    if (!CanProcessInput()) return false;
    const int32_t rows = int32_t(m_rows.size());
    switch (key) {
    case 0:
        // At the first row, or with no selection, the key goes to the button's own handling
        // instead of being swallowed; key 1 does the same at the last row.
        if (m_index <= 0) return GuiButton::OnKeyDown(x, y, key);
        SetIndex(m_index - 1);
        if (g_gui) g_gui->PlayMenuSound(kStepSound);
        return true;
    case 1:
        if (m_index < 0 || m_index >= rows - 1) return GuiButton::OnKeyDown(x, y, key);
        SetIndex(m_index + 1);
        if (g_gui) g_gui->PlayMenuSound(kStepSound);
        return true;
    case 2:
    case 3: return GuiButton::OnKeyDown(x, y, key);
    case 4: return HasAcceptEvent() && OnEventAccept();
    case 5: return HasBackEvent() && OnEventBack();
    default: return false;
    }
}

bool GuiTable::OnMouseMove(float x, float y)
{
    if (!CanProcessInput()) return false;
    // While the table holds the page's capture, moves go to the thumb alone: hovering neither
    // selects rows nor updates the parts. Dragging moves the window, not the selection.
    if (m_page && m_page->GetCaptureButton() == this) {
        int32_t start = 0;
        // A new layout wraps text again, so it is skipped while the pointer stays within the same
        // start.
        if (DragStart(y, start) && start != m_start) {
            m_start = start;
            Relayout();
        }
        return true;
    }
    m_parts.Hover(x, y);
    if (NearScrollBar(x, y) || !m_interactive) return true;
    const int32_t row = RowAt(x, y);
    // An interactive table selects on hover; comparing with the current row keeps the sound and
    // the event from repeating on each move within it.
    if (row >= 0 && row != m_index) {
        SetIndex(row);
        if (g_gui) g_gui->PlayMenuSound(kStepSound);
    }
    return true;
}

bool GuiTable::OnLButtonDown(float x, float y)
{
    if (!CanProcessInput()) return false;
    // Arrows and thumb are tested before NearScrollBar, since they lie inside the bar and would
    // otherwise be refused along with the bare track.
    if (guiInside(m_parts.prev_rect, x, y)) return OnAreaPrev(), true;
    if (guiInside(m_parts.next_rect, x, y)) return OnAreaNext(), true;
    if (guiInside(m_parts.thumb_rect, x, y)) {
        BeginDrag(x, y);
        return true;
    }
    if (NearScrollBar(x, y)) return false;
    const int32_t row = RowAt(x, y);
    if (row < 0) return false;
    // In an interactive table hovering makes the selection, so a press accepts. Otherwise a press
    // selects and a double click accepts.
    if (m_interactive) return HasAcceptEvent() && OnEventAccept();
    if (row != m_index) {
        SetIndex(row);
        if (g_gui) g_gui->PlayMenuSound(kStepSound);
    }
    return true;
}

bool GuiTable::OnLButtonDblClk(float x, float y)
{
    if (!CanProcessInput()) return false;
    const GuiScrollParts& p = m_parts;
    // On the scroll bar a double click counts as another press, so quick clicks on an arrow each
    // scroll a row.
    if (guiInside(p.prev_rect, x, y) || guiInside(p.next_rect, x, y) || guiInside(p.thumb_rect, x, y) ||
        NearScrollBar(x, y))
        return OnLButtonDown(x, y);
    return RowAt(x, y) >= 0 && HasAcceptEvent() && OnEventAccept();
}

bool GuiTable::OnLButtonUp(float x, float y) { return EndDrag(x, y); }

bool GuiTable::OnMouseWheel(float x, float y, int32_t delta)
{
    if (!CanProcessInput() || !Contains(x, y)) return false;
    // A delta of 0 also scrolls forward. The wheel counts as handled even when the window is
    // already at its end.
    if (delta < 1) OnAreaNext();
    else OnAreaPrev();
    return true;
}

// ---- Frame -------------------------------------------------------------------------------------

void GuiTable::AdvanceTime(float dt)
{
    GuiText::AdvanceTime(dt);
    // Rows outside the window count down too, so none shows a stale fade when scrolled in.
    // Stopping at 0 keeps the mirrored value in SetIndex from exceeding the highlight time.
    for (const auto& row : m_rows) row->highlight_time = std::max(row->highlight_time - dt, 0.0f);
}

void GuiTable::Render(float parent_opacity, const VECTOR4& parent)
{
    TextFrame frame;
    if (!ResolveTextFrame(parent_opacity, parent, frame)) return;
    const float opacity = frame.opacity;
    const VECTOR4 quad = frame.now.rect;
    const float H = quad.w - quad.y;
    const float row_height = Resolve(m_row_height, H), header_height = Resolve(m_header_height, H);
    const VECTOR4 row_box(0.0f, 0.0f, 1.0f, row_height), header_box(0.0f, 0.0f, 1.0f, header_height);
    // The cell sizes are refreshed each frame and must be set before the layout below, which wraps
    // with them. A highlighted or header font size of 0 means the table's own font size.
    m_cell_size = guiResolveFontHeight(row_box, m_font_size);
    m_cell_size_h = guiResolveFontHeight(row_box, m_font_size_h != 0.0f ? m_font_size_h : m_font_size);
    const float header_size =
        guiResolveFontHeight(header_box, m_header_font_size != 0.0f ? m_header_font_size : m_font_size);
    // Header text has no size check of its own, so a change of its size triggers the full layout;
    // changed cell sizes are caught row by row further down.
    if (!guiSameRect(quad, m_current_rect) || header_size != m_header_line_height) {
        m_current_rect = quad;
        m_header_line_height = header_size;
        OnSetCurrentQuad();
        OnSetTextCol();
        OnSetTextRow(-1);
        OnSetStart();
    }
    DrawBackground(parent, frame.now, frame.blending ? &frame.other : nullptr);

    // Selection bars, fading with each row's highlight timer.
    const int32_t end = std::min(m_start + m_count, int32_t(m_rows.size()));
    if (m_row_blend != GUI_BLEND_NONE) {
        COLOR bar;
        guiResolveColor(m_color_h ? m_color_h : m_color, opacity, m_row_blend, bar);
        for (int32_t i = std::max(m_start, 0); i < end; ++i) {
            const GUI_ROW& row = *m_rows[size_t(i)];
            // The weight of the selected look: 1 or 0 at rest. Just after a change the countdown
            // is full and s is near 1, so the new row starts near 0 and rises while the old one
            // starts near 1 and falls.
            float w = i == m_index ? 1.0f : 0.0f;
            if (row.highlight_time > 0.0f) {
                const float s = guiSmoothStep(row.highlight_time, 0.0f, m_highlight_time);
                w = i == m_index ? 1.0f - s : s;
            }
            if (w <= 0.0f) continue;
            COLOR faded = bar;
            faded.a *= w;
            g_gui->RenderQuad(nullptr, row.rect, VECTOR4(0.0f, 0.0f, 1.0f, 1.0f), faded, false, nullptr, m_row_blend);
        }
    }
    if (m_header_blend != GUI_BLEND_NONE) {
        VECTOR4 uv;
        uint16_t mask = 0;
        guiOverlayUV(m_uv, m_uv_mask, m_uv_d, m_uv_mask_d, uv, mask);
        COLOR color;
        guiResolveColor(m_color_d ? m_color_d : m_color, opacity, m_header_blend, color);
        g_gui->RenderQuad(m_texture, m_header_rect, guiResolveUV(m_texture, uv, mask), color, false, nullptr,
                          m_header_blend);
    }
    if (m_scroll_blend != GUI_BLEND_NONE && m_scroll_width != 0.0f) {
        COLOR color;
        guiResolveColor(m_color, opacity, m_scroll_blend, color);
        g_gui->RenderQuad(m_texture, m_scroll_rect, guiResolveUV(m_texture, m_uv, m_uv_mask), color, false, nullptr,
                          m_scroll_blend);
    }

    // Cells: the selected row in the highlighted text colours.
    COLOR text, shadow, text_h, shadow_h;
    guiResolveColor(m_text_color, opacity, GUI_BLEND_ALPHA, text);
    guiResolveColor(m_shadow, opacity, GUI_BLEND_ALPHA, shadow);
    guiResolveColor(m_text_color_h ? m_text_color_h : m_text_color, opacity, GUI_BLEND_ALPHA, text_h);
    guiResolveColor(m_shadow_h ? m_shadow_h : m_shadow, opacity, GUI_BLEND_ALPHA, shadow_h);
    for (int32_t i = std::max(m_start, 0); i < end; ++i) {
        GUI_ROW& row = *m_rows[size_t(i)];
        const float size = i == m_index && m_font_size_h != 0.0f ? m_cell_size_h : m_cell_size;
        // Moving the selection inside the window causes no new layout, so rows whose text grows or
        // shrinks with it are wrapped again here, just before they are drawn.
        if (size != row.laid_out_size) OnSetTextRow(i);
        float w = i == m_index ? 1.0f : 0.0f;
        if (row.highlight_time > 0.0f) {
            const float s = guiSmoothStep(row.highlight_time, 0.0f, m_highlight_time);
            w = i == m_index ? 1.0f - s : s;
        }
        // Uses the same weight as the bars, so the text colours fade together with the bar behind
        // them.
        const COLOR cell_text = guiLerp(text, text_h, w), cell_shadow = guiLerp(shadow, shadow_h, w);
        for (const auto& cell : row.cells) DrawLines(cell->rect, cell->lines, cell->icons, cell_text, cell_shadow, cell->safe);
    }

    // Headers, in the disabled text colours and the header font.
    COLOR header_text, header_shadow;
    guiResolveColor(m_text_color_d ? m_text_color_d : m_text_color, opacity, GUI_BLEND_ALPHA, header_text);
    guiResolveColor(m_shadow_d ? m_shadow_d : m_shadow, opacity, GUI_BLEND_ALPHA, header_shadow);
    for (const auto& col : m_cols) {
        COLOR color = header_text;
        // Text not marked safe may be given a different colour here; the loop restarts from
        // header_text for each column, so the change does not spill over to the next one.
        if (!col->safe) g_gui->GetUnsafeTextColor(header_text, color);
        for (const GUI_TEXT& line : col->lines) g_gui->RenderText(col->rect, line, color, header_shadow, m_header_font);
    }

    if (m_scroll_width != 0.0f) {
        const int32_t rows = int32_t(m_rows.size());
        const GuiScrollParts& p = m_parts;
        // An arrow is drawn disabled when the window cannot move its way, and lights up under the
        // pointer only when it can, matching the tests in OnAreaPrev and OnAreaNext.
        RenderSharedArea(p.prev, p.prev_rect, m_highlighted && m_start > 0 && p.over_prev, m_disabled || m_start < 1,
                         true, opacity);
        RenderSharedArea(p.next, p.next_rect, m_highlighted && m_start + m_count < rows && p.over_next,
                         m_disabled || m_start + m_count >= rows, true, opacity);
        RenderSharedArea(p.back, p.track_rect, m_highlighted && p.over_track, m_disabled, true, opacity);
        RenderSharedArea(p.fore, p.thumb_rect, m_highlighted && p.over_thumb, m_disabled, true, opacity);
    }
    // Drawn last, so the border lies over bars, cells and scroll parts.
    DrawBorder(frame.now);
}
