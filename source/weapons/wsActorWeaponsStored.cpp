// wsActorWeapons: filling an inventory from the stored state (the map state a save wrote, or the
// transfer state a level part carried over): the stored weapons with their rounds, the stored
// ammunition, then the stored choice.
//
// The map load's weapon streaming gives the player the weapons the level asks for; a restored
// checkpoint's player must hold what he held at the save instead, so the map load runs
// `RestoreStoredInventory` after that streaming.
#include "weapons/wsActorWeapons.h"

#include "actors/Actor.h"
#include "files/FileObject.h"
#include "files/ResourceLoader.h"
#include "objects/ObjectTypes.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"
#include "world/InternalReset.h"

namespace {

// The file of a stored entry: the catalogue's item of that id, else the loaded item template of
// that CRC; null when neither knows it (the entry is dropped).
const char* StoredEntryFile(uint32_t id)
{
    if (const wsItemInfo* info = g_items_list ? g_items_list->FindItemInfo(id) : nullptr) return info->GetFileName();
    const wsItemTemplate* loaded = wsItemTemplate::Get(id);
    return loaded ? loaded->GetName() : nullptr;
}

// The cut-scene weapon the save was about to take: held, of that CRC and never selected.
wsItem* RememberedCutsceneWeapon(const wsInventory& inventory)
{
    const uint32_t crc = inventory.GetSavedNextItemCrc();
    if (crc == wsInventory::kNoCrc) return nullptr;
    for (wsItem* item : inventory.GetItemList())
        if (item && item->GetItemCRC() == crc && item->GetCutsceneItem()) return item;
    return nullptr;
}

// Both loads set the catalogue's two loading flags for as long as they run, and read the weapons'
// files with the file system out of game mode (a level being loaded has locked it already), as the
// map load's weapon streaming does.
struct DefLoading {
    DefLoading() : game_mode(FileObject::GetGameMode())
    {
        wsItemsList::s_load_map_weapons = wsItemsList::s_def_loading = true;
        if (!g_world_internal_reset) FileObject::SetGameMode(false);
    }
    ~DefLoading()
    {
        wsItemsList::s_load_map_weapons = wsItemsList::s_def_loading = false;
        // What the weapons queued is read before the files lock again.
        if (ResourceLoader* loader = ResourceLoader::getInstance()) {
            loader->completeDestroyJobs();
            loader->proccessLoadGroupJobs(0);
        }
        FileObject::SetGameMode(game_mode);
    }
    DefLoading(const DefLoading&) = delete;
    DefLoading& operator=(const DefLoading&) = delete;
    const bool game_mode;
};

}  // namespace

void wsActorWeapons::LoadInventoryFnc(wsInventory& inventory)
{
    const wsGSInventory& stored = wsInventory::GetStateToLoad();
    for (const wsGSItem& entry : stored.Items()) {
        if (entry.object_type != int32_t(OT_WEAPON)) continue;
        const char* file = StoredEntryFile(entry.catalogue_id);
        if (!file) continue;
        if (entry.cutscene) {
            inventory.AddCutsceneWeapon(file);
            continue;
        }
        wsWeapon* weapon = inventory.AddWeaponEx(file, 0, 0, false, 0);
        if (!weapon) continue;
        weapon->setMagazineCapacityUpgraded(entry.magazine_upgraded);
        weapon->SetRemainingBullets(0, entry.remaining[0]);
        weapon->SetRemainingBullets(1, entry.remaining[1]);
        weapon->SetAutoMode(entry.auto_mode[0]);
        weapon->SetAutoMode2(entry.auto_mode[1]);
        // The stored attachments would be offered to the weapon here; weapons attach none yet.
    }
    for (const wsGSBullet& bullets : stored.Bullets()) inventory.AddBullet(bullets.name.c_str(), bullets.count, false);

    if (wsItem* cutscene = RememberedCutsceneWeapon(inventory)) inventory.ChangeCutsceneWeapon(cutscene->GetItemName());
    else inventory.SwitchWeapon(stored.GetSelected(), true);
    inventory.SetSavedNextItemCrc(wsInventory::kNoCrc);
    inventory.RestoreMountedWeapon();
}

void wsActorWeapons::LoadInventoryFromMap(Actor* actor, wsInventory& inventory)
{
    m_inventory_owner = actor;
    inventory.EmptyInventory();
    LoadAllBotsWeapons(false);
    LoadSpawnedWeapons(false);
    LoadInventoryFnc(inventory);
    m_inventory_owner = nullptr;
}

bool wsActorWeapons::HasUsableStoredState()
{
    return wsInventory::GetMapState().IsValid() || wsInventory::GetTransferState().IsValid();
}

bool wsActorWeapons::LoadInventory(Actor* actor)
{
    wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
    if (!actor || !HasUsableStoredState() || !inventory) return false;
    {
        DefLoading loading;
        if (!wsInventory::UseResourceStreamer()) LoadInventoryFromMap(actor, *inventory);
    }
    if (actor->IsLocalPlayer() && inventory->IsWeaponHidden()) actor->HideWeapon();
    return true;
}

bool wsActorWeapons::RestoreStoredInventory(Actor* player)
{
    wsInventory* inventory = player ? player->GetInventory() : nullptr;
    if (!inventory || !HasUsableStoredState()) return false;
    {
        DefLoading loading;
        // The weapons the streaming gave for the level's own asking go: the stored ones replace them.
        inventory->EmptyInventory();
        LoadInventoryFnc(*inventory);
    }
    if (player->IsLocalPlayer() && inventory->IsWeaponHidden()) player->HideWeapon();
    return true;
}
