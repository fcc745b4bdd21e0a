// HudElements.h: the small writes the HUD's modules make on their page elements, each one a no-op
// on an element the page does not have.
#pragma once

#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"
#include "actors/hud/HudPlace.h"

class GuiArea;

namespace tvk::hud {

// A hunter-sense bracket: an additive and a multiplying picture drawn over each other.
struct BracketPair {
    GuiArea* add = nullptr;
    GuiArea* mul = nullptr;
};

void Show(GuiArea* area, bool visible, bool fade);
// The element's position value, in the units its page placement gives it.
void Place(GuiArea* area, float x, float y);
// Both sides of the element, in the units its page placement gives them.
void Resize(GuiArea* area, float size);
void Paint(GuiArea* area, const COLOR& color);
// The element's page colour (an unset colour, 0, is white).
COLOR PageColor(const GuiArea* area);
// A display timer: a running timer counts down to 0; true on the step it gets there.
bool CountDown(float& timer, float dt);

}  // namespace tvk::hud
