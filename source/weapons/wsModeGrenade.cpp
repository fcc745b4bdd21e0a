// The grenade throw: the request, the lowered frame, the throw clip and the grenade it emits.
#include "weapons/wsModeGrenade.h"

#include "foundation/SessionManager.h"
#include "objects/ControllableObject.h"
#include "weapons/WeaponActionHost.h"
#include "weapons/WeaponModeAnimation.h"
#include "weapons/wsBullet.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"

namespace {

constexpr float kLowerSeconds = 0.2f;
// The throw clip's last part in which the weapon blends back.
constexpr float kThrowLeaveBefore = 0.3f;

ControllableObject* ThrowerOf(const wsWeapon& weapon) { return dynamic_cast<ControllableObject*>(weapon.GetOwner()); }

// A remote player's weapon counts too, so it runs the mode and its clip here instead of emitting a
// grenade at once.
bool ThrowsAsPlayer(const wsWeapon& weapon)
{
    return weapon.IsOwnerLocalPlayer() || weapon.getInputType() == INPUT_REMOTE_PLAYER;
}

}  // namespace

bool wsModeGrenade::ProcessRequests(uint32_t requests)
{
    if (!m_weapon || !(requests & WS_RQ_GRENADE)) return false;
    wsWeapon& w = *m_weapon;
    const uint32_t current = w.GetActiveModeType();
    // In any other mode the request is not taken, and false says so to the caller.
    if (current != WS_WM_NORMAL && current != WS_WM_OBSTACLE && current != WS_WM_RELOAD && !w.IsAiming()) return false;
    tvk::WeaponModeAnimation& anim = tvk::WeaponModeAnimation::Get();
    // An idle clip does not occupy the hands; any other playing clip does.
    const bool handsFree = !anim.IsSlavePlaying(w, false) || anim.IsIdlePlaying(w);
    // Busy hands hold back only the local player, and not during a reload, which ShootGrenade
    // breaks off. In the refused case the request still counts as handled.
    if (!w.IsOwnerLocalPlayer() || handsFree || current == WS_WM_RELOAD) {
        wsInventory* inventory = w.GetItemInventory();
        if (inventory && inventory->GetBulletCount(inventory->GetGrenadeBulletName()) != 0) ShootGrenade();
    }
    w.ResetIdleTime();
    return true;
}

void wsModeGrenade::ShootGrenade()
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    wsInventory* inventory = w.GetItemInventory();
    wsBulletTemplate* grenade = inventory ? inventory->GetGrenadeBulletTemplate() : nullptr;
    if (!grenade) return;
    tvk::WeaponActionHost& host = tvk::WeaponActionHost::Get();
    if (ThrowsAsPlayer(w)) {
        wsModeBase* active = w.GetActiveMode();
        // The reload is told of the interruption and popped before Activate, so that the throw
        // does not run on top of an unfinished reload.
        if (w.GetActiveModeType() == WS_WM_RELOAD && active) {
            active->PrepareForcedLeave(WS_LR_INTERRUPT);
            w.PopWeaponMode();
        }
        Activate();
        host.ThrowGrenade(ThrowerOf(w));
        return;
    }
    host.ThrowGrenade(ThrowerOf(w));
    w.EmitBullet(grenade, 1.0f, nullptr, nullptr, nullptr, true);
}

bool wsModeGrenade::Enter()
{
    SetState(WS_MS_ENTERING);
    if (m_weapon) m_weapon->SetMode(WS_WM_GRENADE);
    return true;
}

bool wsModeGrenade::Leave()
{
    if (m_weapon) m_weapon->SetMode(WS_WM_NORMAL);
    SetState(WS_MS_INACTIVE);
    return true;
}

void wsModeGrenade::Throw()
{
    wsWeapon& w = *m_weapon;
    tvk::WeaponActionHost& host = tvk::WeaponActionHost::Get();
    w.SetLastShootTime(0.0f);
    wsInventory* inventory = w.GetItemInventory();
    wsBullet* grenade = nullptr;
    // Only the authority emits the grenade and takes one from the inventory. Elsewhere the pointer
    // stays null and AddGrenade is skipped.
    if (SessionManager::IsAuthority() && inventory) {
        grenade = w.EmitBullet(inventory->GetGrenadeBulletTemplate(), 1.0f, nullptr, nullptr, nullptr, true);
        inventory->RemoveBullet(inventory->GetGrenadeBulletName(), 1);
    }
    if (grenade) host.AddGrenade(grenade, grenade->GetLifeTime());
    if (w.IsOwnerLocalPlayer()) {
        if (SessionManager::IsClient()) {
            host.SendGrenadeThrown(ThrowerOf(w));
            // Starts the wait after which ReportBindPosition sends the pin's position; a bind time
            // of zero means no report.
            m_bind_countdown = w.GetGrenadeBindTime();
        } else if (SessionManager::IsServer()) {
            host.SendThrowGrenade(ThrowerOf(w));
        }
    }
    SetState(WS_MS_ACTIVE);
}

void wsModeGrenade::AdvanceTime(float dt)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    tvk::WeaponModeAnimation& anim = tvk::WeaponModeAnimation::Get();
    if (m_state == WS_MS_ENTERING) {
        w.PlayOneFrameAnimation("hide_obstacle", kLowerSeconds);
        SetState(WS_MS_PREPARING);
        EnterOffset(kLowerSeconds);
    } else if (m_state == WS_MS_PREPARING) {
        // The throw waits until the lowering animation is over.
        if (anim.IsSlavePlaying(w, false)) return;
        // If the clip cannot start, the mode ends before Throw, so no grenade is emitted or used
        // up.
        if (!anim.PlayAnimation(w, 1, "grenade", -1.0f, -1.0f)) {
            Deactivate();
            return;
        }
        Throw();
    } else if (m_state == WS_MS_ACTIVE) {
        // The end of the clip closes the mode. Before that, once less than 0.3 of it remains, each
        // frame asks for the offset to be taken back.
        if (!anim.IsSlavePlaying(w, false)) Deactivate();
        else if (anim.GetRemainingAnimTime(w) < kThrowLeaveBefore) LeaveOffset(kThrowLeaveBefore);
        ReportBindPosition(dt);
    }
}

void wsModeGrenade::ReportBindPosition(float dt)
{
    // Zero means that no report is pending.
    if (!SessionManager::IsClient() || m_bind_countdown == 0.0f) return;
    m_bind_countdown -= dt;
    if (m_bind_countdown > 0.0f) return;
    // Set to exactly zero so that the report goes out once. With a bind time of 0.05 and steps of
    // 0.03 the countdown reads 0.02, then -0.01, and ends here. It comes before the tests below,
    // so a report they refuse is dropped and not tried again.
    m_bind_countdown = 0.0f;
    wsWeapon& w = *m_weapon;
    tvk::WeaponActionHost& host = tvk::WeaponActionHost::Get();
    wsInventory* inventory = w.GetItemInventory();
    VECTOR3 pin(0.0f, 0.0f, 0.0f);
    if (!w.IsOwnerLocalPlayer() || !inventory || !host.IsFirstPersonView(ThrowerOf(w))) return;
    if (host.GetGrenadePinPosition(w, pin)) host.SendGrenadeState(inventory->GetGrenadeBulletInfo(), pin);
}
