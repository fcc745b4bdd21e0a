// ActorHud: the damage-direction bars: where the owner's last six hits came from, turning with
// the owner's view while they fade.
#include <algorithm>
#include <cmath>

#include "actors/ActorWeaponLink.h"
#include "actors/hud/ActorHud.h"
#include "actors/hud/HudPlace.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "render/Renderer.h"

using namespace tvk::hud;

namespace {

constexpr float kBarSeconds = 1.5f;
constexpr double kMaxAlpha = 0.8;
constexpr double kBaseAlpha = 0.2;
constexpr double kAlphaPerDamage = 0.015;
// A bullet of this type stands for itself, not for its shooter.
constexpr int32_t kSelfShownBullet = 1;

}  // namespace

bool ActorHud::DamageBars_GetDistanceAndAngle(const VECTOR3& position, float& distance, float& angle) const
{
    const VECTOR3 offset = position - m_owner_position;
    distance = mtLength(offset);
    if (!(distance > 0.0f)) return false;
    const VECTOR3 d = offset / distance;
    const VECTOR3& view = m_view_direction;
    float side = view.z * d.x - view.x * d.z;
    if (g_renderer && g_renderer->IsCameraMirror()) side = -side;
    angle = std::atan2(side, view.x * d.x + view.z * d.z);
    return true;
}

void ActorHud::DamageBars_SetDamage(TransformObject* source, float damage)
{
    GuiArea* bar = m_damage_bar[m_next_damage_bar];
    if (!bar || !source) return;
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();
    if (source->GetType() == OT_BULLET && weapons.GetBulletType(source) != kSelfShownBullet) {
        // The hit shows where the shot came from: the shooter, unless that is the owner.
        auto* shooter = dynamic_cast<TransformObject*>(weapons.GetBulletOwner(source));
        if (shooter && shooter != m_owner) source = shooter;
    }
    // In double, so that the damage that reaches the cap (40) gives the cap itself.
    const float alpha = float(std::min(double(damage) * kAlphaPerDamage + kBaseAlpha, kMaxAlpha));
    float distance = 0.0f;
    float angle = 0.0f;
    if (!DamageBars_GetDistanceAndAngle(source->GetPosition(), distance, angle)) return;
    ShowNow(bar, true);
    bar->SetColor(WithAlpha(0xffffffu, alpha));
    Rotate(bar, angle);
    m_damage_timer[m_next_damage_bar] = kBarSeconds;
    m_damage_source[m_next_damage_bar] = source->GetPosition();
    m_next_damage_bar = (m_next_damage_bar + 1) % kDamageBars;
}

void ActorHud::DamageBars_AdvanceTime(float dt)
{
    for (int32_t k = 0; k < kDamageBars; ++k) {
        GuiArea* bar = m_damage_bar[k];
        if (!bar) continue;
        float& timer = m_damage_timer[k];
        if (timer > 0.0f) {
            timer -= dt;
            if (timer <= 0.0f) {
                timer = 0.0f;
                Fade(bar, false);
            }
        }
        float distance = 0.0f;
        float angle = 0.0f;
        if (DamageBars_GetDistanceAndAngle(m_damage_source[k], distance, angle)) Rotate(bar, angle);
    }
}
