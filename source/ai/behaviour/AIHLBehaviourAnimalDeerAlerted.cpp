/*
 * Keeps the fleeing random path bound and sets the alert of an animal that has left its zone.
 */
#include "ai/behaviour/AIHLBehaviourAnimalDeerAlerted.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalMood.h"
#include "ai/navigation/Zone.h"

void AIHLBehaviourAnimalDeerAlerted::Start(AIBot* bot)
{
    AIHLBehaviour::Start(bot);
    SetBotAction(AIBA_NONE);
}

void AIHLBehaviourAnimalDeerAlerted::AdvanceTime(float)
{
    AIBot* bot = GetBot();
    if (!bot || ai_animal_mood::HandOverNewCommand(*GetOwner(), *bot)) return;
    // A change of either the behaviour or the action starts the path anew; while both match, the
    // running path is left alone.
    if (bot->GetBehaviourType() != AIBT_RANDOM_PATH || bot->GetAction() != AIBA_WANDER) {
        ai_animal_mood::SetTransition(*bot);
        SetBotAction(AIBA_WANDER);
        GetOwner()->SetBehaviour(bot, AIBT_RANDOM_PATH, kRunWord, AIBC_FLEE_PLAYER);
    }
    const AIZone* zone = bot->GetZone();
    if (zone && !zone->PointInZone(bot->GetPosition())) bot->SetAlert(kOutsideZoneAlert);
}
