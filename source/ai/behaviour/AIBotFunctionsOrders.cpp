// The plain orders of the moods: a staggered wait, the open-space attack, runs to the target and
// into the zone, and when to leave a cover.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/Zone.h"

namespace {

constexpr uint32_t kRunToTargetWord = ai_flags::kRun | ai_flags::kStage2;
// Into the zone the bot runs at the upright stage, shooting on the way.
constexpr uint32_t kRunToZoneWord = ai_flags::kRun | AIBehaviourPath::kFlagShoot | ai_flags::kStage2;
// A bot leaves its cover after this many seconds with the player in front of it...
constexpr float kCoverStay = 5.0f;
// ... and 2 s sooner for each unit the player's direction falls below 45 degrees off its facing.
constexpr float kCoverFront = 0.707f;
constexpr float kCoverSideWeight = 2.0f;

void StartAction(AIBot* bot, uint8_t action)
{
    bot->SetAction(action);
    bot->ResetActionTime();
}

}  // namespace

void AIBotFunctions::BotWait(AIBot* bot)
{
    AIHighLevel* pass = bot->GetManager() ? &bot->GetManager()->GetHighLevel() : AIHighLevel::GetInstance();
    bot->SetWaitFrames(pass ? pass->GetWaitFrames() : 0);
    StartAction(bot, AIBA_STAGGERED_WAIT);
    if (AI* ai = bot->GetManager()) ai->SetBehaviour(bot, AIBT_NONE);
    else bot->SetBehaviour(nullptr, 0);
    if (pass) pass->IncWaitFrames();
}

void AIBotFunctions::BotAttackFromOpenSpace(AIBot* bot)
{
    AI* ai = bot->GetManager();
    if (!ai) return;
    bot->SetLastUsedCover(-1);
    ai->SetBehaviour(bot, AIBT_OPEN_SPACE_ATTACK);
    StartAction(bot, AIBA_ATTACK_OPEN_SPACE);
}

bool AIBotFunctions::BotRunToTarget(AIBot* bot)
{
    AI* ai = bot->GetManager();
    const TransformObject* target = bot->GetTarget();
    if (!ai || !target) return false;
    const AIZone* zone = bot->GetZone();
    if (zone && !zone->PointInZone(target->GetPosition())) return false;
    AIPathResult* path = BotFindPath(bot, target->GetPosition(), false, true);
    if (!path) return false;
    BotSetTransitionFromPoint(bot);
    bot->SetPath(path, true);
    ai->SetBehaviour(bot, AIBT_PATH, kRunToTargetWord);
    StartAction(bot, AIBA_RUN_TO_TARGET);
    return true;
}

bool AIBotFunctions::BotRunToZone(AIBot* bot)
{
    AI* ai = bot->GetManager();
    AIZone* zone = bot->GetZone();
    AIPathGraph* graph = ai ? ai->GetPathGraph() : nullptr;
    if (!zone || !graph) return false;
    int index = -1;
    VECTOR3 inside(0.0f, 0.0f, 0.0f);
    if (!graph->FindPointInZone(bot->GetPosition(), zone, index, &inside)) return false;
    AIPathResult* path = BotFindPath(bot, inside, false, false);
    if (!path) return false;
    bot->SetPath(path, true);
    ai->SetBehaviour(bot, AIBT_PATH, kRunToZoneWord);
    StartAction(bot, AIBA_RUN_TO_ZONE);
    return true;
}

bool AIBotFunctions::BotDecideIfLeaveCover(AIBot* bot)
{
    AIPointBase* point = bot->GetBaseActionPoint();
    AIBehaviour* behaviour = bot->GetBehaviour();
    if (!point || !behaviour) return true;
    float sooner = 0.0f;
    const BaseActor* player = AI::GetWorldPlayer();
    if (player && bot->GetActor() && AreTeamsHostile(bot->GetActor()->GetTeamID(), player->GetTeamID())) {
        // A player standing on the cover gives no direction: he counts as beside it.
        const float front = mtDot(Normalize(player->GetPosition() - point->GetPosition()), point->GetDirection());
        sooner = kCoverSideWeight * (kCoverFront - front);
    }
    return behaviour->GetElapsedTime() > kCoverStay - sooner;
}
