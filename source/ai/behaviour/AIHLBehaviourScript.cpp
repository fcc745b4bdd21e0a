/*
 * Picks the work of each step from the bot's action: the handlers set the action that selects the
 * next handler, and StartPointBehaviour is where the ways to a point end, by spawning or by
 * walking. The only state kept here is the resend timer, which the walk counts down.
 */
#include "ai/behaviour/AIHLBehaviourScript.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIPointBase.h"
#include "foundation/scStream.h"

bool AIHLBehaviourScript::SaveState(scStream& stream) { return stream.WriteFloat(m_resend_timer); }

bool AIHLBehaviourScript::LoadState(scStream& stream)
{
    float timer = 0.0f;
    if (!stream.ReadFloat(timer)) return false;
    m_resend_timer = timer;
    return true;
}

void AIHLBehaviourScript::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    // At zero, the first walk step that reaches the countdown resends at once.
    if (bot) m_resend_timer = 0.0f;
}

void AIHLBehaviourScript::AdvanceTime(float dt)
{
    AIBot* bot = GetBot();
    if (!bot) return;
    if (bot->IsNewCommandSet() && (bot->GetAction() == AIBA_NONE || bot->GetAction() == AIBA_INITIAL_POINT)) {
        AIBotFunctions::BotDoSomethingElse(bot);
        // Set after the call above so that the switch below reads the command in this same step.
        SetBotAction(AIBA_READ_COMMAND);
    }
    switch (bot->GetAction()) {
    case AIBA_READ_COMMAND:
        GetOwner()->GetHighLevel().HighLevelScriptCommands(bot);
        break;
    case AIBA_INITIAL_POINT:
        GoToInitialObject();
        break;
    case AIBA_ON_SPAWN_POINT:
        StartOnSpawnPoint();
        break;
    case AIBA_MOVE_TO_POINT:
        WalkToPoint(dt);
        break;
    case AIBA_STAGGERED_WAIT:
        WaitFrames();
        break;
    case AIBA_AT_POINT:
        WorkAtPoint();
        break;
    default:
        break;
    }
}

// Near its point the bot is about to take it up: a hit reaction would only delay it.
bool AIHLBehaviourScript::OnHitAnimation()
{
    AIBot* bot = GetBot();
    AIPointBase* point = bot ? bot->GetBaseActionPoint() : nullptr;
    if (!point || bot->GetAction() != AIBA_MOVE_TO_POINT) return false;
    // An enter distance of 2 gives a reach of 2.2, compared squared as 4.84.
    const float reach = kHitIgnoreEnterDistances * point->GetEnterDistance(bot);
    return mtDistanceSq(bot->GetPosition(), point->GetPosition()) < reach * reach;
}

void AIHLBehaviourScript::StartOnSpawnPoint()
{
    AIBot* bot = GetBot();
    AIPointBase* point = bot->GetBaseActionPoint();
    if (!point) {
        AIBotFunctions::BotDoSomethingElse(bot);
        return;
    }
    StartPointBehaviour(point, AIBC_SPAWN_AT_POINT);
}

void AIHLBehaviourScript::WaitFrames()
{
    AIBot* bot = GetBot();
    // A count of 2 waits two steps, and the third moves on.
    if (bot->GetWaitFrames() > 0) {
        bot->SetWaitFrames(uint8_t(bot->GetWaitFrames() - 1));
        return;
    }
    AIBotFunctions::BotDoSomethingElse(bot);
}

void AIHLBehaviourScript::StartPointBehaviour(AIPointBase* point, uint32_t param)
{
    // The point's type chooses the behaviour, so the point must not be null.
    GetOwner()->SetBehaviour(GetBot(), AI::GetBehaviourTypeForPointType(point->GetType()), param);
    SetBotAction(AIBA_AT_POINT);
}
