// AILinks.h: the game core's links to the AI.
//
// A full world holds its path graphs and its AI manager through the AI's world seam: the graphs
// read with the level, the manager initialised with the level's objects, advanced with the AI
// step, reset with the world and saved with its checkpoints, the graphs written back when the level
// is saved, and all of it ended with the level. The characters' noises reach the noise system
// through the AI's actor host; the controllers ask the bots through the AI's bot link; the grenades
// the weapons throw reach the manager through the AI's weapon answers, and the target lock steps
// between the manager's bots.
#pragma once

namespace tvk {

void InstallAILinks();
void RemoveAILinks();

}  // namespace tvk
