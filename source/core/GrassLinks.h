// GrassLinks.h: the game core's links to the grass.
//
// The world reads a level's grass chunks when it is initialised from a level file (the game the
// mask-driven "GrassDataAll" and the billboard "BillboardGrassDataNG"; the editor all four, and
// generates each one the file lacks), writes all four when it saves a level, and a full world's
// teardown destroys the grass generators, masks and quad trees.
#pragma once

namespace tvk {

void InstallGrassLinks();
void RemoveGrassLinks();

}  // namespace tvk
