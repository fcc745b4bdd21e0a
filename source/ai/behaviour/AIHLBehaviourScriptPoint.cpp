// The script mood's work at points: the way to the bot's initial point, the walk to its base
// point, and the work there until the point lets the bot go.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHLBehaviourScript.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/navigation/PathFinder.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"

namespace {

constexpr const char* kEnterEvent = "OnEnter";

// The template's walk or run and its stage (counted from 1), with phases.
uint32_t ActionPointWalkWord(const AIBot* bot)
{
    const BaseActor* actor = bot->GetActor();
    const AIMainParams& main = AI::GetXMLParameters()->GetTemplate(actor ? actor->GetAIXMLTemplate() : 0).main;
    return MovementFlagFromIndex(uint32_t(main.default_movement)) | StageFlagFromIndex1(uint32_t(main.default_stage)) |
           AIHLBehaviourScript::kPhasesWord;
}

}  // namespace

void AIHLBehaviourScript::GoToInitialObject()
{
    AIBot* bot = GetBot();
    BaseObject* object = nullptr;
    BaseObject* zone = nullptr;
    bot->GetInitialObject(&object, &zone);
    auto* point = dynamic_cast<AIPointBase*>(object);
    if (!point) {
        AIBotFunctions::BotSwitchToFreeAI(bot);
        AIBotFunctions::BotDoSomethingElse(bot);
        return;
    }
    point->PrepareEnterPosition();
    bot->SetAnimationPoint(nullptr);
    if (point->GetSpawn()) {
        // The bot starts on the point.
        bot->SetBaseActionPoint(point);
        point->SetLock(bot->GetIndex());
        SetBotAction(AIBA_ON_SPAWN_POINT);
    } else {
        WalkToInitialPoint(point);
    }
    bot->ResetActionTime();
    AIBotFunctions::BotSwitchToScriptAI(bot);
}

void AIHLBehaviourScript::WalkToInitialPoint(AIPointBase* point)
{
    AIBot* bot = GetBot();
    AIPathResult* path = AIBotFunctions::BotFindPath(bot, point->GetEnterPosition(), false, false);
    if (!path) {
        SetBotAction(AIBA_NONE);
        return;
    }
    bot->SetBaseActionPoint(point);
    // The path behaviour bound next takes it up; the behaviour it replaces need not hear of it.
    bot->SetPath(path, false);
    const float enter = point->GetEnterDistance(bot);
    if (point->GetType() == OT_AI_ACTION_POINT) {
        GetOwner()->SetBehaviour(bot, AIBT_PATH, ActionPointWalkWord(bot));
        bot->SendBehaviourParamFloat(AIBC_ARRIVAL_DISTANCE, enter);
        point->SetLock(bot->GetIndex());
    } else if (point->GetType() == OT_AI_COVER_STATIC) {
        AIBotFunctions::BotLockCoverAndNear(bot, point);
        if (mtDistanceSq(bot->GetPosition(), point->GetEnterPosition()) < kCoverNearSq) {
            GetOwner()->SetBehaviour(bot, AIBT_PATH, kCoverNearWord);
        } else {
            GetOwner()->SetBehaviour(bot, AIBT_PATH, kCoverFarWord);
            bot->SendBehaviourParamFloat(AIBC_ARRIVAL_DISTANCE, enter);
        }
        bot->SetLastUsedCover(point->GetIndex());
    }
    SetBotAction(AIBA_MOVE_TO_POINT);
}

void AIHLBehaviourScript::WalkToPoint(float dt)
{
    AIBot* bot = GetBot();
    AIPointBase* point = bot->GetBaseActionPoint();
    AIBehaviour* behaviour = bot->GetBehaviour();
    if (!point || bot->IsNewCommandSet() || (behaviour && behaviour->GetStatus() == AIBS_FAILED) ||
        bot->GetMostImportantFeedback() == AIFM_STUCK) {
        AIBotFunctions::BotDoSomethingElse(bot);
        return;
    }
    if (!behaviour || behaviour->GetStatus() != AIBS_RUNNING) {
        StartPointBehaviour(point, 0);
        return;
    }
    if (bot->GetMostImportantFeedback() == AIFM_NEAR_END) {
        ArriveAtPoint(point);
        return;
    }
    if (HandleAlertWhileWalking(point)) return;
    m_resend_timer -= dt;
    if (m_resend_timer > 0.0f) return;
    // A walk that has set off is reminded how near it must come.
    if (behaviour->GetType() == AIBT_PATH &&
        static_cast<AIBehaviourPath*>(behaviour)->GetState() == AIBehaviourPath::STATE_MOVING)
        bot->SendBehaviourParamFloat(AIBC_ARRIVAL_DISTANCE, point->GetEnterDistance(bot));
    m_resend_timer = g_global_rnd.FloatRand(kResendMin, kResendMin + kResendSpread);
}

void AIHLBehaviourScript::ArriveAtPoint(AIPointBase* point)
{
    AIBot* bot = GetBot();
    // A path point is passed on to the next linked point.
    if (point->IsPathPoint() && AIBotFunctions::BotFromPointToPoint(bot, true)) {
        point->OnEvent(kEnterEvent, bot->GetActor());
        return;
    }
    if (AIBotFunctions::BotPointLockedByOther(bot, point) || !point->getEnabled()) {
        point->OnEvent(kEnterEvent, bot->GetActor());
        AIBotFunctions::BotSwitchToFreeAI(bot);
        return;
    }
    point->SetLock(bot->GetIndex());
    StartPointBehaviour(point, 0);
}

bool AIHLBehaviourScript::HandleAlertWhileWalking(AIPointBase* point)
{
    AIBot* bot = GetBot();
    const float alert = bot->GetAlert();
    uint8_t kind = 0;
    const char* name = nullptr;
    if (alert >= AIBot::kAlertAlerted) {
        kind = AIPEK_ALERT;
        name = "Alert";
    } else if (alert >= AIBot::kAlertNervous) {
        kind = AIPEK_NERVOUS;
        name = "Nervous";
    } else {
        return false;
    }
    const EAIPointEventHandling handling = point->GetEventHandling(kind);
    if (handling != AIPEH_FREE_AI && handling != AIPEH_STORE_AND_FREE_AI) return false;
    AIBotFunctions::BotDoEventHandling(bot, handling, name);
    return true;
}

void AIHLBehaviourScript::WorkAtPoint()
{
    AIBot* bot = GetBot();
    if (bot->IsNewCommandSet()) {
        AIBotFunctions::BotSetTransitionFromPoint(bot);
        AIBotFunctions::BotSendCustomParameter(bot, AIBotFunctions::kLeavePoint);
        AIBotFunctions::BotDoSomethingElse(bot);
        return;
    }
    const AIBehaviour* behaviour = bot->GetBehaviour();
    if (behaviour && behaviour->GetStatus() == AIBS_RUNNING) {
        const int32_t feedback = bot->GetMostImportantFeedback();
        const uint8_t flags = feedback == AIFM_POINT_DONE ? 1 : feedback == AIFM_LEAVING ? 4 : 0;
        AIBotFunctions::BotHandleEventsInCurrentPoint(bot, flags);
        return;
    }
    LeaveFinishedPoint();
}

// The work is over: an action point passes the bot on to a linked cover or point, preferring a
// cover over a transition that protects against the target; otherwise the bot leaves for free AI.
void AIHLBehaviourScript::LeaveFinishedPoint()
{
    AIBot* bot = GetBot();
    AIPointBase* point = bot->GetBaseActionPoint();
    if (point && point->GetType() == OT_AI_ACTION_POINT &&
        (AIBotFunctions::BotFromPointToCover(bot, true, false) || AIBotFunctions::BotFromPointToPoint(bot, true) ||
         AIBotFunctions::BotFromPointToCover(bot, true, true)))
        return;
    if (point) AIBotFunctions::BotUnlockBaseActionPointAndNearReset(bot);
    AIBotFunctions::BotDoSomethingElse(bot);
    if (!bot->IsNewCommandSet()) AIBotFunctions::BotSwitchToFreeAI(bot);
}
