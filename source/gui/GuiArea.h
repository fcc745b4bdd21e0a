// GuiArea.h: the rectangle of the GUI (`GuiArea`), base of every visible GUI element.
//
// An area is placed in its parent's rectangle by position and size notations (gui/GuiLayout.h),
// may show a texture (a `GUI_TEXTURE` of the GUI's list) or a skin (gui/GuiSkin.h), a colour and a
// border, may rotate in 2-D or 3-D, fades in and out, highlights (with highlighted values of its
// position, size, texture rectangle and colours), takes styles (gui/GuiStyle.h), plays keyframe
// animations (gui/GuiAnimation.h), carries a tooltip and a free data text, runs events when it is
// shown or hidden and when its animation ends, and holds two ordered lists of children it owns:
// areas (texts, edit fields, progress bars, credits and videos included) and buttons (choices,
// sliders and tables included).
// A page holds the top-level areas and buttons; areas nest to any depth.
//
// Transitions: `SetVisible` / `SetHighlited` with `animate` start a fade of the visible (highlight)
// time; a reversal mid-fade continues from the current opacity. `AdvanceTime` counts the fades
// down; `Render` eases with the smoothstep (linearly for transitions of 10 s or more). A hidden,
// fully faded area neither advances nor draws its children.
//
// Input is refused (`CanProcessInput`) while the area or an ancestor is hidden or fading.
// Main thread; pages are built on the post-initialisation task before they are published.
#pragma once

#include <memory>
#include <vector>

#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"
#include "gui/GuiElement.h"
#include "gui/GuiLayout.h"
#include "gui/GuiRecords.h"

class GuiAnimationInstance;
class GuiButton;
class GuiEvent;
class GuiPage;
class GuiSkin;
class XMLElement;

class GuiArea : public GuiElement {
public:
    // Attribute keys.
    static constexpr uint32_t KEY_VISIBLE = 0x45F51643;
    static constexpr uint32_t KEY_HIGHLITED = 0x3B23B5DB;
    static constexpr uint32_t KEY_PULSING = 0x5F48BA7E;
    static constexpr uint32_t KEY_DISABLED = 0x42CDF2AF;
    static constexpr uint32_t KEY_VISIBLE_TIME = 0x5004254B;
    static constexpr uint32_t KEY_HIGHLITED_TIME = 0xD614E28B;
    static constexpr uint32_t KEY_PULSING_TIME = 0x73A36859;
    static constexpr uint32_t KEY_POSITION = 0x801F78B9;
    static constexpr uint32_t KEY_POSITION_H = 0x6F24F626;
    static constexpr uint32_t KEY_SIZE = 0xC155C9DE;
    static constexpr uint32_t KEY_SIZE_H = 0xF9FEC916;
    static constexpr uint32_t KEY_SIZE_DELTA = 0x4BA024E7;
    static constexpr uint32_t KEY_POSITION_DELTA = 0xF607650F;
    static constexpr uint32_t KEY_TEXTURE = 0xBD23F368;
    static constexpr uint32_t KEY_UV = 0x041D4F2F;
    static constexpr uint32_t KEY_UV_H = 0xF082FAB7;
    static constexpr uint32_t KEY_UV_D = 0xF934B69C;
    static constexpr uint32_t KEY_COLOR = 0x91028A59;
    static constexpr uint32_t KEY_COLOR_H = 0x62E987E7;
    static constexpr uint32_t KEY_COLOR_D = 0x6B5FCBCC;
    static constexpr uint32_t KEY_BORDER_COLOR = 0xA36DF526;
    static constexpr uint32_t KEY_BORDER_COLOR_H = 0x0AF4BC1C;
    static constexpr uint32_t KEY_BORDER_COLOR_D = 0x0342F037;
    static constexpr uint32_t KEY_BLEND = 0x5CC9B398;
    static constexpr uint32_t KEY_SKIN = 0x34EC85AA;
    static constexpr uint32_t KEY_STYLE = 0xC4E97ADA;
    static constexpr uint32_t KEY_ROTATION = 0xEF4F04BD;
    static constexpr uint32_t KEY_ROTATION_DELTA = 0xD932A968;
    static constexpr uint32_t KEY_ROTATION_3D = 0x52F2A48F;
    static constexpr uint32_t KEY_ROTATION_3D_H = 0x695D2B41;
    static constexpr uint32_t KEY_PIVOT = 0x6BFBBB44;
    static constexpr uint32_t KEY_PIVOT_3D = 0x47B629B6;
    static constexpr uint32_t KEY_PIVOT_3D_H = 0xF4D04C22;
    static constexpr uint32_t KEY_DEPTH_3D = 0xA341D1BA;
    static constexpr uint32_t KEY_DEPTH_3D_H = 0xEB039DF7;
    static constexpr uint32_t KEY_FOREGROUND = 0x96F0986F;
    static constexpr uint32_t KEY_VERTICAL = 0x6E45E8D0;
    static constexpr uint32_t KEY_CREDITS_SIZE = 0xD6177986;
    static constexpr uint32_t KEY_DATA = 0x9B661ED7;
    static constexpr uint32_t KEY_TOOLTIP_TEXT = 0xCC67EE1F;
    static constexpr uint32_t KEY_TOOLTIP_TEXT_ID = 0xCCFA0F42;
    static constexpr uint32_t KEY_ON_SHOW = 0x85E10241;
    static constexpr uint32_t KEY_ON_HIDE = 0x1376106B;
    static constexpr uint32_t KEY_ON_ANIMATION_END = 0xB88A22BF;
    static constexpr uint32_t KEY_EVENT = 0xCCFAC817;
    static constexpr uint32_t KEY_PLAY_ANIMATION = 0x1E34D16C;
    static constexpr uint32_t KEY_STOP_ANIMATION = 0x1E2D6C9B;

    // Drawing stops for rectangles beyond these margins of the virtual screen.
    static constexpr float kCullLeft = 1298.0f, kCullTop = 752.0f, kCullRight = -18.0f, kCullBottom = -32.0f;
    static constexpr float kDegreesToRadians = 0.017453293005625408f;

    explicit GuiArea(GuiPage* page = nullptr, GuiArea* parent = nullptr);
    ~GuiArea() override;

    bool SetAttributeVar(uint32_t key, const GuiVariable& value, bool read_only) override;
    bool GetAttributeVar(uint32_t key, GuiVariable& value) override;
    void OnDestroyText() override;

    virtual void SetVisible(bool visible, bool animate);
    virtual void SetHighlited(bool highlighted, bool animate);
    virtual void SetPulsing(bool pulsing, bool animate) { (void)animate, m_pulsing = pulsing; }
    virtual float GetCreditsSizeEx() { return m_current_rect.w - m_current_rect.y + m_credits_gap; }
    // Builds the layout rectangle in the parent's and hands it to the children.
    virtual void SetCurrentQuad(float pass, const VECTOR4& parent);
    virtual void AdvanceTime(float dt);
    virtual void Render(float parent_opacity, const VECTOR4& parent);

    // ---- Look-ups (by name key, without regard to case).
    // Direct child areas first, then each child area's tree in order.
    GuiArea* GetArea(const char* name) const;
    GuiButton* GetButton(const char* name) const;
    // The first visible, enabled button here, else in the visible, enabled child areas.
    GuiButton* GetFirstButton() const;
    // The last declared visible, enabled button under the point, else the child areas' answers.
    GuiButton* GetMouseButton(float x, float y) const;
    // Navigation: the best candidate under this area in the direction, or `source`.
    GuiButton* GetNextButton(GuiButton* source, int32_t direction) const;
    // The distance from `source` (none: a strip outside the screen) to this area in the direction.
    float GetDistance(const GuiButton* source, int32_t direction) const;
    // The three searches over a list of areas and a list of buttons (an area's or a page's).
    using AreaList = std::vector<std::unique_ptr<GuiArea>>;
    using ButtonList = std::vector<std::unique_ptr<GuiButton>>;
    static GuiButton* FirstButtonAmong(const AreaList& areas, const ButtonList& buttons);
    static GuiButton* MouseButtonAmong(const AreaList& areas, const ButtonList& buttons, float x, float y);
    static GuiButton* NextButtonAmong(const AreaList& areas, const ButtonList& buttons, GuiButton* source,
                                      int32_t direction);

    // ---- State.
    bool IsVisible() const { return m_visible; }
    void SetVisibleEx(bool v) { m_visible = v; }
    bool IsHighlited() const { return m_highlighted; }
    void SetHighlitedEx(bool v) { m_highlighted = v; }
    bool IsPulsing() const { return m_pulsing; }
    void SetPulsingEx(bool v) { m_pulsing = v; }
    bool IsDisabled() const { return m_disabled; }
    // Changes the flag of this area and every child.
    void SetDisabled(bool disabled);
    bool CanProcessInput() const;
    float GetVisibleTime() const { return m_visible_time; }
    void SetVisibleTime(float t) { m_visible_time = t; }
    float GetHighlitedTime() const { return m_highlight_time; }
    void SetHighlitedTime(float t) { m_highlight_time = t; }
    float GetPulsingTime() const { return m_pulsing_time; }
    void SetPulsingTime(float t) { m_pulsing_time = t; }
    float GetCurrentVisibleTime() const { return m_visible_left; }
    float GetCurrentHighlitedTime() const { return m_highlight_left; }
    void SetCurrentHighlitedTime(float t) { m_highlight_left = t; }
    float GetCurrentPulsingTime() const { return m_pulse_phase; }
    float GetCurrentOpacity() const { return m_opacity; }
    void SetCurrentOpacity(float opacity) { m_opacity = opacity; }

    // ---- Placement and look.
    // The size and highlighted position in place, as the placement holds them.
    VECTOR2& GetSize() { return m_place.size; }
    VECTOR2& GetPosition_h() { return m_place.position_h; }
    GuiPlacement& Placement() { return m_place; }
    const GuiPlacement& Placement() const { return m_place; }
    const GUI_TEXTURE* GetTexture() const { return m_texture; }
    void SetTexture(GUI_TEXTURE* texture) { m_texture = texture; }
    uint32_t GetColor() const { return m_color; }
    void SetColor(uint32_t argb) { m_color = argb; }
    uint32_t GetColor_h() const { return m_color_h; }
    void SetColor_h(uint32_t argb) { m_color_h = argb; }
    int32_t GetBlend() const { return m_blend; }
    bool IsForeground() const { return m_foreground; }
    void SetForeground(bool v) { m_foreground = v; }
    bool IsVertical() const { return m_vertical; }
    void SetVertical(bool v) { m_vertical = v; }
    const VECTOR4& GetCurrentQuad() const { return m_current_rect; }
    // The rotation in radians (kGuiUnset when none was given) and the texture rectangle as set.
    float GetRotation() const { return m_rotation; }
    const VECTOR4& GetUV() const { return m_uv; }
    void SetCurrentQuad(const VECTOR4& rect) { m_current_rect = rect; }

    // ---- Tree.
    GuiPage* GetParentPage() const { return m_page; }
    void SetParentPage(GuiPage* page) { m_page = page; }
    GuiArea* GetParentArea() const { return m_parent; }
    void SetParentArea(GuiArea* parent) { m_parent = parent; }
    std::vector<std::unique_ptr<GuiArea>>& GetAreaArray() { return m_areas; }
    std::vector<std::unique_ptr<GuiButton>>& GetButtonArray() { return m_buttons; }
    GuiButton* GetHistoryButton() const { return m_history_button; }
    void SetHistoryButton(GuiButton* button) { m_history_button = button; }

    // ---- Tooltip and data.
    const GUI_TEXT_STRING& GetTooltipText() const { return m_tooltip; }
    void SetTooltipTextASCII(const char* text, bool safe);
    void SetTooltipTextUNICODE(const wchar16* text, bool safe);
    void SetTooltipTextID(uint32_t id);
    void SetTooltipValue(int32_t value);
    const char* GetData() const { return m_data.get(); }
    void SetData(const char* text) { m_data = tvk::GuiCopy(text); }

    // ---- Events: run with this area; false when none is set.
    bool OnEventShow();
    bool OnEventHide();
    bool OnEventAnimationEOF();

    // ---- Skin and animation.
    GuiSkin* GetSkin() const { return m_skin; }
    void SetSkin(GuiSkin* skin) { m_skin = skin; }
    GuiAnimationInstance* GetAnimationInstance() const { return m_animation.get(); }
    // Advances the playing animation and sets its values on this area; when it ends, the
    // instance goes and the area's animation-end event (else the animation's own) runs. Events
    // run meanwhile may stop or replace the animation.
    void UpdateAnimation(float dt);
    // The playing instance replaced (none: stopped) without an end event.
    void ReplaceAnimation(std::unique_ptr<GuiAnimationInstance> next);

    // ---- Building from page XML (see GuiPageFile.h): the new child, or none when rejected.
    GuiArea* InsertArea(XMLElement* element);
    GuiArea* InsertText(XMLElement* element);
    GuiArea* InsertEdit(XMLElement* element);
    GuiArea* InsertProgress(XMLElement* element);
    GuiArea* InsertVideo(XMLElement* element);
    GuiArea* InsertCredits(XMLElement* element);
    GuiButton* InsertButton(XMLElement* element);
    GuiButton* InsertSlider(XMLElement* element);
    GuiButton* InsertChoice(XMLElement* element);
    GuiButton* InsertTable(XMLElement* element);
    GuiArea* InsertInclude(XMLElement* element);

protected:
    // The values of one appearance state, resolved for drawing.
    struct Look {
        VECTOR4 rect;
        VECTOR4 uv;
        COLOR color;
        COLOR border;
        VECTOR4 rotation3d;
        float depth;
    };
    // The opacity after the visible fade, stored as the current opacity.
    float UpdateOpacity(float parent_opacity);
    // The state's rectangle, texture coordinates, colours, 3-D rotation and depth.
    Look ResolveLook(const VECTOR4& parent, bool highlighted, float opacity) const;
    // The look of the current state, cross-faded with the other state while the highlight
    // changes; `other` then holds the other state's weighted colour and texture coordinates.
    bool BlendedLook(const VECTOR4& parent, float opacity, Look& now, Look& other) const;
    // The area's own quad (its skin, or its texture and colour with the 2-D rotation), one layer
    // or two.
    void DrawBackground(const VECTOR4& parent, const Look& now, const Look* other);
    // The texture and colour alone (no skin, no rotation), one layer or two.
    void DrawPlainQuad(const Look& now, const Look* other);
    void DrawChildren(float opacity, const VECTOR4& rect);
    void DrawBorder(const Look& now);
    bool Begin3D(const Look& now);
    void End3D(const Look& now, bool began);
    static bool OffScreen(const VECTOR4& r)
    {
        return r.x > kCullLeft || r.y > kCullTop || r.z < kCullRight || r.w < kCullBottom;
    }
    // The time value of the GUI's transitions: animate only "true"/"false" while GUI time runs.
    static bool AnimatesText(const GuiVariable& value);

    bool m_visible = true;
    bool m_highlighted = false;
    bool m_pulsing = false;
    float m_visible_time = 0.2f;
    float m_highlight_time = 0.1f;
    float m_pulsing_time = 1.0f;
    bool m_disabled = false;
    GuiPlacement m_place;
    GUI_TEXTURE* m_texture = nullptr;
    VECTOR4 m_uv = kGuiUnsetRect, m_uv_h = kGuiUnsetRect, m_uv_d = kGuiUnsetRect;
    uint16_t m_uv_mask = 0, m_uv_mask_h = 0, m_uv_mask_d = 0;
    uint32_t m_color = 0, m_color_h = 0, m_color_d = 0;
    uint32_t m_border = 0x00FFFFFF, m_border_h = 0, m_border_d = 0;
    float m_rotation = kGuiUnset, m_rotation_delta = 0.0f, m_rotation3d = kGuiUnset, m_rotation3d_h = kGuiUnset;
    VECTOR2 m_pivot{kGuiUnset, kGuiUnset}, m_pivot3d{kGuiUnset, kGuiUnset}, m_pivot3d_h{kGuiUnset, kGuiUnset};
    uint16_t m_pivot_mask = 0, m_pivot3d_mask = 0, m_pivot3d_mask_h = 0;
    float m_depth = kGuiUnset, m_depth_h = kGuiUnset;
    bool m_foreground = false;
    bool m_vertical = false;
    int32_t m_blend = 1;
    float m_credits_gap = 48.0f;
    GuiEvent* m_on_show = nullptr;
    GuiEvent* m_on_hide = nullptr;
    GuiEvent* m_on_animation_end = nullptr;
    GUI_TEXT_STRING m_tooltip;
    std::unique_ptr<char[]> m_data;
    GuiPage* m_page = nullptr;
    GuiArea* m_parent = nullptr;
    std::vector<std::unique_ptr<GuiArea>> m_areas;
    std::vector<std::unique_ptr<GuiButton>> m_buttons;
    float m_visible_left = 0.0f;
    float m_highlight_left = 0.0f;
    float m_pulse_phase = 0.0f;
    float m_opacity = 1.0f;
    VECTOR4 m_current_rect = kGuiUnsetRect;
    GuiButton* m_history_button = nullptr;
    GuiSkin* m_skin = nullptr;
    std::unique_ptr<GuiAnimationInstance> m_animation;
    // The instance UpdateAnimation works with; one its own events stop or replace meanwhile is
    // kept (retired) until the update is over.
    GuiAnimationInstance* m_updating = nullptr;
    std::unique_ptr<GuiAnimationInstance> m_retired;
};
