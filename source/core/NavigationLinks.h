// NavigationLinks.h: the game core's links to the AI navigation.
//
// A full world holds its path graphs through the navigation's world seam: read with the level,
// the navigation facade started when the level's objects are initialised, advanced with the AI
// step, written back when the level is saved, and ended with the level.
#pragma once

namespace tvk {

void InstallNavigationLinks();
void RemoveNavigationLinks();

}  // namespace tvk
