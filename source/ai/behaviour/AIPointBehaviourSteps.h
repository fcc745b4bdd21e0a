// AIPointBehaviourSteps.h: the steps the behaviours that work at a point (the action-point and
// cover behaviours) share when they bind and unbind.
#pragma once

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"

namespace tvk::point_behaviour {

// Ends the old bot's use of its point when it is the point's user: a pooled behaviour rebound in
// the same step must not release a point that already serves another bot. The old bot's
// controller states are reset either way.
inline void EndOwnPointUse(AIBot& old, AIPointBase& point)
{
    if (point.GetBot() == &old) point.ResetBot();
    old.ResetControllerStates(false, false);
}

// The character collides while at the point only when the point's animation asks for physics.
inline void TakePointCollision(AIBot& bot, AIPointBase& point)
{
    BaseActor* actor = bot.GetActor();
    if (!actor) return;
    if (point.GetAnimationPhysics())
        actor->EnableCollision();
    else
        actor->DisableCollision();
}

}  // namespace tvk::point_behaviour
