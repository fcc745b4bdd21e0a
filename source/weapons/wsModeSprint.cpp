// The sprint mode: pushed and popped by the owner's sprint, its blended entry and exit.
#include "weapons/wsModeSprint.h"

#include "weapons/WeaponHandlingLink.h"
#include "weapons/wsWeapon.h"

// False means the mode had no say this frame: no local owner, busy hands, a weapon change or
// another active mode. Otherwise it returns true, even when nothing was pushed or popped.
bool wsModeSprint::ProcessRequests(uint32_t /*requests*/)
{
    if (!m_weapon) return false;
    wsWeapon& w = *m_weapon;
    if (!w.GetOwner() || !w.IsOwnerLocalPlayer() || tvk::IsHandsBusy(w)) return false;
    wsModeBase* active = w.GetActiveMode();
    if (w.GetActiveModeType() == WS_WM_CHANGE || (active && active != this && active->IsActive())) return false;
    const wsModeBase* rest = w.GetMode(WS_WM_REST);
    const bool rested = rest && rest->IsActive();
    if (w.IsOwnerSprinting() && !rested) {
        // The stack test keeps a sprint that lasts many frames from pushing the mode again.
        if (!w.IsWeaponModeOnStack(this)) Activate();
    } else if (active == this && !IsLeaving()) {
        // Only from the top: a pop below another mode would take that one off instead.
        Deactivate();
    }
    return true;
}

// Entering and leaving only mark the state and, on entry, the weapon's mode; `AdvanceTime` starts
// the blends on its next call.
bool wsModeSprint::Enter()
{
    SetState(WS_MS_ENTERING);
    if (m_weapon) m_weapon->SetMode(WS_WM_SPRINT);
    return true;
}

bool wsModeSprint::Leave()
{
    SetState(WS_MS_LEAVING);
    return true;
}

void wsModeSprint::AdvanceTime(float /*dt*/)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    if (m_state == WS_MS_ENTERING) {
        EnterOffset(kOffsetSeconds);
        w.ChangeFOV(m_fov, kFovSeconds);
        SetState(WS_MS_ACTIVE);
    } else if (m_state == WS_MS_LEAVING) {
        LeaveOffset(kOffsetSeconds);
        w.ChangeFOV(w.GetNextModeFOV(), kFovSeconds);
        w.SetMode(WS_WM_NORMAL);
        SetState(WS_MS_INACTIVE);
        wsWeapon::WeaponData& barrel = w.GetBarrel(false);
        // With a shot interval of 0.5 s the time becomes 0.3, which leaves 0.2 s to wait. An
        // interval below 0.2 gives a negative time and still the same wait. Only barrel 0 is held
        // back.
        barrel.time_since_shot = barrel.shot_interval - kShotHoldBack;
        // Returning here keeps the "sprint" pose from being played once more after the mode has
        // ended.
        return;
    }
    tvk::WeaponHandlingLink& link = tvk::WeaponHandlingLink::Get();
    if (!tvk::IsHandsClipPlaying(w) && link.IsOwnerFirstPerson(w)) link.PlayOneFrameAnimation(w, "sprint", 0.0f);
}
