// DebugTools.h: what the developer tools' controllers (debug controller, fly camera, tweaks,
// orbit camera) share: their binding file and the local player they mask while they act.
#pragma once

class csBaseController;

namespace tvk {

// The binding file of the debug controller and its tools (sections "debug", "flycamera",
// "worldtweak", "weapontweak").
inline constexpr const char* kDebugBindings = "config/key_binding_debug.txt";

// The controller of the current world's local player; null without a world, a player or a
// controller.
csBaseController* LocalPlayerController();
// Masks (or unmasks) the local player's input; nothing without one.
void MaskLocalPlayer(bool mask);

}  // namespace tvk
