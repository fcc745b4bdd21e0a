// Orders to every bot at once (hide, freeze, thaw), and a driven character's death.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"

void AI::HideAllBots()
{
    for (AIBot* bot : m_bots)
        if (!bot->IsDeadOrHidden() && !bot->IsFreezed()) bot->Hide(true);
}

void AI::FreezeAllBots()
{
    for (AIBot* bot : m_bots)
        if (!bot->IsDeadOrHidden() && !bot->IsFreezed()) bot->Freeze();
}

void AI::UnfreezeAllBots()
{
    for (AIBot* bot : m_bots)
        if (bot->IsFreezed()) bot->Unfreeze();
}

void AI::KillActor(BaseActor* actor)
{
    if (!actor || !actor->IsAI()) return;
    // What the character was saying ends with it; its death cry follows.
    m_voices.StopPlayingSound(actor);
    AIBot* bot = GetBot(FindBot(actor));
    if (!bot) return;
    m_voices.PlayDeadVoice(bot->GetIndex());
    bot->ActorDead();
}
