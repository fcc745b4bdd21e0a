// GameSessionID.h: the identifier of a network game session.
//
// Eight opaque bytes that the session layer hands out; saved games record the first four of them
// in their metadata so that a multiplayer save can be matched to its session.
#pragma once

#include "base/Types.h"

struct GameSessionID {
    uint8_t bytes[8] = {};
};
