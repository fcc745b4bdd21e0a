// wsInventory: where a new, picked-up or handed-over item goes, and how items leave.
#include <cstring>

#include "actors/Actor.h"
#include "base/Log.h"
#include "files/FileObject.h"
#include "foundation/BuildSwitches.h"
#include "foundation/SessionManager.h"
#include "objects/ObjectTypes.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponsCollector.h"

namespace {

// A first-person pick-up of a weapon that was not dropped by an actor brings this many
// magazines of ammunition.
constexpr int32_t kPickupMagazines = 6;

// The marker may stand anywhere in the path, and a null file counts as an ordinary one.
bool NamesNoWeapon(const char* file) { return file && strstr(file, wsInventory::kNoWeaponMarker) != nullptr; }

// The pick-up is refused: the item did not go into a slot (true, as `AddToSlotExistingItem` says).
bool NoSlotFor(const wsItem* item)
{
    LOG("No slot available for weapon %s", item->GetItemName() ? item->GetItemName() : "");
    return true;
}

// Without a catalogue the count is 0, so `FillSlotsIfEmpty` lays out nothing and
// `AddToSlotExistingItem` pads nothing.
int CatalogueSlotCount() { return g_items_list ? g_items_list->GetSlotsCount() : 0; }

}  // namespace

// ---- Creating ------------------------------------------------------------------------------------

wsItem* wsInventory::CreateItemFor(const char* file, bool flag) const
{
    // A local player sees its items in its hands: without the hands mesh it receives none.
    if (IsLocalPlayerOwner() && !m_hands_mesh) return nullptr;
    wsItemTemplate* item_template = file ? wsItemTemplate::CreateTemplate(file) : nullptr;
    // The new item is in none of the inventory's lists yet: the caller stores it or destroys it,
    // and checks for itself that it has a mesh.
    return item_template ? item_template->CreateItem(m_owner, flag) : nullptr;
}

wsItem* wsInventory::CreateNewItem(const char* file, const char* /*type_name*/, bool flag)
{
    return CreateItemFor(file, flag);
}

void wsInventory::FillSlotsIfEmpty()
{
    // Empty means no entries at all. A list of null entries is already laid out and must not be
    // extended, since entry i stands for catalogue slot i: four slots give null entries 0 to 3.
    if (!m_items.IsEmpty()) return;
    for (int i = 0; i < CatalogueSlotCount(); ++i) m_items.Add(nullptr);
}

// Searches one full round and wraps at the end: with 5 entries and start 3 it looks at 3, 4, 0, 1,
// 2. A start out of range begins at 0. An entry must be empty and its slot must accept the type,
// so -1 can come back although empty entries remain.
int wsInventory::FindFreeSlotFrom(int start, int type) const
{
    const int count = m_items.GetCount();
    if (count == 0) return -1;
    int index = start < 0 || start >= count ? 0 : start;
    for (int step = 0; step < count; ++step) {
        if (!m_items[index] && g_items_list && g_items_list->SlotHasType(index, wsItemType(type))) return index;
        index = index + 1 >= count ? 0 : index + 1;
    }
    return -1;
}

// The two modes promise different things. With the picked-up weapons list the result is an empty
// slot or -1; without it the type's home slot is returned even when occupied, and the caller has
// to deal with the item in it. Only a type without a home slot takes the first empty entry.
int wsInventory::ChooseSlot(const wsItem* item) const
{
    const int home = g_items_list ? g_items_list->GetSlotIndex(item->GetItemType()) : -1;
    if (s_has_pickuped_weapons_list) return FindFreeSlotFrom(home < 0 ? 0 : home, item->GetItemType());
    if (home >= 0) return home;
    for (int i = 0; i < m_items.GetCount(); ++i)
        if (!m_items[i]) return i;
    return -1;
}

// Index and item have to change together. This does not announce the change: `AddNewItem` and
// `addToInventory` call `OnWeaponChange` themselves afterwards.
void wsInventory::Activate(int index, wsItem* item)
{
    m_active_index = index;
    m_active_item = item;
    ConstructAnimation(item);
}

// ---- Adding --------------------------------------------------------------------------------------

wsItem* wsInventory::AddNewItem(const char* file, const char* /*type_name*/, int32_t ammo, int32_t ammo2,
                                bool add_fp_immediately)
{
    wsItem* item = CreateItemFor(file, true);
    if (!item) return nullptr;
    if (!item->GetMesh()) {
        DestroyItem(item);
        return nullptr;
    }
    // Has to come before `ChooseSlot`, which searches the entries and finds no free one in a list
    // not yet laid out.
    FillSlotsIfEmpty();
    if (NamesNoWeapon(file)) item->SetCutsceneItem(true);

    const bool selectable = IsSelectable(item);
    const int slot = selectable ? ChooseSlot(item) : -1;
    // Asked before the item is stored, because afterwards the list holds at least the new one.
    const bool held_nothing = HoldsNoItem();
    bool becomes_active = false;
    if (slot < 0) {
        const int old_count = m_items.GetCount();
        m_items.Add(item);
        becomes_active = held_nothing && m_items.GetCount() == old_count + 1;
    } else {
        // The displaced item stays carried behind the slots: left out of every list it would be
        // neither reachable nor ever destroyed.
        wsItem* displaced = m_items[slot];
        // With four slots and a new item whose home is the occupied slot 2, the new item takes
        // entry 2 and the old one moves to entry 4.
        m_items[slot] = item;
        if (displaced) m_items.Add(displaced);
        becomes_active = held_nothing;
    }
    const int index = slot < 0 ? m_items.GetCount() - 1 : slot;

    // The item was appended above, so `index` is the last entry and can be emptied again.
    // Returning null also keeps `AddWeaponEx` from crediting the same ammunition a second time.
    if (s_has_pickuped_weapons_list && selectable && slot < 0) {
        // No free slot for it: a weapon leaves its ammunition, then goes.
        if (wsWeapon* weapon = AsWeapon(item)) AddWeaponAmmunition(weapon, ammo, ammo2);
        item->ReleaseFPResources();
        // The appended entry stays, emptied as the item goes.
        m_items[index] = nullptr;
        // The entry is cleared first so that the list does not point at a destroyed item.
        DestroyItem(item);
        return nullptr;
    }

    if (m_owner && m_owner->IsLocalPlayer()) {
        const bool at_once = add_fp_immediately || (s_use_resource_streamer && s_collecting_weapons);
        // The condition groups as (not game mode and at once) ? 0 : load group, so in game mode
        // the item's own group is used even when immediate loading was asked for.
        item->LoadFPResources(!FileObject::s_game_mode && at_once ? 0 : item->GetLoadGroup());
    }
    LOG("inventory of '%s': \"%s\" in entry %d%s", m_owner && m_owner->GetName() ? m_owner->GetName() : "",
        item->GetItemName() ? item->GetItemName() : "", index, becomes_active ? ", active" : "");
    if (becomes_active) {
        Activate(index, item);
        // Comes after `Activate`, so that the active weapon is asked for once the new item is in
        // place. The old weapon is null because nothing was held before.
        OnWeaponChange(nullptr, GetActiveWeapon());
    }
    return item;
}

// True means the request is dealt with and `AddWeaponEx` must not create the weapon; it does not
// mean that anything was queued. False leaves the creation to the caller.
bool wsInventory::CollectsWeapon(const char* normal, int32_t ammo, int32_t ammo2, uint32_t flags)
{
    wsWeaponsCollector* collector = wsWeaponsCollector::instance();
    // Every stream bit has to be set in the flags; having some of them is not enough.
    if (!collector || (flags & kAddWeaponStreamBits) != kAddWeaponStreamBits || !s_collecting_weapons ||
        !s_use_resource_streamer || g_is_editor_version || strstr(normal, kNoWeaponMarker))
        return false;
    if (m_owner && m_owner->IsLocalPlayer()) {
        // The carried-over inventory or the selection screen bring the player's weapons instead.
        if ((s_weapons_level_transfer && GetTransferState().IsValid()) || s_selection_screen) return true;
        collector->addWeapon(normal, ammo, ammo2, m_owner, nullptr);
        return true;
    }
    // Anyone else carries only what the catalogue lists; it becomes the weapon a bot is given.
    const wsItemInfo* info = g_items_list ? g_items_list->FindItemInfo(normal) : nullptr;
    // A weapon missing from the catalogue is dropped here: true stops the caller from making it,
    // and nothing reaches the collector.
    if (!info) return true;
    // Each collected weapon overwrites the last, so the final one listed in the catalogue is the
    // one remembered.
    m_bot_weapon_crc = info->GetCRC();
    collector->addWeapon(normal, ammo, ammo2, m_owner, nullptr);
    return true;
}

wsWeapon* wsInventory::AddWeaponEx(const char* file, int32_t ammo, int32_t ammo2, bool add_fp_immediately,
                                   uint32_t flags)
{
    if (!file) return nullptr;
    // Normalising edits the text in place, so it works on a copy and leaves the caller's string
    // alone.
    std::string normal(file);
    NormalizePath(normal.data());
    // If normalising shortens the path, the string object still has its old length; cutting it at
    // the terminator makes both agree.
    normal.resize(strlen(normal.c_str()));
    // Weapons the map's weapon streaming collects are not made now: the collector hands them over
    // once their resources were read in the stream's order.
    if (CollectsWeapon(normal.c_str(), ammo, ammo2, flags)) return nullptr;
    // A file that turns out not to be a weapon still stays in the inventory as an item, although
    // null is returned for it.
    wsWeapon* weapon = AsWeapon(AddNewItem(normal.c_str(), "wsWeapon", ammo, ammo2, add_fp_immediately));
    if (weapon) AddWeaponAmmunition(weapon, ammo, ammo2);
    return weapon;
}

// The reserve is credited first because the magazine is filled from it. An amount of 0 skips that
// bullet type, magazine included, while -1 counts as one bullet in `AddBullet`. A known maximum
// cuts the reserve before the magazine is taken: 90 rounds against a maximum of 60 leave 60 to
// load from.
void wsInventory::AddWeaponAmmunition(wsWeapon* weapon, int32_t ammo, int32_t ammo2)
{
    if (weapon->GetBulletName() && ammo != 0) {
        AddBullet(weapon->GetBulletName(), ammo);
        weapon->TakeMagazine(false);
    }
    if (weapon->GetBulletName2() && ammo2 != 0) {
        AddBullet(weapon->GetBulletName2(), ammo2);
        weapon->TakeMagazine(true);
        // The secondary reserve is refilled by one magazine; the primary one is not.
        AddBullet(weapon->GetBulletName2(), weapon->GetMagazineCapacity2());
    }
}

wsWeapon* wsInventory::AddCutsceneWeapon(const char* file)
{
    // A weapon already carried is returned as it is, with neither extra rounds nor the cut-scene
    // mark.
    if (wsWeapon* held = AsWeapon(GetItem(file))) return held;
    wsWeapon* weapon = AddWeaponEx(file, kCutsceneWeaponBullets, kCutsceneWeaponBullets, true, 0);
    if (!weapon) return nullptr;
    weapon->SetCutsceneItem(true);
    // In an inventory that held nothing, `AddNewItem` has just made this weapon active. That is
    // undone so that a cut-scene weapon does not become the one in hand.
    if (m_active_item == weapon) {
        m_active_item = nullptr;
        m_active_index = -1;
    }
    return weapon;
}

void wsInventory::addToInventory(const char* file, const char* /*type_name*/)
{
    // An item already carried, perhaps for a cut-scene, becomes an ordinary one and brings no
    // ammunition.
    if (wsItem* held = GetItem(file)) {
        held->SetCutsceneItem(false);
        return;
    }
    wsItem* item = CreateItemFor(file, true);
    if (!item) return;
    if (!item->GetMesh()) {
        DestroyItem(item);
        return;
    }
    // Appended behind whatever is there; unlike `AddNewItem`, no slot is chosen and no other item
    // is displaced.
    m_items.Add(item);
    if (m_owner && m_owner->IsLocalPlayer()) item->LoadFPResources(item->GetLoadGroup());
    if (!m_active_item) {
        Activate(m_items.GetCount() - 1, item);
        OnWeaponChange(nullptr, GetActiveWeapon());
    }
    wsWeapon* weapon = AsWeapon(item);
    if (!weapon) return;
    constexpr int32_t kStartBullets = 20;
    if (weapon->GetBulletName()) {
        AddBullet(weapon->GetBulletName(), kStartBullets);
        weapon->TakeMagazine(false);
        // The magazine is taken between the two credits, so it draws on what the first one left in
        // the reserve and the second tops that up. In multiplayer a path containing "m32" goes
        // without the top-up.
        if (!(SessionManager::IsMultiplayer() && file && strstr(file, "m32")))
            AddBullet(weapon->GetBulletName(), weapon->GetMagazineCapacity());
    }
    if (weapon->GetBulletName2()) {
        AddBullet(weapon->GetBulletName2(), kStartBullets);
        weapon->TakeMagazine(true);
        AddBullet(weapon->GetBulletName2(), weapon->GetMagazineCapacity2());
    }
}

// True covers a null item, a refused one and one the inventory already had. False covers a new
// item that was placed, but also one without a mesh and one that the authority and weapon test
// below leaves out, so it does not prove placement.
bool wsInventory::AddToSlotExistingItem(wsItem* item)
{
    if (!item) return true;
    const int slots = CatalogueSlotCount();
    int usable = 0;
    for (const wsItem* entry : m_items)
        if (!entry || IsSelectable(entry)) ++usable;
    // The empty entries go in front of items that cannot be selected. With four slots and a list
    // of one selectable and one unselectable item, `usable` starts at 1, nulls are inserted at 1,
    // 2 and 3, and the unselectable item ends at entry 4.
    while (usable < slots) {
        m_items.Insert(usable, nullptr);
        ++usable;
    }

    const int home = g_items_list ? g_items_list->GetSlotIndex(item->GetItemType()) : -1;
    int slot = -1;
    if (s_has_pickuped_weapons_list) {
        slot = FindFreeSlotFrom(home < 0 ? 0 : home, item->GetItemType());
        if (slot < 0) {
            if (wsWeapon* weapon = AsWeapon(item); weapon && weapon->GetBulletName()) {
                // A refused weapon still leaves its primary ammunition: a magazine of 30 gives 6 *
                // 30 = 180 rounds, subject to the bullet's maximum.
                AddBullet(weapon->GetBulletName(), kPickupMagazines * weapon->GetMagazineCapacity());
                weapon->TakeMagazine(false);
            }
            return NoSlotFor(item);
        }
    } else {
        slot = home;
        if (slot < 0) {
            for (int i = 0; i < m_items.GetCount() && slot < 0; ++i)
                if (!m_items[i]) slot = i;
        }
        // With neither a home slot nor an empty entry, the search starts at the active item's
        // entry, making that the first candidate for replacement.
        if (slot < 0) slot = m_active_index;
        if (slot < 0) {
            return NoSlotFor(item);
        }
    }

    // From there, the first entry (once round) that is empty or whose item may be replaced.
    const int count = m_items.GetCount();
    int chosen = -1;
    // The starting entry wins if its item may be dropped, even when a later entry is empty. With
    // the picked-up weapons list the start is already an empty slot, so the first step succeeds.
    for (int step = 0, index = slot; step < count; ++step, index = index + 1 >= count ? 0 : index + 1) {
        const wsItem* entry = m_items[index];
        if (!entry || (IsSelectable(entry) && entry->GetCanFPItemDrop())) {
            chosen = index;
            break;
        }
    }
    if (chosen < 0) {
        return NoSlotFor(item);
    }
    if (!item->GetMesh()) return false;

    // Has to be read before the placement below, after which the weapon would count as owned in
    // any case.
    const bool owned = IsInInventory(item);
    bool placed_weapon = false;
    wsWeapon* weapon = AsWeapon(item);
    // Only the authority changes entries and ammunition here.
    if (SessionManager::IsAuthority() && weapon) {
        if (!owned) {
            wsItem* previous = m_items[chosen];
            if (previous && m_owner) m_owner->DropWeaponFirstPerson(chosen);
            // The drop hands the old weapon to the world; whatever is left in the entry goes.
            if (m_items[chosen] == previous && previous) {
                // Cleared before the item is destroyed, so that the active pointer does not
                // outlive it.
                if (m_active_item == previous) m_active_item = nullptr;
                DestroyItem(previous);
            }
            TakeOwnership(weapon);
            m_items[chosen] = weapon;
            weapon->SetIsItem(false);
            // `previous` may be destroyed by now, so only its address may be compared.
            if (previous && previous != weapon) SwitchWeapon(chosen, true);
            placed_weapon = true;
        }
        wsWeapon* held = owned ? AsWeapon(GetItem(item->GetItemName())) : weapon;
        const char* bullet = held ? held->GetBulletName() : nullptr;
        const char* bullet2 = held ? held->GetBulletName2() : nullptr;
        const int32_t reserve = bullet ? GetBulletCount(bullet) : 0;
        // A weapon dropped by an actor brings only its own rounds. If one like it is owned, they
        // go to the reserve; otherwise they stay in the weapon, and the reserve gains nothing.
        if (weapon->GetIsFPItem()) {
            if (owned) {
                if (bullet) AddBullet(bullet, weapon->GetRemainingBullets(0));
                if (bullet2) AddBullet(bullet2, weapon->GetRemainingBullets(1));
            }
        } else {
            const int32_t rounds = kPickupMagazines * weapon->GetMagazineCapacity();
            if (bullet) AddBullet(bullet, rounds);
            if (bullet2) AddBullet(bullet2, rounds);
        }
        LOG("inventory of '%s': \"%s\" taken into entry %d%s, the reserve of \"%s\" %d -> %d",
            m_owner && m_owner->GetName() ? m_owner->GetName() : "", item->GetItemName() ? item->GetItemName() : "",
            chosen, owned ? " (owned)" : "", bullet ? bullet : "", reserve, bullet ? GetBulletCount(bullet) : 0);
        // Loaded only after the reserve was credited above. A dropped weapon keeps the magazine it
        // came with.
        if (!weapon->GetIsFPItem() && !owned) {
            weapon->TakeMagazine(false);
            weapon->TakeMagazine(true);
        }
    }
    bool constructed = false;
    if (!m_active_item) {
        // Only an item the list now holds may become active.
        m_active_index = 0;
        m_active_item = placed_weapon ? item : GetItemByIndex(0);
        constructed = m_active_item != nullptr;
    }
    if (constructed || placed_weapon) ConstructAnimation(m_active_item);
    return owned;
}

// Returns whether the item was already held. A held item is not stored again, but on the authority
// it still brings its six magazines to the reserve.
bool wsInventory::AddExistingItem(wsItem* item, bool construct)
{
    if (!item || !item->GetMesh()) return false;
    const bool held = IsInInventory(item);
    int inserted = -1;
    if (!held) {
        TakeOwnership(item);
        // Inserting before the first cut-scene item keeps ordinary items ahead of it.
        for (int i = 0; i < m_items.GetCount(); ++i) {
            if (m_items[i] && m_items[i]->GetCutsceneItem()) {
                inserted = i;
                break;
            }
        }
        if (inserted < 0) {
            m_items.Add(item);
            inserted = m_items.GetCount() - 1;
        } else {
            m_items.Insert(inserted, item);
        }
        // An insertion moves later entries up by one: with active index 3 and an insertion at 2,
        // the active item is now at 4. An index of -1 stays as it is.
        if (m_active_index >= inserted) ++m_active_index;
    }
    if (SessionManager::IsAuthority()) {
        if (wsWeapon* weapon = AsWeapon(item)) {
            const int32_t rounds = kPickupMagazines * weapon->GetMagazineCapacity();
            if (weapon->GetBulletName()) {
                AddBullet(weapon->GetBulletName(), rounds);
                if (!held) weapon->TakeMagazine(false);
            }
            if (weapon->GetBulletName2()) {
                AddBullet(weapon->GetBulletName2(), rounds);
                if (!held) weapon->TakeMagazine(true);
            }
        }
    }
    if (!construct) return held;
    if (!m_active_item) {
        // The first entry becomes active; an empty one leaves the item just added to be chosen.
        m_active_index = 0;
        m_active_item = m_items[0] ? m_items[0] : item;
        if (!m_items[0]) m_active_index = inserted;
        ConstructAnimation(m_active_item);
    } else if (inserted >= 0) {
        SwitchWeapon(inserted, true);
    }
    return held;
}

// Hidden items stay out of `m_items`, so they take no slot, but the inventory owns them and
// `EmptyInventory` destroys them.
void wsInventory::AddHiddenItem(wsItem* item)
{
    if (!item) return;
    TakeOwnership(item);
    m_hidden_items.Add(item);
}

bool wsInventory::AddFlashlight(const char* file)
{
    if (GetFlashlight()) return false;
    if (wsItem* item = CreateItemFor(file, true)) AddHiddenItem(item);
    // True says that there was no flashlight before, not that one could be created.
    return true;
}

// ---- Removing ------------------------------------------------------------------------------------

void wsInventory::RemoveItem(wsItem* item)
{
    if (!item) return;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        if (m_items[i] != item) continue;
        // Getting the same item back from the switch means there was nothing else to change to, so
        // no item is active afterwards.
        if (m_active_item == item && SwitchToItem(true) == item) {
            m_active_item = nullptr;
            m_active_index = -1;
        }
        if (m_next_item == item) m_next_item = nullptr;
        item->ReleaseFPResources();
        // The entry is emptied rather than removed, so the indices of the other items and the slot
        // layout stay valid.
        m_items[i] = nullptr;
        DestroyItem(item);
        return;
    }
}

// Only forgets the item and does not delete it. While the inventory itself is being destroyed the
// lists are left alone.
void wsInventory::OnItemDestroy(wsItem* item)
{
    if (!item || m_destructing) return;
    if (m_active_item == item && !InLastStand()) {
        m_active_item = nullptr;
        m_active_index = -1;
    }
    if (m_next_item == item) m_next_item = nullptr;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        if (m_items[i] == item) {
            m_items[i] = nullptr;
            break;
        }
    }
    m_hidden_items.Remove(item);
    m_items_aside.Remove(item);
}

// The item is not destroyed; it merely leaves the list, and `EmptyInventory` will no longer reach
// it.
void wsInventory::RemoveHiddenItem(wsItem* item) { m_hidden_items.Remove(item); }

void wsInventory::RemoveAllItems()
{
    // Drops the pointers without destroying the items, unlike `EmptyInventory`; hidden items and
    // bullets stay.
    m_items.SetCount(0);
    m_active_index = -1;
    m_active_item = nullptr;
    m_next_item = nullptr;
}

void wsInventory::EmptyInventory()
{
    for (int i = m_items.GetCount() - 1; i >= 0; --i) {
        wsItem* item = m_items[i];
        // Cleared before the destruction, so that the list does not hold a dying item meanwhile.
        m_items[i] = nullptr;
        DestroyItem(item);
    }
    m_items.Free();
    // Going from the end keeps the remaining indices valid even if destroying an item takes it out
    // of the list.
    for (int i = m_hidden_items.GetCount() - 1; i >= 0; --i) DestroyItem(m_hidden_items[i]);
    m_hidden_items.Free();
    FreeBullets();
    m_active_index = -1;
    m_active_item = nullptr;
    m_next_item = nullptr;
}

void wsInventory::SetItemsAside()
{
    // Empty entries are not recorded, so the slot positions are lost: items from entries 0 and 2
    // come back as neighbours.
    for (wsItem* item : m_items)
        if (item) m_items_aside.Add(item);
    m_items.Clear();
    m_active_index = -1;
    m_active_item = nullptr;
    m_next_item = nullptr;
}

// The items are appended behind any collected meanwhile, and none is made active here.
void wsInventory::RestoreItemsAside()
{
    for (wsItem* item : m_items_aside) m_items.Add(item);
    m_items_aside.Clear();
}
