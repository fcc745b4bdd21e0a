// The rest mode: activity from the request stream, and the lowered weapon.
#include "weapons/wsModeRest.h"

#include "objects/ControllableObject.h"
#include "weapons/WeaponHandlingLink.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace {

// A new weapon counts its last activity this long ago, so it may rest at once.
constexpr float kNewWeaponIdle = 10.0f;

}  // namespace

wsModeRest::wsModeRest() : wsModeBase(WS_WM_REST)
{
    // Ten seconds back is well past `kRestAfter`, so the first request check without activity
    // already rests the weapon. Without a world there is no clock to read and the time stays 0.
    if (BaseObject::GetWorld()) m_last_activity = tvk::HandlingWorldTime() - kNewWeaponIdle;
}

// Uses the weapon unchecked, so callers test it first. A weapon without a controllable owner is
// never on a rail.
bool wsModeRest::IsRailActive() const
{
    auto* owner = dynamic_cast<ControllableObject*>(m_weapon->GetOwner());
    return owner && tvk::WeaponPlayerHost::Get().IsGameplayModeActive(owner, tvk::WeaponPlayerHost::kGameplayRail);
}

// Returns true only when the weapon was lowered or raised in this call.
bool wsModeRest::ProcessRequests(uint32_t requests)
{
    if (!m_weapon) return false;
    wsWeapon& w = *m_weapon;
    const float now = tvk::HandlingWorldTime();
    wsModeBase* active = w.GetActiveMode();
    if (m_state == WS_MS_INACTIVE) {
        // For a remote player nothing here refreshes the time, so such a weapon rests a second
        // after it was last raised.
        if (w.getInputType() != INPUT_REMOTE_PLAYER &&
            ((requests & kActivityRequests) || (active && active->IsActive()) || IsRailActive()))
            m_last_activity = now;
        if (now - m_last_activity > kRestAfter) {
            Enter();
            return true;
        }
        return false;
    }
    // Only the turning points are set here, 0 to 1 and 3 to 2; `AdvanceTime` makes the other two
    // moves. Busy hands postpone both.
    if (!tvk::IsHandsBusy(w)) {
        if (w.IsOwnerSprinting()) {
            if (m_sprint_step == 0) m_sprint_step = 1;
        } else if (m_sprint_step == 3) {
            m_sprint_step = 2;
        }
    }
    if (!(requests & kActivityRequests) && (!active || active == this) && !IsRailActive()) return false;
    m_last_activity = now;
    Leave();
    return true;
}

bool wsModeRest::Enter()
{
    m_sprint_step = 0;
    SetState(WS_MS_ACTIVE);
    EnterOffset(kEnterSeconds);
    return true;
}

// A blend time of 0 brings the weapon up at once, while lowering takes `kEnterSeconds`.
bool wsModeRest::Leave()
{
    SetState(WS_MS_INACTIVE);
    LeaveOffset(0.0f);
    return true;
}

void wsModeRest::AdvanceTime(float /*dt*/)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    switch (m_sprint_step) {
    case 1:
        w.ChangeFOV(m_fov, kFovSeconds);
        m_sprint_step = 3;
        break;
    case 2:
        w.ChangeFOV(w.GetNextModeFOV(), kFovSeconds);
        m_sprint_step = 0;
        break;
    case 3: {
        tvk::WeaponHandlingLink& link = tvk::WeaponHandlingLink::Get();
        // The pose lasts one frame, so it is played again on each call, and only while no real
        // hands clip runs that it would disturb.
        if (!tvk::IsHandsClipPlaying(w) && link.IsOwnerFirstPerson(w)) link.PlayOneFrameAnimation(w, "sprint", 0.0f);
        break;
    }
    default:
        break;
    }
}
