// Focus movement between buttons: the distance from a source button to a candidate in a
// direction (0 up, 1 down, 2 left, 3 right) and the search over an area's tree.
//
// Candidates that overlap the source in the cross direction are preferred (others pay 100000 per
// unit of offset); candidates ahead rank by ten times their gap plus the cross offset; those
// behind get 100000 and more, the farthest first, so the focus wraps around. The source itself
// measures 1000000, so the focus stays where nothing qualifies. Without a source the search
// starts from a strip just outside the screen, opposite to the direction of travel.
#include <cfloat>
#include <cmath>

#include "gui/Gui.h"
#include "gui/GuiArea.h"
#include "gui/GuiButton.h"

namespace {

constexpr float kCrossPenalty = 100000.0f;
constexpr float kSelfDistance = 1000000.0f;
constexpr float kFar = 10000.0f;

VECTOR4 StartStrip(int32_t direction)
{
    const float W = g_gui ? g_gui->GetVirtualViewporWidth() : 1280.0f;
    const float H = g_gui ? g_gui->GetVirtualViewporHeight() : Gui::kVirtualHeight;
    switch (direction) {
    case 0: return VECTOR4(-0.1f * W, 1.1f * H + 1.0f, 1.1f * W, 1.1f * H + 2.0f);
    case 1: return VECTOR4(-0.1f * W, -0.1f * H - 2.0f, 1.1f * W, -0.1f * H - 1.0f);
    case 2: return VECTOR4(1.1f * W + 1.0f, -0.1f * H, 1.1f * W + 2.0f, 1.1f * H);
    default: return VECTOR4(-0.1f * W - 2.0f, -0.1f * H, -0.1f * W - 1.0f, 1.1f * H);
    }
}

}  // namespace

float GuiArea::GetDistance(const GuiButton* source, int32_t direction) const
{
    if (direction < 0 || direction > 3) return FLT_MAX;
    if (source == this) return kSelfDistance;
    const VECTOR4 S = source ? source->GetCurrentQuad() : StartStrip(direction);
    const VECTOR4& C = m_current_rect;
    const float sx = 0.51f * S.x + 0.49f * S.z, sy = 0.51f * S.y + 0.49f * S.w;
    const float cx = 0.51f * C.x + 0.49f * C.z, cy = 0.51f * C.y + 0.49f * C.w;
    const float left = 1.06f * C.x - 0.06f * C.z, right = 1.04f * C.z - 0.04f * C.x;
    const float top = 1.06f * C.y - 0.06f * C.w, bottom = 1.04f * C.w - 0.04f * C.y;
    const float fx = (left < 0.06f * S.x + 0.94f * S.z && right > 0.96f * S.x + 0.04f * S.z) ? 1.0f : kCrossPenalty;
    const float fy = (top < 0.26f * S.y + 0.74f * S.w && bottom > 0.76f * S.y + 0.24f * S.w) ? 1.0f : kCrossPenalty;
    const float dx = std::fabs(cx - sx) * fx, dy = std::fabs(cy - sy) * fy;
    switch (direction) {
    case 0: return sy >= bottom ? (sy - bottom) * 10.0f + dx : (kFar - cy) * 10.0f + dx;
    case 1: return top >= sy ? (top - sy) * 10.0f + dx : (cy + kFar) * 10.0f + dx;
    case 2: return sx >= right ? (sx - right) * 10.0f + dy : (kFar - cx) * 10.0f + dy;
    default: return left >= sx ? (left - sx) * 10.0f + dy : (cx + kFar) * 10.0f + dy;
    }
}

GuiButton* GuiArea::NextButtonAmong(const AreaList& areas, const ButtonList& buttons, GuiButton* source,
                                    int32_t direction)
{
    GuiButton* best = source;
    float best_distance = FLT_MAX;
    for (const auto& button : buttons) {
        if (!button->IsVisible() || button->IsDisabled()) continue;
        const float distance = button->GetDistance(source, direction);
        if (distance < best_distance) best = button.get(), best_distance = distance;
    }
    for (const auto& area : areas) {
        if (!area->IsVisible() || area->IsDisabled()) continue;
        GuiButton* candidate = area->GetNextButton(source, direction);
        if (!candidate) continue;
        const float distance = candidate->GetDistance(source, direction);
        if (distance < best_distance) best = candidate, best_distance = distance;
    }
    return best;
}

GuiButton* GuiArea::FirstButtonAmong(const AreaList& areas, const ButtonList& buttons)
{
    for (const auto& button : buttons)
        if (button->IsVisible() && !button->IsDisabled()) return button.get();
    for (const auto& area : areas)
        if (area->IsVisible() && !area->IsDisabled())
            if (GuiButton* found = area->GetFirstButton()) return found;
    return nullptr;
}

GuiButton* GuiArea::MouseButtonAmong(const AreaList& areas, const ButtonList& buttons, float x, float y)
{
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        const GuiButton* button = it->get();
        const VECTOR4& r = button->GetCurrentQuad();
        if (button->IsVisible() && !button->IsDisabled() && x >= r.x && x < r.z && y >= r.y && y < r.w)
            return it->get();
    }
    for (const auto& area : areas)
        if (area->IsVisible() && !area->IsDisabled())
            if (GuiButton* found = area->GetMouseButton(x, y)) return found;
    return nullptr;
}

GuiButton* GuiArea::GetNextButton(GuiButton* source, int32_t direction) const
{
    return NextButtonAmong(m_areas, m_buttons, source, direction);
}

GuiButton* GuiArea::GetFirstButton() const { return FirstButtonAmong(m_areas, m_buttons); }

GuiButton* GuiArea::GetMouseButton(float x, float y) const { return MouseButtonAmong(m_areas, m_buttons, x, y); }
