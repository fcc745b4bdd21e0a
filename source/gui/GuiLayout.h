// GuiLayout.h: the GUI's value notation (positions, sizes, size adjustments, texture rectangles,
// font sizes) and the rules that resolve it against a parent rectangle, with the colour rule and
// the easing curve of every GUI transition.
//
// Notation: comma-separated components, blanks (codes up to 0x20) allowed around every component
// and comma, a number read like `atof` with the digits, '.', '-' and '+' after it passed over, then
// the component's suffixes; "*" keeps a component's value and unit bits; nothing but blanks after
// the last component. A value with "%" is stored times 0.01. A value never given is `kGuiUnset`.
//
//   position  x[%][c|r], y[%][c|b]     anchor of the element's edge (or centre) on the parent's
//   size      w, h: pixels; -n[x|y] parent width or height plus -n; n%[x|y] fraction of one
//   scale     x[%], y[%]               "%" multiplies the size, else pixels are added
//   uv        l, t, r, b               "%" fraction of the texture, else texture pixels
//   font size n[%]                     0 the rectangle's height, > 2 pixels, else a fraction
//
// Rectangles are VECTOR4 (left, top, right, bottom) in virtual pixels, y down. The parsers write
// nothing on failure.
#pragma once

#include "base/Types.h"
#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"

struct GUI_TEXTURE;

// Position mask: anchors and fraction bits.
inline constexpr uint16_t GUI_POS_X_CENTER = 0x0001;
inline constexpr uint16_t GUI_POS_X_RIGHT = 0x0002;
inline constexpr uint16_t GUI_POS_X_FRACTION = 0x0010;
inline constexpr uint16_t GUI_POS_Y_CENTER = 0x0100;
inline constexpr uint16_t GUI_POS_Y_BOTTOM = 0x0200;
inline constexpr uint16_t GUI_POS_Y_FRACTION = 0x1000;

bool guiParseVector2(const char* text, VECTOR2& value);
bool guiParsePosition(const char* text, VECTOR2& value, uint16_t& mask);
bool guiParseSize(const char* text, VECTOR2& value, uint16_t& mask);
bool guiParseScale(const char* text, VECTOR2& value, uint16_t& mask);
bool guiParseUV(const char* text, VECTOR4& value, uint16_t& mask);
bool guiParseFontSize(const char* text, float& value);

float guiResolveX(const VECTOR4& parent, float value, uint16_t mask, float width);
float guiResolveY(const VECTOR4& parent, float value, uint16_t mask, float height);
float guiResolveWidth(const VECTOR4& parent, float value, uint16_t mask);
float guiResolveHeight(const VECTOR4& parent, float value, uint16_t mask);

// An element's position and size (with masks), its highlighted ones and its draw-only extras.
struct GuiPlacement {
    VECTOR2 position, position_h;
    uint16_t position_mask = 0, position_mask_h = 0;
    VECTOR2 size, size_h;
    uint16_t size_mask = 0, size_mask_h = 0;
    VECTOR2 adjustment{0.0f, 0.0f};
    uint16_t adjustment_mask = 0;
    VECTOR2 offset{0.0f, 0.0f};

    GuiPlacement();
};

// The layout rectangle (children are placed in it): size first, then the anchored position.
// With `highlighted`, each set highlighted component (and its unit bits) replaces the normal one.
VECTOR4 guiBuildQuad(const VECTOR4& parent, const GuiPlacement& placement, bool highlighted);
// The drawn rectangle: as the layout rectangle, but with the size adjustment before the position
// is resolved and the offset added at the end.
VECTOR4 guiBuildRenderQuad(const VECTOR4& parent, const GuiPlacement& placement, bool highlighted);
// The rotation record (pivot x, pivot y, sine, cosine): the pivot resolved in the frame rectangle,
// or the element's centre where unset; an unset angle gives sine 0 and cosine 1.
VECTOR4 guiBuildRotation(const VECTOR4& frame, const VECTOR4& element, float angle, const VECTOR2& pivot,
                         uint16_t mask);
// Each set component of `over` (with its pixel bit) replaces the component of `base`.
void guiOverlayUV(const VECTOR4& base, uint16_t base_mask, const VECTOR4& over, uint16_t over_mask, VECTOR4& out,
                  uint16_t& out_mask);
// Texture coordinates; (0, 0, 1, 1) without a texture, unset components at their defaults.
VECTOR4 guiResolveUV(const GUI_TEXTURE* texture, const VECTOR4& uv, uint16_t mask);
// A packed colour (0 = white) with the opacity under a blend mode; other modes leave `out` as is.
void guiResolveColor(uint32_t argb, float opacity, int32_t blend, COLOR& out);
float guiResolveFontHeight(const VECTOR4& rect, float size);
// The point lies in the rectangle: left and top edges included, right and bottom excluded.
inline bool guiInside(const VECTOR4& r, float x, float y) { return x >= r.x && x < r.z && y >= r.y && y < r.w; }
inline bool guiSameRect(const VECTOR4& a, const VECTOR4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
// (1 - w) a + w b, per component.
inline float guiLerp(float a, float b, float w) { return (1.0f - w) * a + w * b; }
inline VECTOR4 guiLerp(const VECTOR4& a, const VECTOR4& b, float w)
{
    return VECTOR4(guiLerp(a.x, b.x, w), guiLerp(a.y, b.y, w), guiLerp(a.z, b.z, w), guiLerp(a.w, b.w, w));
}
inline COLOR guiLerp(const COLOR& a, const COLOR& b, float w)
{
    return COLOR(guiLerp(a.r, b.r, w), guiLerp(a.g, b.g, w), guiLerp(a.b, b.b, w), guiLerp(a.a, b.a, w));
}
// t = clamp((a - b) / (c - b), 0, 1); t^2 (3 - 2t).
float guiSmoothStep(float a, float b, float c);
// A transition's weight from its remaining time r of a duration d: smoothstep below 10 s, linear
// from 10 s on.
float guiTransitionWeight(float r, float d);
