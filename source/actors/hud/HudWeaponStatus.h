// HudWeaponStatus.h: what the HUD's status bar reads of one player's inventory in a frame, as the
// weapons folder answers it (tvk::ActorWeaponLink::GetHudWeaponStatus). Plain facts; the rules of
// what to show live in the HUD. Names point into the weapons' own data and are read at once.
#pragma once

#include <cstddef>

#include "base/Types.h"

struct HudWeaponStatus {
    static constexpr int32_t kNone = -1;

    // The inventory holds a mounted weapon.
    bool mounted = false;

    // The inventory's grenade ammunition.
    bool has_grenades = false;
    int32_t grenade_count = 0;
    int32_t grenade_text_id = kNone;
    int32_t grenade_icon_variant = 0;

    // The active item is a weapon (all below is about it).
    bool has_weapon = false;
    bool close_combat = false;   // the inventory's close-combat item
    bool cutscene_item = false;
    bool hidden = false;         // the inventory's weapon-hidden flag
    // Its entry of the weapon catalogue (the weapon's name: the folder of its file); an empty name
    // and null pictures when it has none.
    char catalogue_name[64] = "";
    const char* weapon_picture = nullptr;
    const char* bullet_picture = nullptr;
    const char* magazine_picture = nullptr;
    int32_t text_id = kNone;
    int32_t grip_type = 0;
    int32_t item_type = 0;
    bool magazine_upgraded = false;
    int32_t remaining[2] = {0, 0};   // bullets in the weapon, first and second ammunition
    bool has_bullet_name = false;
    bool has_second_ammo = false;
    int32_t magazine_capacity = kNone;
    int32_t max_bullets = kNone;
    bool two_handed = false;
    bool special_attachment_2 = false;
    int32_t spare[2] = {0, 0};       // the inventory's counts of the two ammunitions
    bool auto_mode = false;
    int32_t burst_count = 1;
};
