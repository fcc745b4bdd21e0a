// The change mode: which requests change the weapon, the put-away and the change.
#include "weapons/wsModeChangeWeapon.h"

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "weapons/WeaponHandlingLink.h"
#include "weapons/wsInventory.h"
#include "weapons/wsModeAim.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

int32_t wsModeChangeWeapon::RequestedSlot(uint32_t requests)
{
    // The array order gives the slot number, and the lowest slot wins when several bits are set:
    // secondary and knife together answer 1.
    const uint32_t slots[] = {WS_RQ_PRIMARY_WEAPON, WS_RQ_SECONDARY_WEAPON, WS_RQ_TERTIARY_WEAPON, WS_RQ_KNIFE};
    for (int32_t slot = 0; slot < 4; ++slot)
        if (requests & slots[slot]) return slot;
    return -1;
}

bool wsModeChangeWeapon::ProcessRequests(uint32_t requests)
{
    if (!m_weapon || !(requests & kChangeRequests)) return false;
    wsWeapon& w = *m_weapon;
    const uint32_t type = w.GetActiveModeType();
    if (type != WS_WM_NORMAL && type != WS_WM_AIM && type != WS_WM_OBSTACLE && type != WS_WM_RELOAD) return false;
    // Already waiting to be pushed or already running: a second push is refused.
    if (w.GetModeStack().GetPendingPush() == this || w.GetActiveMode() == this) return false;
    tvk::WeaponHandlingLink& link = tvk::WeaponHandlingLink::Get();
    bool forward = m_forward;
    int32_t slot = -1;
    if (requests & (WS_RQ_CHANGE_NEXT | WS_RQ_CHANGE_PREV)) {
        forward = (requests & WS_RQ_CHANGE_NEXT) != 0;
    } else {
        slot = RequestedSlot(requests);
        // Both refusals come before anything is stored or reset, so the weapon carries on
        // undisturbed.
        if (slot == link.GetActiveItemIndex(w) || slot >= link.GetItemCount(w)) return false;
    }
    if (!link.CanChangeItem(w) || link.IsOwnerLastStand(w)) return false;
    // Stored after the last refusal; a slot request keeps the earlier direction, and a next or
    // previous request sets the slot to -1.
    m_forward = forward;
    m_slot = slot;
    if (auto* aim = dynamic_cast<wsModeAim*>(w.GetModeAim()); aim && aim->IsActive()) aim->LeaveFast();
    // The aim may also be the next mode on the stack rather than the active one, so it is made to
    // leave there too.
    if (auto* next = dynamic_cast<wsModeAim*>(w.GetNextMode())) next->LeaveFast();
    w.ResetWeapon(false, false, true);
    // The request counts as used although no mode is pushed; a remote player's change does not
    // wait for the hands.
    if (w.getInputType() != INPUT_REMOTE_PLAYER && tvk::IsHandsBusy(w)) return true;
    Activate();
    return true;
}

bool wsModeChangeWeapon::Enter()
{
    SetState(WS_MS_ENTERING);
    if (m_weapon) m_weapon->SetMode(WS_WM_CHANGE);
    return true;
}

bool wsModeChangeWeapon::Leave()
{
    SetState(WS_MS_INACTIVE);
    if (m_weapon) m_weapon->SetMode(WS_WM_NORMAL);
    m_usable = false;
    return true;
}

void wsModeChangeWeapon::ChangeNow()
{
    // The choice is copied and cleared before the call, so a new one made during `ChangeWeapon` is
    // not wiped afterwards.
    const int32_t slot = m_slot;
    const bool usable = m_usable;
    m_slot = -1;
    m_usable = false;
    m_weapon->ChangeWeapon(m_forward, slot, usable);
}

void wsModeChangeWeapon::AdvanceTime(float /*dt*/)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    if (m_state == WS_MS_ENTERING) {
        if (!w.IsOwnerLocalPlayer()) {
            // Nothing to put away for anyone else: the change is made here, and only here, so
            // the completion below cannot make it a second time in this frame.
            SetState(WS_MS_INACTIVE);
            ChangeNow();
            return;
        }
        tvk::WeaponHandlingLink::Get().Hide(w);
        w.Play2DSound(kPutAwaySound);
        w.ChangeFOV(kDefaultFov, kFovSeconds);
        SetState(WS_MS_ACTIVE);
    }
    // The entering frame reaches this test as well: if no put-away clip is playing by then, the
    // change happens in that same frame.
    if (m_state == WS_MS_INACTIVE || tvk::IsHandsClipPlaying(w)) return;
    SetState(WS_MS_INACTIVE);
    ChangeNow();
}

void wsModeChangeWeapon::OnWeaponDeactivate()
{
    tvk::ActorGameHost& game = tvk::ActorGameHost::Get();
    World* world = BaseObject::GetWorld();
    if (!game.HasPlayerData() || !world) return;
    auto* player = dynamic_cast<Actor*>(world->GetLocalPlayer());
    wsInventory* inventory = player ? player->GetInventory() : nullptr;
    wsWeapon* active = inventory ? inventory->GetActiveWeapon() : nullptr;
    if (!active) return;
    const wsWeapon::WeaponData& barrel = active->GetBarrel(false);
    // Counts 1 for a magazine that is not at capacity and 0 for a full one, taken from the local
    // player's active weapon.
    game.AddLevelStat(0, kMagazineStat, barrel.remaining != barrel.magazine_capacity ? 1 : 0, nullptr);
}
