// Shooting: bursts and single shots at the rate of fire, the bullets' spread from the emitter pin,
// the immediate and queued shots of scripts, the spline settings of scripts, and the overheating
// of the first-person weapon while the player fires it.
#include <climits>
#include <cmath>

#include "actors/Actor.h"
#include "foundation/RndGen.h"
#include "foundation/math/Compare.h"
#include "foundation/math/QuatFunctions.h"
#include "gameplay/objects/MountedWeapon.h"
#include "particles/Emitter.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsWeapon.h"

namespace mounted_weapon_shooting {

// A uniform integer of a .. b, both included (b below INT_MAX so the draw's end stays in range).
int32_t DrawCount(int32_t a, int32_t b)
{
    // Adding 1 to INT_MAX would overflow a signed integer, which is undefined. With a lower bound
    // under INT_MAX the price is that INT_MAX itself is not drawn.
    if (b == INT_MAX) --b;
    // The draw leaves out its end, hence the added 1: 3..5 becomes IntRand(3, 6) and gives 3, 4 or
    // 5. An empty range gives its lower bound.
    return b < a ? a : g_global_rnd.IntRand(a, b + 1);
}

}  // namespace mounted_weapon_shooting

// ---- Automatic fire --------------------------------------------------------------------------------

void MountedWeapon::AutoShooting(float dt)
{
    // Bullets still queued, by this method or by a script, are left for Shoot to finish. The pause
    // timer stands still meanwhile, so the pause between bursts counts from the end of one burst.
    if (m_pending_bullets > 0) return;
    if (m_burst_fire) {
        if (m_pause_timer > m_pause_between) {
            // Subtracting keeps the overshoot instead of losing it: with a pause of 2 and the
            // timer at 2.03, the next pause starts from 0.03.
            m_pause_timer -= m_pause_between;
            if (m_min_bullets <= m_max_bullets) {
                m_pending_bullets = mounted_weapon_shooting::DrawCount(m_min_bullets, m_max_bullets);
                m_shot_timer = 0.0f;
                m_pause_timer += dt;
                return;
            }
        }
        m_pause_timer += dt;
        return;
    }
    // A gun without a rate of fire (a level property of 0 or less) never fires by itself.
    if (!(m_rate_of_fire > 0.0f)) return;
    m_pause_timer -= 1.0f / m_rate_of_fire;
    if (m_pending_bullets == 0) {
        m_pending_bullets = 1;
        m_shot_timer = 0.0f;
    }
}

// Works off the queue with at most one bullet a call, so a high rate of fire is also bounded by
// how often this runs. At 10 shots a second and steps of 0.04 the timer reads 0, 0.04, 0.08 and
// 0.12; the fourth call fires and carries 0.02 over.
void MountedWeapon::Shoot(float dt)
{
    if (m_pending_bullets <= 0) return;
    if (!(m_rate_of_fire > 0.0f)) return;
    const float interval = 1.0f / m_rate_of_fire;
    if (m_shot_timer > interval) {
        // The bullet is counted before it is emitted, so a gun without an emitter pin still
        // empties its queue instead of trying forever.
        --m_pending_bullets;
        m_shot_timer -= interval;
        if (EmitBullet()) ShotEffects();
    }
    m_shot_timer += dt;
}

void MountedWeapon::ShotEffects()
{
    UpdateEmitter();
    // The pointer alone cannot show whether the emitter still exists, so its handle is checked
    // before the pointer is used.
    if (m_shoot_emitter && tvk::ScriptHandleRegistry::IsAlive(m_emitter_handle)) m_shoot_emitter->Activate();
    Play3DSound(GetPosition());
}

bool MountedWeapon::EmitBullet()
{
    if (!m_emitter_pin) return false;
    MATRIX4 axes;
    mtQuatToMatrix(m_orientation, axes);
    const VECTOR3 r = axes.GetRow(0), u = axes.GetRow(1), f = axes.GetRow(2);
    VECTOR3 p;
    if (!GetPinPosition(m_emitter_pin, p)) p = GetPosition();
    VECTOR3 t = p + f * m_accuracy_distance;
    const float u1 = g_global_rnd.UnitRand();
    const float u2 = g_global_rnd.UnitRand();
    // Two independent offsets make the spread a square across the line of fire, not a disc. With a
    // radius of 2, draws of 0.75 and 0 move the aim point 1 up and 2 against the right axis; the
    // accuracy distance sets how wide an angle that is.
    t = t + u * ((2.0f * u1 - 1.0f) * m_accuracy_radius);
    t = t + r * ((2.0f * u2 - 1.0f) * m_accuracy_radius);
    VECTOR3 dir = t - p;
    // With distance and offsets all zero there is no direction to normalise, so the gun's forward
    // axis is used.
    if (mtLength(dir) > 0.0f) dir = Normalize(dir);
    else dir = f;
    VECTOR3 right, up;
    // For a shot straight up, the cross product with the world's up axis would vanish and leave no
    // right axis, so a fixed one is taken.
    if (mtEqual(dir, VECTOR3(0.0f, 1.0f, 0.0f), 0.001f)) {
        right = VECTOR3(1.0f, 0.0f, 0.0f);
        up = CrossProduct(dir, right);
        right = CrossProduct(up, dir);
    } else {
        right = CrossProduct(VECTOR3(0.0f, 1.0f, 0.0f), dir);
        up = CrossProduct(dir, right);
    }
    MATRIX4 bullet;
    bullet.Set(right, up, dir, p);
    if (m_bullet_template) m_bullet_template->CreateBullet(this, bullet, -1.0f);
    return true;
}

// ---- Scripted fire ----------------------------------------------------------------------------------

void MountedWeapon::scShoot()
{
    TransformObject* target = GetAttackTarget();
    if (!target) return;
    AimToTarget(target->GetPosition() + VECTOR3(0.0f, kImmediateShotAim, 0.0f), 1.0f);
    if (EmitBullet()) {
        UpdateEmitter();
        if (m_shoot_emitter && tvk::ScriptHandleRegistry::IsAlive(m_emitter_handle)) m_shoot_emitter->Activate();
        Play3DSound(GetPosition());
    }
}

// A bound of -1 stands for the gun's own, each on its own: (5, -1) on a gun with a maximum of 8
// draws 5 to 8. A request during a running burst is dropped, not added.
void MountedWeapon::BurstShoot(int32_t min, int32_t max)
{
    if (min == -1) min = m_min_bullets;
    if (max == -1) max = m_max_bullets;
    if (max < min || m_pending_bullets > 0) return;
    m_pending_bullets = mounted_weapon_shooting::DrawCount(min, max);
    m_shot_timer = 0.0f;
}

void MountedWeapon::scSingleShoot()
{
    if (m_pending_bullets > 0) return;
    m_pending_bullets = 1;
    m_shot_timer = 0.0f;
}

void MountedWeapon::scSetSplineAttackMode(int32_t mode)
{
    if (mode < 0 || mode > 3) return;
    // The direction, repeats and restart flag of the earlier run are reset with the mode, so a
    // repeat count has to be given again afterwards. Only the backward mode starts backward.
    m_spline_mode = mode;
    m_spline_forward = mode != SAM_BACKWARD_DIR;
    m_spline_repeats = 0;
    m_spline_restart = false;
}

void MountedWeapon::scSetSplineMovementSpeed(float speed)
{
    if (speed >= 0.0f) m_spline_speed = speed;
}

void MountedWeapon::scSetSplineNumOfRepeat(int32_t n)
{
    // Apart from -1, negative counts become 0, which turns shooting off below. In both directions
    // 3 becomes 6 runs, while -1 is not doubled and, being other than 0, turns shooting on.
    if (n < 0 && n != -1) n = 0;
    // Both directions make two runs of each repeat; a count too large to double stays the largest.
    if (m_spline_mode == SAM_BOTH_DIR && n != -1) n = n > INT_MAX / 2 ? INT_MAX : n * 2;
    m_spline_repeats = n;
    m_shooting_enabled = m_spline_repeats != 0;
    m_spline_restart = m_spline_repeats != 0;
}

// ---- Overheating --------------------------------------------------------------------------------------

void MountedWeapon::UpdateOverheat(float dt)
{
    if (!m_fp_weapon || m_overheat_time == 0.0f) return;
    const float since_shot = m_fp_weapon->GetLastShootTime();
    // A negative time since the last shot does not count as firing. The window bridges the gaps
    // between single shots, so sustained fire heats without a break.
    const bool firing = IsLocalPlayerUser() && since_shot >= 0.0f && since_shot <= kFiringWindow;
    if (firing) {
        if (m_heat < m_overheat_time) {
            m_heat += dt;
            if (m_heat >= m_overheat_time) {
                m_overheated = true;
                m_fp_weapon->DisableShooting();
                TracePlayerUse("overheated: shooting off");
            }
        }
        // No cooling takes place while the weapon counts as firing, even once it has overheated;
        // recovery starts when the window has run out.
        return;
    }
    if (m_heat > 0.0f) m_heat -= m_recovery_speed * dt;
    if (m_overheated && m_heat < m_recovery_threshold) {
        m_overheated = false;
        m_fp_weapon->EnableShooting();
        TracePlayerUse("cooled below the recovery threshold: shooting on");
    }
}
