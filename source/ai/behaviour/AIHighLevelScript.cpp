// The high-level pass's side of the script mood: a scripted bot's pending command turned into a
// walk, a turn or a return to free AI.
//
// A move to a point linked from the current one goes over the link; any other searches a path.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/navigation/PathFinder.h"
#include "objects/ObjectTypes.h"

namespace {

// Movement words of the moves: run for a move and a run order, walk for a walk order, and the
// animated approach of a return over an animation point.
constexpr uint32_t kRunWord = 0x41;
constexpr uint32_t kWalkWord = 0x10;
constexpr uint32_t kAnimationPointWord = 0x8;
constexpr int32_t kTransitionMethodLeave = 1;
constexpr int8_t kAnglesAnimal = 1;
constexpr int8_t kAnglesHuman = 2;

// The command's target as an action point or cover; null for anything else.
AIPointBase* CommandPoint(const SAIBotCommand& command)
{
    // The type is tested before the cast, so other objects given as a target yield null and the
    // callers drop the command.
    TransformObject* target = command.target;
    if (!target || (target->GetType() != OT_AI_ACTION_POINT && target->GetType() != OT_AI_COVER_STATIC))
        return nullptr;
    return dynamic_cast<AIPointBase*>(target);
}

bool IsCover(const AIPointBase* point) { return point->GetType() == OT_AI_COVER_STATIC; }

// A cover is walked to its enter position, any other point to itself.
AIPathResult* PathToPoint(AIBot* bot, AIPointBase* point)
{
    VECTOR3 goal = point->GetPosition();
    if (IsCover(point)) {
        // Must run before the enter position is read on the next line.
        point->PrepareEnterPosition();
        goal = point->GetEnterPosition();
    }
    return AIBotFunctions::BotFindPath(bot, goal, false, true);
}

// The command is dropped.
bool Fail(AIBot* bot)
{
    // Also the normal end of a command that is done, such as the return to free AI. False then
    // only means that no move ended at its point.
    bot->SetAction(AIBA_NONE);
    bot->ResetActionTime();
    bot->ClearCommand();
    return false;
}

// Call it after the old point has been unlocked: a cover is locked here together with its
// neighbours, and a later unlock would release the new one.
void TakePoint(AIBot* bot, AIPointBase* point)
{
    bot->SetBaseActionPoint(point);
    bot->SetAction(AIBA_MOVE_TO_POINT);
    bot->ResetActionTime();
    if (!IsCover(point)) return;
    bot->SetLastUsedCover(point->GetIndex());
    AIBotFunctions::BotLockCoverAndNear(bot, point);
}

}  // namespace

// Works in two phases. The first call after a new command starts it; later calls watch the
// feedback that `HighLevelGatherInfo` collected and finish the command when its behaviour ends.
bool AIHighLevel::HighLevelScriptCommands(AIBot* bot)
{
    const SAIBotCommand& command = bot->GetCommand();
    // Only a manager's bot can be given behaviours.
    if (!bot->GetManager()) return Fail(bot);
    if (bot->IsNewCommandSet()) {
        // Cleared before the command is started, so the following steps go to the feedback part
        // instead of starting it again.
        bot->ClearNewCommandFlag();
        switch (command.type) {
        case SAIBotCommand::TYPE_MOVE:
        case SAIBotCommand::TYPE_WALK_TO:
        case SAIBotCommand::TYPE_RUN_TO:
            return ScriptMove(bot);
        case SAIBotCommand::TYPE_TURN:
            return ScriptTurn(bot);
        case SAIBotCommand::TYPE_FREE_AI:
            AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
            AIBotFunctions::BotSwitchToFreeAI(bot);
            return Fail(bot);
        case SAIBotCommand::TYPE_STORED_STATE:
            return ScriptBackToStoredPoint(bot);
        default:
            return Fail(bot);
        }
    }
    const int32_t feedback = bot->GetMostImportantFeedback();
    // Still under way. A bot without any behaviour counts as finished, since no feedback could
    // come from it.
    if (feedback != AIFM_FINISHED && feedback != AIFM_NEAR_END && bot->GetBehaviour()) return false;
    // With a nonzero param a move stops being a command near its end and the bot stays scripted at
    // its point. With param 0, or on a plain finish, the bot goes to free AI below.
    if (command.param != 0 && feedback == AIFM_NEAR_END) {
        AIPointBase* point = CommandPoint(command);
        if (command.type != SAIBotCommand::TYPE_MOVE || !point) return Fail(bot);
        bot->SetAction(AIBA_MOVE_TO_POINT);
        bot->ResetActionTime();
        bot->SetBaseActionPoint(point);
        // Not `Fail`, which would also wipe the move action just set.
        bot->ClearCommand();
        return true;
    }
    AIBotFunctions::BotSwitchToFreeAI(bot);
    return Fail(bot);
}

bool AIHighLevel::ScriptMove(AIBot* bot)
{
    const SAIBotCommand& command = bot->GetCommand();
    AIPointBase* point = CommandPoint(command);
    if (!point) return Fail(bot);
    // False because the move over the link has only begun; its end shows up later as feedback.
    if (AIBotFunctions::BotFromPointToPoint(bot, point)) return false;
    // The old point is given up before the lock test and the path search, so a move that fails
    // below leaves the bot without its locks.
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
    if (IsCover(point) && AIBotFunctions::BotPointLockedByOther(bot, point)) return Fail(bot);
    AIPathResult* path = PathToPoint(bot, point);
    if (!path) return Fail(bot);
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
    // The path is in place before the path behaviour is set, and the arrival distance follows
    // because it is sent to that new behaviour.
    bot->SetPath(path, true);
    const uint32_t word = command.type == SAIBotCommand::TYPE_WALK_TO ? kWalkWord : kRunWord;
    bot->GetManager()->SetBehaviour(bot, AIBT_PATH, word);
    bot->SendBehaviourParamFloat(AIBC_ARRIVAL_DISTANCE, point->GetEnterDistance(bot));
    TakePoint(bot, point);
    return false;
}

bool AIHighLevel::ScriptTurn(AIBot* bot)
{
    const SAIBotCommand& command = bot->GetCommand();
    TransformObject* target = command.target;
    // Any object will do as a turn target; it need not be a point or a cover.
    if (!target) return Fail(bot);
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
    bot->GetManager()->SetBehaviour(bot, AIBT_SPECIAL_TURN);
    // The coordinates are those at the start of the turn; the object itself is sent last as the
    // event argument.
    const VECTOR3 at = target->GetPosition();
    bot->SendBehaviourParamFloat(AIBC_WAIT_TIME, command.value);
    bot->SendBehaviourParamFloat(AIBC_POINT_X, at.x);
    bot->SendBehaviourParamFloat(AIBC_POINT_Y, at.y);
    bot->SendBehaviourParamFloat(AIBC_POINT_Z, at.z);
    bot->SendBehaviourParamObject(AIBC_EVENT_ARGUMENT, target);
    return false;
}

bool AIHighLevel::ScriptBackToStoredPoint(AIBot* bot)
{
    const SAIBotCommand& command = bot->GetCommand();
    AIPointBase* point = CommandPoint(command);
    if (!point) return Fail(bot);
    // Tested for covers and other points alike. A taken point sends the bot to free AI, while a
    // missing point or path only drops the command.
    if (AIBotFunctions::BotPointLockedByOther(bot, point)) {
        AIBotFunctions::BotSwitchToFreeAI(bot);
        return Fail(bot);
    }
    AIPathResult* path = PathToPoint(bot, point);
    if (!path) return Fail(bot);
    // Unlocked only once a path exists, so a failed search leaves the bot's present locks in
    // place, unlike in `ScriptMove`.
    AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
    bot->SetPath(path, true);
    bot->SetBaseActionPoint(point);
    // Null when the command carries no animation point; that clears the bot's animation point and
    // selects its default movement word below.
    AIAnimationPoint* animation = dynamic_cast<AIAnimationPoint*>(command.object);
    bot->SetAnimationPoint(animation);
    // A bot without an actor gets the human angles.
    const bool animal = bot->GetActor() && bot->GetActor()->GetType() == OT_ANIMAL;
    bot->SetTransitionMethod(kTransitionMethodLeave);
    bot->SetTransitionAngles(animal ? kAnglesAnimal : kAnglesHuman);
    const uint32_t word = animation ? kAnimationPointWord : AIBotFunctions::BotGetDefaultMoveParameters(bot);
    bot->GetManager()->SetBehaviour(bot, AIBT_PATH, word);
    bot->SendBehaviourParamFloat(AIBC_ARRIVAL_DISTANCE, point->GetEnterDistance(bot));
    // Last, so that a cover is locked after the unlock above.
    TakePoint(bot, point);
    return false;
}
