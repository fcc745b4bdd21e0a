/*
 * Steps a small state machine whose state is the type of the bot's bound behaviour: with nothing
 * bound it starts the first idle, idle and random path replace each other, and anything else is
 * dropped. A new command is handed over before any of this. Each change waits until the bot's
 * action time passes the timer set when the running part began. Start must have run with a bot, as
 * it fetches the block of times.
 */
#include "ai/behaviour/AIHLBehaviourAnimalWander.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIHLAnimalMood.h"
#include "foundation/RndGen.h"

void AIHLBehaviourAnimalWander::Start(AIBot* bot)
{
    AIHLBehaviourAnimalWindDown::Start(bot);
    // The steps below read the block without testing it.
    if (bot) m_block = FetchBlock(m_style.block);
}

void AIHLBehaviourAnimalWander::AdvanceTime(float)
{
    AIBot* bot = GetBot();
    if (!bot || ai_animal_mood::HandOverNewCommand(*GetOwner(), *bot)) return;
    switch (bot->GetBehaviourType()) {
    case AIBT_NONE:
        // Once asked to finish, nothing is started, so CanFinish can stay true.
        if (!IsFinishRequested()) StartFirstIdle();
        break;
    case AIBT_IDLE:
        if (IsFinishRequested()) {
            Drop();
        } else {
            IdleOrWander();
        }
        break;
    case AIBT_RANDOM_PATH:
        WanderOrStop();
        break;
    default:
        Drop();
        break;
    }
}

void AIHLBehaviourAnimalWander::StartFirstIdle()
{
    GetOwner()->SetBehaviour(GetBot(), AIBT_IDLE, m_style.idle_word);
    SetBotAction(AIBA_IDLE);
    SetTimer(m_style.prey ? g_global_rnd.FloatRand(m_block->idle_min_time, m_block->idle_max_time)
                          : kFirstIdleMin + g_global_rnd.FloatRand(0.0f, kFirstIdleSpread));
}

// An idle that has not ended keeps the animal idling past its time.
void AIHLBehaviourAnimalWander::IdleOrWander()
{
    AIBot* bot = GetBot();
    // With a timer of 4 s, an action time of exactly 4 s still idles.
    if (bot->GetActionTime() <= GetTimer() || bot->GetBehaviour()->GetStatus() != AIBS_DONE) return;
    SetBotAction(AIBA_WANDER);
    if (m_style.prey) ai_animal_mood::SetTransition(*bot);
    GetOwner()->SetBehaviour(bot, AIBT_RANDOM_PATH, m_style.wander_word);
    SetTimer(g_global_rnd.FloatRand(m_block->random_path_min_time, m_block->random_path_max_time));
}

void AIHLBehaviourAnimalWander::WanderOrStop()
{
    AIBot* bot = GetBot();
    if (IsFinishRequested()) {
        if (bot->GetBehaviour()->CanLeave()) {
            Drop();
        } else {
            bot->SendBehaviourParam(AIBC_COME_TO_STOP);
        }
        return;
    }
    if (bot->GetActionTime() <= GetTimer()) return;
    SetBotAction(AIBA_IDLE);
    const uint32_t word = m_style.prey ? kPreyIdleWords[g_global_rnd.IntRand(0, 3)] : m_style.idle_word;
    GetOwner()->SetBehaviour(bot, AIBT_IDLE, word);
    SetTimer(g_global_rnd.FloatRand(m_block->idle_min_time, m_block->idle_max_time));
}

void AIHLBehaviourAnimalWander::Drop()
{
    // CanFinish looks for just this, a bot with no behaviour.
    GetOwner()->SetBehaviour(GetBot(), AIBT_NONE);
    SetBotAction(AIBA_NONE);
}
