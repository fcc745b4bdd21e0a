// The GUI's drawing primitives: the viewport (virtual screen and scales), quads, outlines, text
// lines with their outline, inline icons, the cursor, the background blur, the 3-D modes and the
// colour of unsafe texts. Virtual coordinates become physical pixels here.
#include <cmath>

#include "foundation/MediaPlayer.h"
#include "gui/Gui.h"
#include "gui/GuiArea.h"
#include "gui/GuiPage.h"
#include "platform/Clock.h"
#include "render/CharManager.h"

namespace {

// Screens whose height / width is below this are wide (1280 virtual units), others 960.
constexpr float kWideLimit = 0.666f;
constexpr float kWideAspect = 0.5625f;
constexpr float kNarrowAspect = 0.75f;
// Outlines are 2 pixels wide from 720 lines up, else 1.
constexpr uint32_t kThickOutlineHeight = 720;
// The cursor's size in physical pixels.
constexpr float kCursorPixels = 48.0f;
// The text outline: eight copies around the line, each this fraction of the line height away.
constexpr float kOutlineOffset = 0.05f;
// About 1 / sqrt(2), which puts the diagonal copies at nearly the same distance from the text as
// the straight ones.
constexpr float kOutlineDiagonal = 0.7f;
constexpr uint32_t kFirstIconCode = 0x80000010u;
// Icon codes 0x8000001A .. 0x8000001F name no area; the second block starts at 0x80000020.
constexpr uint32_t kSecondIconBlock = 0x80000020u;
// Codes 0x80000010 to 0x80000019 give areas 0 to 9, and the second block goes on from area 10.
constexpr int32_t kFirstBlockAreas = 10;

// Turns a point about the pivot (r.x, r.y), with the sine in r.z and the cosine in r.w; (0, 1)
// leaves it in place. As y grows downwards, a sine of 1 takes a point right of the pivot to below
// it, which is clockwise on the screen.
VECTOR2 Rotate(float x, float y, const VECTOR4& r)
{
    const float px = r.x, py = r.y, s = r.z, c = r.w;
    return VECTOR2(px + (x - px) * c - (y - py) * s, py + (x - px) * s + (y - py) * c);
}

// The four corners (top-left, top-right, bottom-right, bottom-left) in physical pixels.
void Corners(const VECTOR4& rect, const VECTOR4* rotation, float sx, float sy, VECTOR2 out[4])
{
    const VECTOR2 in[4] = {{rect.x, rect.y}, {rect.z, rect.y}, {rect.z, rect.w}, {rect.x, rect.w}};
    for (int i = 0; i < 4; ++i) {
        // The rotation comes before the scaling, so pivot and rectangle are both in virtual units
        // here. Where the two scales differ, the turned shape is stretched with the rest of the
        // screen.
        const VECTOR2 p = rotation ? Rotate(in[i].x, in[i].y, *rotation) : in[i];
        out[i] = VECTOR2(p.x * sx, p.y * sy);
    }
}

// Texture coordinates of the corners; `vertical` turns the texture a quarter turn.
void CornerUV(const VECTOR4& uv, bool vertical, VECTOR2 out[4])
{
    if (vertical) {
        // The texture's top-left corner lands on the quad's top-right one, a clockwise quarter
        // turn.
        out[0] = {uv.x, uv.w}, out[1] = {uv.x, uv.y}, out[2] = {uv.z, uv.y}, out[3] = {uv.z, uv.w};
    } else {
        out[0] = {uv.x, uv.y}, out[1] = {uv.z, uv.y}, out[2] = {uv.z, uv.w}, out[3] = {uv.x, uv.w};
    }
}

TEXTURE_STRUCT* TextureOf(const GUI_TEXTURE* texture) { return texture ? texture->texture : nullptr; }

}  // namespace

void Gui::SetPhysicalViewport(uint32_t width, uint32_t height, float)
{
    // A zero size (a minimised window) keeps the previous viewport.
    if (width == 0 || height == 0) return;
    const float aspect = float(height) / float(width) < kWideLimit ? kWideAspect : kNarrowAspect;
    // SetViewport puts the mouse back in the middle of the screen, so it must not run while the
    // size stays the same.
    if (width == m_physical_width && height == m_physical_height && aspect == m_aspect) return;
    SetViewport(width, height, aspect);
}

void Gui::SetViewport(uint32_t width, uint32_t height, float aspect)
{
    m_physical_width = width;
    m_physical_height = height;
    m_aspect = aspect;
    // The width follows the snapped aspect, not the real one, so the two scales can differ: 1920 x
    // 1080 gives 1280 units and 1.5 both ways, while 1920 x 1200 also gives 1280 units but scales
    // of 1.5 and 1.667.
    m_virtual_width = kVirtualHeight / aspect;
    m_scale_x = float(width) / m_virtual_width;
    m_scale_y = float(height) / kVirtualHeight;
    m_mouse_x = float(width) / 2.0f;
    m_mouse_y = float(height) / 2.0f;
    m_virtual_mouse_x = m_virtual_width / 2.0f;
    m_virtual_mouse_y = kVirtualHeight / 2.0f;
    ComputeTransformedMousePosition();
}

void Gui::SetCurrentQuad()
{
    uint32_t width = 0, height = 0;
    // If the canvas has no size to give, the old viewport stays and the pages are still fitted to
    // it.
    if (m_canvas->GetScreenSize(width, height)) SetPhysicalViewport(width, height);
    FitPages();
}

void Gui::FitPages()
{
    const VECTOR4 screen(0.0f, 0.0f, m_virtual_width, kVirtualHeight);
    for (GuiPage* page : m_pages) page->SetCurrentQuad(1.0f, screen);
}

void Gui::RenderQuad(const GUI_TEXTURE* texture, const VECTOR4& rect, const VECTOR4& uv, const COLOR& color,
                     bool vertical, const VECTOR4* rotation, int32_t blend)
{
    VECTOR2 corners[4], coords[4];
    Corners(rect, rotation, m_scale_x, m_scale_y, corners);
    CornerUV(uv, vertical, coords);
    P2T_VERTEX quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = {corners[i].x, corners[i].y, coords[i].x, coords[i].y};
    m_canvas->RenderQuad(quad, color, TextureOf(texture), uint32_t(blend));
}

// Draws one quad with two sets of texture coordinates and two colours over the same texture; both
// sets take the same quarter turn.
void Gui::RenderQuad(const GUI_TEXTURE* texture, const VECTOR4& rect, const VECTOR4& uv, const COLOR& color,
                     const VECTOR4& uv2, const COLOR& color2, bool vertical, const VECTOR4* rotation, int32_t blend)
{
    VECTOR2 corners[4], coords[4], coords2[4];
    Corners(rect, rotation, m_scale_x, m_scale_y, corners);
    CornerUV(uv, vertical, coords);
    CornerUV(uv2, vertical, coords2);
    P2TT_VERTEX quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = {corners[i].x, corners[i].y, coords[i].x, coords[i].y, coords2[i].x, coords2[i].y};
    m_canvas->RenderQuad(quad, color, color2, TextureOf(texture), uint32_t(blend));
}

void Gui::RenderQuad(MediaPlayer* player, const VECTOR4& rect, const COLOR& color, int32_t blend)
{
    if (!player) return;
    VECTOR2 corners[4];
    Corners(rect, nullptr, m_scale_x, m_scale_y, corners);
    player->Render(corners, color, blend);
}

void Gui::RenderRect(const VECTOR4& rect, const COLOR& color)
{
    const float t = m_physical_height >= kThickOutlineHeight ? 2.0f : 1.0f;
    // The edges become physical pixels before the half-pixel shift and the bar width are applied,
    // so neither changes with the scales.
    const float x0 = rect.x * m_scale_x - 0.5f, y0 = rect.y * m_scale_y - 0.5f;
    const float x1 = rect.z * m_scale_x - 0.5f, y1 = rect.w * m_scale_y - 0.5f;
    // Four bars inside the rectangle: top, bottom, left, right.
    const VECTOR4 bars[4] = {
        {x0, y0, x1, y0 + t}, {x0, y1 - t, x1, y1}, {x0, y0 + t, x0 + t, y1 - t}, {x1 - t, y0 + t, x1, y1 - t}};
    // Four bars of two triangles make 24 points, and the 8 passed below counts triangles. The side
    // bars stop short of the top and bottom ones, so a translucent colour is not laid twice in the
    // corners.
    VECTOR2 points[24];
    for (int b = 0; b < 4; ++b) {
        const VECTOR4& r = bars[b];
        VECTOR2* p = points + 6 * b;
        p[0] = {r.x, r.y}, p[1] = {r.z, r.y}, p[2] = {r.z, r.w};
        p[3] = {r.x, r.y}, p[4] = {r.z, r.w}, p[5] = {r.x, r.w};
    }
    m_canvas->Render2DTriangles(points, 8, color);
}

void Gui::RenderText(const VECTOR4& rect, const GUI_TEXT& line, const COLOR& color, const COLOR& outline,
                     GUI_FONT* font)
{
    CharManager* glyphs = font && font->cache ? font->cache.get() : m_canvas->DefaultGlyphs();
    if (!glyphs || !line.text) return;
    int32_t w = 0, h = 0;
    float u0, v0, u1, v1;
    TEXTURE_STRUCT* texture = nullptr;
    // Only the height of the 'A' is used, as the font's glyph height in pixels. The line height is
    // scaled against it: 24 units at a scale of 1.5 with a 36 pixel glyph give a text scale of 1.
    // A height of 0 would divide by zero, hence the return.
    glyphs->GetUV('A', w, h, u0, v0, u1, v1, texture);
    if (h <= 0) return;
    const float x = (rect.x + line.rect.x) * m_scale_x, y = (rect.y + line.rect.y) * m_scale_y;
    const float L = line.rect.w - line.rect.y;
    const float scale_x = L * m_scale_x / float(h), scale_y = L * m_scale_y / float(h);
    const float extra = line.extra_space * m_scale_x;
    const wchar16* text = line.text.get();
    if (color.a != 0.0f && outline.a != 0.0f) {
        // Eight overlapping copies add up to the outline colour's alpha.
        COLOR copy = outline;
        // Each copy lets (1 - a)^(1/8) of the background through, so eight of them let 1 - a
        // through. For an alpha of 0.5 a copy gets about 0.083.
        copy.a = 1.0f - std::pow(1.0f - outline.a, 1.0f / 8.0f);
        const float dx = kOutlineOffset * L * m_scale_x, dy = kOutlineOffset * L * m_scale_y;
        const float d = kOutlineDiagonal;
        const VECTOR2 offsets[8] = {{-d * dx, -d * dy}, {0.0f, -dy}, {d * dx, -d * dy}, {-dx, 0.0f},
                                    {dx, 0.0f},         {-d * dx, d * dy}, {0.0f, dy}, {d * dx, d * dy}};
        for (const VECTOR2& o : offsets) m_canvas->TextUNICODE(x + o.x, y + o.y, scale_x, scale_y, extra, text, copy, glyphs);
    }
    // Drawn after the outline copies, which would otherwise cover the letters.
    if (color.a != 0.0f) m_canvas->TextUNICODE(x, y, scale_x, scale_y, extra, text, color, glyphs);
}

void Gui::RenderIcon(const VECTOR4& rect, const GUI_ICON& icon, const COLOR& color)
{
    // Stays -1 for a code outside both blocks, and then nothing is drawn. Code 0x80000022 gives 10
    // + 2 = 12.
    int32_t index = -1;
    if (icon.code >= kFirstIconCode && icon.code < kFirstIconCode + kFirstBlockAreas)
        index = int32_t(icon.code - kFirstIconCode);
    else if (icon.code >= kSecondIconBlock && icon.code < kSecondIconBlock + (kIconAreas - kFirstBlockAreas))
        index = kFirstBlockAreas + int32_t(icon.code - kSecondIconBlock);
    GuiArea* area = index >= 0 ? m_icon_areas[index] : nullptr;
    if (!area) return;
    const VECTOR4 placed(icon.rect.x + rect.x, icon.rect.y + rect.y, icon.rect.z + rect.x, icon.rect.w + rect.y);
    // Of the colour only the alpha counts, as the opacity handed to the area; the icon keeps its
    // own colours.
    area->Render(color.a, placed);
}

void Gui::RenderCursor()
{
    if (!m_menu_mouse || !m_cursor_area) return;
    const float x = m_virtual_mouse_x, y = m_virtual_mouse_y;
    // Dividing by the scales cancels the later scaling, so the size holds at any resolution: at a
    // scale of 1.5 the rectangle is 32 units wide, which is 48 pixels. Its top-left corner is the
    // mouse position.
    m_cursor_area->Render(1.0f, VECTOR4(x, y, x + kCursorPixels / m_scale_x, y + kCursorPixels / m_scale_y));
}

void Gui::RenderTooltip()
{
    if (m_tooltip_area) m_tooltip_area->Render(1.0f, VECTOR4(0.0f, 0.0f, m_virtual_width, kVirtualHeight));
}

void Gui::RenderBlurScreenshot()
{
    // Negative means no blur. A history page counts with its transition's intensity while showing
    // and with 1 afterwards, any other page only while it hides. The last page in the list that
    // qualifies decides; intensities are not added.
    float intensity = -1.0f;
    for (GuiPage* page : m_pages) {
        if (page->GetBlurTime() == GuiPage::kNever) continue;
        if (IsHistoryPage(page))
            intensity = page->IsInOnShowTransition() ? page->GetBlurIntensityEx() : 1.0f;
        else if (page->IsInOnHideTransition())
            intensity = page->GetBlurIntensityEx();
    }
    m_last_blur = intensity;
    if (intensity >= 0.0f) m_canvas->RenderFilterGUI(intensity);
}

void Gui::RenderRotation3DBegin(const VECTOR4& rotation)
{
    // The rotation and depth modes share this one saved mode, so each Begin needs its End before
    // the next Begin. A nested pair would overwrite the mode that the outer End has to restore.
    m_saved_gui_mode = m_canvas->GetGuiMode();
    // Only the pivot is scaled to pixels; the sine and cosine have no unit.
    m_canvas->SetRotation(VECTOR4(rotation.x * m_scale_x, rotation.y * m_scale_y, rotation.z, rotation.w));
    m_canvas->SetGuiMode(tvk::GuiCanvas::kModeRotation3D);
}

void Gui::RenderRotation3DEnd(const VECTOR4&)
{
    // A sine of 0 and a cosine of 1 mean no rotation, so nothing drawn later is turned.
    m_canvas->SetRotation(VECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    m_canvas->SetGuiMode(m_saved_gui_mode);
}

void Gui::RenderDepth3DBegin(float depth)
{
    m_saved_gui_mode = m_canvas->GetGuiMode();
    m_canvas->SetDepth(depth);
    m_canvas->SetGuiMode(tvk::GuiCanvas::kModeDepth3D);
}

void Gui::RenderDepth3DEnd(float)
{
    m_canvas->SetDepth(1.0f);
    m_canvas->SetGuiMode(m_saved_gui_mode);
}

void Gui::GetUnsafeTextColor(const COLOR& in, COLOR& out) const
{
    if (!m_highlight_unsafe) {
        out = in;
        return;
    }
    // A dark red that flashes bright for 256 ms of every 1024 ms.
    const bool flash = (tvk::platform::TickMs() & 0x300u) == 0x300u;
    // Both tested bits are set only in the last quarter of each 1024 ms. The input alpha is kept,
    // so marked texts still fade with their area.
    out = flash ? COLOR(1.0f, 0.2f, 0.1f, in.a) : COLOR(0.5f, 0.0f, 0.0f, in.a);
}
