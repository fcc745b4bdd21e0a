// EngineStates.h: the engine's table of game-state classes by registered name.
//
// The game core's constructor registers its states in a fixed order of names; this table makes
// the state object of each name whose class exists. The states of later subsystems (the load-map
// state, the weapon selection, the multiplayer and game-play states) take their line here when
// they are built; until then their names have none and the core skips them.
#pragma once

class gsBaseGameState;

namespace tvk {

// A new state object for the name (compared exactly), or null when its class is not built yet.
gsBaseGameState* CreateEngineState(const char* name);

}  // namespace tvk
