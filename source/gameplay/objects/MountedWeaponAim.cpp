// Target tracking and aiming: the point a gun aims at (an actor's chest, a point running along a
// spline, an object's position), the line of sight, the turn within the AI ranges and the
// ballistic arc of slow bullets.
#include <algorithm>
#include <cmath>

#include "actors/Actor.h"
#include "foundation/math/Angles.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "gameplay/objects/MountedWeapon.h"
#include "gameplay/objects/ObjectivesConsole.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Spline.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"
#include "world/World.h"

namespace mounted_weapon_aim {

// The collision filter of the line-of-sight ray.
constexpr uint32_t kSightFilter = 8;

const VECTOR3 kUp(0.0f, 1.0f, 0.0f);

// Pitch and yaw of the frame built on a direction (the direction need not be unit length).
VECTOR3 RotationOfDirection(const VECTOR3& direction)
{
    VECTOR3 dir = direction;
    // A zero direction cannot be normalised, so it yields zero angles.
    if (mtLength(dir) <= 0.0f) return VECTOR3(0.0f, 0.0f, 0.0f);
    dir = Normalize(dir);
    VECTOR3 right = CrossProduct(kUp, dir);
    // A direction straight up or down is parallel to the up axis and the cross product vanishes;
    // the x axis stands in so the frame stays valid.
    if (mtLength(right) < 1e-6f) right = VECTOR3(1.0f, 0.0f, 0.0f);
    right = Normalize(right);
    const VECTOR3 up = CrossProduct(dir, right);
    MATRIX4 frame;
    frame.Set(right, up, dir, VECTOR3(0.0f, 0.0f, 0.0f));
    VECTOR3 angles;
    frame.GetRotation(angles);
    return angles;
}

}  // namespace mounted_weapon_aim

// Launch velocity d/t + g*t/2 upwards must have length v, which is a quadratic in the squared
// flight time t2. The smaller root is the shorter flight and flatter arc. For d = (0, 0, 6), v =
// 10 and g = 10, w is 100 and disc 6400, so t2 = (100 - 80) / 50 = 0.4 and the direction is about
// (0, 0.32, 0.95).
bool tvk::mounted::SolveBallisticArc(const VECTOR3& d, float v, float g, VECTOR3& direction)
{
    // A bullet without speed has no flight time: dividing by it would aim nowhere.
    if (!(v > 0.0f) || !(g > 0.0f)) return false;
    const float r = mtLength(d);
    const float w = v * v - g * d.y;
    const float half_g2 = g * g * 0.5f;
    const float a = g * d.y - v * v;
    const float disc = a * a - g * g * r * r;
    // No real root: the arc of the longest reach.
    const float t2 = disc > 0.0f ? (w - std::sqrt(disc)) / half_g2 : w / half_g2;
    // A target too high for the speed makes w and t2 negative, and a zero offset makes t2 zero.
    // Both are refused before the root and the divisions by t.
    if (!(t2 > 0.0f) || !std::isfinite(t2)) return false;
    const float t = std::sqrt(t2);
    const VECTOR3 launch(d.x / t, d.y / t + 0.5f * g * t, d.z / t);
    if (!(mtLength(launch) > 0.0f)) return false;
    direction = Normalize(launch * (1.0f / v));
    return true;
}

VECTOR3 MountedWeapon::MuzzlePosition() const
{
    VECTOR3 position;
    // A gun without an emitter pin, or whose pin cannot be found, measures from its own position.
    return m_emitter_pin && GetPinPosition(m_emitter_pin, position) ? position : GetPosition();
}

bool MountedWeapon::IsBallisticBullet() const
{
    const wsBullet* bullet = m_bullet_template ? m_bullet_template->GetTemplateBullet() : nullptr;
    // True guarantees both the template and its bullet, which lets AimToTarget read the bullet's
    // speed without testing again.
    return bullet && bullet->IsBallistic();
}

// Advances the spline run by dt as a side effect, so a second call in the same frame would move
// the point twice. With no living target the last aim point is kept.
VECTOR3 MountedWeapon::CountTargetPosition(float dt, float speed)
{
    TransformObject* target = GetAttackTarget();
    if (!target) return m_aim_point;
    if (target->GetType() == OT_ACTOR) {
        auto* actor = static_cast<Actor*>(target);
        return target->GetPosition() + VECTOR3(0.0f, actor->IsCrouched() ? kCrouchedAim : kStandingAim, 0.0f);
    }
    auto* spline = target->GetType() == OT_SPLINE ? dynamic_cast<Spline*>(target) : nullptr;
    if (!spline) return target->GetPosition();
    VECTOR3 point = m_aim_point;
    // A run that ended in one call is started in the next, and movement resumes in the call after
    // that.
    if (m_spline_restart) {
        m_spline_restart = false;
        spline->StartMoveAlongSpline(m_spline_forward, point);
        return point;
    }
    if (spline->MoveAlongSpline(dt, m_spline_forward ? speed : -speed, point)) return point;
    // The run has ended (once fire has stopped, the point stays at the end).
    if (m_shooting_enabled)
        tvk::ObjectivesConsolePrint("MountedWeapon %s: spline run %s ended, %d more", GetName(),
                                   m_spline_forward ? "forward" : "backward", m_spline_repeats);
    // Flipped before the restart, so the next run starts in the new direction.
    if (m_spline_mode == SAM_BOTH_DIR) m_spline_forward = !m_spline_forward;
    // Counts the runs still to come, with -1 for endless. A value of 2 gives three runs in all:
    // the first end leaves 1, the second 0, and the third stops the fire.
    if (m_spline_repeats > 0 || m_spline_repeats == -1) {
        m_spline_restart = true;
        if (m_spline_repeats > 0) --m_spline_repeats;
    } else {
        if (m_shooting_enabled) tvk::ObjectivesConsolePrint("MountedWeapon %s: automatic fire stops", GetName());
        m_shooting_enabled = false;
    }
    return point;
}

bool MountedWeapon::TestTargetVisible(const VECTOR3& point)
{
    World* world = GetWorld();
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!world || !physics) return m_target_visible;
    const float now = world->GetClock().GetTimeValue();
    // Between rays the last answer is returned, even if the point has moved or the target has
    // changed since.
    if (now < m_last_visibility_check + kVisibilityInterval) return m_target_visible;
    m_last_visibility_check = now;
    VECTOR3 eye;
    if (!GetPinPosition("pin_actor", eye)) eye = GetPosition();
    eye.y += kSightHeight;
    // The target is left out of the ray, or its own body would count as the obstacle. A target
    // that is not collidable excludes nothing.
    const auto* excluded = dynamic_cast<const CollidableObject*>(GetAttackTarget());
    const PhyRaycastInput ray(eye, point, mounted_weapon_aim::kSightFilter, true, excluded);
    PhyRaycastOutput out;
    physics->WorldRayCast(ray, out);
    m_target_visible = !out.hit;
    return m_target_visible;
}

// Picks the aim point, derives yaw and pitch from a straight line or an arc, holds both within the
// AI ranges around the initial rotation and turns part of the way there. Without a mixer or
// emitter pin neither the aim point nor the orientation changes.
void MountedWeapon::AimToTarget(const VECTOR3& point, float turn)
{
    namespace a = mounted_weapon_aim;
    if (!m_mixer || !m_emitter_pin) return;
    const bool visible = m_only_visible ? TestTargetVisible(point) : true;
    // While sight is required and blocked, the point stays where it was last accepted and the gun
    // keeps aiming there.
    if (visible || !m_only_visible) m_aim_point = point;

    const float initial_pitch = m_initial_rotation.x;
    const float initial_yaw = m_initial_rotation.y;
    VECTOR3 flat = m_aim_point - GetPosition();
    flat.y = 0.0f;
    float yaw = mtLength(flat) > 0.0f ? a::RotationOfDirection(flat).y : initial_yaw;
    const float half_h = float(m_ai_h_range) * 0.5f * kDegToRad;
    const float half_v = float(m_ai_v_range) * 0.5f * kDegToRad;
    m_aim_clamped = false;
    // Brings the yaw onto the same turn as the initial yaw. With an initial 170 degrees and a half
    // range of 45, a yaw of -170 becomes 190, 20 away instead of 340.
    if (yaw - half_h < -tvk::kHalfPi && initial_yaw > 0.0f) yaw += tvk::kTwoPi;
    if (yaw + half_h > tvk::kHalfPi && initial_yaw < 0.0f) yaw -= tvk::kTwoPi;

    const VECTOR3 muzzle = MuzzlePosition();
    // This pitch survives when there is no arc and the yaw is clamped.
    float pitch = GetRotation().x;
    bool arc = false;
    if (IsBallisticBullet()) {
        VECTOR3 d = m_aim_point - muzzle;
        d.y -= kMuzzleDrop;
        VECTOR3 launch;
        if (tvk::mounted::SolveBallisticArc(d, m_bullet_template->GetTemplateBullet()->GetSpeed(), kGravity, launch)) {
            const VECTOR3 angles = a::RotationOfDirection(launch);
            pitch = angles.x;
            yaw = angles.y;
            arc = true;
        }
    }
    // The arc's yaw replaced the shifted one, so the turn may be off again and is checked here.
    // With an initial yaw of 0 and a half range of 45, a yaw of 60 is cut to 45 and marked as
    // clamped.
    if (std::fabs(initial_yaw - yaw) > half_h) {
        yaw = mtWrapAnglePI(yaw);
        const float diff = mtWrapAnglePI(yaw - initial_yaw);
        // Within the range once both are wrapped: only the turn's representation was off.
        if (std::fabs(diff) <= half_h) {
            yaw = initial_yaw + diff;
        } else {
            yaw = diff >= 0.0f ? initial_yaw + half_h : initial_yaw - half_h;
            m_aim_clamped = true;
        }
    }
    if (!arc && !m_aim_clamped) {
        const VECTOR3 to_aim = m_aim_point - muzzle;
        if (mtLength(to_aim) > 0.0f) pitch = mtGetPitchFromDirVector(Normalize(to_aim));
    }
    if (std::fabs(initial_pitch - pitch) > half_v) {
        pitch = pitch >= initial_pitch ? initial_pitch + half_v : initial_pitch - half_v;
        m_aim_clamped = true;
    }
    MATRIX4 rotation;
    rotation.SetRotation(VECTOR3(pitch, yaw, m_initial_rotation.z));
    QUAT target;
    mtMatrixToQuat(rotation, target);
    // Turn is a share of the remaining angle, so the gun slows as it closes in: at dt = 0.02 it
    // covers 9 * 0.02 = 0.18 of it. The cap at 1 stops a long frame from overshooting.
    mtSlerp(m_orientation, m_orientation, target, std::min(turn, 1.0f));
}
