// The lock mode: locking on from the aim, the per-frame visibility and size checks, the step to
// the next target and the lit inner zones.
#include "weapons/wsModeLock.h"

#include <algorithm>
#include <cmath>

#include "files/XMLElement.h"
#include "objects/DestroyableObject.h"
#include "objects/ObjectTypes.h"
#include "weapons/WeaponHandlingLink.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeAim.h"
#include "weapons/wsWeapon.h"

namespace {

// A target seen at this squared distance or farther is not probed.
constexpr float kFarSq = 10000.0f;
// Squared like kFarSq, so a probe point within 0.1 of the camera is not tested by a ray and counts
// as a miss.
constexpr float kProbeNearSq = 0.01f;
// The step to the next target raises the bot's position to its body.
constexpr float kBotAimHeight = 0.5f;
// The inner zones' lighting: the target's apparent size against this radius.
constexpr float kZoneRadius = 1.5f;
// From this share of the view upwards the zones get full light and the reticle's angle is not
// measured.
constexpr float kZoneFullShare = 0.8f;
// Share of the remaining gap closed per second: a frame of 0.02 s moves the intensity 4% of the
// way to its goal.
constexpr float kZoneBlendRate = 2.0f;

tvk::WeaponLockLink& Link() { return tvk::WeaponLockLink::Get(); }

}  // namespace

wsModeLock::wsModeLock() : wsModeHudBase(WS_WM_LOCK)
{
    m_fov = kLockFov;
    m_sway = kDefaultSway;
}

// Fills the 24 entries by repeating six offsets four times, so entry 6 is the centre again and
// entry 7 the right-hand point. Each point therefore gets four tries, spread over time, before a
// target is given up. The table is built once, on the first call.
const std::array<VECTOR3, wsModeLock::kProbeCount>& wsModeLock::ProbeOffsets()
{
    static const std::array<VECTOR3, kProbeCount> offsets = [] {
        const VECTOR3 six[] = {VECTOR3(0.0f, 0.0f, 0.0f),  VECTOR3(0.5f, 0.0f, 0.0f), VECTOR3(-0.5f, 0.0f, 0.0f),
                               VECTOR3(0.0f, 0.5f, 0.0f),  VECTOR3(0.0f, -0.5f, 0.0f), VECTOR3(0.5f, 0.5f, 0.0f)};
        std::array<VECTOR3, kProbeCount> all{};
        for (int32_t i = 0; i < kProbeCount; ++i) all[size_t(i)] = six[i % 6];
        return all;
    }();
    return offsets;
}

// Besides the zones this decides which checks apply: a target without zones, such as a bird, is
// neither dropped for being hidden nor measured for size.
bool wsModeLock::HasZones(uint32_t type) { return type == OT_ACTOR || type == OT_ANIMAL; }

void wsModeLock::ParseXMLElement(XMLElement* element)
{
    wsModeHudBase::ParseXMLElement(element);
    if (element) element->GetAttributeValue("show_inner_zones", m_show_inner_zones);
}

DestroyableObject* wsModeLock::getLockedEnemy() const
{
    BaseObject* object = m_locked == kNoTarget ? nullptr : BaseObject::GetObjectFromID(m_locked);
    return dynamic_cast<DestroyableObject*>(object);
}

VECTOR3 wsModeLock::GetLockAimPos() const
{
    tvk::WeaponLockLink::Target target;
    return Link().GetTarget(m_locked, target) ? target.aim_point : VECTOR3(0.0f, 0.0f, 0.0f);
}

// Compares the angle the target's radius fills with shares of m_fov. With the default field of
// view the bounds are about 0.037 and 0.897 radians, so a target of radius 1 passes between
// roughly 0.8 and 26.7 units away. The near test comes first, since a target that close would fill
// too large an angle and fail.
bool wsModeLock::CheckEnemySize(const tvk::WeaponLockLink::Target& target, const VECTOR3& viewer) const
{
    const float distance = mtLength(viewer - target.position);
    if (distance <= kNearDistance) return true;
    const float angle = std::atan2(target.radius, distance);
    return angle >= kMinSizeShare * m_fov && angle <= kMaxSizeShare * m_fov;
}

// Runs in two halves: first it refreshes a lock that already holds, then it steps that lock to
// another target or, from the aim, looks for a new one. A false result means the mode has no say
// in the weapon's present situation; true is returned even when the ray met nothing to lock on.
bool wsModeLock::ProcessRequests(uint32_t requests)
{
    if (!m_weapon) return false;
    wsWeapon& w = *m_weapon;
    tvk::WeaponLockLink& link = Link();
    auto* owner = dynamic_cast<ControllableObject*>(w.GetOwner());
    if (w.IsMountedWeapon() || !owner || !w.IsOwnerLocalPlayer() || w.IsOwnerSprinting() ||
        tvk::WeaponPlayerHost::Get().IsShootingGallery(owner))
        return false;
    if (!link.IsLockAllowed(w)) return false;
    uint32_t type = w.GetActiveModeType();
    wsModeBase* active = w.GetActiveMode();
    if ((type == WS_WM_LOCK || type == WS_WM_KILL_SHOT) && active && !active->IsLeaving()) {
        // Under a kill shot only the zones are refreshed, so a target that slips behind cover does
        // not end the lock from here during the zoom.
        if (type == WS_WM_LOCK) UpdateLockedEnemy();
        if (m_show_inner_zones) UpdateInnerZonesIntensity();
    }
    // Read again because UpdateLockedEnemy may just have popped the lock; the values from above
    // could name a mode that is already leaving.
    type = w.GetActiveModeType();
    active = w.GetActiveMode();
    if ((type != WS_WM_AIM && type != WS_WM_LOCK) || !active || active->IsLeaving() || tvk::IsHandsBusy(w))
        return false;
    if (type == WS_WM_LOCK) {
        if (requests & (WS_RQ_LOCK_LEFT | WS_RQ_LOCK_RIGHT)) FindTarget(requests);
        return true;
    }
    if (w.IsWeaponModeOnStack(this)) return true;
    VECTOR3 origin, direction;
    if (!link.GetScreenAimRay(w, origin, direction)) return true;
    const uint32_t hit = link.CastRay(w, origin, origin + direction * kRayLength);
    tvk::WeaponLockLink::Target target;
    if (hit == kNoTarget || !link.GetTarget(hit, target)) return true;
    // A bird is locked as soon as the ray meets it, without the state and size tests and without
    // the script event.
    if (target.type == OT_BIRD) {
        LockOn(hit);
    } else if (HasZones(target.type) && !target.destroyed && !target.hidden && CheckEnemySize(target, origin)) {
        LockOn(hit);
        link.SendEvent(w, "OnLockAim", hit);
    }
    return true;
}

// The id must be stored before Activate: the entering step in AdvanceTime pops the mode again when
// it finds no target.
void wsModeLock::LockOn(uint32_t id)
{
    m_locked = id;
    Link().SetLockedEnemy(*m_weapon, id);
    Activate();
    m_camera_locked = true;
}

// Among the living, visible bots on the wanted side it takes the one closest to the view
// direction, measured by the dot product. The best score starts at 0, so a bot at 90 degrees or
// more from the view is not chosen. When none qualifies the present lock stays untouched.
void wsModeLock::FindTarget(uint32_t direction)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    tvk::WeaponLockLink& link = Link();
    tvk::WeaponLockLink::View view;
    if (!link.GetView(w, view)) return;
    const VECTOR3& V = view.direction;
    const VECTOR3& C = view.position;
    std::vector<tvk::WeaponLockLink::Bot> bots;
    link.GetBots(bots);
    uint32_t best = kNoTarget;
    float best_score = 0.0f;
    for (const tvk::WeaponLockLink::Bot& bot : bots) {
        if (bot.dead || bot.hidden || bot.actor == kNoTarget || bot.actor == m_locked) continue;
        const VECTOR3 P = bot.position + VECTOR3(0.0f, kBotAimHeight, 0.0f);
        if (mtDistanceSq(C, P) >= kFarSq) continue;
        const VECTOR3 T = Normalize(P - C);
        const float score = mtDot(V, T);
        bool wanted;
        if (direction & (WS_RQ_LOCK_LEFT | WS_RQ_LOCK_RIGHT)) {
            // The sign of the vertical part tells the side: looking along (0, 0, 1), a bot towards
            // (0.6, 0, 0.8) gives +0.6 and counts as right.
            const float side = CrossProduct(V, T).y;
            wanted = (direction & WS_RQ_LOCK_LEFT) ? side < 0.0f : side > 0.0f;
        } else if (direction & WS_RQ_LOCK_DOWN) {
            wanted = T.y < V.y;
        } else {
            wanted = T.y > V.y;
        }
        // The ray comes last, so it is cast only for a bot that would beat the best so far; one
        // hidden behind something else is passed over and the earlier best kept.
        if (!wanted || score <= best_score || link.CastRay(w, C, P) != bot.actor) continue;
        best = bot.actor;
        best_score = score;
    }
    if (best == kNoTarget) return;
    tvk::WeaponLockLink::Target old;
    // The old target's zones go dark while m_locked still names it; afterwards
    // SetInnerZonesIntensity works on the new target, whose light starts from 0.
    if (m_show_inner_zones && link.GetTarget(m_locked, old) && HasZones(old.type)) link.ShowInnerZones(m_locked, false);
    m_locked = best;
    link.SetLockedEnemy(w, best);
    tvk::WeaponLockLink::Target chosen;
    if (m_show_inner_zones && link.GetTarget(best, chosen) && HasZones(chosen.type)) {
        link.ShowInnerZones(best, true);
        SetInnerZonesIntensity(0.0f);
    }
    link.SetCameraLock(w, best);
    link.PlayLockSound(w, tvk::WeaponLockLink::kSoundCameraMove);
}

// Tests one probe point per call and keeps its place in m_probe, so a partly covered target has
// several calls in which to be found. Losing the target pops the mode, and Leave then does the
// actual release.
void wsModeLock::UpdateLockedEnemy()
{
    tvk::WeaponLockLink& link = Link();
    tvk::WeaponLockLink::Target target;
    if (m_locked == kNoTarget || !link.GetTarget(m_locked, target)) {
        m_target_valid = false;
        return;
    }
    bool lost = target.destroyed || (HasZones(target.type) && target.hidden);
    tvk::WeaponLockLink::View view;
    const bool has_view = link.GetView(*m_weapon, view);
    if (!lost) {
        bool seen = false;
        if (has_view) {
            const VECTOR3& offset = ProbeOffsets()[size_t(m_probe)];
            const VECTOR3 probe =
                target.aim_point + view.right * offset.x + view.up * offset.y + view.direction * offset.z;
            const float distance_sq = mtDistanceSq(view.position, probe);
            // A point out of range is a miss just like a blocked ray, and so is a call without a
            // view.
            if (distance_sq > kProbeNearSq && distance_sq < kFarSq &&
                link.CastRay(*m_weapon, view.position, probe) == m_locked) {
                seen = true;
                // A hit starts the count over at the centre point, so only misses in a row add up.
                m_probe = 0;
            }
        }
        // The increment comes first: a miss at index 23 makes 24, which resets the index and drops
        // the target.
        if (!seen && ++m_probe >= kProbeCount) {
            m_probe = 0;
            lost = true;
        }
    }
    if (!lost && HasZones(target.type) && has_view && !CheckEnemySize(target, view.position)) lost = true;
    m_target_valid = !lost;
    if (lost) Deactivate();
}

// Lights the zones by how near the reticle is to the aim point, and eases towards that value
// instead of jumping.
void wsModeLock::UpdateInnerZonesIntensity()
{
    tvk::WeaponLockLink& link = Link();
    wsWeapon& w = *m_weapon;
    tvk::WeaponLockLink::Target target;
    tvk::WeaponLockLink::View view;
    if (m_locked == kNoTarget || !link.GetTarget(m_locked, target) || !link.GetView(w, view)) return;
    const float x = mtLength(view.position - target.aim_point);
    float e = 0.0f;
    if (x > kNearDistance && view.fov > 0.0f) {
        // Both angles are shares of the view. At distance 3 the zone radius spans 0.464 radians;
        // in a view of 0.747 that is s = 0.62, below the full share. A reticle 0.2 radians off
        // gives m = 0.27 and e = 0.57; once m reaches s, e is 0.
        const float s = std::atan2(kZoneRadius, x) / view.fov;
        e = 1.0f;
        VECTOR3 origin, direction;
        if (s < kZoneFullShare && link.GetScreenAimRay(w, origin, direction)) {
            const float cosine = mtDot(Normalize(direction), Normalize(target.aim_point - origin));
            // Rounding can push the cosine of two unit vectors slightly past 1, where acos has no
            // result, hence the clamp.
            const float m = std::acos(std::min(std::fabs(cosine), 1.0f)) / view.fov;
            e = s > m ? (s - m) / s : 0.0f;
        }
    }
    const bool kill_shot_level =
        w.GetActiveModeType() != WS_WM_LOCK || (link.IsConsoleControls() && link.IsLightGun(w));
    // With the hunter sense on the goal is 0, so the zones fade out at the usual rate.
    const float goal = link.IsHunterSenseOn(w) ? 0.0f : link.GetInnerZonesIntensity(kill_shot_level) * e;
    const float t = kZoneBlendRate * link.GetFrameTime();
    SetInnerZonesIntensity(std::min((1.0f - t) * m_intensity + t * goal, 1.0f));
}

// The value is kept even for a target without zones, because the next blend starts from it.
void wsModeLock::SetInnerZonesIntensity(float intensity)
{
    tvk::WeaponLockLink::Target target;
    if (Link().GetTarget(m_locked, target) && HasZones(target.type)) Link().SetInnerZonesIntensity(m_locked, intensity);
    m_intensity = intensity;
}

// Leaves m_locked alone, since LockOn has set it before the push and a return from the kill shot
// still needs it.
bool wsModeLock::Enter()
{
    m_target_valid = false;
    m_probe = 0;
    SetState(WS_MS_ENTERING);
    wsWeapon::ResetLockLatches();
    return true;
}

void wsModeLock::AdvanceTime(float /*dt*/)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    tvk::WeaponLockLink& link = Link();
    if (m_state == WS_MS_ENTERING) {
        const bool pointer = link.IsPointerPlay(w);
        wsModeBase* kill = w.GetMode(WS_WM_KILL_SHOT);
        // Pointer play has the lock take over the kill shot's view and offset at once, and further
        // down its sway is 0.
        if (pointer && kill) {
            w.ChangeFOV(kill->GetFov(), tvk::WeaponLockLink::kBlendSeconds);
            w.ChangeOffset(tvk::WeaponLockLink::kBlendSeconds, WS_WM_KILL_SHOT);
        } else {
            EnterOffset(tvk::WeaponLockLink::kBlendSeconds);
            w.ChangeFOV(m_fov, tvk::WeaponLockLink::kBlendSeconds);
        }
        SetState(WS_MS_ACTIVE);
        // Has to be read before SetMode makes the lock the weapon's mode, or the return from a
        // kill shot could not be told from a fresh lock.
        const uint32_t previous = w.GetActiveModeType();
        w.SetMode(WS_WM_LOCK);
        link.SetAimSway(w, pointer ? 0.0f : m_sway);
        if (m_locked == kNoTarget) {
            Deactivate();
            return;
        }
        // Back from the kill shot the camera and the zones are as the lock left them.
        if (previous == WS_WM_KILL_SHOT) return;
        link.SetCameraLock(w, m_locked);
        if (m_show_inner_zones) {
            link.ShowInnerZones(m_locked, true);
            SetInnerZonesIntensity(0.0f);
        }
    } else if (m_state == WS_MS_ACTIVE) {
        if (!tvk::WeaponModeAnimation::Get().InterpolatingOffset(w) && !link.IsLockSoundPlaying(w))
            link.PlayLockSound(w, tvk::WeaponLockLink::kSoundBreathLoop);
    } else if (m_state == WS_MS_LEAVING) {
        LeaveOffset(tvk::WeaponLockLink::kBlendSeconds);
        w.ChangeFOV(w.GetNextModeFOV(), tvk::WeaponLockLink::kBlendSeconds);
        w.GetDofBlend().intensity_speed = 1.0f;
        w.SetSceneDOF(false);
        SetState(WS_MS_INACTIVE);
        if (auto* aim = dynamic_cast<wsModeAim*>(w.GetNextMode())) {
            link.StartScreenLerp(w, tvk::WeaponLockLink::kBlendSeconds);
            aim->SetKeepHudOnEnter(true);
            link.PlayLockSound(w, tvk::WeaponLockLink::kSoundEnd);
        }
    }
}

// Needs a weapon and leaves m_locked set, because the event at the end still carries the id; the
// callers clear it afterwards.
void wsModeLock::ReleaseTarget(bool hideZones)
{
    tvk::WeaponLockLink& link = Link();
    tvk::WeaponLockLink::Target target;
    if (hideZones && link.GetTarget(m_locked, target) && HasZones(target.type)) link.ShowInnerZones(m_locked, false);
    link.SetLockedEnemy(*m_weapon, kNoTarget);
    link.SendEvent(*m_weapon, "OnUnlockAim", m_locked);
}

bool wsModeLock::Leave()
{
    const wsModeBase* next = m_weapon ? m_weapon->GetNextMode() : nullptr;
    // A kill shot pushed on top needs the same target and camera, so these are given up only when
    // some other mode follows.
    if (m_weapon && !(next && next->GetModeType() == WS_WM_KILL_SHOT)) {
        if (m_locked != kNoTarget) ReleaseTarget(true);
        m_locked = kNoTarget;
        Link().SetLockedEnemy(*m_weapon, kNoTarget);
        Link().SetCameraLock(*m_weapon, kNoTarget);
    }
    SetState(WS_MS_LEAVING);
    return true;
}

// Gives the target up whatever mode is on top, as the weapon itself goes. In the shooting gallery
// the camera lock is left as it is.
void wsModeLock::OnWeaponDeactivate()
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    tvk::WeaponLockLink& link = Link();
    if (!tvk::WeaponPlayerHost::Get().IsShootingGallery(dynamic_cast<ControllableObject*>(w.GetOwner())))
        link.SetCameraLock(w, kNoTarget);
    link.StopLockSounds(w);
    if (m_locked != kNoTarget) ReleaseTarget(m_show_inner_zones);
    m_locked = kNoTarget;
}
