// HudPlace.h: the few direct writes the HUD's moving elements need each frame (a centred
// position, a pixel size, a rotation, a texture rectangle, a style, a text colour): positions and
// sizes straight into the placement, the rest through the GUI's attribute protocol with typed
// values, so nothing is formatted or allocated per frame. Every helper skips a null element. Main
// thread.
#pragma once

#include <cstdio>

#include "base/Types.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/Vector.h"
#include "gui/GuiArea.h"
#include "gui/GuiLayout.h"
#include "gui/GuiText.h"
#include "gui/GuiVariable.h"

namespace tvk::hud {

// Positions are fractions of the parent from its centre, y down: (0.5, 0) is the right edge.
inline constexpr uint16_t kCentredFraction =
    GUI_POS_X_CENTER | GUI_POS_X_FRACTION | GUI_POS_Y_CENTER | GUI_POS_Y_FRACTION;

// Positions and sizes are written straight into the area's placement: only GuiArea handles these
// keys, and the HUD moves hundreds of elements a frame.
inline void Place(GuiArea* area, const VECTOR2& position)
{
    if (!area) return;
    GuiPlacement& place = area->Placement();
    place.position = position;
    place.position_mask = kCentredFraction;
}

inline VECTOR2 PlacedAt(const GuiArea* area) { return area ? area->Placement().position : VECTOR2(0.0f, 0.0f); }

inline void Resize(GuiArea* area, float width, float height)
{
    if (!area) return;
    GuiPlacement& place = area->Placement();
    place.size = VECTOR2(width, height);
    place.size_mask = 0;
}

inline void Rotate(GuiArea* area, float radians)
{
    if (!area) return;
    GuiVariable value;
    value.SetAngle(radians);
    area->SetAttributeVar(GuiArea::KEY_ROTATION, value, false);
}

// Texture coordinates as fractions of the texture.
inline void SetUV(GuiArea* area, const VECTOR4& uv)
{
    if (!area) return;
    GuiVariable value;
    value.SetVECTOR4Mask(uv, 0);
    area->SetAttributeVar(GuiArea::KEY_UV, value, false);
}

inline void Style(GuiArea* area, const char* style)
{
    if (area && style) area->SetAttributeEx(GuiArea::KEY_STYLE, style);
}

// The HUD shows and hides hundreds of elements a frame, nearly all as they already are: an element
// already in the asked state with no fade running is left as it is, which is all that the GUI's
// call would do (its state is read each time, so an element that something else hid or started
// fading is still set again).
inline void ShowNow(GuiArea* area, bool visible)
{
    if (area && (area->IsVisible() != visible || area->GetCurrentVisibleTime() != 0.0f))
        area->SetVisible(visible, false);
}

inline void Fade(GuiArea* area, bool visible)
{
    if (area) area->SetVisible(visible, true);
}

// An alpha in 0 .. 1 as the top byte over the low 24 bits of `rgb`, truncated.
inline uint32_t WithAlpha(uint32_t rgb, float alpha)
{
    // A NaN alpha (from an outside damage value, say) is transparent, not an undefined conversion.
    const float a = !(alpha > 0.0f) ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    return (uint32_t(a * 255.0f) << 24) | (rgb & 0x00ffffffu);
}

inline void TextColor(GuiText* text, uint32_t argb)
{
    if (!text) return;
    GuiVariable value;
    value.SetColor(argb);
    text->SetAttributeVar(GuiText::KEY_TEXT_COLOR, value, false);
}

// A safe 8-bit text the HUD writes each frame (counts, distances): the GUI copies and lays out a
// text it is given, so one that already holds the same characters, as a plain safe text, is left
// as it is. Texts that substitute key names are always written (the bindings may have changed).
inline void WriteText(GuiText* text, const char* value)
{
    if (!text) return;
    const GUI_TEXT_STRING& now = text->GetText();
    if (value && now.text && now.safe && now.text_id == kGuiNoTextId && !text->IsParseText()) {
        const wchar16* held = now.text.get();
        size_t i = 0;
        // Widened as the GUI's conversion widens, each byte as a signed value.
        while (value[i] && held[i] == wchar16(static_cast<signed char>(value[i]))) ++i;
        if (!value[i] && !held[i]) return;
    }
    text->SetTextASCII(value, true);
}

// A distance as the compass and the markers write it: a decimal up to 20, whole beyond.
inline void FormatDistance(char (&out)[32], float distance)
{
    std::snprintf(out, sizeof out, distance <= 20.0f ? "%.1f" : "%.0f", distance);
}

}  // namespace tvk::hud
