// WorldLinks.h: the game core's side of the world's seams (world/WorldSeam.h).
//
// `CoreGameFlow` is the game flow as the world reaches it: the rules object (`GameCore::gdiface`),
// the "GameSPBase" and "LoadMap" states, the GUI's message box and pages, the console, the game
// parameters and the load counters. `CoreLevelServices` carries the level's calls into what the
// game core owns: the sound controller (pausing, muting and time scale with the world, category
// volumes and level sounds released with it) and the renderer's frame clear. The game core
// installs both, with the world-destruction service (WorldTasks.h) and the level scripts' loads in
// advance (ResourceLoaderLinks.h), when it is constructed, and removes them when it goes; a seam a
// test installed first is left in place.
#pragma once

namespace tvk {

void InstallWorldLinks();
void RemoveWorldLinks();

}  // namespace tvk
