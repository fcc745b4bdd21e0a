// The HUD's element writes.
#include "actors/hud/HudElements.h"

#include "foundation/math/PackedFormats.h"
#include "gui/GuiArea.h"
#include "gui/GuiVariable.h"

namespace tvk::hud {

void Show(GuiArea* area, bool visible, bool fade)
{
    if (area) area->SetVisible(visible, fade);
}

void Place(GuiArea* area, float x, float y)
{
    if (area) area->Placement().position = VECTOR2(x, y);
}

void Resize(GuiArea* area, float size)
{
    if (area) area->Placement().size = VECTOR2(size, size);
}

namespace {
// Colours tuned live or handed over by the renderer may leave 0 .. 1; packing does not clamp.
float Unit(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }
}  // namespace

void Paint(GuiArea* area, const COLOR& color)
{
    if (area) area->SetColor(COLOR2DWORD(COLOR(Unit(color.r), Unit(color.g), Unit(color.b), Unit(color.a))));
}

COLOR PageColor(const GuiArea* area)
{
    const uint32_t argb = area ? area->GetColor() : 0u;
    return DWORD2COLOR(argb ? argb : 0xffffffffu);
}

bool CountDown(float& timer, float dt)
{
    if (!(timer > 0.0f)) return false;
    timer -= dt;
    if (timer > 0.0f) return false;
    timer = 0.0f;
    return true;
}

}  // namespace tvk::hud
