// The orders that send a bot running to a cover: the best one against its target, a dummy cover
// facing the way the player's side does, and a better one than the cover it holds.
#include <algorithm>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIBotVoices.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/Zone.h"
#include "objects/ObjectTypes.h"

namespace {

// A cover whose way in starts within 1.8 m is stepped into sideways, without the path's near-end
// message; any other is run to.
constexpr float kStepInRangeSq = 3.24f;
constexpr uint32_t kStepInWord =
    AIBehaviourPath::kFlagNoNearEndFeedback | ai_flags::kStage2 | AIBehaviourPath::kFlagStrafe;
constexpr uint32_t kRunShootingWord = ai_flags::kRun | AIBehaviourPath::kFlagShoot | ai_flags::kStage2;
constexpr uint32_t kDummyRunWord = ai_flags::kRun | ai_flags::kStage2;

constexpr float kDummyCoverRadius = 20.0f;
// How much a dummy cover's facing along the player's side is worth, in squared metres.
constexpr float kDummyFacingWeight = 10.0f;
constexpr float kBetterCoverRadius = 15.0f;
// A cover still shunned longer than this is no better cover.
constexpr float kBetterCoverMaxPenalty = 0.1f;
// The better cover's score: the target's distance counts most, the bot's own way less, the
// influence and the penalty on top.
constexpr float kTargetWeight = 0.8f;
constexpr float kWayWeight = 0.2f;
constexpr float kInfluenceWeight = 2.5f;
constexpr float kPenaltyWeight = 20.0f;
// The voice chain event of a bot moving up to a better cover.
constexpr int32_t kBetterCoverChainEvent = 27;
constexpr float kCoverPathRadius = 0.25f;
constexpr uint8_t kCoverPathMode = 1;

bool HostileToWorldPlayer(const AIBot* bot)
{
    const BaseActor* player = AI::GetWorldPlayer();
    return player && bot->GetActor() && AreTeamsHostile(bot->GetActor()->GetTeamID(), player->GetTeamID());
}

uint32_t TeamOf(const AIBot* bot) { return bot->GetActor() ? bot->GetActor()->GetTeamID() : 0u; }

// The bot, its old point let go, takes the cover and runs there on the path (`farWord` when the
// way in is not at hand).
void TakeCoverOnPath(AIBot* bot, AICoverStatic* cover, AIPathResult* path, uint32_t farWord)
{
    bot->SetBaseActionPoint(cover);
    AIBotFunctions::BotLockCoverAndNear(bot, cover);
    bot->SetPath(path, true);
    AI* ai = bot->GetManager();
    if (mtDistanceSq(bot->GetPosition(), cover->GetEnterPosition()) < kStepInRangeSq) {
        ai->SetBehaviour(bot, AIBT_PATH, kStepInWord);
    } else {
        ai->SetBehaviour(bot, AIBT_PATH, farWord);
        bot->SendBehaviourParamFloat(AIBC_ARRIVAL_DISTANCE, cover->GetEnterDistance(bot));
    }
    bot->SetAction(AIBA_RUN_TO_COVER);
    bot->ResetActionTime();
    bot->SetLastUsedCover(cover->GetIndex());
}

// A path to the cover's way in; a cover no path reaches is remembered as bad.
AIPathResult* PathIntoCover(AIBot* bot, AICoverStatic* cover, bool clearWeights, bool inZone)
{
    cover->PrepareEnterPosition();
    AIPathResult* path = AIBotFunctions::BotFindPath(bot, cover->GetEnterPosition(), clearWeights, inZone);
    if (!path) bot->CoverAddBad(cover->GetIndex());
    return path;
}

// The cover of the list with the lowest score (the first of equals); `score` answers false for one
// that does not qualify.
template <class F>
AICoverStatic* LowestScoring(AIEntitiesFunctions& entities, const AIEntitiesFunctions::CoverList& covers, F&& score)
{
    AICoverStatic* best = nullptr;
    float lowest = 0.0f;
    for (int32_t index : covers) {
        AICoverStatic* cover = entities.GetCover(index);
        float value = 0.0f;
        if (!cover || !score(index, cover, &value)) continue;
        if (!best || value < lowest) {
            best = cover;
            lowest = value;
        }
    }
    return best;
}

bool CoverInBotZone(const AIBot* bot, const AICoverStatic* cover)
{
    const AIZone* zone = bot->GetZone();
    return !zone || zone->PointInZone(cover->GetPosition());
}

}  // namespace

bool AIBotFunctions::BotRunToCover(AIBot* bot)
{
    AI* ai = bot->GetManager();
    const TransformObject* target = bot->GetTarget();
    if (!ai || !target) return false;
    AIEntitiesFunctions& entities = ai->GetEntities();
    float cost = 0.0f;
    const int32_t found = entities.CoverFindBest(bot->GetIndex(), target->GetPosition(), bot->GetZone(),
                                                 mtDistanceSq(bot->GetPosition(), target->GetPosition()), &cost);
    AICoverStatic* cover = entities.GetCover(found);
    if (!cover) return false;
    AIPathResult* path = PathIntoCover(bot, cover, false, true);
    if (!path) return false;
    BotSetTransitionFromPoint(bot);
    // The old point and the covers near it give way to the new ones.
    BotUnlockBaseActionPointAndNearReset(bot);
    TakeCoverOnPath(bot, cover, path, kRunShootingWord);
    return true;
}

bool AIBotFunctions::BotRunToDummyCover(AIBot* bot)
{
    AI* ai = bot->GetManager();
    if (!ai) return false;
    AIEntitiesFunctions& entities = ai->GetEntities();
    AIPathFinder* finder = ai->GetPathFinder();
    const VECTOR3 from = bot->GetPosition();
    const VECTOR3 side = ai->GetFriendlyGroupDirection();
    AIEntitiesFunctions::CoverList near;
    entities.CoverFindInRadius(bot->GetIndex(), from, kDummyCoverRadius, &near, true);
    AICoverStatic* best = LowestScoring(entities, near, [&](int32_t index, AICoverStatic* cover, float* score) {
        const float facing = mtDot(cover->GetDirection(), side);
        if (bot->CoverIsBad(index) || !(facing > 0.0f) || !CoverInBotZone(bot, cover)) return false;
        float way = mtDistanceSq(cover->GetPosition(), from);
        const float path =
            finder ? finder->GetPathDistance(cover->GetPosition(), from, kCoverPathRadius, false, kCoverPathMode) : -1.0f;
        if (path >= 0.0f) way = std::max(way, path * path);
        *score = way - kDummyFacingWeight * facing;
        return true;
    });
    if (!best) return false;
    AIPathResult* path = PathIntoCover(bot, best, true, false);
    // No path there: the cover is bad from now on, and the bot has no new order.
    if (!path) return false;
    const bool had_point = bot->GetBaseActionPoint() != nullptr;
    bot->SetTransitionMethod(BotGetTransitionMethod(bot));
    BotSetTransitionFromPoint(bot);
    if (had_point) {
        BotSendCustomParameter(bot, kLeavePoint);
        BotUnlockBaseActionPointAndNearReset(bot);
    }
    TakeCoverOnPath(bot, best, path, kDummyRunWord);
    return true;
}

bool AIBotFunctions::BotRunToBetterCover(AIBot* bot)
{
    AI* ai = bot->GetManager();
    AIPointBase* base = bot->GetBaseActionPoint();
    const TransformObject* target = bot->GetTarget();
    if (!ai || !base || base->GetType() != OT_AI_COVER_STATIC || !target) return false;
    AIEntitiesFunctions& entities = ai->GetEntities();
    const VECTOR3 from = bot->GetPosition();
    const VECTOR3 enemy = target->GetPosition();
    const float target_sq = mtDistanceSq(from, enemy);
    const float influence_sign = HostileToWorldPlayer(bot) ? 1.0f : -1.0f;
    AIEntitiesFunctions::CoverList near;
    entities.CoverFindInRadius(bot->GetIndex(), from, kBetterCoverRadius, &near, false);
    AICoverStatic* best = LowestScoring(entities, near, [&](int32_t index, AICoverStatic* cover, float* score) {
        const VECTOR3 at = cover->GetPosition();
        const float way_sq = mtDistanceSq(from, at);
        if (cover->GetPenaltyTime() > kBetterCoverMaxPenalty || way_sq > target_sq ||
            BotPointLockedByOther(bot, cover) || cover->CheckValidity(enemy) != AIPV_VALID ||
            !CoverInBotZone(bot, cover) || GetAliveEnemyBotInRadius(at, cover->GetPointRange(), TeamOf(bot)) >= 0 ||
            bot->CoverIsBad(index))
            return false;
        *score = kTargetWeight * mtDistanceSq(enemy, at) + kWayWeight * way_sq +
                 influence_sign * kInfluenceWeight * float(cover->GetInfluence(entities.GetInfluenceStamp())) +
                 kPenaltyWeight * cover->GetPenaltyTime();
        return true;
    });
    if (!best || best == base) return false;
    if (BotFromPointToCover(bot, best)) return true;
    AIPathResult* path = PathIntoCover(bot, best, false, true);
    if (!path) return false;
    BotSetTransitionFromPoint(bot);
    BotSendCustomParameter(bot, kLeavePoint);
    BotUnlockBaseActionPointAndNearReset(bot);
    TakeCoverOnPath(bot, best, path, kRunShootingWord);
    ai->GetVoices().SetSoundChainEvent(bot->GetIndex(), kBetterCoverChainEvent);
    return true;
}
