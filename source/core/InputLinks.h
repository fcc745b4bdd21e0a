// InputLinks.h: the global script controller's life with the world (input/GlobalController.h),
// as a world seam: made with every full world, its events cleared when the world resets, advanced
// at the end of the world's frame, gone with the full world. The game core installs it when it is
// constructed and removes it when it goes.
#pragma once

namespace tvk {

void InstallInputLinks();
void RemoveInputLinks();

}  // namespace tvk
