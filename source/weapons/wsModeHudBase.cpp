// The scope picture and the keys every looking-through mode shares.
#include "weapons/wsModeHudBase.h"

#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "controllers/PlayerCameraHost.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "files/TextureManager.h"
#include "files/XMLElement.h"
#include "foundation/BuildSwitches.h"
#include "render/Renderer.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsWeapon.h"

namespace {

// The level of a texture the manager keeps by use count.
constexpr uint32_t kScopeHudTextureLevel = 1;
// The kick makes a borderless scope pulse by at most this share.
constexpr float kScopeMaxKickPulse = 0.05f;
// The pulse reaches its cap of 0.05 at a kick offset of 0.01 along z.
constexpr float kScopeKickPulseScale = 5.0f;
// Source alpha over inverse source alpha.
constexpr uint32_t kScopeBlendAlpha = 1;

void DrawScopeQuad(const wsModeHudBase::ScopeQuad& quad, TEXTURE_STRUCT* texture)
{
    const VECTOR2 corners[4] = {VECTOR2(quad.x0, quad.y0), VECTOR2(quad.x1, quad.y0), VECTOR2(quad.x1, quad.y1),
                                VECTOR2(quad.x0, quad.y1)};
    // A band has no texture, so its colour alone makes it opaque black.
    const COLOR color = quad.textured ? COLOR(1.0f, 1.0f, 1.0f, 1.0f) : COLOR(0.0f, 0.0f, 0.0f, 1.0f);
    g_renderer->RenderQuad(corners, color, quad.textured ? texture : nullptr, kScopeBlendAlpha);
}

}  // namespace

std::vector<wsModeHudBase::ScopeQuad> wsModeHudBase::LayoutScope(float width, float height, float zoom, float ax,
                                                                 float ay, bool hiddenBorder)
{
    // On a 1920 x 1080 screen with zoom 1 and a centred reticle the side is 1080 and the square
    // runs from x 420 to 1500. The bands cover 0 to 421 and 1499 to 1920, and none is needed above
    // or below. With ax 0.5 the square moves right by 480.
    const float side = zoom * height;
    const float x0 = (width - side) * 0.5f + ax * width * 0.5f;
    const float y0 = (height - side) * 0.5f + ay * height * 0.5f;
    const float x1 = x0 + side;
    const float y1 = y0 + side;
    // The picture comes first because RenderHUD draws in list order, which lets the bands cover
    // its outermost pixels and leave no gap.
    std::vector<ScopeQuad> quads{{x0, y0, x1, y1, true}};
    if (hiddenBorder) return quads;
    if (x0 > 0.0f) quads.push_back({0.0f, y0, x0 + 1.0f, y1, false});
    if (width > x1) quads.push_back({x1 - 1.0f, y0, width, y1, false});
    // The side bands reach only from y0 to y1, so the top and bottom ones take the full width to
    // fill the corners.
    if (y0 > 0.0f) quads.push_back({0.0f, 0.0f, width, y0 + 1.0f, false});
    if (height > y1) quads.push_back({0.0f, y1 - 1.0f, width, height, false});
    return quads;
}

void wsModeHudBase::ParseXMLElement(XMLElement* element)
{
    wsModeBase::ParseXMLElement(element);
    if (!element) return;
    element->GetAttributeValue("hud_zoom", m_hud_zoom);
    element->GetAttributeValue("hud_alpha", m_hud_alpha);
    element->GetAttributeValue("hud_hidden_border", m_hud_hidden_border);
    element->GetAttributeValue("hidden_weapon", m_hidden_weapon);
    element->GetAttributeValue("sway", m_sway);
    // Without the attribute the mode keeps the texture it already has.
    if (const XMLAttribute* texture = element->GetAttribute("hud_texture")) SetHudTexture(texture->GetValue());
}

void wsModeHudBase::SetHudTexture(const char* name)
{
    TextureManager* textures = TextureManager::getInstance();
    if (!textures || !name) return;
    m_hud_texture = g_is_editor_version ? textures->load(name, kScopeHudTextureLevel, false)
                                        : textures->loadAsync(name, kScopeHudTextureLevel, 0, false);
}

bool wsModeHudBase::IsHiddenWeapon()
{
    if (!m_hidden_weapon) return false;
    // While the mode is entering or leaving, the weapon is normally visible; m_keep_hud_on_enter
    // keeps it hidden in those states too.
    if (m_state == WS_MS_INACTIVE || m_state == WS_MS_ACTIVE || m_keep_hud_on_enter) return true;
    // In those states the weapon also stays hidden if the next mode aims as well, so it does not
    // appear between two aiming modes.
    wsModeBase* next = m_weapon ? m_weapon->GetNextMode() : nullptr;
    return next && next->IsAiming();
}

void wsModeHudBase::RenderHUD()
{
    // The scope replaces the weapon model, so it is drawn only while the model is hidden.
    if (!m_hud_texture || !g_renderer || !m_weapon || !IsHiddenWeapon()) return;
    // The picture's own pixels: a windowed game's back buffer is the desktop's size, of which the
    // window shows its corner.
    const float width = float(g_renderer->GetOutputWidth());
    const float height = float(g_renderer->GetOutputHeight());
    float zoom = m_hud_zoom;
    // Only a borderless scope pulses. The sign of the kick does not matter: an offset of -0.004
    // gives 0.02, and the zoom grows by 2 percent.
    if (m_hud_hidden_border) zoom *= 1.0f + std::min(std::fabs(m_weapon->GetKickCamOffset().z * kScopeKickPulseScale), kScopeMaxKickPulse);
    // Stays at the screen's centre when the owner has no player camera or no screen aim.
    VECTOR2 reticle(0.0f, 0.0f);
    Actor* actor = m_weapon->GetOwnerActor();
    auto* camera = actor ? dynamic_cast<tvk::PlayerCameraHost*>(actor->GetControllerActor()) : nullptr;
    if (csPlayerCameraScreenAim* aim = camera ? camera->GetCameraScreenAim() : nullptr) {
        const bool gun = tvk::WeaponPlayerHost::Get().IsLightGun(dynamic_cast<ControllableObject*>(m_weapon->GetOwner()));
        // With Wii controls a light gun moves the picture only while its shots are aimed from a
        // screen point; otherwise the scope stays centred.
        if (!g_wii_controls || !gun || aim->GetShootMatrixSource() == csPlayerCameraScreenAim::SOURCE_SCREEN_POINT)
            reticle = aim->GetFinalScreenPos();
    }
    for (const ScopeQuad& quad : LayoutScope(width, height, zoom, reticle.x, reticle.y, m_hud_hidden_border))
        DrawScopeQuad(quad, m_hud_texture);
}
