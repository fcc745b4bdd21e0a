// HudLinks.h: the game core's answer to what the HUD's crosshair and marker modules ask of the
// player controller and the weapons (actors/hud/HudHost.h): a crosshair shows for an actor with a
// player controller outside an animated camera whose active weapon does not hide it; the defence
// mode hides the markers; the aimed actor is the controller's. The third-person combat and
// balance modes, the rail modes, the catalogue's crosshair styles, the objectives, the multiplayer
// names and the animals' name ids are not there yet: those questions answer "none".
// - The hit effects (particles/HitEffectManager.h): a hit on the world's local player shows on its
//   HUD's damage bars.
//
// The game core installs the link when it is constructed and removes it when it goes.
#pragma once

namespace tvk {

void InstallHudLinks();
void RemoveHudLinks();

}  // namespace tvk
