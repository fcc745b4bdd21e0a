// HunterSenseLinks.h: the hunter-sense points' reports to the game rules: a reached point goes to
// the rules object's `OnHSReached` (nowhere while the game has no rules object).
//
// The game core installs the link at start-up and removes it at shutdown.
#pragma once

namespace tvk {

void InstallHunterSenseLinks();
void RemoveHunterSenseLinks();

}  // namespace tvk
