/*
 * Turns the attributes of a skin into textured quads that fill a rectangle. SetAttributeVar parses
 * them into texture coordinates per part and state, unit masks, a frame size, and tile sizes or
 * repeat counts, and leaves units unresolved. Render picks the one or two states to show, works
 * out the frame and the tile counts from the quad, and sends each tile through ResolveUV and
 * RenderSkinQuad to the GUI. Render stores nothing between calls, so a changed attribute or quad
 * takes effect at the next draw.
 */
#include "gui/GuiSkin.h"

#include <algorithm>
#include <cmath>

#include "gui/Gui.h"
#include "gui/GuiLayout.h"
#include "gui/GuiParsers.h"

namespace {

constexpr uint32_t KEY_TEXTURE = GuiKey("texture");
constexpr uint32_t KEY_FRAME_THICKNESS = GuiKey("frame_thickness");
constexpr uint32_t KEY_CENTER_TILE_SIZE = GuiKey("center_tile_size");
constexpr uint32_t KEY_CENTER_TILE_REPEAT = GuiKey("center_tile_repeat_cnt");
constexpr uint32_t KEY_EDGE_TILE_SIZE = GuiKey("edge_tile_size");
constexpr uint32_t KEY_EDGE_TILE_REPEAT = GuiKey("edge_tile_repeat_cnt");
constexpr uint32_t KEY_EDGE_VERTICAL_LR = GuiKey("edge_tile_vertical_lr");

// The texture-coordinate attributes: part and state.
struct UVAttribute {
    uint32_t key;
    GuiSkin::Part part;
    GuiSkin::State state;
};
// SetAttributeVar writes texture coordinates only through this table, so a part and state without
// a row could not be given any.
constexpr UVAttribute kUVAttributes[] = {
    {GuiKey("center_tile_uv"), GuiSkin::CENTER, GuiSkin::NORMAL},
    {GuiKey("center_tile_uv_h"), GuiSkin::CENTER, GuiSkin::HIGHLIGHTED},
    {GuiKey("center_tile_uv_d"), GuiSkin::CENTER, GuiSkin::DISABLED},
    {GuiKey("edge_tile_uv_l"), GuiSkin::EDGE_LEFT, GuiSkin::NORMAL},
    {GuiKey("edge_tile_uv_l_h"), GuiSkin::EDGE_LEFT, GuiSkin::HIGHLIGHTED},
    {GuiKey("edge_tile_uv_l_d"), GuiSkin::EDGE_LEFT, GuiSkin::DISABLED},
    {GuiKey("edge_tile_uv_r"), GuiSkin::EDGE_RIGHT, GuiSkin::NORMAL},
    {GuiKey("edge_tile_uv_r_h"), GuiSkin::EDGE_RIGHT, GuiSkin::HIGHLIGHTED},
    {GuiKey("edge_tile_uv_r_d"), GuiSkin::EDGE_RIGHT, GuiSkin::DISABLED},
    {GuiKey("edge_tile_uv_t"), GuiSkin::EDGE_TOP, GuiSkin::NORMAL},
    {GuiKey("edge_tile_uv_t_h"), GuiSkin::EDGE_TOP, GuiSkin::HIGHLIGHTED},
    {GuiKey("edge_tile_uv_t_d"), GuiSkin::EDGE_TOP, GuiSkin::DISABLED},
    {GuiKey("edge_tile_uv_b"), GuiSkin::EDGE_BOTTOM, GuiSkin::NORMAL},
    {GuiKey("edge_tile_uv_b_h"), GuiSkin::EDGE_BOTTOM, GuiSkin::HIGHLIGHTED},
    {GuiKey("edge_tile_uv_b_d"), GuiSkin::EDGE_BOTTOM, GuiSkin::DISABLED},
    {GuiKey("corner_uv_tl"), GuiSkin::CORNER_TOP_LEFT, GuiSkin::NORMAL},
    {GuiKey("corner_uv_tl_h"), GuiSkin::CORNER_TOP_LEFT, GuiSkin::HIGHLIGHTED},
    {GuiKey("corner_uv_tl_d"), GuiSkin::CORNER_TOP_LEFT, GuiSkin::DISABLED},
    {GuiKey("corner_uv_tr"), GuiSkin::CORNER_TOP_RIGHT, GuiSkin::NORMAL},
    {GuiKey("corner_uv_tr_h"), GuiSkin::CORNER_TOP_RIGHT, GuiSkin::HIGHLIGHTED},
    {GuiKey("corner_uv_tr_d"), GuiSkin::CORNER_TOP_RIGHT, GuiSkin::DISABLED},
    {GuiKey("corner_uv_bl"), GuiSkin::CORNER_BOTTOM_LEFT, GuiSkin::NORMAL},
    {GuiKey("corner_uv_bl_h"), GuiSkin::CORNER_BOTTOM_LEFT, GuiSkin::HIGHLIGHTED},
    {GuiKey("corner_uv_bl_d"), GuiSkin::CORNER_BOTTOM_LEFT, GuiSkin::DISABLED},
    {GuiKey("corner_uv_br"), GuiSkin::CORNER_BOTTOM_RIGHT, GuiSkin::NORMAL},
    {GuiKey("corner_uv_br_h"), GuiSkin::CORNER_BOTTOM_RIGHT, GuiSkin::HIGHLIGHTED},
    {GuiKey("corner_uv_br_d"), GuiSkin::CORNER_BOTTOM_RIGHT, GuiSkin::DISABLED},
};

// Two numbers taken as whole numbers (outside the int range: refused).
bool ParseRepeat(const char* text, int32_t out[2])
{
    VECTOR2 v(0.0f, 0.0f);
    if (!text || !guiParseVector2(text, v)) return false;
    // The limit lies below the largest int32_t (2147483647), because converting a float outside
    // the range is undefined. The negated comparison also refuses NaN. Fractions are cut toward
    // zero, so 2.9 becomes 2, and a refused text leaves `out` as it was.
    if (!(std::fabs(v.x) < 2.0e9f) || !(std::fabs(v.y) < 2.0e9f)) return false;
    out[0] = int32_t(v.x);
    out[1] = int32_t(v.y);
    return true;
}

float Component(const VECTOR4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

}  // namespace

GuiSkin::GuiSkin(GuiPage* page) : m_page(page)
{
    // Zero is a valid coordinate, so every component starts at the unset value; ResolveUV relies
    // on it to see which ones a state really has.
    for (auto& part : m_uv)
        for (VECTOR4& uv : part) uv = kGuiUnsetRect;
}

GuiSkin::Group GuiSkin::GroupOf(Part part)
{
    // Depends on the order of the Part enum: the centre first, then the four edges ending with
    // EDGE_BOTTOM, then the corners. A part inserted elsewhere would land in the wrong group and
    // take the wrong unit mask.
    if (part == CENTER) return GROUP_CENTER;
    return part <= EDGE_BOTTOM ? GROUP_EDGES : GROUP_CORNERS;
}

bool GuiSkin::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    for (const UVAttribute& a : kUVAttributes) {
        if (a.key != key) continue;
        // The mask belongs to the whole group, so all coordinates of the edges, for example, have
        // to be written in the same units; the last one parsed sets how the others are read.
        return text && guiParseUV(text, m_uv[a.part][a.state], m_uv_mask[GroupOf(a.part)]);
    }
    bool flag = false;
    switch (key) {
    case KEY_TEXTURE:
        if (!text) return false;
        // A name that is not found also drops the texture set before, and the attribute reports
        // failure.
        m_texture = g_gui ? g_gui->GetTexture(text) : nullptr;
        return m_texture != nullptr;
    case KEY_FRAME_THICKNESS: return text && guiParseSize(text, m_frame.value, m_frame.mask);
    case KEY_CENTER_TILE_SIZE: return text && guiParseSize(text, m_center_tile.value, m_center_tile.mask);
    case KEY_EDGE_TILE_SIZE: return text && guiParseSize(text, m_edge_tile.value, m_edge_tile.mask);
    case KEY_CENTER_TILE_REPEAT: return ParseRepeat(text, m_center_repeat);
    case KEY_EDGE_TILE_REPEAT: return ParseRepeat(text, m_edge_repeat);
    // The comma expression stores the flag only after a successful parse, so a bad text keeps the
    // old setting.
    case KEY_EDGE_VERTICAL_LR: return text && guiParseBool(text, flag) && (m_edge_vertical_lr = flag, true);
    default: return GuiElement::SetAttributeVar(key, value, read_only);
    }
}

VECTOR4 GuiSkin::ResolveUV(Part part, State state) const
{
    // Without a texture there is no size to resolve against, so the part covers the whole 0 to 1
    // range.
    if (!m_texture) return VECTOR4(0.0f, 0.0f, 1.0f, 1.0f);
    const uint16_t mask = m_uv_mask[GroupOf(part)];
    const VECTOR4 normal = guiResolveUV(m_texture, m_uv[part][NORMAL], mask);
    if (state == NORMAL) return normal;
    const VECTOR4& own = m_uv[part][state];
    const VECTOR4 resolved = guiResolveUV(m_texture, own, mask);
    float out[4];
    // The choice is made per component, on the stored value and not on the resolved one, since
    // only the stored one is compared with the unset mark. If a highlighted state has just its x
    // set, x comes from that state and y, z and w come from the normal one.
    for (int i = 0; i < 4; ++i) out[i] = Component(own, i) != kGuiUnset ? Component(resolved, i) : Component(normal, i);
    return VECTOR4(out[0], out[1], out[2], out[3]);
}

int32_t GuiSkin::TileCount(float inner, float tile)
{
    // A tile size that was never set is 0 and means one tile stretched over the whole length; this
    // also avoids the division by zero.
    if (tile == 0.0f) return 1;
    // The nearest whole number: the quotient less a half, cut, plus one. A quotient beyond the cap
    // (a tiny tile) or no number at all stays within 1 .. kMaxTiles.
    const float quotient = inner / tile;
    // NaN would fail both comparisons and reach the conversion to int, so it is tested by name.
    // Negative quotients end here as well.
    if (std::isnan(quotient) || quotient < 1.0f) return 1;
    if (quotient >= float(kMaxTiles)) return kMaxTiles;
    // For a length of 100, a tile of 30 gives 3.33, cut to 2 after the half is taken off, so 3
    // tiles; a tile of 40 gives 2.5, cut to 2, and also 3 tiles, so a half rounds up.
    return std::clamp(int32_t(quotient - 0.5f) + 1, 1, kMaxTiles);
}

void GuiSkin::RenderSkinQuad(const GUI_TEXTURE* texture, bool two_layers, const VECTOR4& rect, const VECTOR4& uv,
                             const COLOR& color, const VECTOR4& uv2, const COLOR& color2, bool vertical, int32_t blend)
{
    if (!g_gui) return;
    if (two_layers) g_gui->RenderQuad(texture, rect, uv, color, uv2, color2, vertical, nullptr, blend);
    else g_gui->RenderQuad(texture, rect, uv, color, vertical, nullptr, blend);
}

void GuiSkin::Render(bool highlighted, float highlight_timer, bool disabled, const VECTOR4& quad, const COLOR& color,
                     const COLOR& color2, int32_t blend) const
{
    // Highlighted wins over disabled. The first layer is the state being shown, the second the one
    // on the other side of the highlight change: a highlighted, disabled area pairs HIGHLIGHTED
    // with DISABLED, and an area that is not highlighted pairs its own state with HIGHLIGHTED.
    const State first = highlighted ? HIGHLIGHTED : disabled ? DISABLED : NORMAL;
    const State second = highlighted ? (disabled ? DISABLED : NORMAL) : HIGHLIGHTED;
    const bool two_layers = highlight_timer != 0.0f;
    const float x0 = quad.x, y0 = quad.y, x1 = quad.z, y1 = quad.w;
    const float W = x1 - x0, H = y1 - y0;
    // The cap at half the quad keeps opposite edges from overlapping. With a resolved thickness of
    // 12, a quad 20 wide gets edges of 10 and an inner width of 0, so the centre and the top and
    // bottom edges vanish and the corners meet.
    const float fw = std::min(guiResolveWidth(quad, m_frame.value.x, m_frame.mask), W / 2.0f);
    const float fh = std::min(guiResolveHeight(quad, m_frame.value.y, m_frame.mask), H / 2.0f);
    const float iw = std::max(W - 2.0f * fw, 0.0f), ih = std::max(H - 2.0f * fh, 0.0f);

    int32_t nx = 0, ny = 0;
    // Repeat counts are used only when both are at least 1; a pair such as 4,0 falls back to the
    // tile size on both axes.
    if (m_center_repeat[0] >= 1 && m_center_repeat[1] >= 1) {
        nx = std::min(m_center_repeat[0], kMaxTiles);
        ny = std::min(m_center_repeat[1], kMaxTiles);
    } else {
        // For a quad of 200 by 100 with a frame of 12, the inner area is 176 by 76. A resolved
        // tile of 32 by 32 then gives 6 columns (5.5 rounded up) and 2 rows (2.375 rounded down).
        nx = TileCount(iw, guiResolveWidth(quad, m_center_tile.value.x, m_center_tile.mask));
        ny = TileCount(ih, guiResolveHeight(quad, m_center_tile.value.y, m_center_tile.mask));
    }
    int32_t mx = 0, my = 0;
    if (m_edge_repeat[0] >= 1 && m_edge_repeat[1] >= 1) {
        mx = std::min(m_edge_repeat[0], kMaxTiles);
        my = std::min(m_edge_repeat[1], kMaxTiles);
    } else {
        mx = TileCount(iw, guiResolveWidth(quad, m_edge_tile.value.x, m_edge_tile.mask));
        my = TileCount(ih, guiResolveHeight(quad, m_edge_tile.value.y, m_edge_tile.mask));
    }

    const auto draw = [&](Part part, const VECTOR4& rect, bool vertical) {
        // Empty and inverted rectangles are dropped here, so the loops below need no checks of
        // their own for a frame or an inner area of zero size.
        if (!(rect.z > rect.x) || !(rect.w > rect.y)) return;
        RenderSkinQuad(m_texture, two_layers, rect, ResolveUV(part, first), color, ResolveUV(part, second), color2,
                       vertical, blend);
    };
    // Tiles are stretched or squeezed to fill the inner area exactly, with no cut tile at the end:
    // 6 columns over 176 are 29.33 wide each. Both counts are at least 1, so the division is
    // defined.
    const float cw = iw / float(nx), ch = ih / float(ny);
    for (int32_t row = 0; row < ny; ++row)
        for (int32_t column = 0; column < nx; ++column) {
            const float x = x0 + fw + float(column) * cw, y = y0 + fh + float(row) * ch;
            draw(CENTER, VECTOR4(x, y, x + cw, y + ch), false);
        }
    // The left and right edges repeat along the height and use `my`; the top and bottom edges
    // repeat along the width and use `mx`. Their tile counts are independent of the centre's, so
    // the seams need not line up.
    const float eh = ih / float(my), ew = iw / float(mx);
    for (int32_t i = 0; i < my; ++i) {
        const float y = y0 + fh + float(i) * eh;
        draw(EDGE_LEFT, VECTOR4(x0, y, x0 + fw, y + eh), m_edge_vertical_lr);
    }
    for (int32_t i = 0; i < my; ++i) {
        const float y = y0 + fh + float(i) * eh;
        draw(EDGE_RIGHT, VECTOR4(x1 - fw, y, x1, y + eh), m_edge_vertical_lr);
    }
    for (int32_t i = 0; i < mx; ++i) {
        const float x = x0 + fw + float(i) * ew;
        draw(EDGE_TOP, VECTOR4(x, y0, x + ew, y0 + fh), false);
    }
    for (int32_t i = 0; i < mx; ++i) {
        const float x = x0 + fw + float(i) * ew;
        draw(EDGE_BOTTOM, VECTOR4(x, y1 - fh, x + ew, y1), false);
    }
    // Corners are never tiled; each is one quad of the frame's thickness.
    draw(CORNER_TOP_LEFT, VECTOR4(x0, y0, x0 + fw, y0 + fh), false);
    draw(CORNER_TOP_RIGHT, VECTOR4(x1 - fw, y0, x1, y0 + fh), false);
    draw(CORNER_BOTTOM_LEFT, VECTOR4(x0, y1 - fh, x0 + fw, y1), false);
    draw(CORNER_BOTTOM_RIGHT, VECTOR4(x1 - fw, y1 - fh, x1, y1), false);
}
