// wsActorWeapons.h: one actor's chosen weapons and grenades, and the loading that fills the
// actor's inventory with them and lists the files every weapon of a level needs.
//
// The choice is one `wsActorItemInfo` per weapon slot of the catalogue plus the chosen grenades
// (the default choice: the first available item of each slot's first type, and the first
// available grenade twice). Loading runs in two modes: collecting, which only lists the files not
// loaded yet (the load list), and loading, which creates the weapons in the inventory. The
// single-player choice is `g_sp_actor_weapons` (made with the catalogue).
//
// The inventory is reached through `tvk::ActorInventorySeam`, which the game core answers from the
// actor's inventory; the loading from a stored state (wsActorWeaponsStored.cpp) fills the actor's
// own inventory from the inventory's stored records.
//
// Main thread (or the map-loading task while the main thread only draws the loading page).
#pragma once

#include <memory>

#include "base/Types.h"
#include "foundation/SimpleList.h"
#include "weapons/wsItemType.h"

class Actor;
struct wsEquipmentInfo;
class wsItem;
class wsInventory;
class wsItemInfo;
struct wsSlotInfo;

// The choice for one weapon slot.
struct wsActorItemInfo {
    // The attachments chosen, by kind; the kinds attached during the current load.
    wsEquipmentInfo* equipment[WS_ITEM_TYPE_COUNT] = {};
    bool attached[WS_ITEM_TYPE_COUNT] = {};
    wsItemInfo* item = nullptr;  // null: nothing chosen
    wsSlotInfo* slot = nullptr;
};

// The player's inventory choice in the join-game message.
struct wsInventoryNetData {
    static constexpr size_t kSize = 252;
    uint8_t bytes[kSize];
};
static_assert(sizeof(wsInventoryNetData) == wsInventoryNetData::kSize);

// A file the collecting pass found missing.
struct wsLoadItem {
    std::unique_ptr<char[]> path;  // normalised
    int32_t reserved = 0;
    uint8_t flags = 0;  // lowest bit clear
    wsItemType type = WS_ITEM_ASSAULT;
};

class wsActorWeapons {
public:
    // Bullet counts of what the loading adds.
    static constexpr int32_t kChosenWeaponBullets = 1000000;
    static constexpr int32_t kBotWeaponBullets = 100;
    static constexpr int32_t kGrenadesSinglePlayer = 5;
    static constexpr int32_t kGrenadesMultiplayer = 2;
    // The shortest item file name that is loaded.
    static constexpr size_t kMinFileNameLength = 4;

    wsActorWeapons() = default;
    ~wsActorWeapons();
    wsActorWeapons(const wsActorWeapons&) = delete;
    wsActorWeapons& operator=(const wsActorWeapons&) = delete;

    // The default choice from the catalogue; nothing without one.
    void Initialize();
    bool IsInitialized() const { return m_initialized; }
    // Logs the choice.
    void LogSelection() const;

    const SimpleListDynamic<wsActorItemInfo*, 4, 0>& GetSelectedWeaponsList() const { return m_selected_weapons; }
    SimpleListDynamic<wsItemInfo*, 4, 0>& GetSelectedGrenadesList() { return m_selected_grenades; }
    wsActorItemInfo* GetSelectedWeapon(int slot) const;
    // Takes the choice (owned from then on); false outside the list.
    bool SetSelectedWeapon(int slot, wsActorItemInfo* choice);
    // Replaces chosen items that are not available by the first available of the slot's type.
    void CheckWeapons(bool unused);

    // Lists a file as missing; false when it is loaded already or listed.
    static bool AddLoadItem(const char* path, wsItemType type);
    // Loads (or lists) one item and what comes with it.
    void LoadItem(wsItemInfo* item, wsItem* weapon, wsEquipmentInfo* equipment);
    // Lists every weapon and grenade the map allows.
    void CollectMapItems();
    bool LoadSelectedItems(Actor* actor, bool check);
    // Fills the actor's inventory from the stored state (the map state when usable, else the
    // transfer state): false without an actor, an inventory or a usable state. While inventories
    // stream their resources the map load's own step brings the weapons, and only the hidden
    // weapon is applied here.
    bool LoadInventory(Actor* actor);
    // After the map load's weapon streaming: the player of a restored checkpoint holds again what
    // the stored state holds (its weapons with their rounds, its ammunition, its chosen weapon);
    // false without an inventory or a usable state.
    bool RestoreStoredInventory(Actor* player);
    void LoadInventoryFromStream() {}
    // Whether the map state or the transfer state holds items and a chosen entry.
    static bool HasUsableStoredState();

    void PackInventoryNetData(wsInventoryNetData& data) const;
    void UnpackInventoryNetData(const wsInventoryNetData& data);

    void SetCollecting(bool collecting) { m_collecting = collecting; }
    bool IsCollecting() const { return m_collecting; }
    void SetCurrentSelection(wsActorItemInfo* selection) { m_current_selection = selection; }

    // ---- Statics
    static SimpleListDynamic<wsItem*, 4, 0>& GetSpawnedItemsList() { return s_spawned_items_list; }
    static void ResetSpawnedItems() { s_spawned_items_list.Free(); }
    static const SimpleListDynamic<wsLoadItem*, 4, 0>& GetLoadList() { return s_load_list; }
    static void FreeLoadList() { s_load_list.DeleteAll(); }

private:
    void LoadAllBotsWeapons(bool collecting);
    void LoadSpawnedWeapons(bool collecting);
    void LoadEntitiesWeapons(bool collecting);
    void LoadSelectedItemsFnc();
    // The stored state's weapons, ammunition and choice into the inventory (loading mode).
    void LoadInventoryFnc(wsInventory& inventory);
    void LoadInventoryFromMap(Actor* actor, wsInventory& inventory);
    void LoadWeaponItem(wsItemInfo* item);
    void LoadAttachment(wsItemInfo* item, wsItem* weapon, wsEquipmentInfo* equipment);
    void DeleteChoices();

    SimpleListDynamic<wsActorItemInfo*, 4, 0> m_selected_weapons;  // owned
    SimpleListDynamic<wsItemInfo*, 4, 0> m_selected_grenades;
    Actor* m_inventory_owner = nullptr;  // the actor whose inventory is being filled
    bool m_collecting = false;
    wsActorItemInfo* m_current_selection = nullptr;
    bool m_initialized = false;

    static SimpleListDynamic<wsItem*, 4, 0> s_spawned_items_list;
    static SimpleListDynamic<wsLoadItem*, 4, 0> s_load_list;  // owned
};
