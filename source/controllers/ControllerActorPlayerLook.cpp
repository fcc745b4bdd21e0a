// csControllerActorPlayer: the look input of a frame, the view angles' limits (a pitch window and
// an optional yaw arc), and the smooth turn that the quick turn and the target framing use.
#include <cmath>

#include "actors/Actor.h"
#include "actors/hud/ActorHud.h"
#include "base/Log.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerCameraLerp.h"
#include "controllers/PlayerCameraLock.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerCameraSway.h"
#include "controllers/PlayerCameraView.h"
#include "foundation/math/Angles.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "input/GuiHost.h"
#include "world/World.h"

namespace {

constexpr float kLookPi = 3.14159265f;
constexpr float kLookTwoPi = 6.2831855f;
// A mouse axis reads its counts x 1000; this brings them to radians before the sensitivity.
constexpr float kLookAxisDivisor = 2500.0f;
constexpr float kLookShootingGalleryBoost = 1.66f;
constexpr float kLookVelocityScale = 25.0f;
// The smooth turn ends within this of its target; it averages the spline's last yaws.
constexpr float kInterpolateYawDone = 0.01f;

// Pitch is kept in 0 to 2 pi, so the upper half stands for negative angles: -0.5 is stored as
// 5.783 and counts as high.
bool IsHighPitch(float pitch) { return pitch > kLookPi; }

// The rotation of view angles (pitch, yaw, roll) as a quaternion.
QUAT ViewQuat(float pitch, float yaw)
{
    MATRIX4 matrix;
    matrix.SetRotation(VECTOR3(pitch, yaw, 0.0f));
    QUAT q;
    mtMatrixToQuat(matrix, q);
    return q;
}

// `angle` moved by a whole turn to within pi of `reference`.
float NearestTurn(float angle, float reference)
{
    // Adds or takes off one turn at most, so the two angles must start less than three pi apart.
    // For angle 3.0 and reference -3.0 the difference is 6.0, and the result is -3.283.
    if (angle - reference > kLookPi) return angle - kLookTwoPi;
    if (angle - reference < -kLookPi) return angle + kLookTwoPi;
    return angle;
}

}  // namespace

// ---- Look input

bool csControllerActorPlayer::IsInvertLook() { return tvk::GuiHost::Get().IsInvertLook(); }

float csControllerActorPlayer::GetSensitivityX() { return tvk::GuiHost::Get().GetSensitivityX(); }

bool csControllerActorPlayer::IsWeaponAiming()
{
    ControllerWeapon* weapon = GetActiveWeapon();
    return weapon && weapon->IsAiming();
}

bool csControllerActorPlayer::IsScopeAiming()
{
    ControllerWeapon* weapon = GetActiveWeapon();
    return weapon && weapon->IsScopeAiming();
}

bool csControllerActorPlayer::IsShootingGallery() { return tvk::GuiHost::Get().IsShootingGallery(); }

// A weapon that gives no model field of view leaves the camera's to the movable reticule.
bool csControllerActorPlayer::GetWeaponModelFov(float& fov)
{
    ControllerWeapon* weapon = GetActiveWeapon();
    const float model = weapon ? weapon->GetModelFov() : 0.0f;
    // The negated comparison also turns away NaN, which a plain test for zero or less would let
    // through. On false, fov keeps the caller's value.
    if (!(model > 0.0f) || !std::isfinite(model)) return false;
    fov = model;
    return true;
}

VECTOR2 csControllerActorPlayer::GetGunScreenDeadZoneSize() { return tvk::GuiHost::Get().GetGunScreenDeadZoneSize(); }

bool csControllerActorPlayer::IsBreatheCameraSway() { return tvk::GuiHost::Get().IsBreatheCameraSway(); }

ActorProperties* csControllerActorPlayer::GetLocalPlayerProperties()
{
    return m_human_actor && m_human_actor->IsLocalPlayer() ? m_human_actor->GetActorProperties() : nullptr;
}

// The crosshair of a local player's HUD; split screen shares the first player's HUD.
void csControllerActorPlayer::SetCrosshairPosition(const VECTOR2& offset)
{
    if (!m_human_actor || !m_human_actor->IsLocalPlayer()) return;
    ActorHud* hud = m_human_actor->GetHUD();
    if (!hud) hud = ActorHud::getPlayerHudPtr();
    // The HUD index counts from zero at the first player's input type, which is how players
    // sharing one HUD move their own crosshairs.
    if (hud) hud->Crosshair_SetPosition(m_human_actor->getInputType() - kFirstPlayerInputType, offset);
}

// Runs the look in a fixed order: read the axes, invert and scale them, advance the aim helpers,
// scale again for field of view and sprint, rotate the view, turn the body, and lastly rebuild the
// shoot matrix from the result.
void csControllerActorPlayer::UpdateView(float dt)
{
    // Balancing takes over the whole frame: no look input is read and the aim helpers do not
    // advance.
    if (m_balancing) {
        UpdateBalance(dt);
        return;
    }
    float h = 0.0f, v = 0.0f;
    if (m_use_second_axis) {
        h = ActionValue(PlayerAction::MoveForwardBackward) / kLookAxisDivisor;
        v = ActionValue(PlayerAction::StrafeRightLeft) / kLookAxisDivisor;
    } else {
        h = ActionValue(PlayerAction::LookHorizontal) / kLookAxisDivisor;
        v = ActionValue(PlayerAction::LookVertical) / kLookAxisDivisor;
    }
    // Kept before inversion, disabling and scaling, so the trace at the end reports what the
    // device gave even when the view did not move.
    const float rawH = h, rawV = v;
    const bool globalInvert = IsInvertLook() && !GetIsGun();
    // The two inversions cancel out: the vertical axis flips when exactly one of them is set.
    if (m_invert_axis_y != globalInvert) v = -v;
    if (m_invert_axis_x) h = -h;
    if (!m_look_x_enabled) h = 0.0f;
    if (!m_look_y_enabled) v = 0.0f;
    if (!GetIsGun()) {
        // Sensitivity 0 still gives a factor of 0.39, so the look does not freeze; sensitivity 1
        // gives 0.486, or about 0.807 with the shooting gallery boost.
        float scale = (GetSensitivityX() * 0.32f + 1.3f) * 0.3f;
        if (IsShootingGallery()) scale *= kLookShootingGalleryBoost;
        h *= scale;
        v *= scale;
    }

    World* world = World::GetWorld();
    const bool paused = world && world->IsPaused();
    // The helpers stand still during a pause, an animated camera, or a smooth turn that blocks
    // input, so none of them works against the view in those cases.
    if (!m_animated_camera && !paused && !(m_interpolating_yaw && m_interpolate_yaw_blocks_input)) {
        m_camera_sway->AdvanceTime(dt);
        m_camera_lock->AdvanceTime(dt);
        m_camera_lerp->AdvanceTime(dt);
        if (m_use_second_axis) {
            // The aim works on copies here, so h and v reach the rotation below unchanged by it.
            float copyH = h, copyV = v;
            m_camera_screen_aim->Update(dt, copyH, copyV);
        } else {
            m_camera_screen_aim->Update(dt, h, v);
        }
        if (m_camera_screen_aim->IsCameraAbsXRot() && !m_look_at_active) m_camera_rotation.x = 0.0f;
        if (m_camera_rotation.z > kLookPi / 2.0f) {
            const VECTOR3 offset = m_camera_screen_aim->GetCameraAimRotOffset();
            m_camera_screen_aim->SetCameraAimRotOffset(VECTOR3(-offset.x, 0.0f, offset.z));
        }
    }

    // Applied after the aim update, so the reticule has received the input without the field of
    // view and sprint factors.
    const float fovScale = tvk::PlayerViewFovScale();
    h *= fovScale;
    v *= fovScale;
    if (tvk::AreGameplayControlsHeld()) h = v = 0.0f;
    if (IsSprinting()) {
        h *= m_sprint_rotation_ratio;
        v *= m_sprint_rotation_ratio;
    }
    if (m_look_at_active) {
        h = v = 0.0f;
        m_camera_screen_aim->SetCameraAimRotOffset(VECTOR3(0.0f, 0.0f, 0.0f));
    }
    // Mirroring reverses the yaw alone; on a rail the look input does not rotate the view at all.
    if (!IsRailActive()) ApplyCameraRotation(tvk::IsPlayerViewMirrored() ? -h : h, v);

    // The body follows the view's yaw and the reticle's yaw offset; the view keeps its own yaw.
    VECTOR3 offset = m_camera_screen_aim->GetCameraAimRotOffset();
    // The yaw offset is taken out of the reticule and given to the body. With view yaw 1.0 and
    // offset 0.2 the body turns to 1.2, the view is put back to 1.0, and the offset is restored.
    // When translation or rotation is disabled the body stays and the offset is left at zero.
    const float yawOffset = offset.y;
    offset.y = 0.0f;
    if (m_translation_enabled && m_rotation_enabled) {
        const float viewYaw = m_camera_rotation.y;
        m_view_turning = true;
        Turn(viewYaw + yawOffset);
        m_view_turning = false;
        m_camera_rotation.y = viewYaw;
        offset.y = yawOffset;
    }
    m_camera_screen_aim->SetCameraAimRotOffset(offset);

    // Turning spreads the crosshair too, on top of what the frame's movement gave it.
    m_velocity += std::fmin(kLookVelocityScale * std::sqrt(h * h + v * v), 1.0f);
    // The tilt runs back to zero at one unit per second from either side; the clamp stops it from
    // crossing zero when dt is larger than what remains.
    if (m_balance_tilt > 0.0f) m_balance_tilt = std::fmax(m_balance_tilt - dt, 0.0f);
    else if (m_balance_tilt < 0.0f) m_balance_tilt = std::fmin(m_balance_tilt + dt, 0.0f);
    m_camera_screen_aim->UpdateShootMatrix();
    if (rawH != 0.0f || rawV != 0.0f) TraceLook(rawH, rawV, fovScale);
}

void csControllerActorPlayer::TraceLook(float h, float v, float fov_scale)
{
    if (!m_actor) return;
    LOG("player '%s': look %.6f %.6f at %.3f s, sensitivity %.4f, fov scale %.5f, view %.6f %.6f %.6f",
        m_actor->GetName(), h, v, WorldTime(), GetSensitivityX(), fov_scale, m_camera_rotation.x, m_camera_rotation.y,
        m_camera_rotation.z);
}

// Adds the deltas to the view and clamps it to both limits. The limit setters call it with zero
// deltas to pull the present view inside new limits at once.
void csControllerActorPlayer::ApplyCameraRotation(float yaw_delta, float pitch_delta)
{
    // This also skips the clamping, so limits changed during a blocking turn take hold at a later
    // call.
    if (m_interpolating_yaw && m_interpolate_yaw_blocks_input) return;
    // With the view rolled past a quarter turn, both deltas change sign.
    const bool rolledOver = m_camera_rotation.z > kLookPi / 2.0f;
    float yaw = m_camera_rotation.y + (rolledOver ? -yaw_delta : yaw_delta);
    if (m_yaw_limit_enabled && !m_interpolating_yaw) {
        const float a = m_yaw_limit_from, b = m_yaw_limit_to;
        // Sines make the arc test independent of the wrap at pi. For an arc under pi the yaw is
        // outside when it fails either end; for a wider one it must fail both. With limits -0.5
        // and 0.5, yaw 0.7 gives toB = sin(-0.2), which is negative, so it is outside.
        const float arc = std::sin(b - a), toB = std::sin(b - yaw), fromA = std::sin(yaw - a);
        const bool outside = (arc > 0.0f && (toB < 0.0f || fromA < 0.0f)) || (arc < 0.0f && toB < 0.0f && fromA < 0.0f);
        // The larger cosine marks the nearer end, even across the wrap: for yaw 0.7, cos(0.2)
        // beats cos(1.2), and the yaw becomes 0.5.
        if (outside) yaw = std::cos(yaw - a) > std::cos(yaw - b) ? a : b;
    }
    // The first wrap may leave a value above pi for the second to finish: -7 becomes 5.566, then
    // -0.717.
    if (yaw < -kLookPi) yaw -= std::floor(yaw / kLookTwoPi) * kLookTwoPi;
    if (yaw > kLookPi) yaw -= std::ceil(yaw / kLookTwoPi) * kLookTwoPi;
    m_camera_rotation.y = yaw;

    float pitch = mtWrapAngle2PI(m_camera_rotation.x + (rolledOver ? -pitch_delta : pitch_delta));
    const float up = m_pitch_limit_up, down = m_pitch_limit_down;
    // Taken before clamping, because the later tests need to know on which side of level the pitch
    // began.
    const bool wasHigh = IsHighPitch(pitch);
    // A lower limit above level leaves no valid negative pitch, so any high value goes to it; the
    // next line is the mirror case, an upper limit below level.
    if (!IsHighPitch(down) && (IsHighPitch(pitch) || pitch < down)) pitch = down;
    if (IsHighPitch(up) && (!wasHigh || pitch > up)) pitch = up;
    // The usual window spans level. With up 1.4 and down 4.883 (that is -1.4), pitch 1.5 becomes
    // 1.4, 4.5 becomes 4.883, and 6.0 stays.
    if (!wasHigh) {
        if (!IsHighPitch(up) && pitch > up) pitch = up;
    } else if (IsHighPitch(down) && pitch < down) {
        pitch = down;
    }
    m_camera_rotation.x = pitch;
}

// ---- Limits

void csControllerActorPlayer::SetCameraLimitAxisX(float offset_min, float offset_max)
{
    m_pitch_limit_offset_min = offset_min;
    m_pitch_limit_offset_max = offset_max;
    UpdateCameraLimitsAxisX(0.0f);
}

void csControllerActorPlayer::UpdateCameraLimitsAxisX(float centre)
{
    // The offsets are subtracted, so the minimum offset sets the upper limit. The clamp must come
    // before the wrap, since it compares signed angles and a wrapped -0.3 would read as 5.983.
    m_pitch_limit_up = mtWrapAngle2PI(std::fmin(centre - m_pitch_limit_offset_min, kPitchLimit));
    m_pitch_limit_down = mtWrapAngle2PI(std::fmax(centre - m_pitch_limit_offset_max, -kPitchLimit));
    ApplyCameraRotation(0.0f, 0.0f);
}

void csControllerActorPlayer::ResetCameraLimitAxisX()
{
    // The same limits that the two offsets below give around a centre of zero, so a later update
    // with centre zero changes nothing.
    m_pitch_limit_up = kPitchLimit;
    m_pitch_limit_down = kTwoPi - kPitchLimit;
    m_pitch_limit_offset_min = -kPitchLimit;
    m_pitch_limit_offset_max = kPitchLimit;
}

void csControllerActorPlayer::SetCameraLimitAxisY(float centre, float width, float centre_offset)
{
    // Width and offset are stored so that UpdateCameraLimitsAxisY can later move the arc to a new
    // centre without being given them again.
    m_yaw_limit_width = width;
    m_yaw_limit_centre = centre_offset;
    m_yaw_limit_enabled = true;
    UpdateCameraLimitsAxisY(centre);
}

void csControllerActorPlayer::UpdateCameraLimitsAxisY(float centre)
{
    const float middle = mtWrapAnglePI(centre + m_yaw_limit_centre);
    // The start may be numerically larger than the end: middle 3.0 and width 1.0 give 2.5 and
    // -2.783. The sine test in ApplyCameraRotation accepts this.
    m_yaw_limit_from = mtWrapAnglePI(middle - m_yaw_limit_width / 2.0f);
    m_yaw_limit_to = mtWrapAnglePI(middle + m_yaw_limit_width / 2.0f);
    ApplyCameraRotation(0.0f, 0.0f);
    SetYaw(m_camera_rotation.y, true);
}

void csControllerActorPlayer::ResetCameraLimitAxisY()
{
    m_yaw_limit_from = m_yaw_limit_to = m_yaw_limit_width = m_yaw_limit_centre = 0.0f;
    m_yaw_limit_enabled = false;
}

void csControllerActorPlayer::UpdateCameraLimits(float yaw_centre, float pitch_centre)
{
    UpdateCameraLimitsAxisY(yaw_centre);
    UpdateCameraLimitsAxisX(pitch_centre);
}

void csControllerActorPlayer::ResetCameraLimits()
{
    ResetCameraLimitAxisX();
    ResetCameraLimitAxisY();
}

// ---- Smooth turn

float csControllerActorPlayer::GetInterpolatedAngle(float current, float target, float step)
{
    // Steps the shorter way round and lands on the target instead of passing it; both angles are
    // taken to lie in 0 to 2 pi. From 0.2 to 6.0 with step 0.3 the short way is down through zero:
    // -0.1 becomes 6.183.
    if (target > current) {
        const float difference = target - current;
        if (difference < kLookPi) return step > difference ? target : current + step;
        if (step >= kLookTwoPi - difference) return target;
        const float result = current - step;
        return result < 0.0f ? result + kLookTwoPi : result;
    }
    const float difference = current - target;
    if (difference < kLookPi) return step > difference ? target : current - step;
    if (step >= kLookTwoPi - difference) return target;
    const float result = current + step;
    return result > kLookTwoPi ? result - kLookTwoPi : result;
}

void csControllerActorPlayer::startInterpolateYaw(float target, float rate, bool blocks_input, bool sets_pitch,
                                                  bool reset_keys)
{
    m_interpolating_yaw = true;
    m_interpolate_yaw_rate = rate;
    m_interpolate_yaw_target = target;
    m_interpolate_yaw_blocks_input = blocks_input;
    m_interpolate_yaw_sets_pitch = sets_pitch;
    // Without a reset the turn goes on from the keys and yaws already held, so a target changed in
    // mid-turn keeps the motion continuous.
    if (reset_keys) resetInterpolateYawBuffers();
}

void csControllerActorPlayer::resetInterpolateYawBuffers()
{
    // Filling every key and history entry with the present view makes the turn start from rest;
    // entries of an earlier turn would pull the view towards their old angles.
    const QUAT view = ViewQuat(m_camera_rotation.x, m_camera_rotation.y);
    m_yaw_keys.fill(view);
    m_yaw_history.fill(m_camera_rotation.y);
}

bool csControllerActorPlayer::updateInterpolateYaw(float dt)
{
    if (!m_interpolating_yaw) return false;
    m_interpolate_yaw_target = NearestTurn(m_interpolate_yaw_target, m_camera_rotation.y);
    // The flag drops here, but the rest of the method still runs for this frame and returns true;
    // the next call returns false.
    if (std::fabs(m_interpolate_yaw_target - m_camera_rotation.y) < kInterpolateYawDone) {
        m_interpolating_yaw = false;
        m_camera_screen_aim->SetCursorOutScreenPos(m_camera_rotation);
    }

    s_interpolate_yaw_clock += dt;
    // At rate 10 a new key enters every 0.1 s and the oldest drops out, so the keys fill up with
    // the target step by step. A rate of zero adds none and avoids the division.
    if (m_interpolate_yaw_rate > 0.0f && s_interpolate_yaw_clock > 1.0f / m_interpolate_yaw_rate) {
        for (int32_t i = 0; i + 1 < kYawKeys; ++i) m_yaw_keys[size_t(i)] = m_yaw_keys[size_t(i) + 1];
        // The key is level, so a turn that also sets the pitch brings the view to the horizon.
        QUAT key = ViewQuat(0.0f, m_interpolate_yaw_target);
        key.Normalize();
        m_yaw_keys[kYawKeys - 1] = key;
        s_interpolate_yaw_clock = 0.0f;
    }

    // The fraction is the time since the last key over the key interval: 0.05 s at rate 10 is 0.5.
    const QUAT spline = mtSquad(m_yaw_keys[0], m_yaw_keys[1], m_yaw_keys[2], m_yaw_keys[3],
                                std::fmin(s_interpolate_yaw_clock * m_interpolate_yaw_rate, 1.0f));
    MATRIX4 matrix;
    mtQuatToMatrix(spline, matrix);
    VECTOR3 angles;
    matrix.GetRotation(angles);
    for (int32_t i = kYawHistory - 1; i > 0; --i) m_yaw_history[size_t(i)] = m_yaw_history[size_t(i) - 1];
    m_yaw_history[0] = angles.y;
    // Summing sines and cosines averages directions, not numbers: 3.1 and -3.1 give pi, where a
    // plain mean would give 0 and face the player backwards.
    float sines = 0.0f, cosines = 0.0f;
    for (const float yaw : m_yaw_history) {
        sines += std::sin(yaw);
        cosines += std::cos(yaw);
    }
    SetYaw(std::atan2(sines, cosines), false);
    if (m_interpolate_yaw_sets_pitch) {
        // While a killer position is active the pitch is left alone, but the camera and aim are
        // still updated.
        if (!m_killer_position_active) m_camera_rotation.x = mtWrapAngle2PI(angles.x);
        UpdateCamera();
        UpdateAimTo();
    }
    return true;
}
