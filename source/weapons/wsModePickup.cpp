// The pick-up mode: the put-away, the item taken, the weapon back.
#include "weapons/wsModePickup.h"

#include "actors/ActorGameHost.h"
#include "weapons/WeaponHandlingLink.h"
#include "weapons/wsItem.h"
#include "weapons/wsWeapon.h"

// Holds an item while the weapon is put away, then hands it to the owner and pops. SetPickupItem
// has to come before the hands clip ends, as AdvanceTime asks for the item only then. The script
// handle kept beside the pointer lets GetPickupItem tell that the item is gone without touching
// it.
void wsModePickup::SetPickupItem(wsItem* item)
{
    m_item = item;
    m_item_handle = item ? item->GetScriptHandle() : tvk::ScriptHandle{};
}

wsItem* wsModePickup::GetPickupItem() const
{
    return m_item && tvk::ScriptHandleRegistry::IsAlive(m_item_handle) ? m_item : nullptr;
}

bool wsModePickup::Enter()
{
    SetState(WS_MS_ENTERING);
    if (m_weapon) m_weapon->SetMode(WS_WM_PICKUP);
    tvk::ActorGameHost::Get().AddLevelStat(0, kPickupStat, 1, nullptr);
    return true;
}

bool wsModePickup::Leave()
{
    SetState(WS_MS_INACTIVE);
    if (m_weapon) m_weapon->SetMode(WS_WM_NORMAL);
    return true;
}

void wsModePickup::AdvanceTime(float /*dt*/)
{
    if (!m_weapon) return;
    wsWeapon& w = *m_weapon;
    tvk::WeaponHandlingLink& link = tvk::WeaponHandlingLink::Get();
    if (m_state == WS_MS_ENTERING) {
        link.Hide(w);
        w.ChangeFOV(kDefaultFov, kFovSeconds);
        if (w.IsOwnerLocalPlayer()) w.Play2DSound(kPutAwaySound);
        SetState(WS_MS_ACTIVE);
    } else if (m_state == WS_MS_ACTIVE && !tvk::IsHandsClipPlaying(w)) {
        if (wsItem* item = GetPickupItem()) {
            // Forgotten before the hand-over, so the mode no longer refers to the item while it
            // changes owner.
            SetPickupItem(nullptr);
            link.PickUpItem(w, *item);
        }
        Deactivate();
        SetState(WS_MS_INACTIVE);
    }
}
