/*
 * Stateless helpers for the arena moods: what they change is held by the bot and its manager, so a
 * mood can call them in any step.
 */
#include "ai/behaviour/AIHLAnimalArena.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIParameterSections.h"
#include "foundation/RndGen.h"
#include "foundation/UHashTable.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"

namespace tvk::animal_arena {
namespace {

void ArenaSetTransition(AIBot* bot)
{
    bot->SetTransition(AIBotFunctions::BotGetTransitionAngles(bot), AIBotFunctions::BotGetTransitionMethod(bot));
}

}  // namespace

bool HandNewCommandToScript(AIBot* bot)
{
    if (!bot->IsNewCommandSet()) return false;
    bot->GetManager()->SetBehaviour(bot, AIBT_NONE);
    bot->SetAction(AIBA_NONE);
    bot->ResetActionTime();
    bot->SetScripted(AIBot::kScriptAI);
    return true;
}

bool BehaviourDone(const AIBot* bot)
{
    const AIBehaviour* behaviour = bot->GetBehaviour();
    return behaviour && behaviour->GetStatus() == AIBS_DONE;
}

void KeepIdle(AIBot* bot, uint32_t word)
{
    // Moods call this every waiting step, so without the early exit the idle would be bound anew
    // each time. An idle bound earlier with another word also stays.
    if (bot->GetBehaviourType() == AIBT_IDLE) return;
    bot->GetManager()->SetBehaviour(bot, AIBT_IDLE, word, AIBC_FACE_TARGET);
    ArenaSetTransition(bot);
}

VECTOR3 FindArenaCentre(const VECTOR3& fallback)
{
    for (BaseObject* object = BaseObject::GetFirstObject(); object; object = BaseObject::GetNextObject()) {
        // A matching object that has no position does not end the search; the loop goes on to the
        // next one.
        if (object->GetType() != kArenaCentreType || !NamesEqualNoCase(object->GetName(), kArenaCentreName)) continue;
        // Every placed object is a transform object; one that is not has no position to give.
        if (auto* placed = dynamic_cast<TransformObject*>(object)) return placed->GetPosition();
    }
    return fallback;
}

float DrawWaitTime(const AIAnimalBossCommonParams& params)
{
    return g_global_rnd.FloatRand(params.min_wait_time, params.max_wait_time);
}

// The weak word carries 0x200 in place of 0x40 and drops 0x8000; the attack run's weak word makes
// only the first change.
uint32_t BossPathWord(bool weak) { return weak ? 0x16201u : 0x1E041u; }

uint32_t BossAttackRunWord(bool weak) { return weak ? 0x1AA01u : 0x1A841u; }

bool HealthAtMostPercent(BaseActor* actor, float percent)
{
    // With a full health of 500 and 30 percent the limit is 150, so 140 passes and 200 does not. A
    // null actor is never weak.
    return actor && actor->GetHealth() <= actor->GetBaseHealth() * percent * 0.01f;
}

}  // namespace tvk::animal_arena
