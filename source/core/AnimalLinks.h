// AnimalLinks.h: the game core's answers to what animals ask of the layers above the actors
// (actors/AnimalHost.h): item templates by path, the title's score, trophy, start and hunter-sense
// hooks through its game-dependent interface, and the bullets and weapons of shooters.
//
// Dropped items are not made yet: the item spawners' copies of an item belong to the items'
// spawning, which has not landed; until then an animal keeps its item template and drops nothing.
// A bullet's id is its object id.
//
// The game core installs the links when it is constructed and removes them when it goes.
#pragma once

namespace tvk {

void InstallAnimalLinks();
void RemoveAnimalLinks();

}  // namespace tvk
