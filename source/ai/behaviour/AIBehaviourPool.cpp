// The manager's pool of low-level behaviours: created on the first request of a type for which
// none is free, kept for the manager's life, bound to one bot at a time.
//
// Every type has a class but 6, the close-combat order that no class serves: a request for it
// binds nothing (the bot's behaviour is unbound, and the mood that asked decides again when it
// sees the bot unbound), so no request ever binds a behaviour of another type or one that another
// bot holds.
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourActionPoint.h"
#include "ai/behaviour/AIBehaviourAttackOpenSpace.h"
#include "ai/behaviour/AIBehaviourAttackOpenSpaceAnimal.h"
#include "ai/behaviour/AIBehaviourCirclingAnimal.h"
#include "ai/behaviour/AIBehaviourCloseCombatAnimal.h"
#include "ai/behaviour/AIBehaviourCloseCombatSpecial.h"
#include "ai/behaviour/AIBehaviourCover.h"
#include "ai/behaviour/AIBehaviourIdle.h"
#include "ai/behaviour/AIBehaviourPackStay.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBehaviourPathDynamic.h"
#include "ai/behaviour/AIBehaviourRandomPath.h"
#include "ai/behaviour/AIBehaviourSiegeAnimal.h"
#include "ai/behaviour/AIBehaviourSpecialAnimation.h"
#include "ai/behaviour/AIBehaviourSpecialTurn.h"
#include "ai/behaviour/AIBot.h"
#include "objects/ObjectTypes.h"

namespace {

// The classes of the pool by type; null for a type no class serves.
AIBehaviour* CreateBehaviour(AI* ai, AIBehaviourType type)
{
    switch (type) {
    case AIBT_PATH: return new AIBehaviourPath(ai);
    case AIBT_RANDOM_PATH: return new AIBehaviourRandomPath(ai);
    case AIBT_PATH_DYNAMIC: return new AIBehaviourPathDynamic(ai);
    case AIBT_ATTACK_OPEN_SPACE_ANIMAL: return new AIBehaviourAttackOpenSpaceAnimal(ai);
    case AIBT_CIRCLING_ANIMAL: return new AIBehaviourCirclingAnimal(ai);
    case AIBT_ACTION_POINT: return new AIBehaviourActionPoint(ai);
    case AIBT_OPEN_SPACE_ATTACK: return new AIBehaviourAttackOpenSpace(ai);
    case AIBT_COVER: return new AIBehaviourCover(ai);
    case AIBT_SIEGE_ANIMAL: return new AIBehaviourSiegeAnimal(ai);
    case AIBT_SPECIAL_ANIMATION: return new AIBehaviourSpecialAnimation(ai);
    case AIBT_IDLE: return new AIBehaviourIdle(ai);
    case AIBT_PACK_STAY: return new AIBehaviourPackStay(ai);
    case AIBT_SPECIAL_TURN: return new AIBehaviourSpecialTurn(ai);
    case AIBT_CLOSE_COMBAT_ANIMAL: return new AIBehaviourCloseCombatAnimal(ai);
    case AIBT_CLOSE_COMBAT_SPECIAL: return new AIBehaviourCloseCombatSpecial(ai);
    default: return nullptr;
    }
}

}  // namespace

AIBehaviourType AI::GetBehaviourTypeForPointType(unsigned long objectType)
{
    if (objectType == OT_AI_ACTION_POINT) return AIBT_ACTION_POINT;
    if (objectType == OT_AI_COVER_STATIC) return AIBT_COVER;
    return AIBT_NONE;
}

void AI::SetBehaviour(AIBot* bot, AIBehaviourType type, uint32_t param0, uint32_t param1, uint32_t param2)
{
    if (!bot) return;
    AIBehaviour* behaviour = type == AIBT_NONE ? nullptr : FindFreeBehaviour(type);
    if (!behaviour && type != AIBT_NONE) {
        behaviour = CreateBehaviour(this, type);
        if (behaviour) {
            m_behaviours.Add(behaviour);
            m_behaviour_cursor = m_behaviours.GetCount() - 1;
        }
    }
    bot->SetBehaviour(behaviour, behaviour ? param0 : 0);
    if (behaviour) {
        if (param1 != 0) bot->SendBehaviourParam(param1);
        if (param2 != 0) bot->SendBehaviourParam(param2);
    }
    BotUpdateCollision(bot);
}

AIBehaviour* AI::FindFreeBehaviour(AIBehaviourType type)
{
    const int count = m_behaviours.GetCount();
    for (int looked = 0; looked < count; ++looked) {
        if (m_behaviour_cursor >= count) m_behaviour_cursor = 0;
        AIBehaviour* behaviour = m_behaviours[m_behaviour_cursor];
        if (behaviour->GetType() == type && !behaviour->GetBot()) return behaviour;
        ++m_behaviour_cursor;
    }
    return nullptr;
}

void AI::ClearAllBehaviours()
{
    for (AIBehaviour* behaviour : m_behaviours) delete behaviour;
    m_behaviours.Free();
    m_behaviour_cursor = 0;
}

int32_t AI::GetBehaviourUsage(AIBehaviourType type) const
{
    if (type == AIBT_NONE) return 0;
    int32_t count = 0;
    for (const AIBehaviour* behaviour : m_behaviours)
        if (behaviour->GetType() == type && behaviour->GetBot()) ++count;
    return count;
}

AIBot* AI::GetNextBotWithBehaviour(AIBot* after, AIBehaviourType type) const
{
    int first = 0;
    if (after) {
        first = -1;
        for (int i = 0; i < m_bots.GetCount() && first < 0; ++i)
            if (m_bots[i] == after) first = i + 1;
        if (first < 0) return nullptr;
    }
    for (int i = first; i < m_bots.GetCount(); ++i) {
        AIBot* bot = m_bots[i];
        if (!bot->IsDeadOrHidden() && bot->GetBehaviourType() == type) return bot;
    }
    return nullptr;
}

int32_t AI::GetBotWithBehaviourNum(AIBot* bot, AIBehaviourType type) const
{
    int32_t position = 0;
    for (const AIBot* other : m_bots) {
        if (other->IsDeadOrHidden() || other->GetBehaviourType() != type) continue;
        if (other == bot) return position;
        ++position;
    }
    return -1;
}

// The character walks through its own kind only while a path, a special animation or a point
// drives it.
void AI::BotUpdateCollision(AIBot* bot)
{
    if (!bot) return;
    const int32_t type = bot->GetBehaviourType();
    const bool through = type == AIBT_PATH || type == AIBT_SPECIAL_ANIMATION || type == AIBT_ACTION_POINT;
    bot->SetCollision(!through, false);
}
