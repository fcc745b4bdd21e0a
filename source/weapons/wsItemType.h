// wsItemType.h: the weapon-family classification of items (`wsItemType`) and the kind of item a
// template makes (`ItemType`).
//
// The eighteen family names are one table shared by the item and weapon files, the weapon
// catalogue and the decal tables of materials; names are matched without case.
#pragma once

#include "base/Types.h"

enum wsItemType : int32_t {
    WS_ITEM_ASSAULT = 0,
    WS_ITEM_SHOTGUN = 1,
    WS_ITEM_SMG = 2,
    WS_ITEM_MACHINEGUN = 3,
    WS_ITEM_SNIPER = 4,
    WS_ITEM_RIFLE = 5,
    WS_ITEM_EXPLOSIVE = 6,
    WS_ITEM_PISTOL = 7,
    WS_ITEM_MILITARY = 8,
    WS_ITEM_LIGHT = 9,
    WS_ITEM_MEDIUM = 10,
    WS_ITEM_HEAVY = 11,
    WS_ITEM_CROSSBOW = 12,
    WS_ITEM_MELEE = 13,
    WS_ITEM_GRENADE = 14,  // the first type that is not a weapon
    WS_ITEM_SCOPE = 15,    // the first attachment type
    WS_ITEM_HG_GL = 16,
    WS_ITEM_SUPPRESSOR = 17,
};

inline constexpr int WS_ITEM_TYPE_COUNT = 18;

// The names in value order, null-terminated (the form the XML table readers take).
extern const char* const g_ws_item_type_names[WS_ITEM_TYPE_COUNT + 1];

// The type of a name (without case); false, leaving `type` as it is, for a null or unknown name.
bool ParseItemTypeName(const char* name, wsItemType& type);
// The name of a type; null outside the table.
const char* GetItemTypeName(int32_t type);

inline bool IsWeaponItemType(int32_t type) { return type >= 0 && type < WS_ITEM_GRENADE; }
inline bool IsAttachmentItemType(int32_t type) { return type >= WS_ITEM_SCOPE && type < WS_ITEM_TYPE_COUNT; }

// The kind of item a template makes (item spawners store it). 1 and 2 are made by no template.
enum ItemType : int32_t {
    ITEM_TYPE_ITEM = 0,  // plain items and weapons
    ITEM_TYPE_RECHARGE_STATION = 3,
    ITEM_TYPE_FLASHLIGHT = 4,
    ITEM_TYPE_HEALTH_PACK = 5,
    ITEM_TYPE_AUDIO_ITEM = 6,
    ITEM_TYPE_SKULL = 7,
};
