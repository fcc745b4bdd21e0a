// WeaponsDataNames.h: the data names of the weapons and items that code and tests both rely on
// (files, roots, keys and texts of the demo data). Each part of the weapons keeps its own section.
#pragma once

namespace tvk::weapons {

// ---- Items, the catalogue and actor weapons
// The catalogue's definition files.
inline constexpr const char* kWeaponsDef = "Models\\Weapons\\weapons.def";
inline constexpr const char* kWeaponsMapsDef = "Models\\Weapons\\weapons_maps.def";
inline constexpr const char* kWeaponsMpDef = "Models\\Weapons\\weapons_mp.def";
// The demo data's two weapons, their text names and the yard's map file.
inline constexpr const char* kRifleBoltXml = "Models\\Weapons\\rifle_bolt\\rifle_bolt.xml";
inline constexpr const char* kPistolXml = "Models\\Weapons\\pistol\\pistol.xml";
inline constexpr const char* kRifleBoltTextName = "rifle_bolt";
inline constexpr const char* kPistolTextName = "pistol";
inline constexpr const char* kYardMap = "maps\\demo\\yard.qew";
inline constexpr const char* kYardStillMap = "maps\\demo\\yard_still.qew";
inline constexpr const char* kWoodsMap = "maps\\demo\\woods.qew";

}  // namespace tvk::weapons
