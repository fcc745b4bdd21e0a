// ActorProperties_SPBase: the local player's hit effect (hurt fade, weapon and camera jolts, the
// blur and hurt filter).
#include <algorithm>
#include <cmath>

#include "actors/ActorController.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/hud/ActorHud.h"
#include "actors/ActorWeaponLink.h"
#include "actors/BaseActor.h"
#include "foundation/RndGen.h"
#include "particles/EffectManager.h"
#include "render/Renderer.h"
#include "script/GameParams.h"

namespace {

// The jolts run while the effect is younger than these (seconds), then spring back.
constexpr float kWeaponKickTime = 0.2f;
constexpr float kCameraKickTime = 0.08f;
// A length at or below this counts as rest and ends the spring-back.
constexpr float kKickRest = 0.001f;
// The effect's clock stops here; it needs to pass only the effect duration and the jolt times.
constexpr float kHitEffectLimit = 10.0f;

bool NearZero(const VECTOR3& v) { return mtLength(v) <= kKickRest; }

}  // namespace

// Runs each frame for a local player. OnDamage sets the strengths and puts the effect time to 0;
// this turns them into jolt targets once, then moves the weapon and camera offsets towards them
// and back.
void ActorProperties_SPBase::AdvanceHitEffect(float dt)
{
    ActorController* controller = m_owner ? m_owner->GetControllerActor() : nullptr;
    BaseObject* weapon = controller ? controller->GetWeapon() : nullptr;
    tvk::ActorWeaponLink& weapons = tvk::ActorWeaponLink::Get();

    // The intensity holds until the delay has run out, then falls in a straight line: a speed of
    // 50 takes off 0.5 per second.
    if (m_hurt_recovery_delay > 0.0f) m_hurt_recovery_delay -= dt;
    else m_hurt_intensity = std::max(m_hurt_intensity - GameParams::DT_PLAYER_HURT_RECOVERY_SPEED * dt * 0.01f, 0.0f);

    // Exactly 0 marks a fresh hit. The time is advanced near the end of this method, so the
    // targets are drawn once per effect.
    if (m_hit_effect_time == 0.0f) {
        // Without a shooter to locate, the jolt is that of a hit from straight ahead.
        float side = 0.0f;
        float front = 1.0f;
        BaseObject* shooter = m_shooter_id == kNoObject ? nullptr : BaseObject::GetObjectFromID(m_shooter_id);
        if (TransformObject* at = shooter ? shooter->AsTransformObject() : nullptr) {
            VECTOR3 n = at->GetPosition() - m_owner->GetPosition();
            n.y = 0.0f;
            const float length = mtLength(n);
            // A shooter at the same ground position would give a zero length, so the division is
            // skipped and both parts become 0.
            if (length > 0.0f) n = n * (1.0f / length);
            const VECTOR3& o = m_owner->GetDirection();
            // Cross and dot product on the ground plane. Facing (0, 0, 1) with the shooter towards
            // (1, 0, 0), side is 1 and front is 0.
            side = o.z * n.x - o.x * n.z;
            front = o.x * n.x + o.z * n.z;
        }
        const float s = m_hit_effect_strength;
        RndGenMersenne& rnd = g_global_rnd;
        m_weapon_kick_target.x = rnd.FloatRand(0.05f * s * side, 0.1f * s * side);
        m_weapon_kick_target.y = rnd.FloatRand(-0.04f * std::fabs(s * front), -0.09f * std::fabs(s * front));
        m_weapon_kick_target.z = rnd.FloatRand(-0.02f * s * front, -0.06f * s * front);
        m_weapon_kick_target.x += rnd.FloatRand(-0.01f, 0.01f);
        m_weapon_kick_target.y += rnd.FloatRand(-0.01f, 0.01f);
        m_camera_kick_target = rnd.Vector3Rand(VECTOR3(0.25f * -s * front, 0.25f * -s * side, -0.08f),
                                               VECTOR3(0.3f * -s * front, 0.3f * -s * side, 0.08f));
        m_camera_kick_target.x += s * rnd.FloatRand(-0.1f, 0.1f);
        m_camera_kick_target.y += s * rnd.FloatRand(-0.1f, 0.1f);
        // Aiming cuts the camera jolt to a fifth.
        if (weapon && weapons.IsAiming(weapon)) m_camera_kick_target = m_camera_kick_target * 0.2f;
        m_owner->PlaySoundHit();
    }

    float hurt = 0.0f;
    // The factor 1.5 and the clamp hold full strength for the first third, then fade to zero: with
    // a duration of 0.6 it is full until 0.2 and half at 0.4.
    if (m_hit_effect_time <= m_effect_duration && m_effect_duration > 0.0f)
        hurt = std::clamp(m_hurt_filter_strength * 1.5f * (1.0f - m_hit_effect_time / m_effect_duration), 0.0f,
                          std::max(m_hurt_filter_strength, 0.0f));

    if (VECTOR3* offset = weapon ? weapons.GetHitOffset(weapon) : nullptr) {
        VECTOR3& p = *offset;
        VECTOR3& v = m_weapon_kick_velocity;
        if (m_hit_effect_time < kWeaponKickTime) {
            // A damped spring: a part of the old velocity is kept and a pull towards the target
            // added. The reference writes straight into the weapon's own offset.
            v = v * 0.15f + (m_weapon_kick_target - p) * (dt * 0.85f * 4.0f);
            p = p + v;
        } else if (!NearZero(p)) {
            v = v * 0.15f - p * (dt * 0.85f * 4.0f);
            p = p + v;
        }
        if (VECTOR3* rotation = weapons.GetHitRotOffset(weapon)) *rotation = VECTOR3(5.0f * p.z, -3.0f * mtLength(p), 0.0f);
    }

    if (VECTOR3* camera = controller ? controller->GetCameraRotHitOffset() : nullptr) {
        VECTOR3& c = *camera;
        VECTOR3& u = m_camera_kick_velocity;
        if (m_hit_effect_time < kCameraKickTime) {
            u = u * 0.05f + (m_camera_kick_target - c) * (dt * 0.95f * 10.0f);
            c = c + u;
        } else if (NearZero(c)) {
            // Snapped to exact zero, so no small camera rotation remains after the jolt.
            c = VECTOR3(0.0f, 0.0f, 0.0f);
        } else {
            u = u * 0.1f - c * (dt * 0.9f * 10.0f);
            c = c + u;
        }
    }

    // The reset value of 100 is already past the limit and stays put, so it cannot be taken for a
    // new hit.
    if (m_hit_effect_time < kHitEffectLimit) m_hit_effect_time += dt;
    if (m_show_health_progress && m_hud) m_hud->Health_SetProgress(true, m_health * 0.01f);
    // Only a manager that is there: one made here would be deleted by nothing.
    if (EffectManager* effects = EffectManager::GetExisting()) effects->SetBlurParams(1, m_hurt_intensity * 0.5f, 0, 0, 0);
    if (g_renderer) g_renderer->SetHurtFilterParam(m_hurt_intensity * 0.3f, hurt, m_hurt_intensity * 0.5f);
}
