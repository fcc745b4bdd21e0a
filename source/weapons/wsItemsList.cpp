// wsItemsList: the catalogue's life (Initialize, Release), its queries and the map and rank locks.
#include "weapons/wsItemsList.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "base/Log.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsActorWeapons.h"

// Holds the global weapon catalogue and the single-player weapon selection, which are created and
// released together. Initialize loads the items first, then the map lists that refer to them by
// CRC; the queries then scan the items in catalogue order. PrepareMapItems and PrepareRankItems
// set two separate locks on the items, and each call works its lock out afresh. Callers must allow
// for a null g_items_list, since a failed load leaves no catalogue.
wsItemsList* g_items_list = nullptr;
wsActorWeapons* g_sp_actor_weapons = nullptr;
bool wsItemsList::s_load_map_weapons = false;
bool wsItemsList::s_def_loading = false;

namespace {

// The longest path a lookup normalises (the original's buffer held 259 characters).
constexpr size_t kMaxLookupPathLength = 259;

}  // namespace

bool wsItemInfo::GetParamValue(const char* name, float& value) const
{
    if (!name) return false;
    for (const wsItemParamValue& entry : m_params) {
        // The first entry with the name wins. On a miss `value` is left alone, so a caller can
        // preset a default.
        if (entry.param && entry.param->name && strcmp(entry.param->name.get(), name) == 0) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

void wsItemInfo::GetFlattenedEquipment(SimpleListDynamic<wsEquipmentInfo*, 4, 0>& out) const
{
    out.Clear();
    // Entries come with further entries of their own; walk them depth first, in order.
    auto add = [&out](auto& self, const SimpleListDynamic<wsEquipmentInfo*, 4, 0>& list) -> void {
        // The lambda receives itself as `self` because it cannot name itself. With A holding B,
        // followed by C, the result is A, B, C. The entries must form a tree, as a loop among them
        // would never end.
        for (wsEquipmentInfo* entry : list) {
            out.Add(entry);
            self(self, entry->further);
        }
    };
    add(add, m_equipment);
}

wsItemsList::~wsItemsList()
{
    m_items.DeleteAll();
    m_map_lists.DeleteAll();
    m_slots.DeleteAll();
    m_params.DeleteAll();
}

void wsItemsList::Initialize()
{
    if (g_items_list) return;
    // A failed load clears g_items_list but leaves this object behind, so a later call gets past
    // the check above and must free it before making another. On the first call the pointer is
    // null and the delete does nothing.
    delete g_sp_actor_weapons;
    g_sp_actor_weapons = new wsActorWeapons();
    g_items_list = new wsItemsList();
    if (!g_items_list->LoadList(tvk::weapons::kWeaponsDef)) {
        LOG("Weapon catalogue: \"%s\" not read, no catalogue", tvk::weapons::kWeaponsDef);
        delete g_items_list;
        g_items_list = nullptr;
        return;
    }
    g_sp_actor_weapons->Initialize();
    g_items_list->LoadMapItemsDef(tvk::weapons::kWeaponsMapsDef);
    g_items_list->LoadMapItemsDef(tvk::weapons::kWeaponsMpDef);
    g_items_list->LogContents();
    g_sp_actor_weapons->LogSelection();
}

void wsItemsList::Release()
{
    // The stored inventory states join this release when the inventory keeps them.
    delete g_items_list;
    // Cleared so that a later Initialize passes its check and loads again.
    g_items_list = nullptr;
    delete g_sp_actor_weapons;
    g_sp_actor_weapons = nullptr;
}

void wsItemsList::LogContents() const
{
    LOG("Weapon catalogue: %d items, %d slots, %d map lists", m_items.GetCount(), m_slots.GetCount(),
        m_map_lists.GetCount());
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const wsItemInfo* item = m_items[i];
        LOG("Weapon catalogue item %d: \"%s\" type %s rank %d", i, item->GetFileName(), GetItemTypeName(item->GetType()),
            int(item->GetRank()));
    }
    for (int i = 0; i < m_slots.GetCount(); ++i) {
        std::string types;
        for (wsItemType type : m_slots[i]->types) {
            if (!types.empty()) types += ", ";
            types += GetItemTypeName(type);
        }
        LOG("Weapon catalogue slot %d: %s", i, types.empty() ? "(no types)" : types.c_str());
    }
    for (const wsMapItemList* list : m_map_lists)
        LOG("Weapon catalogue map list \"%s\": %d items", list->map_name ? list->map_name.get() : "",
            list->items.GetCount());
}

// ---- Queries ------------------------------------------------------------------------------------

wsItemInfo* wsItemsList::FindItemInfo(uint32_t crc) const
{
    for (wsItemInfo* item : m_items)
        if (item->GetCRC() == crc) return item;
    return nullptr;
}

wsItemInfo* wsItemsList::FindItemInfo(const char* path) const
{
    if (!path || !*path) return nullptr;
    if (strlen(path) > kMaxLookupPathLength) {
        LOG("Weapon catalogue: lookup path refused (longer than %zu characters)", kMaxLookupPathLength);
        return nullptr;
    }
    std::string normal(path);
    // Works on a copy, since the path is rewritten in place. No resize is needed when it gets
    // shorter: the CRC is taken from c_str() and ends at the terminator.
    NormalizePath(normal.data());
    return FindItemInfo(CalcStringCRC32(normal.c_str()));
}

wsItemInfo* wsItemsList::FindItemInfoByNameID(uint32_t text_id) const
{
    for (wsItemInfo* item : m_items)
        if (item->GetTextId() == text_id) return item;
    return nullptr;
}

wsItemInfo* wsItemsList::FindFirstItem(wsItemType type) const
{
    for (wsItemInfo* item : m_items)
        if (item->GetType() == type && item->IsAvailable()) return item;
    return nullptr;
}

void wsItemsList::BuildItemCollection(wsItemType type, SimpleListDynamic<wsItemInfo*, 4, 0>& out) const
{
    out.Clear();
    for (wsItemInfo* item : m_items)
        if (item->GetType() == type && item->IsAvailable()) out.Add(item);
}

int wsItemsList::GetSlotIndex(wsItemType type) const
{
    // A type listed in several slots yields the lowest slot index; one listed in none yields -1.
    for (int i = 0; i < m_slots.GetCount(); ++i)
        if (m_slots[i]->types.Find(type) >= 0) return i;
    return -1;
}

bool wsItemsList::SlotHasType(int slot, wsItemType type) const
{
    const wsSlotInfo* info = GetSlot(slot);
    return info && info->types.Find(type) >= 0;
}

void wsItemsList::PrepareMapItems(const char* map_path)
{
    const wsMapItemList* listed = nullptr;
    // A refused path leaves `listed` null and so acts like a null or unknown map: the map locks
    // are lifted.
    if (map_path && strlen(map_path) > kMaxMapPathLength) {
        LOG("Weapon catalogue: map path refused (longer than %zu characters)", kMaxMapPathLength);
    } else if (map_path) {
        std::string normal(map_path);
        NormalizePath(normal.data());
        for (const wsMapItemList* list : m_map_lists) {
            if (list->map_name && strcasecmp(list->map_name.get(), normal.c_str()) == 0) {
                listed = list;
                break;
            }
        }
    }
    const bool has_list = listed && !listed->items.IsEmpty();
    // With a list, this first pass locks the items of types 0 to 14 and the second reopens those
    // listed. Without one, or with an empty one, it clears locks left by the previous map. Scopes
    // and the other attachment types lie above WS_ITEM_GRENADE and are not locked here.
    for (wsItemInfo* item : m_items)
        if (item->GetType() <= WS_ITEM_GRENADE) item->SetMapUnavailable(has_list);
    if (!has_list) return;
    for (wsItemInfo* item : m_items)
        if (listed->items.Find(item->GetCRC()) >= 0) item->SetMapUnavailable(false);
}

void wsItemsList::PrepareRankItems(int32_t rank)
{
    // A rank of -1 means no rank is needed. An item of rank 5 is locked at rank 4 and open at 5.
    // The lock is set both ways, so a call with a lower rank locks items again; attachment types
    // are left as they are.
    for (wsItemInfo* item : m_items)
        if (item->GetType() <= WS_ITEM_GRENADE) item->SetRankLocked(item->GetRank() != -1 && rank < item->GetRank());
}
