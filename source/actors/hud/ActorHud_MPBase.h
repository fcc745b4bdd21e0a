// ActorHud_MPBase.h: the HUD of the multiplayer games: the `ActorHud` with the match timer, the
// score panel and the score tables shown. The multiplayer actor properties make it. Main thread.
#pragma once

#include "actors/hud/ActorHud.h"

class ActorHud_MPBase : public ActorHud {
public:
    explicit ActorHud_MPBase(ActorProperties* properties);
};
