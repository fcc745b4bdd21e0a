/*
 * Runs a rectangle of a GUI page with its look, its child areas and buttons, its events and at
 * most one current animation. Attributes arrive by key in SetAttributeVar, as text or as typed
 * values, and the playing animation writes through the same method. AdvanceTime counts down the
 * show and highlight transitions and steps the animation; Render turns what is left of them into
 * an opacity and a blend of two looks, then draws background, children and border. The two share
 * state: the opacity Render stores decides whether AdvanceTime reaches the children.
 */
#include "gui/GuiArea.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "gui/Gui.h"
#include "gui/GuiAnimation.h"
#include "gui/GuiButton.h"
#include "gui/GuiEvent.h"
#include "gui/GuiPage.h"
#include "gui/GuiPageFile.h"
#include "gui/GuiParsers.h"
#include "gui/GuiSkin.h"
#include "gui/GuiStyle.h"

namespace {

// Alpha is scaled with the colour channels, which lets BlendedLook share one look's strength
// between two layers.
COLOR Scale(const COLOR& c, float k) { return COLOR(c.r * k, c.g * k, c.b * k, c.a * k); }

// Degrees as text (within the range) or an angle value, as radians.
bool AngleValue(const GuiVariable& value, float range, float& out)
{
    // An angle value is already in radians and is not held to the range; this is how animated
    // rotations arrive, since ParseKeyValue has converted them.
    if (value.IsAngle()) {
        out = value.GetAngle();
        return true;
    }
    float degrees = 0.0f;
    // Text is checked in degrees: with a range of 180, a text of 90 gives about 1.5708, while 200
    // is refused and out keeps its value.
    if (!value.IsString() || !guiParseFloatRange(value.GetString(), -range, range, degrees)) return false;
    out = degrees * GuiArea::kDegreesToRadians;
    return true;
}

bool FloatText(const GuiVariable& value, float min, float max, float& out)
{
    return value.IsString() && guiParseFloatRange(value.GetString(), min, max, out);
}

bool BoolText(const GuiVariable& value, bool& out) { return value.IsString() && guiParseBool(value.GetString(), out); }

}  // namespace

GuiArea::GuiArea(GuiPage* page, GuiArea* parent) : m_page(page), m_parent(parent) {}

GuiArea::~GuiArea() = default;

// ---- Attributes --------------------------------------------------------------------------------

bool GuiArea::AnimatesText(const GuiVariable& value)
{
    // A transition starts only for the exact lower-case words, and only while the GUI's time is
    // enabled. A typed boolean, such as an animation's visible track sends, therefore switches at
    // once without a fade.
    if (!value.IsString() || !g_gui || !g_gui->IsTimeEnabled()) return false;
    return std::strcmp(value.GetString(), "true") == 0 || std::strcmp(value.GetString(), "false") == 0;
}

// Text that fails its parser is refused by most simple cases before the member is touched. The
// style, event and play_animation cases act at once instead of storing a value, and what they run
// may come back to set other attributes of this same area.
bool GuiArea::SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only)
{
    const char* text = value.IsString() ? value.GetString() : nullptr;
    bool flag = false;
    float number = 0.0f;
    uint32_t word = 0;
    switch (key) {
    case KEY_VISIBLE:
        if (value.IsBool()) flag = value.GetBool();
        else if (!BoolText(value, flag)) return false;
        SetVisible(flag, AnimatesText(value));
        return true;
    case KEY_HIGHLITED:
        if (!BoolText(value, flag)) return false;
        SetHighlited(flag, AnimatesText(value));
        return true;
    case KEY_PULSING:
        if (!BoolText(value, flag)) return false;
        SetPulsing(flag, AnimatesText(value));
        return true;
    case KEY_DISABLED: return BoolText(value, flag) && (m_disabled = flag, true);
    case KEY_VISIBLE_TIME: return FloatText(value, 0.0f, 120.0f, number) && (m_visible_time = number, true);
    case KEY_HIGHLITED_TIME: return FloatText(value, 0.0f, 120.0f, number) && (m_highlight_time = number, true);
    case KEY_PULSING_TIME: return FloatText(value, 0.0f, 120.0f, number) && (m_pulsing_time = number, true);
    case KEY_POSITION:
    case KEY_POSITION_H:
    case KEY_SIZE:
    case KEY_SIZE_H:
    case KEY_SIZE_DELTA: {
        // Five keys share this path. The references pick the vector and its mask as a pair, so the
        // numbers and their units are written together.
        const bool highlighted = key == KEY_POSITION_H || key == KEY_SIZE_H;
        VECTOR2& vector = key == KEY_SIZE_DELTA ? m_place.adjustment
                          : (key == KEY_SIZE || key == KEY_SIZE_H) ? (highlighted ? m_place.size_h : m_place.size)
                                                                   : (highlighted ? m_place.position_h : m_place.position);
        uint16_t& mask = key == KEY_SIZE_DELTA ? m_place.adjustment_mask
                         : (key == KEY_SIZE || key == KEY_SIZE_H) ? (highlighted ? m_place.size_mask_h : m_place.size_mask)
                                                                  : (highlighted ? m_place.position_mask_h
                                                                                 : m_place.position_mask);
        if (value.IsVECTOR2Mask()) {
            value.GetVECTOR2Mask(vector, mask);
            return true;
        }
        if (!text) return false;
        // The parsers write straight into the members, so a "*" component keeps the area's present
        // value, whereas in an animation key it becomes 0.
        if (key == KEY_SIZE_DELTA) return guiParseScale(text, vector, mask);
        if (key == KEY_SIZE || key == KEY_SIZE_H) return guiParseSize(text, vector, mask);
        return guiParsePosition(text, vector, mask);
    }
    case KEY_POSITION_DELTA:
        if (value.IsVECTOR2()) {
            m_place.offset = value.GetVECTOR2();
            return true;
        }
        return text && guiParseVector2(text, m_place.offset);
    case KEY_TEXTURE:
        if (!text) return false;
        // The member takes the result even when it is null, so an unknown name removes the earlier
        // texture. The skin case below works the same way.
        m_texture = g_gui ? g_gui->GetTexture(text) : nullptr;
        return m_texture != nullptr;
    case KEY_UV:
    case KEY_UV_H:
    case KEY_UV_D: {
        VECTOR4& uv = key == KEY_UV ? m_uv : key == KEY_UV_H ? m_uv_h : m_uv_d;
        uint16_t& mask = key == KEY_UV ? m_uv_mask : key == KEY_UV_H ? m_uv_mask_h : m_uv_mask_d;
        if (value.IsVECTOR4Mask()) {
            value.GetVECTOR4Mask(uv, mask);
            return true;
        }
        return text && guiParseUV(text, uv, mask);
    }
    case KEY_COLOR: return guiColorValue(value, m_color);
    case KEY_COLOR_H: return guiColorValue(value, m_color_h);
    case KEY_COLOR_D: return guiColorValue(value, m_color_d);
    case KEY_BORDER_COLOR: return guiColorValue(value, m_border);
    case KEY_BORDER_COLOR_H: return guiColorValue(value, m_border_h);
    case KEY_BORDER_COLOR_D: return guiColorValue(value, m_border_d);
    case KEY_BLEND: {
        if (!text) return false;
        int32_t blend = 0;
        const bool known = guiParseBlend(text, blend);
        m_blend = blend;
        return known;
    }
    case KEY_SKIN:
        m_skin = text && m_page ? m_page->GetSkin(text, true) : nullptr;
        return m_skin != nullptr;
    case KEY_STYLE: {
        // The style is run on the area and not kept, so nothing here records which style was
        // applied.
        GuiStyle* style = text && m_page ? m_page->GetStyle(text, true) : nullptr;
        if (!style) return false;
        style->Run(this);
        return true;
    }
    case KEY_PLAY_ANIMATION: {
        GuiAnimation* animation = text && m_page ? m_page->GetAnimation(text, true) : nullptr;
        if (!animation) return false;
        // A new instance replaces the playing one; no end event runs for it.
        auto instance = std::make_unique<GuiAnimationInstance>();
        // The null video makes the animation follow the clock. The instance is fully started
        // before it is handed over, because ReplaceAnimation may destroy the previous one.
        instance->Initialize(animation, this, nullptr);
        instance->Play();
        ReplaceAnimation(std::move(instance));
        return true;
    }
    case KEY_STOP_ANIMATION: ReplaceAnimation(nullptr); return true;
    case KEY_ROTATION: return AngleValue(value, 36000.0f, m_rotation);
    case KEY_ROTATION_DELTA: return AngleValue(value, 36000.0f, m_rotation_delta);
    case KEY_ROTATION_3D: return AngleValue(value, 180.0f, m_rotation3d);
    case KEY_ROTATION_3D_H: return AngleValue(value, 180.0f, m_rotation3d_h);
    case KEY_PIVOT: return text && guiParsePosition(text, m_pivot, m_pivot_mask);
    case KEY_PIVOT_3D: return text && guiParsePosition(text, m_pivot3d, m_pivot3d_mask);
    case KEY_PIVOT_3D_H: return text && guiParsePosition(text, m_pivot3d_h, m_pivot3d_mask_h);
    case KEY_DEPTH_3D: return FloatText(value, 0.1f, 2000.0f, m_depth);
    case KEY_DEPTH_3D_H: return FloatText(value, 0.1f, 2000.0f, m_depth_h);
    case KEY_FOREGROUND: return BoolText(value, flag) && (m_foreground = flag, true);
    case KEY_VERTICAL: return BoolText(value, flag) && (m_vertical = flag, true);
    case KEY_CREDITS_SIZE: return FloatText(value, 0.0f, 192.0f, m_credits_gap);
    case KEY_DATA:
        if (!value.IsString()) return false;
        SetData(text);
        return true;
    case KEY_TOOLTIP_TEXT:
        if (!value.IsString()) return false;
        SetTooltipTextASCII(text, false);
        return true;
    case KEY_TOOLTIP_TEXT_ID:
        // An id of 0 is refused, as is anything above 999999, and the present tooltip then stays.
        if (!text || !guiParseUIntRange(text, 1, 999999, word)) return false;
        SetTooltipTextID(word);
        return true;
    case KEY_ON_SHOW:
    case KEY_ON_HIDE:
    case KEY_ON_ANIMATION_END: {
        if (!text) return false;
        // The event is found now and kept as a plain pointer, so the page must keep its events for
        // as long as this area may run them.
        GuiEvent* event = m_page ? m_page->GetEvent(text, false) : nullptr;
        (key == KEY_ON_SHOW ? m_on_show : key == KEY_ON_HIDE ? m_on_hide : m_on_animation_end) = event;
        return key == KEY_ON_ANIMATION_END;
    }
    case KEY_EVENT: {
        GuiEvent* event = text && m_page ? m_page->GetEvent(text, true) : nullptr;
        if (!event) return false;
        event->Run(this);
        return true;
    }
    default: return GuiElement::SetAttributeVar(key, value, read_only);
    }
}

bool GuiArea::GetAttributeVar(uint32_t key, GuiVariable& value)
{
    if (key == KEY_DATA) {
        value.SetString(GetData(), false);
        return true;
    }
    return GuiElement::GetAttributeVar(key, value);
}

void GuiArea::OnDestroyText()
{
    for (const auto& area : m_areas) area->OnDestroyText();
    for (const auto& button : m_buttons) button->OnDestroyText();
}

// ---- State -------------------------------------------------------------------------------------

void GuiArea::SetVisible(bool visible, bool animate)
{
    // Stands before the equality test on purpose of order: setting the same state again without
    // animation still cuts a running fade short.
    if (!animate) m_visible_left = 0.0f;
    if (visible == m_visible) return;
    m_visible = visible;
    // Turning back midway continues from the same point: with a time of 1 and 0.3 left, 0.7 has
    // been covered, so the way back takes 0.7. At rest nothing is left, and the full time is used.
    if (animate) m_visible_left = m_visible_time - m_visible_left;
    if (visible) {
        m_pulse_phase = m_pulsing_time;
        OnEventShow();
        return;
    }
    GuiPage* page = g_gui ? g_gui->GetCurrentPage() : nullptr;
    GuiButton* current = page ? page->GetCurrentButton() : nullptr;
    // The selection moves before the hide event runs, so the event already meets the new one. Only
    // a button whose direct parent is this area counts; buttons of child areas are not looked at.
    if (current && current->GetParentArea() == this) page->SetCurrentButton(m_history_button, 1);
    OnEventHide();
}

void GuiArea::SetHighlited(bool highlighted, bool animate)
{
    // Uses the same countdown as SetVisible, including the turn midway, but runs no event and
    // leaves the page's selection alone.
    if (!animate) m_highlight_left = 0.0f;
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    if (animate) m_highlight_left = m_highlight_time - m_highlight_left;
    if (highlighted) m_pulse_phase = m_pulsing_time;
}

void GuiArea::SetDisabled(bool disabled)
{
    // Children are told only when this area's own flag changes. A child whose flag was set
    // separately keeps it until then.
    if (disabled == m_disabled) return;
    m_disabled = disabled;
    for (const auto& area : m_areas) area->SetDisabled(disabled);
    for (const auto& button : m_buttons) button->SetDisabled(disabled);
}

// Input is refused while this area or any ancestor is hidden or still fading, in either direction,
// so a button cannot be used before its area has fully appeared.
bool GuiArea::CanProcessInput() const
{
    for (const GuiArea* a = this; a; a = a->m_parent)
        if (!a->m_visible || a->m_visible_left != 0.0f) return false;
    return true;
}

void GuiArea::SetTooltipTextASCII(const char* text, bool safe)
{
    m_tooltip.Release();
    m_tooltip.Init(text ? ConvertString(text) : nullptr, safe);
}

void GuiArea::SetTooltipTextUNICODE(const wchar16* text, bool safe)
{
    m_tooltip.Release();
    m_tooltip.Init(text, safe);
}

void GuiArea::SetTooltipTextID(uint32_t id)
{
    m_tooltip.Release();
    m_tooltip.Init(id);
}

void GuiArea::SetTooltipValue(int32_t value)
{
    // Sixteen bytes are enough for any 32-bit value: -2147483648 takes 11 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetTooltipTextASCII(text, true);
}

bool GuiArea::OnEventShow()
{
    if (!m_on_show) return false;
    m_on_show->Run(this);
    return true;
}

bool GuiArea::OnEventHide()
{
    if (!m_on_hide) return false;
    m_on_hide->Run(this);
    return true;
}

// The result matters to UpdateAnimation: false makes it fall back on the animation's own end
// event.
bool GuiArea::OnEventAnimationEOF()
{
    if (!m_on_animation_end) return false;
    m_on_animation_end->Run(this);
    return true;
}

// ---- Look-ups ----------------------------------------------------------------------------------

GuiArea* GuiArea::GetArea(const char* name) const
{
    // Names are matched by a CRC that ignores case. All direct children are tried before any
    // descent, so a direct child wins over a deeper namesake; below that, the first branch that
    // holds the name wins.
    if (!name) return nullptr;
    const uint32_t key = CRC32NoCase(name);
    for (const auto& area : m_areas)
        if (area->GetNameCRC() == key) return area.get();
    for (const auto& area : m_areas)
        if (GuiArea* found = area->GetArea(name)) return found;
    return nullptr;
}

// Follows the same order as GetArea: the area's own buttons first, then each child area's whole
// subtree in turn.
GuiButton* GuiArea::GetButton(const char* name) const
{
    if (!name) return nullptr;
    const uint32_t key = CRC32NoCase(name);
    for (const auto& button : m_buttons)
        if (button->GetNameCRC() == key) return button.get();
    for (const auto& area : m_areas)
        if (GuiButton* found = area->GetButton(name)) return found;
    return nullptr;
}

// ---- Building ----------------------------------------------------------------------------------

GuiArea* GuiArea::InsertArea(XMLElement* element)
{
    // Like each Insert method below, this makes a short-lived builder for the page and passes the
    // area as the parent. Without a page or an element nothing is built and the result is null.
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertArea(this, element) : nullptr;
}

GuiArea* GuiArea::InsertText(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertText(this, element) : nullptr;
}

GuiArea* GuiArea::InsertEdit(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertEdit(this, element) : nullptr;
}

GuiArea* GuiArea::InsertProgress(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertProgress(this, element) : nullptr;
}

GuiArea* GuiArea::InsertVideo(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertVideo(this, element) : nullptr;
}

GuiArea* GuiArea::InsertCredits(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertCredits(this, element) : nullptr;
}

GuiButton* GuiArea::InsertButton(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertButton(this, element) : nullptr;
}

GuiButton* GuiArea::InsertSlider(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertSlider(this, element) : nullptr;
}

GuiButton* GuiArea::InsertChoice(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertChoice(this, element) : nullptr;
}

GuiButton* GuiArea::InsertTable(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertTable(this, element) : nullptr;
}

GuiArea* GuiArea::InsertInclude(XMLElement* element)
{
    return m_page && element ? tvk::GuiPageBuilder(*m_page).InsertInclude(this, element) : nullptr;
}

// ---- Frame -------------------------------------------------------------------------------------

void GuiArea::SetCurrentQuad(float pass, const VECTOR4& parent)
{
    // Must come before the loops, since the children are placed inside the rectangle stored here.
    // It is the settled one for the present highlight state; Render replaces it with the blended
    // one during a transition.
    m_current_rect = guiBuildQuad(parent, m_place, m_highlighted);
    for (const auto& area : m_areas) area->SetCurrentQuad(pass, m_current_rect);
    for (const auto& button : m_buttons) button->SetCurrentQuad(pass, m_current_rect);
}

void GuiArea::AdvanceTime(float dt)
{
    // A hidden area at rest skips its children and its countdowns. The opacity alone would not do:
    // an area just told to show has not been rendered yet and still has 0, and its time left lets
    // it through.
    if (m_visible_left != 0.0f || m_opacity != 0.0f) {
        // Going by index and reading the size each round stays valid if a child's events add to
        // the list, where an iterator might not.
        for (size_t i = 0; i < m_areas.size(); ++i) m_areas[i]->AdvanceTime(dt);
        for (size_t i = 0; i < m_buttons.size(); ++i) m_buttons[i]->AdvanceTime(dt);
        m_visible_left = std::max(m_visible_left - dt, 0.0f);
        m_highlight_left = std::max(m_highlight_left - dt, 0.0f);
    }
    // Stands outside the test, so a hidden area's own animation goes on; a visible track can
    // therefore bring the area back.
    UpdateAnimation(dt);
}

void GuiArea::ReplaceAnimation(std::unique_ptr<GuiAnimationInstance> next)
{
    // The instance being updated may be the one whose event asks for this: it lives until the
    // update is over.
    if (m_animation && m_animation.get() == m_updating) m_retired = std::move(m_animation);
    // Destroys the previous instance unless it was retired just above. A second replacement during
    // the same update meets a different instance here, so the retired one stays untouched until
    // the update ends.
    m_animation = std::move(next);
}

void GuiArea::UpdateAnimation(float dt)
{
    GuiAnimationInstance* instance = m_animation.get();
    if (!instance) return;
    GuiAnimation* animation = instance->GetAnimation();
    // A pause only makes the step 0: the attributes are still set from the standing time.
    if (g_gui && g_gui->IsAnimPauseEnabled() && animation && animation->IsPausable()) dt = 0.0f;
    m_updating = instance;
    instance->AdvanceTime(dt);
    // The values are set last to first; each may run events, which may stop or replace the
    // animation: the loop ends with it.
    GuiVariable value;
    for (int32_t i = animation ? animation->GetAttributeCount() - 1 : -1; i >= 0 && m_animation.get() == instance;
         --i) {
        // Keys that cannot be mixed make GetAttributeValue return false; that attribute is left as
        // it is and the others are still set.
        if (instance->GetAttributeValue(i, value)) SetAttributeVar(animation->GetAttributes()[size_t(i)], value, false);
    }
    m_updating = nullptr;
    // Has to be worked out before the reset below, which may destroy the instance. After that,
    // replaced is tested first so that IsPlaying is not read through a dead pointer.
    const bool replaced = m_animation.get() != instance;
    m_retired.reset();
    if (replaced || instance->IsPlaying()) return;
    // Dropped before the end event runs, so an animation which that event starts is not thrown
    // away here. The animation's own end event runs only if the area has none.
    m_animation.reset();
    if (!OnEventAnimationEOF() && animation) animation->OnEventEOF();
}

float GuiArea::UpdateOpacity(float parent_opacity)
{
    const float target = m_visible ? parent_opacity : 0.0f;
    float opacity = target;
    // Here t is the weight of the state being left. With t at 0.5 and a parent opacity of 0.8,
    // both showing and hiding give 0.4. The parent's opacity is the ceiling, so children fade
    // along with their area.
    if (m_visible_left > 0.0f) {
        const float t = guiSmoothStep(m_visible_left, 0.0f, m_visible_time);
        opacity = (1.0f - t) * target + t * (m_visible ? 0.0f : parent_opacity);
    }
    m_opacity = opacity;
    return opacity;
}

// Works out a complete look for the highlight state asked for, not the one the area is in, and
// changes no member. BlendedLook needs that to get both sides of a transition.
GuiArea::Look GuiArea::ResolveLook(const VECTOR4& parent, bool highlighted, float opacity) const
{
    Look look;
    look.rect = guiBuildRenderQuad(parent, m_place, highlighted);
    VECTOR4 uv = m_uv;
    uint16_t mask = m_uv_mask;
    uint32_t color = m_color, border = m_border;
    // Highlight goes before disabled: an area that is both takes the highlighted values. A colour
    // word of 0 counts as not set and leaves the normal colour in place.
    if (highlighted) {
        guiOverlayUV(m_uv, m_uv_mask, m_uv_h, m_uv_mask_h, uv, mask);
        if (m_color_h) color = m_color_h;
        if (m_border_h) border = m_border_h;
    } else if (m_disabled) {
        guiOverlayUV(m_uv, m_uv_mask, m_uv_d, m_uv_mask_d, uv, mask);
        if (m_color_d) color = m_color_d;
        if (m_border_d) border = m_border_d;
    }
    look.uv = guiResolveUV(m_texture, uv, mask);
    look.color = COLOR();
    guiResolveColor(color, opacity, m_blend, look.color);
    look.border = COLOR();
    // The border is resolved for alpha blending whatever blend mode the background uses.
    guiResolveColor(border, opacity, GUI_BLEND_ALPHA, look.border);
    float angle = m_rotation3d;
    VECTOR2 pivot = m_pivot3d;
    uint16_t pivot_mask = m_pivot3d_mask;
    look.depth = m_depth != kGuiUnset ? m_depth : 1.0f;
    // The highlighted 3D values replace the normal ones one at a time; whatever still equals
    // kGuiUnset leaves the normal value standing.
    if (highlighted) {
        if (m_rotation3d_h != kGuiUnset) angle = m_rotation3d_h;
        if (m_pivot3d_h.x != kGuiUnset) pivot.x = m_pivot3d_h.x;
        if (m_pivot3d_h.y != kGuiUnset) pivot.y = m_pivot3d_h.y;
        if (m_pivot3d_h.x != kGuiUnset || m_pivot3d_h.y != kGuiUnset) pivot_mask = m_pivot3d_mask_h;
        if (m_depth_h != kGuiUnset) look.depth = m_depth_h;
    }
    look.rotation3d = guiBuildRotation(look.rect, look.rect, angle, pivot, pivot_mask);
    return look;
}

bool GuiArea::BlendedLook(const VECTOR4& parent, float opacity, Look& now, Look& other) const
{
    now = ResolveLook(parent, m_highlighted, opacity);
    // Without a transition, other is left as it came and false is returned; Render then passes
    // null in its place.
    if (m_highlight_left <= 0.0f) return false;
    other = ResolveLook(parent, !m_highlighted, opacity);
    // This is the weight of the look being left; now is the look of the present state.
    const float w = guiTransitionWeight(m_highlight_left, m_highlight_time);
    now.rect = guiLerp(now.rect, other.rect, w);
    now.border = guiLerp(now.border, other.border, w);
    now.rotation3d = guiLerp(now.rotation3d, other.rotation3d, w);
    now.depth = guiLerp(now.depth, other.depth, w);
    // Place, border, rotation and depth are merged into now, but the two texture rectangles cannot
    // be, so both layers stay and share the strength: a weight of 0.25 leaves now 0.75 of its
    // colour and other 0.25.
    now.color = Scale(now.color, 1.0f - w);
    other.color = Scale(other.color, w);
    return true;
}

bool GuiArea::Begin3D(const Look& now)
{
    if (!g_gui) return false;
    // A z of 0 with a w of 1 counts as no rotation, and a depth of 1 as no depth change; neither
    // then needs a begin call.
    const bool rotated = now.rotation3d.z != 0.0f || now.rotation3d.w != 1.0f;
    if (rotated) g_gui->RenderRotation3DBegin(now.rotation3d);
    if (now.depth != 1.0f) g_gui->RenderDepth3DBegin(now.depth);
    return true;
}

// Repeats the tests of Begin3D on the same look. The look must not change between the two calls,
// or the begin and end calls would no longer pair up.
void GuiArea::End3D(const Look& now, bool began)
{
    if (!began) return;
    if (now.rotation3d.z != 0.0f || now.rotation3d.w != 1.0f) g_gui->RenderRotation3DEnd(now.rotation3d);
    if (now.depth != 1.0f) g_gui->RenderDepth3DEnd(now.depth);
}

void GuiArea::DrawBackground(const VECTOR4& parent, const Look& now, const Look* other)
{
    if (m_blend == GUI_BLEND_NONE || !g_gui) return;
    // A skin takes the place of the textured quad. It gets the highlight state and the time left,
    // but not the area's texture rectangles or its rotation.
    if (m_skin) {
        m_skin->Render(m_highlighted, m_highlight_left, m_disabled, now.rect, now.color, other ? other->color : COLOR(),
                       m_blend);
        return;
    }
    VECTOR4 rotation;
    const VECTOR4* rotated = nullptr;
    // The delta is added only when a rotation has been set; otherwise the null pointer has the
    // quad drawn without one.
    if (m_rotation != kGuiUnset) {
        rotation = guiBuildRotation(parent, now.rect, m_rotation + m_rotation_delta, m_pivot, m_pivot_mask);
        rotated = &rotation;
    }
    if (other)
        g_gui->RenderQuad(m_texture, now.rect, now.uv, now.color, other->uv, other->color, m_vertical, rotated, m_blend);
    else
        g_gui->RenderQuad(m_texture, now.rect, now.uv, now.color, m_vertical, rotated, m_blend);
}

// Draws the quad as DrawBackground does, but passes over the skin and the rotation.
void GuiArea::DrawPlainQuad(const Look& now, const Look* other)
{
    if (m_blend == GUI_BLEND_NONE || !g_gui) return;
    if (other) g_gui->RenderQuad(m_texture, now.rect, now.uv, now.color, other->uv, other->color, m_vertical, nullptr, m_blend);
    else g_gui->RenderQuad(m_texture, now.rect, now.uv, now.color, m_vertical, nullptr, m_blend);
}

void GuiArea::DrawChildren(float opacity, const VECTOR4& rect)
{
    // Two passes set the order: first the areas and buttons not marked as foreground, then those
    // that are. A foreground area thus lies above an ordinary button, though areas come before
    // buttons within each pass.
    for (bool foreground : {false, true}) {
        for (size_t i = 0; i < m_areas.size(); ++i)
            if (m_areas[i]->IsForeground() == foreground) m_areas[i]->Render(opacity, rect);
        for (size_t i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i]->IsForeground() == foreground) m_buttons[i]->Render(opacity, rect);
    }
}

void GuiArea::DrawBorder(const Look& now)
{
    // A border with an alpha of 0 would not show, so it costs no draw call.
    if (now.border.a != 0.0f && g_gui) g_gui->RenderRect(now.rect, now.border);
}

void GuiArea::Render(float parent_opacity, const VECTOR4& parent)
{
    // Stored even when it is 0 and the method returns, because AdvanceTime tests it.
    const float opacity = UpdateOpacity(parent_opacity);
    if (opacity == 0.0f) return;
    Look now, other;
    const bool blending = BlendedLook(parent, opacity, now, other);
    // Kept before the off-screen test, so the area's rectangle is up to date even when nothing is
    // drawn. An area off the screen takes its children with it.
    m_current_rect = now.rect;
    if (OffScreen(now.rect)) return;
    const bool began = Begin3D(now);
    DrawBackground(parent, now, blending ? &other : nullptr);
    // The children are drawn between Begin3D and End3D, inside the area's own rotation and depth,
    // and before the border, which therefore lies over them.
    DrawChildren(opacity, now.rect);
    DrawBorder(now);
    End3D(now, began);
}
