// Fuzz target: arbitrary bytes as the catalogue's definition files: read as "weapons.def" (params,
// weapons with ranks, slots; the item files it may name are the demo's two weapons), then as a map
// list over what was read. Every entry is found by its CRC, every slot holds known types, and the
// locks, the default choice and the map's collection run over the result.
#include <cstring>

#include "files/DefFileObject.h"
#include "support/ItemFixtures.h"
#include "support/TestSupport.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsItemsList.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

void WriteItemFiles()
{
    static bool written = false;
    if (written) return;
    written = true;
    const std::string rifle = tvk::test::CatalogueItemXml("weapon", "rifle", "rifle_bolt", 5, "damage=\"60\"");
    const std::string pistol = tvk::test::CatalogueItemXml("weapon", "pistol", "pistol", 8, "locked=\"true\"");
    tvk::test::WriteFuzzInput("catalogue_def", "models/weapons/rifle_bolt/rifle_bolt.xml",
                              reinterpret_cast<const uint8_t*>(rifle.data()), rifle.size());
    tvk::test::WriteFuzzInput("catalogue_def", "models/weapons/pistol/pistol.xml",
                              reinterpret_cast<const uint8_t*>(pistol.data()), pistol.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteItemFiles();
    const char* text = reinterpret_cast<const char*>(data);
    wsItemsList list;
    DefFileObject as_list("weapons.def", text, size);
    list.LoadList(as_list);
    for (const wsItemInfo* item : list.GetItemsList()) {
        Require(item->GetFileName() != nullptr);
        const size_t length = std::strlen(item->GetFileName());
        Require(length >= wsItemsList::kMinItemPathLength && length <= wsItemsList::kMaxItemPathLength);
        Require(list.FindItemInfo(item->GetCRC()) != nullptr);
    }
    for (const wsSlotInfo* slot : list.GetSlots())
        for (wsItemType type : slot->types) Require(GetItemTypeName(type) != nullptr);

    DefFileObject as_maps("weapons_maps.def", text, size);
    list.LoadMapItemsDef(as_maps);
    for (const wsMapItemList* map : list.GetMapItemLists()) {
        Require(map->map_name != nullptr);
        list.PrepareMapItems(map->map_name.get());
    }
    list.PrepareRankItems(3);

    g_items_list = &list;
    wsActorWeapons choice;
    choice.Initialize();
    Require(choice.GetSelectedWeaponsList().GetCount() <= list.GetSlotsCount());
    choice.CheckWeapons(false);
    choice.CollectMapItems();
    wsActorWeapons::FreeLoadList();
    g_items_list = nullptr;
    return 0;
}
