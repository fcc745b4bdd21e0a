// Whether a bot can fight its target at close range now, or should first run to the player.
//
// Answers against the player are cached for half a second (the bot's update forgets the cache
// after 10 s), except the answer for a player within reach on a clear line, which is cheap to find
// again.
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

constexpr int32_t kBehaviourCloseCombat = 6;
// Within 2 units a fight needs no run; within √2 it needs no cache either.
constexpr float kReachSq = 4.0f;
constexpr float kTouchSq = 2.0f;
constexpr float kMaxHeightDifference = 1.0f;
constexpr float kCacheLife = 0.5f;
constexpr int32_t kNoCache = -1;
// A run is worth it while the path is at most about 5 % longer than the straight line.
constexpr float kPathDetourFactor = 1.1f;
constexpr float kPathSearchRadius = 0.5f;


bool Blocked(const AI& ai, const VECTOR3& a, const VECTOR3& b)
{
    const AIPathGraph* graph = ai.GetPathGraph();
    return !graph || graph->FullLineTest2D(a, b);
}

// The answer remembered for the next half second.
AICloseCombatCheck Cached(AIBot* bot, AICloseCombatCheck answer)
{
    bot->SetCCCheck(answer);
    return answer;
}

}  // namespace

AICloseCombatCheck AIBotFunctions::BotCanCloseCombat(AIBot* bot, bool vsPlayer)
{
    AI* ai = AI::GetInstance();
    if (!ai || !bot->GetActor()) return AICC_NO;
    if (!(ai->GetCloseCombatFlags() & (AI::kCloseCombatVsPlayer | AI::kCloseCombatVsAI))) return AICC_NO;
    BaseActor* player = AI::GetWorldPlayer();
    if (!vsPlayer && (!player || bot->GetTarget() != player)) return CloseCombatVsBot(bot);
    return CloseCombatVsPlayer(bot);
}

AICloseCombatCheck AIBotFunctions::CloseCombatVsBot(AIBot* bot)
{
    AI& ai = *AI::GetInstance();
    const uint8_t flags = ai.GetCloseCombatFlags();
    if (!(flags & AI::kCloseCombatVsAI)) return AICC_NO;
    auto* target = dynamic_cast<BaseActor*>(bot->GetTarget());
    if (!target || target->GetType() != OT_ACTOR || target->IsDead()) return AICC_NO;
    const VECTOR3 from = bot->GetPosition();
    const VECTOR3 to = target->GetPosition();
    const float d2 = mtDistanceSq(from, to);
    const float run = ai.GetCloseCombatRunDistanceAI();
    if ((d2 > kReachSq && !(flags & AI::kCloseCombatRunVsAI)) || d2 > run * run ||
        std::fabs(from.y - to.y) > kMaxHeightDifference || Blocked(ai, from, to))
        return AICC_NO;
    const AIBot* other = target->GetAIBotIndex() == -1 ? nullptr : ai.GetBot(target->GetAIBotIndex());
    if (!other) return AICC_NO;
    // A bot already fighting someone else is left to that fight.
    if (other->GetBehaviourType() == kBehaviourCloseCombat)
        return other->GetTarget() == bot->GetActor() ? AICC_FIGHT : AICC_NO;
    return AICC_FIGHT;
}

AICloseCombatCheck AIBotFunctions::CloseCombatVsPlayer(AIBot* bot)
{
    AI& ai = *AI::GetInstance();
    const uint8_t flags = ai.GetCloseCombatFlags();
    if (!(flags & AI::kCloseCombatVsPlayer)) return AICC_NO;
    BaseActor* player = AI::GetWorldPlayer();
    if (!player || !AreTeamsHostile(bot->GetActor()->GetTeamID(), player->GetTeamID())) return Cached(bot, AICC_NO);
    if (bot->GetCCCheck() != kNoCache && bot->GetCCCheckTime() <= kCacheLife)
        return AICloseCombatCheck(bot->GetCCCheck());
    const VECTOR3 from = bot->GetPosition();
    const VECTOR3 to = player->GetPosition();
    const float d2 = mtDistanceSq(from, to);
    const float run = ai.GetCloseCombatRunDistance();
    if (d2 > kReachSq &&
        (ai.GetPlayerTracking().IsAnyBotCloseCombatToPlayer(bot) || !(flags & AI::kCloseCombatRunVsPlayer)))
        return Cached(bot, AICC_NO);
    if (d2 >= run * run || std::fabs(from.y - to.y) > kMaxHeightDifference) return Cached(bot, AICC_NO);
    if (!Blocked(ai, from, to)) {
        if (d2 >= kTouchSq) bot->SetCCCheck(kNoCache);
        return AICC_FIGHT;
    }
    if (d2 < kTouchSq) bot->SetCCCheck(kNoCache);
    // A blocked line: a run round the obstacle when the path is barely longer.
    if (bot->GetTarget() == player && ai.GetPathFinder()) {
        const float path = ai.GetPathFinder()->GetPathDistance(from, to, kPathSearchRadius, false, 1);
        if (path > -1.0f && path < run && d2 * kPathDetourFactor >= path * path)
            return Cached(bot, AICC_RUN_TO_PLAYER);
    }
    return Cached(bot, AICC_NO);
}

// ---- The close-combat order

namespace {

// A run to the player for close combat.
constexpr uint32_t kCloseCombatRunWord = ai_flags::kRun | ai_flags::kStage2;

// The bot has let its points go.
void BeginCloseCombat(AIBot* bot)
{
    bot->GetManager()->SetBehaviour(bot, AIBT_CLOSE_COMBAT);
    bot->SetAction(AIBA_IN_CLOSE_COMBAT);
    bot->ResetActionTime();
}

bool HostileToPlayer(const AIBot* bot)
{
    const BaseActor* player = AI::GetWorldPlayer();
    return player && bot->GetActor() && AreTeamsHostile(bot->GetActor()->GetTeamID(), player->GetTeamID());
}

}  // namespace

bool AIBotFunctions::BotCloseCombat(AIBot* bot, int8_t mode, AICloseCombatCheck)
{
    if (!bot->GetManager() || !bot->GetActor()) return false;
    if ((mode == 1 || mode == -1) && HostileToPlayer(bot)) {
        const AICloseCombatCheck check = BotCanCloseCombat(bot, true);
        if (check == AICC_FIGHT) {
            BotUnlockBaseActionPointAndNearReset(bot);
            bot->SetPlayerAsCurrentTarget();
            BeginCloseCombat(bot);
            return true;
        }
        if (check == AICC_RUN_TO_PLAYER) {
            if (AIPathResult* path = BotFindPath(bot, AI::GetWorldPlayer()->GetPosition(), true, false)) {
                BotSetTransitionFromPoint(bot);
                bot->SetPath(path, true);
                bot->GetManager()->SetBehaviour(bot, AIBT_PATH, kCloseCombatRunWord);
                bot->SetAction(AIBA_RUN_TO_CLOSE_COMBAT);
                bot->ResetActionTime();
                bot->SetPlayerAsCurrentTarget();
                return true;
            }
        }
    }
    if (mode != 0 && mode != -1) return false;
    if (BotCanCloseCombat(bot, false) != AICC_FIGHT) return false;
    BotUnlockBaseActionPointAndNearReset(bot);
    BeginCloseCombat(bot);
    return true;
}
