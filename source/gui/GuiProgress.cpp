/*
 * Draws a bar and, over it, a fill cut to a fraction. The fraction and direction arrive through
 * SetAttributeVar or SetValue and are only stored; each Render builds both quads anew from the
 * area's placement, lets CutFill shorten the fill, and passes them to g_gui.
 */
#include "gui/GuiProgress.h"

#include <algorithm>

#include "gui/Gui.h"
#include "gui/GuiParsers.h"

// A value that is no string leaves `text` null and is refused for both keys. A refused value
// changes nothing: "1.5" returns false and m_value stays as it was.
bool GuiProgress::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    switch (key) {
    case KEY_VALUE: return text && guiParseFloatRange(text, 0.0f, 1.0f, m_value);
    case KEY_DIRECTION: {
        // Read into a local because the keyword parser clears its output first; given m_direction,
        // an unknown word would reset it to 0.
        uint32_t direction = 0;
        if (!text || !guiParseDirection(text, direction)) return false;
        m_direction = direction;
        return true;
    }
    default: return GuiArea::SetAttributeVar(key, value, read_only);
    }
}

void GuiProgress::SetCurrentQuad(float, const VECTOR4& parent) { m_current_rect = guiBuildQuad(parent, m_place, false); }

void GuiProgress::AdvanceTime(float dt)
{
    // The countdown ends at 0: with 0.01 left, a step of 0.03 gives 0 and not -0.02.
    if (m_visible_left != 0.0f || m_opacity != 0.0f) m_visible_left = std::max(m_visible_left - dt, 0.0f);
    UpdateAnimation(dt);
}

// x and z are the left and right edges, y and w the top and bottom. The edge where the fill starts
// stays and the opposite one moves. For x = 100, z = 300 and v = 0.25, left to right sets z to 150
// and right to left sets x to 250. An unknown direction cuts nothing.
void GuiProgress::CutFill(uint32_t direction, float v, VECTOR4& q, VECTOR4& uv)
{
    switch (direction) {
    case LEFT_TO_RIGHT:
        q.z = q.x + (q.z - q.x) * v;
        uv.z = uv.x + (uv.z - uv.x) * v;
        break;
    case RIGHT_TO_LEFT:
        q.x = q.z - (q.z - q.x) * v;
        uv.x = uv.z - (uv.z - uv.x) * v;
        break;
    case TOP_TO_BOTTOM:
        q.w = q.y + (q.w - q.y) * v;
        uv.w = uv.y + (uv.w - uv.y) * v;
        break;
    case BOTTOM_TO_TOP:
        q.y = q.w - (q.w - q.y) * v;
        uv.y = uv.w - (uv.w - uv.y) * v;
        break;
    default: break;
    }
}

void GuiProgress::Render(float parent_opacity, const VECTOR4& parent)
{
    if (!g_gui) return;
    const float opacity = UpdateOpacity(parent_opacity);
    if (opacity == 0.0f) return;
    const VECTOR4 bar = guiBuildRenderQuad(parent, m_place, false);
    VECTOR4 fill = guiBuildRenderQuad(parent, m_place, true);
    // Set after the opacity test, so a bar that is not drawn keeps its earlier rectangle here.
    m_current_rect = bar;
    const VECTOR4 bar_uv = guiResolveUV(m_texture, m_uv, m_uv_mask);
    VECTOR4 fill_coords;
    uint16_t fill_mask = 0;
    guiOverlayUV(m_uv, m_uv_mask, m_uv_h, m_uv_mask_h, fill_coords, fill_mask);
    VECTOR4 fill_uv = guiResolveUV(m_texture, fill_coords, fill_mask);
    COLOR bar_color, fill_color, border, fill_border;
    guiResolveColor(m_color, opacity, m_blend, bar_color);
    // A highlighted colour of 0 counts as not set.
    guiResolveColor(m_color_h ? m_color_h : m_color, opacity, m_blend, fill_color);
    guiResolveColor(m_border, opacity, GUI_BLEND_ALPHA, border);
    guiResolveColor(m_border_h, opacity, GUI_BLEND_ALPHA, fill_border);
    // Code stores any number; the fill is drawn for the value clamped to 0..1 so that it never
    // leaves its bar (a NaN draws nothing).
    CutFill(m_direction, m_value > 0.0f ? std::min(m_value, 1.0f) : 0.0f, fill, fill_uv);
    VECTOR4 rotation;
    const VECTOR4* rotated = nullptr;
    if (m_rotation != kGuiUnset) {
        // Built from the whole bar, not the cut fill; otherwise the fill's turn would shift with
        // the value.
        rotation = guiBuildRotation(parent, bar, m_rotation + m_rotation_delta, m_pivot, m_pivot_mask);
        rotated = &rotation;
    }
    // Without a blend mode the quads are left out, but the borders below are still drawn.
    if (m_blend != GUI_BLEND_NONE) {
        g_gui->RenderQuad(m_texture, bar, bar_uv, bar_color, m_vertical, rotated, m_blend);
        g_gui->RenderQuad(m_texture, fill, fill_uv, fill_color, m_vertical, rotated, m_blend);
    }
    if (border.a != 0.0f) g_gui->RenderRect(bar, border);
    // Follows the cut fill, and a highlighted border of 0 draws nothing.
    if (m_border_h && fill_border.a != 0.0f) g_gui->RenderRect(fill, fill_border);
}
