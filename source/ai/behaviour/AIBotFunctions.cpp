/*
 * Switches a bot between free and script AI, works out the transition that suits its base action
 * point, releases that point, and searches the manager's bots. Nothing is stored here: state sits
 * in the bot, its point and the manager. Transition angles and method use -1 as "unset", which the
 * reset writes and the set-if-unset call looks for, so a value chosen earlier survives later
 * defaults until a reset.
 */
#include "ai/behaviour/AIBotFunctions.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "controllers/ControllerActor.h"
#include "objects/ObjectTypes.h"

namespace {

// Transition angles without a point: an animal turns in place less than a human.
constexpr int8_t kAnglesAnimal = 1;
constexpr int8_t kAnglesHuman = 2;
constexpr int8_t kAnglesLeaveAnimation = 1;
constexpr int8_t kAnglesNone = 0;
constexpr int8_t kTransitionUnset = -1;

bool IsAnimal(const AIBot* bot) { return bot->GetActor() && bot->GetActor()->GetType() == OT_ANIMAL; }

// Calls `f` on every bot of the manager, in list order.
template <class F>
void ForEachBot(F&& f)
{
    AI* ai = AI::GetInstance();
    if (!ai) return;
    for (AIBot* bot : *ai->GetBots())
        if (bot) f(*bot);
}

}  // namespace

uint32_t AIBotFunctions::BotGetDefaultMoveParameters(const AIBot* bot)
{
    // Without an actor the lookup still runs, with template index -1.
    const int32_t set = bot->GetActor() ? bot->GetActor()->GetAIXMLTemplate() : -1;
    const AIMainParams& main = AI::GetXMLParameters()->GetTemplate(set).main;
    return MovementFlagFromIndex(uint32_t(main.default_movement)) | StageFlagFromIndex(uint32_t(main.default_stage)) |
           (main.variable_speed ? kVariableSpeedFlag : 0u);
}

void AIBotFunctions::BotSwitchToFreeAI(AIBot* bot)
{
    bot->SetScripted(AIBot::kFreeAI);
    if (csControllerActor* controller = bot->GetController()) {
        controller->SetPinPosCollision(true);
        controller->EnableCollision(true);
    }
    // Done with or without a controller, as the bot's own collision is separate from the
    // controller's.
    bot->SetCollision(true, true);
}

// Changes the mode alone; the collision settings stay as they were.
void AIBotFunctions::BotSwitchToScriptAI(AIBot* bot) { bot->SetScripted(AIBot::kScriptAI); }

bool AIBotFunctions::BotSendCustomParameter(AIBot* bot, uint32_t param)
{
    if (!bot->GetBehaviour()) return false;
    bot->SendBehaviourParam(param);
    return true;
}

int32_t AIBotFunctions::BotGetTransitionMethod(const AIBot* bot)
{
    AIPointBase* point = bot->GetBaseActionPoint();
    if (!point) return AITM_TRANSITION;
    // Path points are tested first, so their leave setting is not consulted for the method.
    if (point->IsPathPoint()) return AITM_NONE;
    return point->GetUseLeave();
}

int8_t AIBotFunctions::BotGetTransitionAngles(const AIBot* bot)
{
    AIPointBase* point = bot->GetBaseActionPoint();
    if (!point) return IsAnimal(bot) ? kAnglesAnimal : kAnglesHuman;
    // Nonzero under the same conditions that let the method be a leave animation, so the two
    // answers agree: a path point gives 0 here and AITM_NONE there.
    return point->GetUseLeave() != AITM_NONE && !point->IsPathPoint() ? kAnglesLeaveAnimation : kAnglesNone;
}

void AIBotFunctions::BotSetTransitionIfNotSet(AIBot* bot, int8_t angles, int32_t method)
{
    // The two fields are tested separately, so one may be filled while the other keeps its value.
    // Angles of 0 count as set.
    if (bot->GetTransitionAngles() == kTransitionUnset) bot->SetTransitionAngles(angles);
    if (bot->GetTransitionMethod() == kTransitionUnset) bot->SetTransitionMethod(method);
}

void AIBotFunctions::BotResetTransition(AIBot* bot) { bot->SetTransition(kTransitionUnset, kTransitionUnset); }

void AIBotFunctions::BotUnlockBaseActionPoint(AIBot* bot)
{
    AIPointBase* point = bot->GetBaseActionPoint();
    if (!point) return;
    // The lock is released under the bot's index, and before the pointer to the point is dropped.
    point->Unlock(bot->GetIndex());
    bot->SetBaseActionPoint(nullptr);
}

int32_t AIBotFunctions::GetNumBotsDoingAction(uint8_t action)
{
    int32_t count = 0;
    ForEachBot([&](const AIBot& bot) {
        if (!bot.IsDeadOrHidden() && bot.IsEnabled() && bot.GetAction() == action) ++count;
    });
    return count;
}

int32_t AIBotFunctions::GetAliveEnemyBotInRadius(const VECTOR3& position, float radius, unsigned long team)
{
    AI* ai = AI::GetInstance();
    if (!ai) return -1;
    // Squared to compare without a square root: radius 5 gives 25, and a bot exactly 5 away still
    // counts.
    const float limit = radius * radius;
    for (int32_t i = 0; i < ai->GetBotCount(); ++i) {
        const AIBot* bot = ai->GetBot(i);
        if (!bot || !bot->GetActor() || bot->IsDeadOrHidden()) continue;
        if (!AreTeamsHostile(bot->GetActor()->GetTeamID(), uint32_t(team))) continue;
        // The first match by index is returned, which need not be the nearest.
        if (mtDistanceSq(bot->GetPosition(), position) <= limit) return i;
    }
    return -1;
}
