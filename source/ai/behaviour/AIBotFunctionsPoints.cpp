// The point orders the moods share: paths to a goal, releasing and locking points, and what a
// point asks of the bot for an event.
#include <memory>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/Zone.h"

namespace {

// The search's radius round the goal and the clearance a path keeps.
constexpr float kSearchRadius = 0.5f;
constexpr float kSafeRadius = 0.75f;
constexpr uint8_t kSearchMode = 1;

// The points near a cover are the covers within this distance of it.
constexpr float kNearCoverRadius = 1.8f;

// Without a manager the shared instance serves, and that may be missing as well, so callers must
// expect null.
AIEntitiesFunctions* EntitiesOf(const AIBot* bot)
{
    AI* ai = bot->GetManager();
    return ai ? &ai->GetEntities() : AIEntitiesFunctions::GetInstance();
}

// The free covers near the position join the bot's near points and are locked for it.
void LockCoversNear(AIBot* bot, const VECTOR3& position)
{
    AIEntitiesFunctions* entities = EntitiesOf(bot);
    if (!entities) return;
    entities->CoverFindInRadius(-1, position, kNearCoverRadius, bot->GetNearPoints(), true);
    // The same list is what UnlockNearCoversAndReset later releases by, so it has to hold whatever
    // was locked here.
    entities->PointsLock(bot->GetIndex(), *bot->GetNearPoints());
}

}  // namespace

// Base point and locks are not touched, so a caller that gives up the point has to release them
// itself, as BotDoEventHandling does.
void AIBotFunctions::BotDoSomethingElse(AIBot* bot)
{
    if (AI* ai = bot->GetManager()) {
        ai->SetBehaviour(bot, AIBT_NONE);
    } else {
        bot->SetBehaviour(nullptr, 0);
    }
    bot->SetAction(AIBA_NONE);
    bot->ResetActionTime();
}

void AIBotFunctions::BotUnlockBaseActionPointAndNearReset(AIBot* bot)
{
    BotUnlockBaseActionPoint(bot);
    UnlockNearCoversAndReset(bot);
}

void AIBotFunctions::UnlockNearCoversAndReset(AIBot* bot)
{
    // The release goes by the list and must come before Free; emptied first, the covers would stay
    // locked with no record of them.
    if (AIEntitiesFunctions* entities = EntitiesOf(bot)) entities->PointsUnlock(bot->GetIndex(), *bot->GetNearPoints());
    bot->GetNearPoints()->Free();
}

// A null point is ignored. The neighbours are locked along with the point, so IsUsable refuses
// them to other bots too.
void AIBotFunctions::BotLockCoverAndNear(AIBot* bot, AIPointBase* point)
{
    if (!point) return;
    point->SetLock(bot->GetIndex());
    LockCoversNear(bot, point->GetPosition());
}

void AIBotFunctions::LockNearCovers(AIBot* bot) { LockCoversNear(bot, bot->GetPosition()); }

bool AIBotFunctions::BotPointLockedByOther(const AIBot* bot, const AIPointBase* point)
{
    // The bot's own lock does not count, so BotRunToBetterCover can still score the cover the bot
    // holds and find that nothing beats it.
    return point->IsLocked() && !point->IsLockOnly(bot->GetIndex());
}

void AIBotFunctions::BotSetTransitionFromPoint(AIBot* bot)
{
    BotSetTransitionIfNotSet(bot, BotGetTransitionAngles(bot), BotGetTransitionMethod(bot));
}

// The caller owns the path it gets and has to hand it on or free it; null means there is no usable
// way.
AIPathResult* AIBotFunctions::BotFindPath(AIBot* bot, const VECTOR3& goal, bool clearWeights, bool inZone)
{
    AIPathFunctions* functions = AIPathFunctions::GetInstance();
    if (!functions || !functions->GetPathFinder()) return nullptr;
    if (clearWeights) {
        functions->ClearPathgraphWeights();
    } else {
        functions->UpdatePathgraphWeights(-1);
    }
    auto result = std::make_unique<AIPathResult>();
    const VECTOR3 from = bot->GetPosition();
    // A bot without a zone gets the unrestricted search even when inZone is set.
    AIZone* zone = inZone ? bot->GetZone() : nullptr;
    const int status = zone ? functions->FindPathInZone(from, goal, kSearchRadius, zone, *result, kSafeRadius, kSearchMode)
                            : functions->FindPath(from, goal, kSearchRadius, *result, kSafeRadius, kSearchMode);
    // A search that reports success but yields no nodes counts as a failure too; the unused result
    // is freed on return.
    if (status != AIPFR_OK || result->result != AIPFR_OK || result->nodes.GetCount() == 0) return nullptr;
    return result.release();
}

void AIBotFunctions::BotDoEventHandling(AIBot* bot, EAIPointEventHandling kind, const char* name)
{
    switch (kind) {
    case AIPEH_STORE_AND_FREE_AI:
        // Saved before the switch to free AI below, so that the scripted state is what gets
        // stored.
        if (bot->GetScripted() == AIBot::kScriptAI) bot->StoredState_Save();
        [[fallthrough]];
    case AIPEH_FREE_AI: {
        BotSwitchToFreeAI(bot);
        AIPointBase* point = bot->GetBaseActionPoint();
        // A bot still on its way to the point has nothing to play its way out of.
        if (point && point->IsInPosition()) BotSetTransitionFromPoint(bot);
        // Notice, release and then the cleared behaviour: the point's behaviour has to be there to
        // hear the notice.
        BotSendCustomParameter(bot, kLeavePoint);
        BotUnlockBaseActionPointAndNearReset(bot);
        BotDoSomethingElse(bot);
        break;
    }
    case AIPEH_NEXT_POINT:
    case AIPEH_NEXT_POINT_ONLY:
        // The tries run in order and stop at the first success: the nearest linked cover, which
        // needs a target, then an action point, then a linked cover even without target or
        // animation.
        if (BotMoveOnToNearestCover(bot) || BotFromPointToPoint(bot, true) || BotFromPointToCover(bot, true, true))
            break;
        // This is the one difference between the two kinds: AIPEH_NEXT_POINT_ONLY gives up here,
        // while the other turns the bot over to free AI.
        if (kind == AIPEH_NEXT_POINT) BotDoEventHandling(bot, AIPEH_FREE_AI, name);
        break;
    case AIPEH_SCRIPT_EVENT: {
        BaseActor* actor = bot->GetActor();
        if (AIPointBase* point = bot->GetBaseActionPoint()) point->OnEvent(name, actor);
        if (actor) actor->OnEvent(name, actor);
        break;
    }
    default:
        break;
    }
}

// At most one event is acted on in a call, in the order alert, enemy feedback, validity; true
// means that one was.
bool AIBotFunctions::BotHandleEventsInCurrentPoint(AIBot* bot, uint8_t flags)
{
    AIPointBase* point = bot->GetBaseActionPoint();
    if (!point) return false;
    const auto ask = [&](uint8_t kind, const char* name) {
        const EAIPointEventHandling handling = point->GetEventHandling(kind);
        // Zero means the point has no handling for this event, and the next check gets its turn.
        if (handling == 0) return false;
        BotDoEventHandling(bot, handling, name);
        return true;
    };
    // An alerted bot is not asked about the nervous event, even when the point handles only that
    // one.
    if (bot->GetAlert() >= AIBot::kAlertAlerted) {
        if (ask(AIPEK_ALERT, "Alert")) return true;
    } else if (bot->GetAlert() >= AIBot::kAlertNervous) {
        if (ask(AIPEK_NERVOUS, "Nervous")) return true;
    }
    const int32_t feedback = bot->GetMostImportantFeedback();
    if (feedback == AIFM_ENEMY_CLOSE || feedback == AIFM_ENEMY_ARC_CLOSE) {
        if (ask(AIPEK_ENEMY_ARC_CLOSE, "OnEnemyArcClose")) return true;
    } else if (feedback == AIFM_ENEMY_FAR) {
        if (ask(AIPEK_ENEMY_FAR, "OnEnemyFar")) return true;
    }
    // With flags 5, a point that handles AIPEK_NOT_VALID ends the call here; otherwise the check
    // for 4 below still runs.
    if ((flags & 1) && ask(AIPEK_NOT_VALID, "OnNotValid")) return true;
    if (flags & 4) {
        // The point hears of it even when it handles nothing.
        BotDoEventHandling(bot, point->GetEventHandling(AIPEK_ACTIVATE), "OnNotValidScript");
        return true;
    }
    return false;
}
