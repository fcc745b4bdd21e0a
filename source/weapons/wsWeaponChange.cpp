// A weapon change, the reset that every change, drop and animated camera makes, and the lock
// mode's steering by the player's look input.
#include <cmath>

#include "scene/TrackObject.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"

namespace {

// The view returns to its default field of view over this long after a reset.
constexpr float kResetBlendSeconds = 0.2f;

// Look input past this switches the lock target; the latch rests again once it falls below
// kLockRelease.
constexpr float kLockPush = 0.5f;
constexpr float kLockRelease = 0.1f;
float s_lock_latch_x = 0.0f;
float s_lock_latch_y = 0.0f;

// One axis of the lock steering: true when it searched.
bool SteerAxis(wsModeBase* lock, float value, float& latch, uint32_t positive, uint32_t negative)
{
    bool searched = false;
    if (std::fabs(value) > kLockPush && latch == 0.0f) {
        lock->FindTarget(value > 0.0f ? positive : negative);
        latch = value;
        searched = true;
    }
    if ((latch > kLockRelease && value < kLockRelease) || (latch < -kLockRelease && value > -kLockRelease)) latch = 0.0f;
    return searched;
}

}  // namespace

void wsWeapon::ClearModeAndFiringState()
{
    m_modes.Clear();
    for (WeaponData& barrel : m_barrels) {
        barrel.last_shot = false;
        barrel.burst_counter = 0;
    }
    m_shell_reload_phase = 0;
}

void wsWeapon::ChangeWeapon(bool forward, int32_t index, bool usable)
{
    ControllableObject* owner = GetOwnerObject();
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    if (IsOwnerLocalPlayer()) {
        if (!IsRailModeActive() && !TrackObject::IsCutscene()) AddFovThisFrame(kDefaultViewFov);
        SetSceneDOF(false);
        ApplySceneDof();
        if (m_mounted) host.SetProgress(owner, false, -1.0f);
        tvk::WeaponGameHost::Get().SendGameStateEvent("OnActorChangeWeapon");
    }
    if (index != -1 && host.HasWeaponEntry(owner, index)) {
        host.SwitchWeapon(owner, index);
    } else if (usable) {
        host.SwitchToUsableWeapon(owner);
    } else if (index == -1) {
        host.SwitchToItem(owner, forward);
    }
    // The weapon taken up is drawn (this one was put away by the change mode).
    if (IsOwnerLocalPlayer()) {
        if (auto* drawn = dynamic_cast<wsWeapon*>(host.GetActiveItem(owner))) drawn->Show(false);
    }
    m_last_shot_time = -1.0f;
    m_modes.SetCurrentModeType(0);
    m_requests = 0;
    m_handgrip = false;
    SetFov(kDefaultViewFov);
    for (const auto& mode : m_modes.GetModes()) mode->OnWeaponDeactivate();
    ClearModeAndFiringState();
    // A client would send the change to the server here; single play has no server to tell.
}

void wsWeapon::ResetWeapon(bool resetOffset, bool blendFov, bool clearShots)
{
    m_modes.SetCurrentModeType(0);
    m_requests = 0;
    m_handgrip = false;
    m_last_shot_time = -1.0f;
    for (wsModeBase* mode : m_modes.GetStack()) mode->OnWeaponDeactivate();
    for (const auto& mode : m_modes.GetModes()) mode->SetState(wsModeBase::WS_MS_INACTIVE);
    const bool local = IsOwnerLocalPlayer();
    if (local) {
        SetSceneDOF(false);
        ApplySceneDof();
    }
    if (resetOffset) ChangeOffset(kResetBlendSeconds, WS_WM_NORMAL);
    if (local) {
        if (blendFov) {
            if (std::fabs(m_fov_blend.target - kDefaultViewFov) > WeaponFovBlend::kSameTarget)
                m_fov_blend.Change(GetFov(), kDefaultViewFov, kResetBlendSeconds);
        } else {
            AddFovThisFrame(kDefaultViewFov);
            SetFov(kDefaultViewFov);
            m_fov_blend.Set(kDefaultViewFov);
        }
    }
    ClearModeAndFiringState();
    if (clearShots) ClearShots();
}

void wsWeapon::StartAnimatedCamera()
{
    ResetWeapon(false, false, true);
    if (!IsOwnerLocalPlayer()) return;
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    host.SetRenderableObjectsFov(GetOwnerObject(), kDefaultViewFov);
    host.EnableZBias(GetOwnerObject(), false);
}

void wsWeapon::StopAnimatedCamera()
{
    if (!IsOwnerLocalPlayer()) return;
    tvk::WeaponPlayerHost& host = tvk::WeaponPlayerHost::Get();
    host.SetRenderableObjectsFov(GetOwnerObject(), GetModelFov());
    host.EnableZBias(GetOwnerObject(), true);
    PlayAnimation(1, "Show", 0.0f, -1.0f);
}

void wsWeapon::ChangeLockedTarget(float x, float y)
{
    wsModeBase* active = GetActiveMode();
    if (!active || active->GetModeType() != WS_WM_LOCK) return;
    if (SteerAxis(active, x, s_lock_latch_x, WS_RQ_LOCK_RIGHT, WS_RQ_LOCK_LEFT)) return;
    SteerAxis(active, y, s_lock_latch_y, WS_RQ_LOCK_UP, WS_RQ_LOCK_DOWN);
}

void wsWeapon::ResetLockLatches()
{
    s_lock_latch_x = 0.0f;
    s_lock_latch_y = 0.0f;
}
