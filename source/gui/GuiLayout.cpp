/*
 * Turns layout notation into values with unit masks, and later turns those into rectangles,
 * texture coordinates, colours and transition weights. The parsers read the text through one
 * scanner, work on copies and store them only once the whole text is accepted. In position, size
 * and scale masks x has the low byte and y the high byte, so one helper serves both axes with a
 * shift of 0 or 8. Resolving takes the size first, because centre and right anchors need the
 * element's extent. Nothing is kept between calls.
 */
#include "gui/GuiLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/GuiRecords.h"

namespace {

constexpr float kPercent = 0.01f;
// Transitions this long or longer run linearly.
constexpr float kLinearTransition = 10.0f;

// The terminator is not a blank, so the skipping loops stop at the end of the text. The cast keeps
// bytes above 127 from counting as negative and thus as blank.
bool IsLayoutBlank(char c) { return (unsigned char)c <= 0x20 && c != 0; }

// Reads the components of a notation, one at a time.
class Scanner {
public:
    // The scanner only borrows the text, which must outlive it.
    explicit Scanner(const char* text) : m_at(text) {}

    // The start of a component: true and `keep` set for "*", else the number.
    bool Number(float& value, bool& keep)
    {
        SkipBlanks();
        keep = *m_at == '*';
        if (keep) {
            ++m_at;
            return true;
        }
        // Text without a number reads as 0 and is not an error here; the separator check then
        // rejects whatever is left over. "1e3" fails this way, as the loop below stops at the 'e'.
        value = float(std::strtod(m_at, nullptr));
        while ((*m_at >= '0' && *m_at <= '9') || *m_at == '.' || *m_at == '-' || *m_at == '+') ++m_at;
        return true;
    }
    bool Take(char c)
    {
        // Blanks are not skipped, so a suffix must touch its number: "50 %" is rejected.
        if (*m_at != c) return false;
        ++m_at;
        return true;
    }
    // The separator after a component (blanks around it), or the blank-only end after the last.
    bool Separator(bool last)
    {
        SkipBlanks();
        // After the last component only the end of the text will do, so a trailing comma fails.
        if (last) return *m_at == 0;
        if (*m_at != ',') return false;
        ++m_at;
        return true;
    }

    // The end of the text, with blanks and bytes above 127 passed over.
    bool EndPassingHighBytes()
    {
        while (IsLayoutBlank(*m_at) || (unsigned char)*m_at > 127) ++m_at;
        return *m_at == 0;
    }

private:
    void SkipBlanks()
    {
        while (IsLayoutBlank(*m_at)) ++m_at;
    }
    const char* m_at;
};

// The x (`shift` 0) or y (`shift` 8) half of a position: value, "%" and the anchor letter.
bool PositionComponent(Scanner& s, float& value, uint16_t& mask, int shift, char second_anchor, bool last)
{
    // The number goes to a local first, so "*" leaves both the value and its mask byte untouched.
    float v = 0.0f;
    bool keep = false;
    s.Number(v, keep);
    if (!keep) {
        uint16_t bits = 0;
        if (s.Take('%')) {
            v *= kPercent;
            // The x constants serve both axes; shifted by 8 they equal the y ones. "50%c" stores
            // 0.5 with 0x11 for x, or 0x1100 for y.
            bits |= GUI_POS_X_FRACTION;
        }
        if (s.Take('c')) bits |= GUI_POS_X_CENTER;
        else if (s.Take(second_anchor)) bits |= GUI_POS_X_RIGHT;
        value = v;
        // Only this axis's byte is replaced, the other half of the mask stays.
        mask = uint16_t((mask & ~(0xFF << shift)) | (bits << shift));
    }
    return s.Separator(last);
}

// One half of a size: pixels, the parent extent plus a negative value, or a fraction.
bool SizeComponent(Scanner& s, float& value, uint16_t& mask, int shift, uint16_t default_axis, bool last)
{
    float v = 0.0f;
    bool keep = false;
    s.Number(v, keep);
    if (!keep) {
        uint16_t code = 0;
        if (v < 0.0f) {
            // A negative number is measured from a parent extent, by default the one of its own
            // axis. No "%" is taken in this branch, so "-50%" fails at the separator.
            code = s.Take('x') ? 0x01 : s.Take('y') ? 0x02 : default_axis;
        } else if (s.Take('%')) {
            v *= kPercent;
            // "50%y" given as a width stores 0.5 with code 0x12, half the parent's height.
            code = s.Take('x') ? 0x11 : s.Take('y') ? 0x12 : uint16_t(0x10 | default_axis);
        }
        value = v;
        mask = uint16_t((mask & ~(0xFF << shift)) | (code << shift));
    }
    return s.Separator(last);
}

// One half of a size adjustment: "%" multiplies (mode 1), else adds.
bool ScaleComponent(Scanner& s, float& value, uint16_t& mask, int shift, bool last)
{
    float v = 0.0f;
    bool keep = false;
    s.Number(v, keep);
    if (!keep) {
        uint16_t mode = 0;
        if (s.Take('%')) {
            v *= kPercent;
            // The mode is the whole byte of the axis: "120%" stores 1.2 with mode 1, "12" stores
            // 12 with mode 0.
            mode = 1;
        }
        value = v;
        mask = uint16_t((mask & ~(0xFF << shift)) | (mode << shift));
    }
    return s.Separator(last);
}

float Extent(const VECTOR4& p, bool horizontal) { return horizontal ? p.z - p.x : p.w - p.y; }

// One axis of a position: `code` is the axis's mask byte (anchor bits 0-1, fraction bit 0x10).
float ResolveAxis(float low, float high, float value, uint32_t code, float extent)
{
    // An unset position lies on the low edge, whatever the anchor bits say.
    if (value == kGuiUnset) return low;
    // In a parent from 100 to 500, an extent of 80 starts at 260 when centred and at 420 when
    // anchored right. The value is added in every case, so it takes -10 to move a right-anchored
    // element inwards, to 410.
    const float base = (code & 3) == 1 ? (low + high - extent) / 2.0f : (code & 3) == 2 ? high - extent : low;
    // A fraction is taken of the parent's whole span, not of the room left beside the element.
    return (code & 0x10) ? base + value * (high - low) : base + value;
}

// One extent of a size: `code` is the axis's mask byte.
float ResolveExtent(const VECTOR4& p, float value, uint32_t code)
{
    if (value == kGuiUnset) return 0.0f;  // callers handle unset
    switch (code) {
    // In a parent 400 wide, -20 gives 380.
    case 0x01: return value + Extent(p, true);
    case 0x02: return value + Extent(p, false);
    case 0x11: return value * Extent(p, true);
    case 0x12: return value * Extent(p, false);
    default: return value;  // pixels (and codes no parser makes)
    }
}

// Width and height of a placement: each component of the highlighted size where set.
void ResolveSize(const VECTOR4& parent, const GuiPlacement& p, bool highlighted, float& width, float& height)
{
    // Each axis decides for itself, and the mask is picked with the value, since a value read with
    // the other mask would change its unit.
    const bool hx = highlighted && p.size_h.x != kGuiUnset;
    const bool hy = highlighted && p.size_h.y != kGuiUnset;
    width = guiResolveWidth(parent, hx ? p.size_h.x : p.size.x, hx ? p.size_mask_h : p.size_mask);
    height = guiResolveHeight(parent, hy ? p.size_h.y : p.size.y, hy ? p.size_mask_h : p.size_mask);
}

VECTOR4 Place(const VECTOR4& parent, const GuiPlacement& p, bool highlighted, float width, float height)
{
    const bool hx = highlighted && p.position_h.x != kGuiUnset;
    const bool hy = highlighted && p.position_h.y != kGuiUnset;
    const float left = guiResolveX(parent, hx ? p.position_h.x : p.position.x, hx ? p.position_mask_h : p.position_mask,
                                   width);
    const float top = guiResolveY(parent, hy ? p.position_h.y : p.position.y, hy ? p.position_mask_h : p.position_mask,
                                  height);
    // Right and bottom follow from the size, so a negative extent gives a rectangle with swapped
    // edges.
    return VECTOR4(left, top, left + width, top + height);
}

}  // namespace

// With everything unset, a new placement resolves to the parent's whole rectangle.
GuiPlacement::GuiPlacement()
    : position(kGuiUnset, kGuiUnset), position_h(kGuiUnset, kGuiUnset), size(kGuiUnset, kGuiUnset),
      size_h(kGuiUnset, kGuiUnset)
{
}

bool guiParseVector2(const char* text, VECTOR2& value)
{
    if (!text) return false;
    Scanner s(text);
    VECTOR2 v = value;
    bool keep = false;
    s.Number(v.x, keep);
    // "*" is refused here, as plain vectors must give both numbers.
    if (keep || !s.Separator(false)) return false;
    s.Number(v.y, keep);
    if (keep || !s.Separator(true)) return false;
    value = v;
    return true;
}

bool guiParsePosition(const char* text, VECTOR2& value, uint16_t& mask)
{
    if (!text) return false;
    Scanner s(text);
    // Starting from the present value lets "*, 10" change y alone. The copy keeps a failure in the
    // second half from leaving the first half stored.
    VECTOR2 v = value;
    uint16_t m = mask;
    if (!PositionComponent(s, v.x, m, 0, 'r', false) || !PositionComponent(s, v.y, m, 8, 'b', true)) return false;
    value = v;
    mask = m;
    return true;
}

bool guiParseSize(const char* text, VECTOR2& value, uint16_t& mask)
{
    if (!text) return false;
    Scanner s(text);
    VECTOR2 v = value;
    uint16_t m = mask;
    // The defaults are width for the first component and height for the second, used when no axis
    // letter follows.
    if (!SizeComponent(s, v.x, m, 0, 0x01, false) || !SizeComponent(s, v.y, m, 8, 0x02, true)) return false;
    value = v;
    mask = m;
    return true;
}

bool guiParseScale(const char* text, VECTOR2& value, uint16_t& mask)
{
    if (!text) return false;
    Scanner s(text);
    VECTOR2 v = value;
    uint16_t m = mask;
    if (!ScaleComponent(s, v.x, m, 0, false) || !ScaleComponent(s, v.y, m, 8, true)) return false;
    value = v;
    mask = m;
    return true;
}

bool guiParseUV(const char* text, VECTOR4& value, uint16_t& mask)
{
    if (!text) return false;
    Scanner s(text);
    float v[4] = {value.x, value.y, value.z, value.w};
    uint16_t m = mask;
    for (int i = 0; i < 4; ++i) {
        bool keep = false;
        s.Number(v[i], keep);
        if (!keep) {
            // Bits 0, 4, 8 and 12 mark left, top, right and bottom as pixels. "0, 0, 50%, 32" ends
            // with mask 0x1011.
            const uint16_t pixel_bit = uint16_t(1u << (4 * i));
            if (s.Take('%')) {
                v[i] *= kPercent;
                // The bit must be cleared, as the mask passed in may still have it set from an
                // earlier value.
                m = uint16_t(m & ~pixel_bit);
            } else {
                m = uint16_t(m | pixel_bit);
            }
        }
        if (!s.Separator(i == 3)) return false;
    }
    value = VECTOR4(v[0], v[1], v[2], v[3]);
    mask = m;
    return true;
}

bool guiParseFontSize(const char* text, float& value)
{
    if (!text) return false;
    Scanner s(text);
    float v = 0.0f;
    bool keep = false;
    s.Number(v, keep);
    // A font size has no unit mask to keep, and "*" is refused.
    if (keep) return false;
    if (s.Take('%')) v *= kPercent;
    if (!s.EndPassingHighBytes()) return false;
    value = v;
    return true;
}

float guiResolveX(const VECTOR4& p, float value, uint16_t mask, float width)
{
    return ResolveAxis(p.x, p.z, value, mask & 0xFFu, width);
}

float guiResolveY(const VECTOR4& p, float value, uint16_t mask, float height)
{
    // Moving the high byte down gives y the same codes as x, so both share one routine.
    return ResolveAxis(p.y, p.w, value, uint32_t(mask) >> 8, height);
}

float guiResolveWidth(const VECTOR4& p, float value, uint16_t mask)
{
    // An unset size fills the parent. It is caught here because the shared routine would return 0
    // for it.
    return value == kGuiUnset ? Extent(p, true) : ResolveExtent(p, value, mask & 0xFFu);
}

float guiResolveHeight(const VECTOR4& p, float value, uint16_t mask)
{
    return value == kGuiUnset ? Extent(p, false) : ResolveExtent(p, value, uint32_t(mask) >> 8);
}

VECTOR4 guiBuildQuad(const VECTOR4& parent, const GuiPlacement& p, bool highlighted)
{
    float width = 0.0f, height = 0.0f;
    ResolveSize(parent, p, highlighted, width, height);
    return Place(parent, p, highlighted, width, height);
}

VECTOR4 guiBuildRenderQuad(const VECTOR4& parent, const GuiPlacement& p, bool highlighted)
{
    float width = 0.0f, height = 0.0f;
    ResolveSize(parent, p, highlighted, width, height);
    // The adjustment comes before placing, so the anchor holds: a centred 100 wide element at 120%
    // in a parent from 0 to 400 spans 140 to 260, growing to both sides.
    width = (p.adjustment_mask & 0xFF) ? width * p.adjustment.x : width + p.adjustment.x;
    height = (p.adjustment_mask >> 8) ? height * p.adjustment.y : height + p.adjustment.y;
    VECTOR4 r = Place(parent, p, highlighted, width, height);
    // Both edges move by the offset, so the size stays as it was.
    r.x += p.offset.x;
    r.z += p.offset.x;
    r.y += p.offset.y;
    r.w += p.offset.y;
    return r;
}

VECTOR4 guiBuildRotation(const VECTOR4& frame, const VECTOR4& element, float angle, const VECTOR2& pivot,
                         uint16_t mask)
{
    // The pivot is a point, hence the extent of 0: a right anchor means the frame's right edge
    // itself. Each axis falls back to the element's centre on its own.
    const float px = pivot.x != kGuiUnset ? guiResolveX(frame, pivot.x, mask, 0.0f) : (element.x + element.z) / 2.0f;
    const float py = pivot.y != kGuiUnset ? guiResolveY(frame, pivot.y, mask, 0.0f) : (element.y + element.w) / 2.0f;
    if (angle == kGuiUnset) return VECTOR4(px, py, 0.0f, 1.0f);
    return VECTOR4(px, py, std::sin(angle), std::cos(angle));
}

void guiOverlayUV(const VECTOR4& base, uint16_t base_mask, const VECTOR4& over, uint16_t over_mask, VECTOR4& out,
                  uint16_t& out_mask)
{
    // Inputs are copied before anything is written, so `out` may be the same object as `base` or
    // `over`.
    const float b[4] = {base.x, base.y, base.z, base.w};
    const float o[4] = {over.x, over.y, over.z, over.w};
    float r[4];
    out_mask = 0;
    for (int i = 0; i < 4; ++i) {
        const uint16_t bit = uint16_t(1u << (4 * i));
        const bool from_over = o[i] != kGuiUnset;
        r[i] = from_over ? o[i] : b[i];
        // The unit bit travels with its component; mixing them would read pixels as fractions.
        out_mask = uint16_t(out_mask | ((from_over ? over_mask : base_mask) & bit));
    }
    out = VECTOR4(r[0], r[1], r[2], r[3]);
}

VECTOR4 guiResolveUV(const GUI_TEXTURE* texture, const VECTOR4& uv, uint16_t mask)
{
    if (!texture) return VECTOR4(0.0f, 0.0f, 1.0f, 1.0f);
    const float in[4] = {uv.x, uv.y, uv.z, uv.w};
    const float defaults[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float out[4];
    for (int i = 0; i < 4; ++i) {
        // Unset components fall back to the full texture, one by one.
        if (in[i] == kGuiUnset) {
            out[i] = defaults[i];
            continue;
        }
        const bool pixels = mask & (1u << (4 * i));
        // Even components are horizontal and odd ones vertical. Pixel 32 in a texture 256 wide
        // becomes 0.125.
        out[i] = pixels ? in[i] * (i % 2 == 0 ? texture->inv_width : texture->inv_height) : in[i];
    }
    return VECTOR4(out[0], out[1], out[2], out[3]);
}

void guiResolveColor(uint32_t argb, float opacity, int32_t blend, COLOR& out)
{
    constexpr float kByte = 0.003921569f;
    // The caller must have filled `out` beforehand if it uses other modes.
    if (blend < 0 || blend > 3) return;
    // Modes 2 and 3 scale the colour channels by the opacity as well as the alpha.
    const bool scaled = blend == 2 || blend == 3;
    if (argb == 0) {
        out = scaled ? COLOR(opacity, opacity, opacity, opacity) : COLOR(1.0f, 1.0f, 1.0f, opacity);
        return;
    }
    const float k = scaled ? opacity : 1.0f;
    // 0x80FF0000 at opacity 0.5 in mode 2 gives red 0.5 and alpha about 0.25; in mode 0 red stays
    // 1.
    out = COLOR(float((argb >> 16) & 0xFF) * kByte * k, float((argb >> 8) & 0xFF) * kByte * k,
                float(argb & 0xFF) * kByte * k, opacity * float(argb >> 24) * kByte);
}

float guiResolveFontHeight(const VECTOR4& rect, float size)
{
    if (size == 0.0f) return rect.w - rect.y;
    // Exactly 2 still counts as a fraction: in a rectangle 40 high, 2 gives 80 and 0.8 gives 32,
    // while 18 stays 18.
    if (size > 2.0f) return size;
    return size * (rect.w - rect.y);
}

float guiSmoothStep(float a, float b, float c)
{
    // With equal bounds the curve becomes a step at `c`, which avoids dividing by zero.
    const float t = c != b ? std::clamp((a - b) / (c - b), 0.0f, 1.0f) : (a >= c ? 1.0f : 0.0f);
    return t * t * (3.0f - 2.0f * t);
}

float guiTransitionWeight(float r, float d)
{
    if (d >= kLinearTransition) return d > 0.0f ? std::clamp(r / d, 0.0f, 1.0f) : 0.0f;
    // With 0.5 s left of 2 s, t is 0.25 and the weight 0.15625; it falls from 1 to 0 as the time
    // runs out.
    return guiSmoothStep(r, 0.0f, d);
}
