// The kill shot: held by the breath button over a lock, ended by its release or the breath.
#include "weapons/wsModeKillShot.h"

#include "weapons/WeaponHandlingLink.h"
#include "weapons/WeaponLockLink.h"
#include "weapons/wsModeLock.h"
#include "weapons/wsWeapon.h"

// Turns the breath button into a closer zoom on top of a lock. ProcessRequests pushes the mode on
// a press and pops it on the release; AdvanceTime then walks the state from entering to active and
// from leaving to inactive, applying view, sway and sounds on the way, and pops the mode itself
// once the breath is spent. Both work on m_holding, which ties one press to one push, and on
// m_exhausted, which outlives Leave and refuses a button that is still held.
bool wsModeKillShot::ProcessRequests(uint32_t requests)
{
    if (!m_weapon) return false;
    wsWeapon& w = *m_weapon;
    tvk::WeaponLockLink& link = tvk::WeaponLockLink::Get();
    if (link.IsConsoleControls() || w.IsMountedWeapon() || !w.GetOwner() || !w.IsOwnerLocalPlayer() ||
        w.IsOwnerSprinting())
        return false;
    const bool released = !(requests & WS_RQ_AIM_BREATH);
    if (m_exhausted) {
        if (!released) return false;
        m_exhausted = false;
        m_holding = false;
    }
    const uint32_t type = w.GetActiveModeType();
    if ((type != WS_WM_LOCK && type != WS_WM_KILL_SHOT) || tvk::IsHandsBusy(w)) return false;
    if (w.GetActiveMode() != this) {
        // With the lock still on top, a push that is already under way or held must not be
        // repeated.
        if (w.IsWeaponModeOnStack(this) || m_holding || released) return true;
        auto* lock = dynamic_cast<wsModeLock*>(w.GetModeLock());
        // The comparison is strict, so exactly half the breath does not start a kill shot.
        if (link.GetBreathRatio(w) > kStartBreath && lock && lock->GetLockedEnemyID() != wsModeLock::kNoTarget) {
            Activate();
            m_holding = true;
            m_camera_locked = true;
        }
        return true;
    }
    if (m_holding && released) {
        m_holding = false;
        Deactivate();
    }
    return true;
}

bool wsModeKillShot::Enter()
{
    SetState(WS_MS_ENTERING);
    return true;
}

bool wsModeKillShot::Leave()
{
    SetState(WS_MS_LEAVING);
    m_holding = false;
    return true;
}

void wsModeKillShot::AdvanceTime(float /*dt*/)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    tvk::WeaponLockLink& link = tvk::WeaponLockLink::Get();
    if (m_state == WS_MS_ENTERING) {
        EnterOffset(tvk::WeaponLockLink::kBlendSeconds);
        w.ChangeFOV(m_fov, tvk::WeaponLockLink::kBlendSeconds);
        SetState(WS_MS_ACTIVE);
        w.SetMode(WS_WM_KILL_SHOT);
        link.PlayLockSound(w, tvk::WeaponLockLink::kSoundBreathHold);
        link.SetAimSway(w, m_sway);
    } else if (m_state == WS_MS_ACTIVE) {
        if (link.GetBreathRatio(w) < kEndBreath) {
            m_holding = false;
            // Leave clears m_holding but not this flag; without it a button kept down could push
            // the mode again as soon as the breath recovered past kStartBreath.
            m_exhausted = true;
            Deactivate();
        }
    } else if (m_state == WS_MS_LEAVING) {
        LeaveOffset(tvk::WeaponLockLink::kBlendSeconds);
        w.ChangeFOV(w.GetNextModeFOV(), tvk::WeaponLockLink::kBlendSeconds);
        w.GetDofBlend().intensity_speed = 1.0f;
        w.SetSceneDOF(false);
        SetState(WS_MS_INACTIVE);
        const wsModeBase* next = w.GetNextMode();
        if (next && next->GetModeType() == WS_WM_LOCK) link.PlayLockSound(w, tvk::WeaponLockLink::kSoundBreathLoop);
    }
}

void wsModeKillShot::OnWeaponDeactivate()
{
    m_holding = false;
    m_exhausted = false;
}
