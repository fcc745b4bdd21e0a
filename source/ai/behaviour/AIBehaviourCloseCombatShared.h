// AIBehaviourCloseCombatShared.h: what the two close-combat behaviours both ask of the world: the
// AI controller of the bot's character, the local player and its controller, the manager's attack
// switch, whether a target can still be fought, and the yaw towards it.
#pragma once

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "controllers/ControllerActorAI.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/math/Angles.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace tvk::close_combat {

inline float Sq(float value) { return value * value; }

// The bot's character's AI controller; null without a bot or such a controller.
inline csControllerActorAI* AIControllerOf(const AIBot* bot)
{
    return bot ? bot->GetControllerAI() : nullptr;
}

inline BaseActor* LocalPlayer() { return AI::GetWorldPlayer(); }

inline csControllerActorPlayer* PlayerController(BaseActor* player)
{
    return player ? dynamic_cast<csControllerActorPlayer*>(player->GetControllerActor()) : nullptr;
}

// The manager's switch (off while the player is in third-person combat); on without a manager.
inline bool AttacksAllowed(AI* ai) { return !ai || ai->GetPlayerTracking().IsAttackAllowed(); }

// Only an actor that is neither destroyed nor hidden can be fought on.
inline bool IsTargetGone(TransformObject* target)
{
    auto* actor = target && target->GetType() == OT_ACTOR ? dynamic_cast<BaseActor*>(target) : nullptr;
    return !actor || actor->GetDestroyed() || actor->IsHidden();
}

inline float YawTowards(const VECTOR3& from, const VECTOR3& to) { return mtGetYawFromDirVector(to - from); }

}  // namespace tvk::close_combat
