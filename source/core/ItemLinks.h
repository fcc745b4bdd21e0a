// ItemLinks.h: the game core's links to the items of the weapons folder.
//
// - The world's life (world/WorldSeam.h): `World::Initialize` forgets the items spawned into the
//   previous map (wsActorWeapons::ResetSpawnedItems); `World::Reset` deletes every item template
//   (wsItemTemplate::DestroyAll).
// - Pick-ups (weapons/ItemPickupHost.h): the title's pick type, shot scores, the diary attribute
//   of audio items and the achievements.
// - Removing the links at shutdown also deletes what is left of both.
#pragma once

namespace tvk {

void InstallItemLinks();
void RemoveItemLinks();

}  // namespace tvk
