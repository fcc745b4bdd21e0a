/*
 * Gathers what the accuracy curve needs from the bot, its actor and the controller's active
 * weapon, and leaves the calculation to AI::CalcAccuracy.
 */
#include "ai/behaviour/AIShotAccuracy.h"

#include "actors/Actor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerWeapon.h"
#include "weapons/wsWeapon.h"

float BotShotAccuracy(const AIBot& bot, const VECTOR3& to, csControllerActor& controller)
{
    const auto* actor = dynamic_cast<const Actor*>(bot.GetActor());
    if (!actor) return -1.0f;
    // Stays -1 when no weapon is active or the active one is not a wsWeapon.
    float decay = -1.0f;
    if (ControllerWeapon* weapon = controller.GetActiveWeapon())
        if (auto* fired = dynamic_cast<wsWeapon*>(weapon)) decay = fired->GetBotAccuracyDecay();
    return AI::CalcAccuracy(bot.GetPosition(), to, actor->GetAccuracy(), actor->GetAccuracyEffectiveDistance(), decay,
                            -1.0f);
}
