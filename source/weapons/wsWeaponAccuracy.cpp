// Accuracy of the next shot and the recoil of a local player's weapon: the weapon-model kick, the
// random camera shake, the view climb of automatic fire, the crosshair growth, the damping back to
// rest and the flickering field-of-view kick of rail play.
//
// The shake goes into the owner's player controller as its camera kick angles, and the climb turns
// that controller's pitch; rail play's field-of-view kick takes the place of both.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "actors/Actor.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/RndGen.h"
#include "scene/Camera.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace {

// The first shot of held fire is this close to an aimed one (a fraction of the way to the hip).
constexpr float kFirstShotShare = 0.2f;
// The hand-grip stance mixes aimed and hip accuracy.
constexpr float kHandgripAimShare = 0.7f;
constexpr float kHandgripHipShare = 0.3f;
// Movement divides the accuracy by 1 + this × speed.
constexpr float kMovePenalty = 0.2f;
// After a second of held fire the accuracy falls by this per second, to at most this divisor.
constexpr float kHeldFirePenalty = 0.05f;
constexpr float kHeldFireLimit = 1.1f;
// An AI shooter's accuracy near and far from its aim point.
constexpr float kAINearDistance = 4.0f;
constexpr float kAINearAccuracy = 1.0f;
constexpr float kAIFarAccuracy = 0.86f;
// A barrel fires while its last shot is this recent.
constexpr float kFiringWindow = 0.1f;
// Automatic barrels: a shot interval below this with automatic fire on.
constexpr float kAutomaticInterval = 0.2f;
// Damping: k = this × min(dt, kDampStepLimit).
constexpr float kDampRate = 10.0f;
constexpr float kDampStepLimit = 0.1f;
// The crosshair grows by min(this × held × half-shake, kCrosshairCap × half-shake).
constexpr float kCrosshairGrowth = 1.5f;
constexpr float kCrosshairCap = 4.0f;
// The field-of-view kick restarts while the shake is larger than this.
constexpr float kFovKickShake = 0.01f;
// The view climbs by this share of a quarter turn per second of held fire past the start time, for
// at most kClimbHeldLimit of it, and only while the view's upward component is below kClimbSteepest.
constexpr float kClimbRate = 0.15f;
constexpr float kClimbHeldLimit = 0.6f;
constexpr float kClimbSteepest = 0.8f;

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

float wsWeapon::GetActualAccuracy(float distance)
{
    const bool aiming = IsAiming();
    float a = aiming ? m_aim_accuracy : m_accuracy;
    if (IsOwnerPlayer() && !aiming) {
        if (m_handgrip) a = kHandgripAimShare * m_aim_accuracy + kHandgripHipShare * m_accuracy;
        const float v = GetOwnerSpeed();
        if (v > 0.0f) a = std::min(a, a / (1.0f + kMovePenalty * v));
        const float first = std::min(m_aim_accuracy - kFirstShotShare * (m_aim_accuracy - a), m_aim_accuracy);
        const float t = std::max(m_barrels[0].fire_held_time, m_barrels[1].fire_held_time);
        if (t > 1.0f) a = a / std::min(1.0f + kHeldFirePenalty * (t - 1.0f), kHeldFireLimit);
        else a = first - t * (first - a);
    }
    if (getInputType() == INPUT_AI) return distance < kAINearDistance ? kAINearAccuracy : kAIFarAccuracy;
    return a;
}

csControllerActorPlayer* wsWeapon::GetOwnerPlayerController() const
{
    Actor* actor = GetOwnerActor();
    return actor ? dynamic_cast<csControllerActorPlayer*>(actor->GetControllerActor()) : nullptr;
}

float wsWeapon::GetOwnerSpeed()
{
    const csControllerActorPlayer* player = GetOwnerPlayerController();
    return player ? player->GetVelocity() : 0.0f;
}

void wsWeapon::KickOffset(float dt)
{
    if (!IsOwnerLocalPlayer()) return;
    if (GetActiveModeType() != WS_WM_NORMAL && !IsAiming()) return;
    // Rail play flickers the field of view instead of shaking and turning the view.
    const bool fovKick = m_kick_fov_duration > 0.0f && m_kick_fov_amplitude > 0.0f;
    csControllerActorPlayer* player = GetOwnerPlayerController();
    auto shakeView = [&] {
        if (player && !fovKick) player->SetCameraRotShootOffset(m_kick_rotation);
    };
    auto settle = [&] {
        KickOffsetDumpening(dt);
        KickCamDumpening(dt);
        shakeView();
    };
    if (m_barrels[0].time_since_shot >= kFiringWindow && m_barrels[1].time_since_shot >= kFiringWindow) {
        settle();
        return;
    }
    const WeaponData& b = m_barrels[1].fire_held_time > 0.0f ? m_barrels[1] : m_barrels[0];
    float s = 1.0f, u = 1.0f, w = 1.0f;
    if (IsAiming()) {
        s = b.aim_shake_ratio;
        u = b.aim_up_ratio;
        w = b.aim_move_ratio;
    } else if (m_handgrip) {
        s = b.handgrip_shake_ratio;
        u = b.handgrip_up_ratio;
        w = b.handgrip_move_ratio;
    }
    const float h = 0.5f * s;
    const float f = b.fire_held_time;
    const bool automatic = b.shot_interval < kAutomaticInterval && b.IsAuto();
    if (automatic && f > b.up_start_time && !fovKick && player && IsViewLevelEnough()) {
        const float climb = kClimbRate * u * dt * (std::numbers::pi_v<float> / 2.0f) * b.up_speed *
                            std::min(f - b.up_start_time, kClimbHeldLimit);
        player->SetCameraPitch(player->GetCameraPitch() - climb);
        player->ApplyCameraRotation(0.0f, 0.0f);
    }
    if (!automatic && b.time_since_shot >= b.shot_interval) {
        settle();
        return;
    }
    if (w * b.shoot_move.z > m_kick_offset.z) {
        m_kick_offset = m_kick_offset + b.shoot_move * (w * dt * b.move_speed);
        m_kick_offset.z = std::min(m_kick_offset.z, b.shoot_move.z);
    }
    if (World* world = BaseObject::GetWorld())
        world->SetCrossHairMaxSize(world->GetCrossHairMaxSize() + std::min(kCrosshairGrowth * f * h, kCrosshairCap * h));
    const int32_t r = g_global_rnd.IntRand(0, 3);
    if (r == 1 || b.burst_counter == 1) {
        const float scale = automatic ? h * std::min(f + 0.5f, 1.0f) : h;
        m_kick_target = g_global_rnd.Vector3Rand(b.shake_min, b.shake_max) * scale;
    }
    m_kick_rotation = m_kick_rotation + (m_kick_target - m_kick_rotation) * dt;
    shakeView();
}

bool wsWeapon::IsViewLevelEnough() const
{
    World* world = BaseObject::GetWorld();
    auto* player = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
    const Camera* camera = player ? player->GetCamera() : nullptr;
    return camera && camera->GetDirection().y < kClimbSteepest;
}

void wsWeapon::KickOffsetDumpening(float dt)
{
    const float k = kDampRate * std::min(dt, kDampStepLimit);
    m_kick_offset = m_kick_offset * (1.0f - k);
    const VECTOR3& m0 = m_barrels[0].shoot_move;
    const VECTOR3& m1 = m_barrels[1].shoot_move;
    const VECTOR3 limit(std::max(std::fabs(m0.x), std::fabs(m1.x)), std::max(std::fabs(m0.y), std::fabs(m1.y)),
                        std::max(std::fabs(m0.z), std::fabs(m1.z)));
    m_kick_offset = VECTOR3(Clamp(m_kick_offset.x, -limit.x, limit.x), Clamp(m_kick_offset.y, -limit.y, limit.y),
                            Clamp(m_kick_offset.z, -limit.z, limit.z));
}

void wsWeapon::KickCamDumpening(float dt)
{
    const float k = kDampRate * std::min(dt, kDampStepLimit);
    m_kick_rotation = m_kick_rotation * (1.0f - k);
    // The range both barrels' shakes span, each scaled by its larger ratio (at least 1), with 0.
    VECTOR3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    for (const WeaponData& b : m_barrels) {
        const float scale = std::max({b.aim_shake_ratio, b.handgrip_shake_ratio, 1.0f});
        for (const VECTOR3& v : {b.shake_min * scale, b.shake_max * scale}) {
            lo = VECTOR3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
            hi = VECTOR3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
        }
    }
    m_kick_rotation = VECTOR3(Clamp(m_kick_rotation.x, lo.x, hi.x), Clamp(m_kick_rotation.y, lo.y, hi.y),
                              Clamp(m_kick_rotation.z, lo.z, hi.z));
}

void wsWeapon::UpdateFovKick(float dt)
{
    if (!IsOwnerLocalPlayer() || !(m_kick_fov_duration > 0.0f) || !(m_kick_fov_amplitude > 0.0f)) return;
    if (m_kick_fov_timer >= m_kick_fov_duration && mtLength(m_kick_rotation) > kFovKickShake) m_kick_fov_timer = 0.0f;
    if (m_kick_fov_timer < m_kick_fov_duration) {
        m_kick_fov_timer += dt;
        m_kick_fov = m_kick_fov_sign * (1.0f - m_kick_fov_timer / m_kick_fov_duration) * m_kick_fov_amplitude;
        m_kick_fov_sign = -m_kick_fov_sign;
    }
}
