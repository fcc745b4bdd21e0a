// ActionPointNames.h: the reader of the action-point definitions ("animations\animations_actionpoint.def")
// that give the animation states their stage and action-position names.
//
// Sections, each a list of "name" commands in order: "stages" (at most 26), "action_pos_names"
// and "attack_pos_names" (at most 16 each); other commands, and names beyond a list's size, are
// passed over. The names go to csActorAnimStates (ActorAnimStates.h) and must be read before the
// first actor controller resolves its descriptor. Main thread, at start-up.
#pragma once

namespace tvk {

inline constexpr const char* kActionPointDefinitions = "animations\\animations_actionpoint.def";

// Reads the file and sets the names (lists the file leaves out become empty); false, changing
// nothing, when the file cannot be read or has none of the three sections.
bool LoadActionPointNames(const char* path = kActionPointDefinitions);
// Reads definitions already in memory, as `LoadActionPointNames` reads a file.
bool LoadActionPointNamesFromText(const char* name, const char* text, unsigned size);

}  // namespace tvk
