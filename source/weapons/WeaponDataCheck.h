// WeaponDataCheck: the data build's check of the weapon files. The catalogue's three definition
// files must open, and every item file they name must load both as a catalogue entry and as an
// item template, and every bullet file an item names must load as a bullet template: the same
// loaders the game runs at start-up, so a file the game would skip in silence stops the build.
#pragma once

#include <string>
#include <vector>

namespace tvk::weapons {

// The problems found below the current data root, one line each naming the file; empty when
// everything loaded. The item and bullet templates it made stay registered (the caller's
// `DestroyAll` calls release them).
std::vector<std::string> CheckWeaponData();

}  // namespace tvk::weapons
