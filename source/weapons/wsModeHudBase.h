// wsModeHudBase.h: the base of the weapon modes that look through the weapon (`wsModeHudBase`).
//
// It carries the scope picture (a texture drawn as a square centred on the reticle, with black
// bands filling the rest of the screen), the strength of the player's aim sway while the mode runs
// and the flags the weapon and the player camera read: whether the weapon model hides behind the
// scope, whether the picture stays on screen while another mode (a reload) runs, whether the
// camera is locked. It has no creator: only its subclasses are made by name. Main thread.
#pragma once

#include <vector>

#include "weapons/wsModeBase.h"

struct TEXTURE_STRUCT;

class wsModeHudBase : public wsModeBase {
public:
    // One quad of the scope picture in screen pixels: the textured square or a black band.
    struct ScopeQuad {
        float x0, y0, x1, y1;
        bool textured;
    };

    explicit wsModeHudBase(uint32_t modeType) : wsModeBase(modeType) { m_hidden_cursor = true; }

    // The scope on a W x H screen: a square of side zoom x H centred on the reticle (ax, ay, -1
    // to 1), then, unless `hiddenBorder`, the black bands around it, each overlapping the square
    // by a pixel (left, right, top, bottom; a band with no room is left out).
    static std::vector<ScopeQuad> LayoutScope(float width, float height, float zoom, float ax, float ay,
                                              bool hiddenBorder);

    void RenderHUD() override;
    bool IsHiddenWeapon() override;
    bool IsAiming() override { return true; }
    bool IsScopeAiming() override { return m_hud_texture != nullptr; }
    bool IsRenderInactive() override { return m_render_inactive; }
    void ParseXMLElement(XMLElement* element) override;
    // Changes nothing: the concrete modes leave in their own frames.
    bool Leave() override { return true; }
    void OnWeaponDeactivate() override {}

    // Asks the texture manager for the named texture (at once in the editor, else queued).
    void SetHudTexture(const char* name);
    TEXTURE_STRUCT* GetHudTextureIx() const { return m_hud_texture; }
    // A texture already at hand (tests, a copied mode).
    void SetHudTextureRecord(TEXTURE_STRUCT* texture) { m_hud_texture = texture; }
    void SetHudZoom(float zoom) { m_hud_zoom = zoom; }
    float GetHudZoom() const { return m_hud_zoom; }
    void SetHudAlpha(float alpha) { m_hud_alpha = alpha; }
    float GetHudAlpha() const { return m_hud_alpha; }
    void SetHudHiddenBorder(bool on) { m_hud_hidden_border = on; }
    bool GetHudHiddenBorder() const { return m_hud_hidden_border; }
    void SetHiddenWeapon(bool on) { m_hidden_weapon = on; }
    bool GetHiddenWeaponFlag() const { return m_hidden_weapon; }
    void SetKeepHudOnEnter(bool on) { m_keep_hud_on_enter = on; }
    bool GetKeepHudOnEnter() const { return m_keep_hud_on_enter; }
    void SetRenderInactive(bool on) { m_render_inactive = on; }
    bool GetRenderInactive() const { return m_render_inactive; }
    bool IsCameraLocked() const { return m_camera_locked; }
    float GetSway() const { return m_sway; }

protected:
    TEXTURE_STRUCT* m_hud_texture = nullptr;
    float m_hud_zoom = 1.0f;
    float m_hud_alpha = 1.0f;
    bool m_hud_hidden_border = false;
    bool m_hidden_weapon = false;
    float m_sway = 0.0f;
    bool m_keep_hud_on_enter = false;
    bool m_camera_locked = false;
    bool m_render_inactive = false;
};
