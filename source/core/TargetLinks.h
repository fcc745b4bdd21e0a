// TargetLinks.h: the shooting targets' reports to the game rules: accuracy and score go to the
// rules object's `AddTargetAccuracy` and `AddTargetScore` (nowhere while the game has no rules
// object), and the marks' shared hit maps are released when a world is destroyed.
//
// The game core installs the link at start-up and removes it at shutdown.
#pragma once

namespace tvk {

void InstallTargetLinks();
void RemoveTargetLinks();

}  // namespace tvk
