// ActorHud_SPBase.h: the HUD of the single-player game: the `ActorHud` with the single-player
// modules shown and the multiplayer panels hidden. Main thread.
#pragma once

#include "actors/hud/ActorHud.h"

class ActorHud_SPBase : public ActorHud {
public:
    explicit ActorHud_SPBase(ActorProperties* properties);
};
