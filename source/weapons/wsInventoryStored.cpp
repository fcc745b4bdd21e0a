// wsInventory: the stored records that carry a player's weapons from one level part to the next
// and into saves.
#include "objects/ObjectTypes.h"
#include "weapons/wsBulletAmmoInfo.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"

namespace {

// Both records are program-wide and belong to no single inventory, so every wsInventory reads and
// overwrites the same pair.
wsGSInventory s_inventory_transfer_state;
wsGSInventory s_inventory_map_state;

// Gives 0 when there is no catalogue, the item has no name or the catalogue does not know the
// name.
uint32_t CatalogueIdOf(const wsItem& item)
{
    const wsItemInfo* info = g_items_list && item.GetItemName() ? g_items_list->FindItemInfo(item.GetItemName()) : nullptr;
    return info ? info->GetCRC() : 0;
}

wsGSItem StoredItemOf(wsItem& item)
{
    wsGSItem stored;
    stored.catalogue_id = CatalogueIdOf(item);
    stored.object_type = int32_t(item.GetType());
    stored.cutscene = item.GetCutsceneItem();
    // Anything but a weapon stops here, leaving the weapon fields at their defaults. The stream
    // code branches on the same object type and writes those fields for weapons alone.
    if (item.GetType() != OT_WEAPON) return stored;
    auto* weapon = dynamic_cast<wsWeapon*>(&item);
    if (!weapon) return stored;
    stored.remaining[0] = weapon->GetRemainingBullets(0);
    stored.remaining[1] = weapon->GetRemainingBullets(1);
    stored.auto_mode[0] = weapon->GetAutoMode();
    stored.auto_mode[1] = weapon->GetAutoMode2();
    stored.magazine_upgraded = weapon->isMagazineCapacityUpgraded();
    weapon->CollectBindedItems(stored.bound_ids);
    return stored;
}

}  // namespace

wsGSInventory& wsInventory::GetTransferState() { return s_inventory_transfer_state; }
wsGSInventory& wsInventory::GetMapState() { return s_inventory_map_state; }
void wsInventory::SetTransferState(const wsGSInventory& state) { s_inventory_transfer_state = state; }
void wsInventory::SetMapState(const wsGSInventory& state) { s_inventory_map_state = state; }

// Rebuilds the record from scratch. Empty entries are skipped, and so are cut-scene items while
// weapons are carried to the next level.
void wsInventory::StoreState(wsGSInventory* record) const
{
    if (!record) return;
    record->Clear();
    for (wsItem* item : m_items) {
        if (!item || (item->GetCutsceneItem() && s_weapons_level_transfer)) continue;
        record->Items().push_back(StoredItemOf(*item));
    }
    for (const wsBulletAmmoInfo* bullets : m_bullets)
        record->Bullets().push_back({bullets->GetName() ? bullets->GetName() : "", bullets->GetCount()});
    // The selection is an index into the inventory's entries, not into the shorter stored list.
    // With entries (empty, pistol, empty, rifle) and the rifle active, two items are stored and
    // the selection is 3.
    record->SetSelected(m_active_index);
}

void wsInventory::StoreTransferState(bool) const { StoreState(&s_inventory_transfer_state); }

// A valid map state wins; the transfer state is the fallback, returned even if it is not valid
// itself.
const wsGSInventory& wsInventory::GetStateToLoad()
{
    return s_inventory_map_state.IsValid() ? s_inventory_map_state : s_inventory_transfer_state;
}

bool wsInventory::fpWeaponsWillBeTransfered()
{
    return s_weapons_level_transfer && (s_inventory_transfer_state.IsValid() || s_inventory_map_state.IsValid());
}

// Unlike the test above, only the transfer state blocks predefined weapons. During a level
// transfer with just the map state valid, both functions return true unless the selection screen
// is on.
bool wsInventory::fpAcceptPredefinedWeapons()
{
    if (s_weapons_level_transfer && s_inventory_transfer_state.IsValid()) return false;
    return !s_selection_screen;
}
