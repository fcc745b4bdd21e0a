// The engine's table of game-state classes. It lives with the engine core, above every subsystem
// whose states it names.
#include "core/EngineStates.h"

#include <cstring>

#include "core/BootStates.h"
#include "core/GamePlaySPState.h"
#include "core/LoadMapState.h"
#include "core/WeaponSelectionState.h"

namespace tvk {
namespace {

template <class State>
gsBaseGameState* Make()
{
    return new State();
}

struct StateClass {
    const char* name;
    gsBaseGameState* (*create)();
};

constexpr StateClass kStates[] = {
    {"Boot", &Make<gsBoot>},
    {"VideoPlayback", &Make<gsVideoPlayback>},
    {"Startup", &Make<gsStartup>},
    {"MainMenu", &Make<gsMainMenu>},
    {"LoadMap", &Make<gsLoadMap>},
    {"GameSPBase", &Make<gsGamePlay_SPBase>},
    {"WeaponSelection", &Make<gsWeaponSelection>},
};

}  // namespace

gsBaseGameState* CreateEngineState(const char* name)
{
    if (!name) return nullptr;
    for (const StateClass& state : kStates)
        if (std::strcmp(state.name, name) == 0) return state.create();
    return nullptr;
}

}  // namespace tvk
