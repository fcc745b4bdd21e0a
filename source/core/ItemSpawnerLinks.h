// ItemSpawnerLinks.h: the game core's links to the item and decoy spawners: the title's rules and
// the game state's item-type permission for the spawners, and the spawners' answers to their items.
#pragma once

namespace tvk {

void InstallItemSpawnerLinks();
void RemoveItemSpawnerLinks();

}  // namespace tvk
