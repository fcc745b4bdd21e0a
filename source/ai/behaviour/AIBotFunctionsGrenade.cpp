// The order to run from a grenade: to a spot 9 m out on the line from the grenade through the bot,
// when the bot can get there.
#include <memory>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"

namespace {

// Running at the upright stage.
constexpr uint32_t kFleeWord = ai_flags::kRun | ai_flags::kStage2;
// The bot's voice event that calls the grenade out.
constexpr int32_t kGrenadeSoundEvent = 24;
// The room a running body needs on the straight way out.
constexpr float kFleeBodyRadius = 0.25f;

}  // namespace

VECTOR3 AIBotFunctions::GrenadeFleePoint(const AIBot* bot, const VECTOR3& grenade)
{
    // The way out runs level: a grenade in the air above does not send the bot into the ground.
    VECTOR3 spot = grenade + DirectionAwayFrom(bot, grenade) * kGrenadeFleeDistance;
    spot.y = bot->GetPosition().y;
    return spot;
}

bool AIBotFunctions::BotHandleGrenade(AIBot* bot, const VECTOR3* grenade)
{
    AI* ai = bot ? bot->GetManager() : nullptr;
    AIPathGraph* graph = ai ? ai->GetPathGraph() : nullptr;
    if (!grenade || !graph) return false;
    const VECTOR3 spot = GrenadeFleePoint(bot, *grenade);
    if (graph->FullLineTest2Dr(bot->GetPosition(), spot, kFleeBodyRadius, nullptr, nullptr)) return false;
    std::unique_ptr<AIPathResult> path(BotFindPath(bot, spot, false, false));
    if (!path) return false;
    BotUnlockBaseActionPointAndNearReset(bot);
    bot->SetPath(path.release(), true);
    ai->SetBehaviour(bot, AIBT_PATH, kFleeWord);
    bot->SetAction(AIBA_ESCAPE_GRENADE);
    bot->ResetActionTime();
    bot->SetSoundEvent(kGrenadeSoundEvent);
    return true;
}
