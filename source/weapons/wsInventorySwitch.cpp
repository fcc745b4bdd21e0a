// wsInventory: which item is active, the weapon change's switch, hiding and showing the weapon.
#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/hud/ActorHud.h"
#include "controllers/ControllerActor.h"
#include "objects/ObjectTypes.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsModeCloseCombat.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace {

int32_t GripOf(const wsWeapon* weapon) { return weapon ? int32_t(weapon->GetGripType()) : -1; }

// The status bar's bullet pictures by the new weapon's grip: pistols (grip 0), rifles (grip 1) with
// shells for shotguns (item type 1), none for other grips and without a weapon.
ActorHud::EBulletTypeStyle HudBulletStyle(wsWeapon* weapon)
{
    switch (GripOf(weapon)) {
    case 0: return ActorHud::BTS_PISTOL;
    case 1: return weapon->GetItemType() == 1 ? ActorHud::BTS_SHELL : ActorHud::BTS_BULLET;
    default: return ActorHud::BTS_NONE;
    }
}

int StepIndex(int index, int count, bool forward)
{
    if (forward) return index + 1 >= count ? 0 : index + 1;
    return index - 1 < 0 ? count - 1 : index - 1;
}

// A strike with the close-combat item that is cut off gives the hands back to the weapon it
// struck for (the item runs that weapon's close-combat mode while it strikes).
void RestoreStrikingWeapon(const wsInventory& inventory)
{
    auto* item = dynamic_cast<wsWeapon*>(inventory.GetCloseCombatItem());
    if (!item || inventory.GetActiveItem() != item) return;
    wsModeBase* mode = item->GetActiveMode();
    if (mode && mode->GetModeType() == WS_WM_CLOSE_COMBAT) {
        if (auto* strike = dynamic_cast<wsModeCloseCombat*>(mode)) strike->RestoreWeapon();
    }
}

}  // namespace

void wsInventory::RepairActiveIndex()
{
    if (m_active_index < 0 || m_active_index >= m_items.GetCount()) return;
    if (!IsSelectable(m_active_item) || m_items[m_active_index] == m_active_item) return;
    const int held = m_items.Find(m_active_item);
    if (held >= 0) m_active_index = held;
}

wsItem* wsInventory::SwitchToItem(bool forward)
{
    if (InLastStand()) return m_active_item;
    wsWeapon* previous = GetActiveWeapon();
    wsItem* left = m_active_item;
    if (m_next_item) {
        m_active_item = m_next_item;
        m_next_item = nullptr;
    } else if (!m_items.IsEmpty()) {
        RepairActiveIndex();
        const int count = m_items.GetCount();
        const int start = m_active_index;
        int index = start;
        for (int step = 0; step < count; ++step) {
            index = StepIndex(index, count, forward);
            if (IsSelectable(m_items[index])) {
                m_active_index = index;
                m_active_item = m_items[index];
                break;
            }
        }
    } else {
        m_active_item = nullptr;
    }
    if (m_active_item) ConstructAnimation(m_active_item);
    OnSwitchedAround(left);
    OnWeaponChange(previous, GetActiveWeapon());
    return m_active_item;
}

wsItem* wsInventory::SwitchToUsableWeapon()
{
    if (InLastStand()) return m_active_item;
    wsWeapon* previous = GetActiveWeapon();
    if (m_items.IsEmpty()) {
        m_active_item = nullptr;
    } else {
        RepairActiveIndex();
        auto usable = [this](int index) {
            wsWeapon* weapon = AsWeapon(m_items[index]);
            return weapon && IsSelectable(weapon) && !weapon->IsCompleteEmpty();
        };
        int found = -1;
        // Forward to the end, then back towards the start: the search never wraps.
        for (int i = m_active_index + 1; i < m_items.GetCount() && found < 0; ++i)
            if (usable(i)) found = i;
        for (int i = m_active_index - 1; i >= 0 && found < 0; --i)
            if (usable(i)) found = i;
        if (found >= 0) {
            m_active_index = found;
            m_active_item = m_items[found];
        }
    }
    if (m_active_item) ConstructAnimation(m_active_item);
    OnWeaponChange(previous, GetActiveWeapon());
    return m_active_item;
}

wsItem* wsInventory::SwitchWeapon(int index, bool /*keep_animation*/)
{
    if (InLastStand()) return m_active_item;
    // An empty entry is refused like one outside the list: a weapon change never leaves the owner
    // holding nothing because the caller named a slot that emptied meanwhile.
    wsItem* item = GetItemByIndex(index);
    if (!item) return m_active_item;
    m_active_index = index;
    m_active_item = item;
    ConstructAnimation(item);
    // Without keep_animation a local player's hands play "default" at once; they come with the
    // first-person animation.
    OnWeaponChange(nullptr, GetActiveWeapon());
    return m_active_item;
}

void wsInventory::SelectItem(int index, bool construct)
{
    if (index < 0) {
        m_active_item = nullptr;
        m_active_index = -1;
        return;
    }
    // The index comes from a peer: one outside the list, or naming an empty entry, changes nothing.
    wsItem* item = GetItemByIndex(index);
    if (!item) return;
    const bool changed = item != m_active_item;
    m_active_index = index;
    m_active_item = item;
    if (changed && construct) ConstructAnimation(item);
}

bool wsInventory::CanChangeItem() const
{
    if (m_active_item == GetItem(kNoWeaponFile)) return false;
    if (m_items.GetCount() < 2) return false;
    for (int i = 0; i < m_items.GetCount(); ++i)
        if (i != m_active_index && IsSelectable(m_items[i])) return true;
    return false;
}

void wsInventory::SwapItems(int a, int b)
{
    wsItem* item_a = GetItemByIndex(a);
    wsItem* item_b = GetItemByIndex(b);
    if (a >= 0 && a < m_items.GetCount()) m_items[a] = item_b;
    if (b >= 0 && b < m_items.GetCount()) m_items[b] = item_a;
    if (m_active_index == a && b >= 0 && b < m_items.GetCount()) m_active_index = b;
    else if (m_active_index == b && a >= 0 && a < m_items.GetCount()) m_active_index = a;
}

void wsInventory::ShowWeapon()
{
    // Another owner's weapon is shown again on its hand binding, which comes with the hands.
    if (m_owner && m_owner->IsLocalPlayer()) {
        RestoreStrikingWeapon(*this);
        if (wsItem* entry = GetItemByIndex(m_active_index)) {
            m_next_item = entry;
            if (wsWeapon* weapon = GetActiveWeapon()) weapon->StartMode(WS_WM_CHANGE);
        }
    }
    m_weapon_hidden = false;
}

void wsInventory::HideWeapon()
{
    if (m_owner && m_owner->IsPlayer()) ChangeCutsceneWeapon(kNoWeaponFile);
    m_weapon_hidden = true;
}

void wsInventory::ChangeCutsceneWeapon(const char* file)
{
    wsWeapon* active = GetActiveWeapon();
    if (!active) return;
    const wsModeBase* next = active->GetNextMode();
    if (active->GetActiveModeType() == WS_WM_DEFENSE || (next && next->GetModeType() == WS_WM_DEFENSE)) return;
    wsItem* weapon = GetItem(file);
    if (!weapon) {
        // Cut-scene weapons join only while the level starts, before the world's first advance.
        World* world = World::GetWorld();
        if (!world || !world->IsBeforeFirstAdvance()) return;
        weapon = AddCutsceneWeapon(file);
        if (!weapon) return;
    }
    m_next_item = weapon;
    RestoreStrikingWeapon(*this);
    if (wsWeapon* shown = GetActiveWeapon()) shown->StartMode(WS_WM_CHANGE);
    m_weapon_hidden = false;
}

void wsInventory::ResetActiveWeapon()
{
    wsItem* entry = GetItemByIndex(m_active_index);
    if (!entry) return;
    m_active_item = entry;
    if (wsWeapon* weapon = AsWeapon(entry)) weapon->ResetWeapon(false, false, true);
}

void wsInventory::Reset()
{
    // The hands' return to "default" comes with the first-person animation.
    if (wsWeapon* weapon = GetActiveWeapon()) weapon->ChangeWeapon(false, m_active_index, false);
}

bool wsInventory::IsLocked() const
{
    // The active weapon's slave animation locks it too once weapons play them.
    return m_mounted || m_mounted_in_range;
}

bool wsInventory::upgradeActualWeaponMagazine(int32_t rounds)
{
    wsWeapon* weapon = GetActiveWeapon();
    const int32_t result = weapon ? weapon->upgradeMagazineCapacity(rounds) : 0;
    return result == 0;
}

bool wsInventory::upgradeActualWeaponMagazineBy50Percent()
{
    wsWeapon* weapon = GetActiveWeapon();
    return weapon && upgradeActualWeaponMagazine(weapon->GetMagazineCapacity() / 2);
}

void wsInventory::OnWeaponChange(wsWeapon* old_weapon, wsWeapon* new_weapon)
{
    if (!m_owner || !m_owner->IsPlayer()) return;
    const int32_t old_grip = GripOf(old_weapon);
    const int32_t new_grip = GripOf(new_weapon);
    const bool third_person_combat = tvk::WeaponPlayerHost::Get().IsGameplayModeActive(
        m_owner, tvk::WeaponPlayerHost::kGameplayThirdPersonCombat);
    if (!third_person_combat && old_grip != new_grip && new_grip >= 0) {
        if (auto* controller = dynamic_cast<csControllerActor*>(m_owner->GetControllerActor()))
            controller->ChangeWeaponType(new_grip);
    }
    // The local player's HUD: the crosshair takes the new weapon's family, the status bar refreshes
    // its names and pictures.
    ActorHud* hud = ActorHud::getPlayerHudPtr();
    if (!hud || !m_owner->IsLocalPlayerInput()) return;
    const int32_t player = m_owner->getInputType() - ControllableObject::kFirstLocalPlayer;
    if (new_weapon)
        hud->Crosshair_SetTypeState(player,
                                    ActorHud::CrosshairTypeForGrip(new_grip, int32_t(new_weapon->wsItem::GetItemType())));
    hud->StatusBar_OnWeaponChange(player, HudBulletStyle(new_weapon));
}
