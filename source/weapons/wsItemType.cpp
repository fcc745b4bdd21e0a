// wsItemType: the family-name table.
#include "weapons/wsItemType.h"

#include <strings.h>

// Translates family names to wsItemType values and back by array position, so the order here must
// follow the enum; both functions stop at WS_ITEM_TYPE_COUNT, before the closing null.
const char* const g_ws_item_type_names[WS_ITEM_TYPE_COUNT + 1] = {
    "assault", "shotgun", "SMG",   "machinegun", "sniper",  "rifle", "explosive", "pistol", "military", "light",
    "medium",  "heavy",   "crossbow", "melee",   "grenade", "scope", "HG_GL",     "suppressor", nullptr,
};

bool ParseItemTypeName(const char* name, wsItemType& type)
{
    if (!name) return false;
    for (int i = 0; i < WS_ITEM_TYPE_COUNT; ++i) {
        if (strcasecmp(name, g_ws_item_type_names[i]) == 0) {
            // The index is the value: "smg" matches "SMG" at 2, giving WS_ITEM_SMG.
            type = wsItemType(i);
            return true;
        }
    }
    return false;
}

const char* GetItemTypeName(int32_t type)
{
    return type >= 0 && type < WS_ITEM_TYPE_COUNT ? g_ws_item_type_names[type] : nullptr;
}
