/*
 * Turns the command stored on the bot into a bound behaviour, at most one per step. AdvanceTime
 * first lets go of the old point and tells a point or cover behaviour to leave, then carries the
 * order out and clears it. MoveTo records the base point and sets the action that makes later
 * steps call ArriveAtPoint, which swaps the walk for the point's own behaviour.
 */
#include "ai/behaviour/AIHLBehaviourHardScript.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/navigation/PathFinder.h"
#include "objects/ObjectTypes.h"

namespace {

// False for null, so callers may pass any object; only these two types are cast to a point in
// MoveTo.
bool IsAIPoint(const TransformObject* object)
{
    return object && (object->GetType() == OT_AI_ACTION_POINT || object->GetType() == OT_AI_COVER_STATIC);
}

}  // namespace

void AIHLBehaviourHardScript::AdvanceTime(float)
{
    AIBot* bot = GetBot();
    if (!bot) return;
    if (bot->GetAction() == AIBA_HARD_SCRIPT) {
        AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
        // Leaving the first action makes the unlock above happen once for each switch.
        SetBotAction(AIBA_HARD_SCRIPT_IDLE);
    }
    const SAIBotCommand& command = bot->GetCommand();
    const int32_t running = bot->GetBehaviourType();
    // A point or cover behaviour is told to leave before a new order takes the bot.
    if (command.type != SAIBotCommand::TYPE_NONE && (running == AIBT_COVER || running == AIBT_ACTION_POINT)) {
        AIBotFunctions::BotSetTransitionFromPoint(bot);
        AIBotFunctions::BotSendCustomParameter(bot, AIBotFunctions::kLeavePoint);
    }
    switch (command.type) {
    case SAIBotCommand::TYPE_NONE:
        break;
    case SAIBotCommand::TYPE_WALK_TO:
    case SAIBotCommand::TYPE_RUN_TO:
        // An order without a target does nothing but is still cleared below.
        if (command.target) MoveTo(command.target, command.type == SAIBotCommand::TYPE_RUN_TO);
        bot->ClearCommand();
        break;
    case SAIBotCommand::TYPE_FIRE_TO:
        if (command.target) AttackFromOpenSpace(command.target);
        bot->ClearCommand();
        break;
    case SAIBotCommand::TYPE_FREE_AI:
        BackToFreeAI();
        // Command and action are already reset, so the arrival check is skipped.
        return;
    case SAIBotCommand::TYPE_DEBUG:
        GetOwner()->SetBehaviour(bot, AIBT_ATTACK_OPEN_SPACE_ANIMAL);
        SetBotAction(AIBA_HARD_SCRIPT_IDLE);
        bot->ClearCommand();
        break;
    default:
        bot->ClearCommand();
        break;
    }
    // Tested on steps without a command too, as the walk lasts many steps.
    if (bot->GetAction() == AIBA_RUN_TO_COVER) ArriveAtPoint();
}

void AIHLBehaviourHardScript::MoveTo(TransformObject* target, bool run)
{
    AIBot* bot = GetBot();
    auto* point = IsAIPoint(target) ? dynamic_cast<AIPointBase*>(target) : nullptr;
    VECTOR3 goal = target->GetPosition();
    if (point && target->GetType() == OT_AI_COVER_STATIC) {
        // The enter position must be prepared before it is read; other targets use their plain
        // position.
        point->PrepareEnterPosition();
        goal = point->GetEnterPosition();
    }
    AIPathResult* path = AIBotFunctions::BotFindPath(bot, goal, true, false);
    // Nothing on the bot has been changed yet, so its present behaviour goes on.
    if (!path) return;
    AIBotFunctions::BotSetTransitionFromPoint(bot);
    // The path behaviour bound next takes it up; the behaviour it replaces need not hear of it.
    bot->SetPath(path, false);
    GetOwner()->SetBehaviour(bot, AIBT_PATH, run ? kRunWord : kWalkWord);
    if (point) {
        // ArriveAtPoint reads the point back from here when the walk ends.
        bot->SetBaseActionPoint(point);
        SetBotAction(AIBA_RUN_TO_COVER);
    } else {
        SetBotAction(AIBA_HARD_SCRIPT_IDLE);
    }
    bot->ResetTarget();
}

void AIHLBehaviourHardScript::AttackFromOpenSpace(TransformObject* target)
{
    AIBot* bot = GetBot();
    AIBotFunctions::BotSetTransitionFromPoint(bot);
    bot->SetCustomTarget(target);
    GetOwner()->SetBehaviour(bot, AIBT_OPEN_SPACE_ATTACK);
    SetBotAction(AIBA_HARD_SCRIPT_IDLE);
}

void AIHLBehaviourHardScript::BackToFreeAI()
{
    AIBot* bot = GetBot();
    bot->HStop();
    bot->SetScripted(AIBot::kFreeAI);
    bot->ClearCommand();
    GetOwner()->SetBehaviour(bot, AIBT_NONE);
    bot->SetBaseActionPoint(nullptr);
    bot->SetCustomTarget(nullptr);
    bot->SetPath(nullptr, false);
    SetBotAction(AIBA_NONE);
}

void AIHLBehaviourHardScript::ArriveAtPoint()
{
    AIBot* bot = GetBot();
    const int32_t feedback = bot->GetMostImportantFeedback();
    // Waits only while a behaviour is bound and reports neither end; a lost behaviour counts as
    // arrival.
    if (feedback != AIFM_NEAR_END && feedback != AIFM_FINISHED && bot->GetBehaviour()) return;
    // Set before the point is looked up, so arrival is handled once even if there is no point.
    SetBotAction(AIBA_HARD_SCRIPT_IDLE);
    if (AIPointBase* point = bot->GetBaseActionPoint())
        GetOwner()->SetBehaviour(bot, AI::GetBehaviourTypeForPointType(point->GetType()));
}
