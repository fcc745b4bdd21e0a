// WeaponRulesLinks.h: the game core's answer to what the weapons ask of the game rules
// (weapons/WeaponGameHost.h): the reload and weapon-switch policies, the game id and the reports of
// a local player's shots, all through the title's game-dependent interface. Without a title's
// interface the weapons see no rules. The crosshair's reload indicator goes to the local player's
// HUD.
//
// The game core installs the link when it is constructed and removes it when it goes.
#pragma once

namespace tvk {

void InstallWeaponRulesLinks();
void RemoveWeaponRulesLinks();

}  // namespace tvk
