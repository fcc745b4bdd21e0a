// ObjectivesWorldLinks.h: the objectives manager in a world's life: the list is emptied when a
// world initialises and when a full world goes, and the manager's block is the checkpoint chunk
// "GameObjectives". The local players' HUDs observe the manager (ObjectivesHud.h).
//
// The game core installs the links after it makes the manager and removes them before it
// destroys it. Without a manager the chunk is empty.
#pragma once

namespace tvk {

void InstallObjectivesLinks();
void RemoveObjectivesLinks();

}  // namespace tvk
