/*
 * Moves the reticle from the look input and decides how the shot will be aimed. `Update` first
 * picks the shoot source and the sway flags from the weapon, lock and input style, then builds the
 * final screen position from reticle, sway and screen lerp. After that it either recentres or lets
 * a pointer turn the view at the screen's edge, and last it places the crosshair. The look amounts
 * are passed by reference, so what these steps leave in them is what the caller gets back.
 */
#include "controllers/PlayerCameraScreenAim.h"

#include <algorithm>
#include <cmath>

#include "actors/ActorProperties.h"
#include "controllers/PlayerCameraHost.h"
#include "controllers/PlayerCameraLerp.h"
#include "controllers/PlayerCameraLock.h"
#include "controllers/PlayerCameraSway.h"
#include "controllers/PlayerCameraView.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/MathConstants.h"

namespace {

// The breathing sway: its amplitudes are this many times the player's breath sway, at these rates.
constexpr float kBreathAmplitudeScale = 10.0f;
constexpr float kBreathRateMin = 3.0f;
constexpr float kBreathRateMax = 4.0f;
// The absolute pitch of pointer style reaches this at the screen's edge.
constexpr float kAbsPitchRange = tvk::kPi / 6.0f;

// How far a coordinate lies beyond the dead zone (signed), 0 inside it.
float BeyondDeadZone(float position, float dead_zone)
{
    // With a dead zone of 0.9, a position of 0.95 gives 0.05 and -0.95 gives -0.05.
    if (std::fabs(position) <= dead_zone) return 0.0f;
    return position > 0.0f ? position - dead_zone : position + dead_zone;
}

// The dead-zone rotation of one axis: proportional inside the zone, the largest turn beyond it.
float DeadZoneTurn(float position, float dead_zone)
{
    // A zone of 0 turns the rotation off for this axis and avoids the division below. With a zone
    // of 0.9, a position of 0.45 gives half of the largest turn.
    if (dead_zone == 0.0f) return 0.0f;
    if (std::fabs(position) > dead_zone) return std::copysign(csPlayerCameraScreenAim::kMaxDeadZoneTurn, position);
    return csPlayerCameraScreenAim::kMaxDeadZoneTurn * position / dead_zone;
}

}  // namespace

// Both switches are shared by every instance; `Reset` leaves them alone and `Initialize` only ever
// turns them on.
bool csPlayerCameraScreenAim::s_cam_abs_x_rot_enabled = false;
bool csPlayerCameraScreenAim::s_death_zone_cam_rot_enabled = false;

void csPlayerCameraScreenAim::ResetStatics() { s_cam_abs_x_rot_enabled = s_death_zone_cam_rot_enabled = false; }

void csPlayerCameraScreenAim::Initialize(tvk::PlayerCameraHost* player)
{
    Reset();
    m_player = player;
    if (g_wii_controls) s_cam_abs_x_rot_enabled = s_death_zone_cam_rot_enabled = true;
}

void csPlayerCameraScreenAim::Reset()
{
    // The assignment below restores every member's initial value, the player link included, so the
    // link is carried across it.
    tvk::PlayerCameraHost* player = m_player;
    *this = csPlayerCameraScreenAim();
    m_player = player;
}

void csPlayerCameraScreenAim::UpdateSecondAxis()
{
    // Cleared before the early return, so held controls give no input instead of the last frame's.
    m_second_axis = VECTOR2(0.0f, 0.0f);
    if (!m_player || tvk::AreGameplayControlsHeld()) return;
    const float h = m_player->GetPlayerActionValue(tvk::PlayerAction::SALookHorizontal) / kSecondAxisDivisor;
    float v = m_player->GetPlayerActionValue(tvk::PlayerAction::SALookVertical) / kSecondAxisDivisor;
    if (m_player->IsInvertLook()) v = -v;
    // At a sensitivity of 1 the factor is (0.4 + 0.5) * 1.2 = 1.08, times the field-of-view scale.
    const float k = (2.0f * m_player->GetSensitivityX() / 5.0f + 0.5f) * 1.2f * tvk::PlayerViewFovScale();
    m_second_axis = VECTOR2(h * k, v * k);
}

void csPlayerCameraScreenAim::StartScreenLerp(float time)
{
    m_screen_lerp_time = time;
    m_screen_lerp_start = m_final_screen_pos;
}

void csPlayerCameraScreenAim::Update(float dt, float& look_x, float& look_y)
{
    m_last_update_axis = VECTOR2(0.0f, 0.0f);
    UpdateSecondAxis();
    // On this return the source, the reticle and all timers keep the values of the last full
    // frame.
    if (!m_player || !m_player->HasControlledObject() || tvk::AreGameplayControlsHeld()) return;

    const bool aiming = m_player->IsWeaponAiming();
    const bool scope = aiming && m_player->IsScopeAiming();
    const bool pointer = m_player->IsShootingGallery() || g_wii_controls;
    const csPlayerCameraLock* lock = m_player->GetCameraLock();
    const bool lock_active = lock && lock->IsActive();
    const bool second_axis = m_player->GetUseSecondAxis();
    csPlayerCameraSway* sway = m_player->GetCameraSway();

    m_cam_abs_x_rot = false;
    m_source = SOURCE_CAMERA;
    m_final_screen_pos = VECTOR2(0.0f, 0.0f);
    bool sway1 = false;
    bool pointer_handling = false;
    // Aiming through a scope gives the screen point with a lock or pointer and the plain camera in
    // mouse style; aiming without one gives the movable reticule. `sway1` ends up true only for a
    // scope without an active lock.
    if (aiming) {
        if (lock_active || pointer) {
            m_source = scope ? SOURCE_SCREEN_POINT : SOURCE_MOVABLE_RETICULE;
            pointer_handling = true;
            if (pointer && !lock_active) sway1 = scope;
        } else {
            if (!scope) m_source = SOURCE_MOVABLE_RETICULE;
            sway1 = scope;
        }
    } else if (pointer) {
        m_source = SOURCE_SCREEN_POINT;
        pointer_handling = true;
        look_x *= kPointerLookShare;
        look_y *= kPointerLookShare;
    }
    // Overrides the source chosen above. It stands before `sway2` is worked out, so aiming without
    // a scope loses that flag when the second axis is in use.
    if (second_axis) {
        m_source = SOURCE_SCREEN_POINT;
        pointer_handling = true;
    }
    const bool sway2 = m_source == SOURCE_MOVABLE_RETICULE || (aiming && (lock_active || pointer) && scope);

    if (pointer_handling) {
        // This drift is added to the stored reticle and so builds up from frame to frame, whereas
        // the second offset further down only shifts the final position of this frame.
        const VECTOR3 drift = sway ? sway->GetOffset() : VECTOR3(0.0f, 0.0f, 0.0f);
        m_screen_pos.x = std::clamp(m_screen_pos.x + look_x + drift.x, -1.0f, 1.0f);
        m_screen_pos.y = std::clamp(m_screen_pos.y + look_y + drift.y, -1.0f, 1.0f);
        // Runs after the input is added and before the copy, so an animal it finds replaces the
        // reticle position in this same frame.
        if (m_auto_shot_bonus) UpdateAutoShotBonus();
        m_final_screen_pos = m_screen_pos;
    } else {
        m_screen_pos = VECTOR2(0.0f, 0.0f);
    }
    // Added after the clamp, so the final position may pass -1..1.
    if (sway) m_final_screen_pos += sway->GetSecondOffset();

    if (m_screen_lerp_time > 0.0f) {
        // The weight's curve leaves 0..1 past t = 1: hold it at the start instead.
        const float s = tvk::SmoothWeight(std::min(m_screen_lerp_time, 1.0f));
        m_final_screen_pos.x = m_final_screen_pos.x * (1.0f - s) + m_screen_lerp_start.x * s;
        m_final_screen_pos.y = m_final_screen_pos.y * (1.0f - s) + m_screen_lerp_start.y * s;
        m_screen_lerp_time = std::max(0.0f, m_screen_lerp_time - dt);
    }

    // The offsets were read above, so the flags set here can reach the reticle in the next
    // `Update` at the earliest.
    DriveSway(sway1, sway2);

    const float real_dt = tvk::RealTimeStep(dt);
    // One frame with a valid pointer refills the timer. The lower bound makes it stop at exactly
    // 0, which the `cursor_out` test relies on.
    if (m_player->IsControllerPosValid()) m_cursor_out_timer = kCursorOutTime;
    else m_cursor_out_timer = std::max(0.0f, m_cursor_out_timer - real_dt);

    const bool rail = m_player->IsRailModeActive();
    const csPlayerCameraLerp* lerp = m_player->GetCameraLerp();
    const bool lerp_active = lerp && lerp->IsActive();
    const bool cursor_out = m_cursor_out_timer == 0.0f;
    // A rail mode never recentres; there a pointer keeps its edge turn even during a lock or a
    // lerp.
    if (!rail && (lock_active || lerp_active || cursor_out || second_axis)) {
        Recentre(lock_active, lerp_active, cursor_out, look_x, look_y);
    } else if (pointer) {
        TurnAtEdge(aiming, rail, real_dt, look_x, look_y);
    }

    const bool crosshair_moves = pointer || second_axis;
    m_player->SetCrosshairPosition(crosshair_moves ? VECTOR2(m_final_screen_pos.x * 0.5f, m_final_screen_pos.y * 0.5f)
                                                   : VECTOR2(0.0f, 0.0f));
}

void csPlayerCameraScreenAim::DriveSway(bool sway1, bool sway2)
{
    csPlayerCameraSway* sway = m_player->GetCameraSway();
    if (!sway) return;
    if (m_player->IsBreatheCameraSway()) {
        if (const ActorProperties* properties = m_player->GetLocalPlayerProperties()) {
            // Holding the breath stills the aim only while hold time is left; after that the
            // breathing sway returns, even if the breath is still held.
            if (properties->GetBreathHoldTime() > 0.0f && properties->IsHoldingBreath()) {
                sway1 = sway2 = false;
            } else {
                const VECTOR2& amplitude = properties->GetBreathSwayAmplitude();
                sway->SetAmplitudes(kBreathAmplitudeScale * amplitude.y, kBreathAmplitudeScale * amplitude.x);
                sway->SetRateRange(kBreathRateMin, kBreathRateMax);
                sway2 = true;
            }
        }
    }
    sway->SetWeightRising(sway1, sway2);
}

// Only the final position is centred; `m_screen_pos` keeps its value, so the reticle can resume
// from there when recentring ends.
void csPlayerCameraScreenAim::Recentre(bool lock_active, bool lerp_active, bool cursor_out, float& look_x, float& look_y)
{
    look_x = look_y = 0.0f;
    // The lock is tested first because its own lerp fades the offset: the smoothed value follows
    // that fade, where the lerp branch would put the base offset back.
    if (lock_active) {
        m_smoothed_aim_rot_offset = m_aim_rot_offset;
    } else if (lerp_active) {
        m_aim_rot_offset = m_smoothed_aim_rot_offset = m_base_aim_rot_offset * tvk::PlayerViewFovScale();
    }
    float& pitch = m_cursor_out_rotation.x;
    // A pitch above pi counts as a negative angle wrapped by a full turn, so it eases up towards
    // two pi: 6.0 becomes about 6.028, while 0.5 becomes 0.45.
    pitch = pitch > tvk::kPi ? tvk::kTwoPi - (tvk::kTwoPi - pitch) * kRecentreEase : pitch * kRecentreEase;
    m_final_screen_pos = VECTOR2(0.0f, 0.0f);
    // Cleared after the branches above, so the smoothed offset keeps its pitch.
    m_aim_rot_offset.x = 0.0f;
    // The lock and the lerp set the view themselves this frame; handing it the cursor-out rotation
    // then would throw their turn away every frame.
    if (cursor_out && !lock_active && !lerp_active) m_player->SetCameraRotation(m_cursor_out_rotation);
    m_recentred = true;
}

void csPlayerCameraScreenAim::TurnAtEdge(bool aiming, bool rail, float real_dt, float& look_x, float& look_y)
{
    const VECTOR2 dead_zone = m_player->GetGunScreenDeadZoneSize();
    const float beyond_x = BeyondDeadZone(m_screen_pos.x, dead_zone.x);
    const float beyond_y = BeyondDeadZone(m_screen_pos.y, dead_zone.y);
    // With a zone of 0.9, a reticle at 1.0 turns at the full 2.4 per second and one at 0.95 at
    // half that. Testing for 0 first avoids 0 / 0 when the zone is 1 and the reticle lies inside
    // it.
    look_x = beyond_x != 0.0f ? beyond_x * real_dt * kEdgeTurnX / (1.0f - dead_zone.x) : 0.0f;
    look_y = beyond_y != 0.0f ? beyond_y * real_dt * kEdgeTurnY / (1.0f - dead_zone.y) : 0.0f;
    // Taken before the absolute pitch below may clear `look_y`, so it still holds the vertical
    // edge turn.
    m_last_update_axis = VECTOR2(look_x, look_y);
    if (s_death_zone_cam_rot_enabled) {
        const float x = tvk::IsPlayerViewMirrored() ? -m_screen_pos.x : m_screen_pos.x;
        m_aim_rot_offset.y = DeadZoneTurn(x, dead_zone.x);
        m_aim_rot_offset.x = DeadZoneTurn(m_screen_pos.y, dead_zone.y);
        m_aim_rot_offset *= tvk::PlayerViewFovScale();
    }
    if (!aiming && s_cam_abs_x_rot_enabled && !rail) {
        const float y = m_screen_pos.y;
        const float beyond = std::fabs(y) - dead_zone.y;
        // Replaces the dead-zone pitch set above. With a zone of 0.9, y = 0.95 gives half the
        // range, 15 degrees; `look_y` is cleared because the offset now carries the pitch.
        m_aim_rot_offset.x = beyond > 0.0f ? std::copysign(beyond / (1.0f - dead_zone.y) * kAbsPitchRange, y) : 0.0f;
        look_y = 0.0f;
        m_cam_abs_x_rot = true;
    }
    if (s_death_zone_cam_rot_enabled || m_cam_abs_x_rot) {
        // Each step moves 5% of the way to the new value: from 0 towards 0.1 it gives 0.005, then
        // 0.00975.
        m_aim_rot_offset = m_aim_rot_offset * kOffsetSmoothing + m_smoothed_aim_rot_offset * (1.0f - kOffsetSmoothing);
        m_smoothed_aim_rot_offset = m_aim_rot_offset;
    }
}
