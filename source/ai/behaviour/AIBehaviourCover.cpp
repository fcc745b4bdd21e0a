// The cover behaviour's binding, commands, sequence through the cover's use, and record.
#include "ai/behaviour/AIBehaviourCover.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIPointBehaviourSteps.h"
#include "ai/behaviour/AIStreamValues.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"

using namespace tvk::ai_stream;

AIBehaviourCover::AIBehaviourCover(AI* owner) : AIBehaviour(owner, AIBT_COVER) {}

// Looked up anew on each call, as the bot's point can change. Null without a bot or when its point
// is not a cover; the callers test for that.
AICoverBase* AIBehaviourCover::Cover() const
{
    return GetBot() ? dynamic_cast<AICoverBase*>(GetBot()->GetBaseActionPoint()) : nullptr;
}

void AIBehaviourCover::Start(AIBot* bot)
{
    SetStatus(AIBS_INACTIVE);
    // This must run before the base Start: Cover goes through GetBot, which still returns the
    // previous bot here.
    if (AICoverBase* cover = Cover()) {
        // The target may go before the cover's next user comes.
        cover->SetAimTarget(nullptr);
        tvk::point_behaviour::EndOwnPointUse(*GetBot(), *cover);
    }
    AIBehaviour::Start(bot);
    if (!bot) return;
    m_judge_timer = 0.0f;
    m_peek_timer = g_global_rnd.FloatRand(kPeekMin, kPeekMax);
    m_chain.Reset(*bot);
    m_shots_seen = -1;
    AICoverBase* cover = Cover();
    // The bot stays bound. The next AdvanceTime, if there is still no cover, turns the failure
    // into AIBS_DONE with AIFM_POINT_DONE.
    if (!cover) {
        m_state = STATE_NO_COVER;
        SetStatus(AIBS_FAILED);
        return;
    }
    tvk::point_behaviour::TakePointCollision(*bot, *cover);
    m_state = STATE_ENTER;
    m_feedback = AIFM_NONE;
    SetStatus(AIBS_RUNNING);
}

// Acts on the state that Start has set, so it has to follow Start. Leaving and entering from an
// animation point are taken in any state, but a spawn only in STATE_ENTER, that is before
// AdvanceTime has begun the normal entry. Without a cover every value is ignored.
void AIBehaviourCover::SetParam(uint32_t value)
{
    AICoverBase* cover = Cover();
    if (!cover) return;
    if (value == AIBC_LEAVE_POINT) {
        cover->ResetBot();
        m_state = STATE_FINISH;
    } else if (value == AIBC_ENTER_FROM_ANIMATION_POINT) {
        m_state = STATE_ENTER_FROM_ANIMATION_POINT;
    } else if (value == AIBC_SPAWN_AT_POINT && m_state == STATE_ENTER) {
        m_state = STATE_SPAWN;
    }
}

AIFeedbackMessage AIBehaviourCover::GetFeedback()
{
    const auto feedback = AIFeedbackMessage(m_feedback);
    m_feedback = AIFM_NONE;
    return feedback;
}

bool AIBehaviourCover::CanLeave()
{
    AICoverBase* cover = Cover();
    return !cover || cover->CanLeave();
}

void AIBehaviourCover::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIBot* bot = GetBot();
    if (!bot) return;
    AICoverBase* cover = Cover();
    // A cover lost during use ends the behaviour as done, not as failed.
    if (!cover) {
        m_state = STATE_NO_COVER;
        m_feedback = AIFM_POINT_DONE;
        SetStatus(AIBS_DONE);
        return;
    }
    // A player in the way is pushed aside: a bot at its cover cannot step round him.
    if (GetOwner()) GetOwner()->SolvePlayerCollision(bot);
    // Asked before the switch, so a call to leave takes effect in this same step, whatever the bot
    // was doing.
    if (cover->NeedLeave()) m_state = STATE_LEAVING;
    switch (m_state) {
    case STATE_ENTER:
        cover->Enter(bot, nullptr, MDT_FORWARD);
        m_state = STATE_WAIT_IN_POSITION;
        break;
    case STATE_ENTER_FROM_ANIMATION_POINT:
        cover->Enter(bot, bot->GetAnimationPoint(), MDT_FORWARD);
        m_state = STATE_WAIT_IN_POSITION;
        AIBotFunctions::BotResetTransition(bot);
        break;
    case STATE_WAIT_IN_POSITION:
        // Enter and Spawn both lead here. The cover's collision setting is applied once, in the
        // step in which the bot is found in position.
        if (!cover->IsInPosition()) break;
        m_state = STATE_IN_POSITION;
        bot->SetCollision(cover->GetAnimationPhysics(), false);
        break;
    case STATE_IN_POSITION: Fight(*cover, dt); break;
    case STATE_NO_COVER:
        m_feedback = AIFM_POINT_DONE;
        SetStatus(AIBS_DONE);
        break;
    case STATE_LEAVING:
        // Repeated in every step, so a reader that clears the message gets it again until the
        // cover has finished; AIFM_FINISHED then replaces it.
        m_feedback = AIFM_LEAVING;
        if (cover->IsFinished()) {
            m_feedback = AIFM_FINISHED;
            m_state = STATE_FINISH;
        }
        break;
    case STATE_FINISH:
        bot->SetBehaviour(nullptr, 0);
        SetStatus(AIBS_DONE);
        break;
    case STATE_SPAWN:
        // The bot is put in its place before the cover's Spawn. The facing is forced only when the
        // cover prescribes one.
        if (cover->GetUseDirection())
            bot->ForceToPoint(cover->GetPosition(), cover->GetDirection());
        else
            bot->ForceToPoint(cover->GetPosition());
        cover->Spawn(bot);
        m_state = STATE_WAIT_IN_POSITION;
        break;
    default: break;
    }
}

bool AIBehaviourCover::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    // The chain of && stops at the first failed write. LoadState reads in this same order.
    return WriteInt32(stream, m_state) && WriteInt32(stream, m_feedback) && stream.WriteFloat(m_judge_timer) &&
           stream.WriteFloat(m_peek_timer) && m_chain.SaveState(stream);
}

bool AIBehaviourCover::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0;
    // The range is checked before the member is set, and both ends are valid states.
    if (!ReadInt32(stream, state) || state < STATE_ENTER || state > STATE_SPAWN) return false;
    m_state = state;
    // Not part of the record, so it goes back to the value that Start gives it.
    m_shots_seen = -1;
    return ReadInt32(stream, m_feedback) && stream.ReadFloat(m_judge_timer) && stream.ReadFloat(m_peek_timer) &&
           m_chain.LoadState(stream);
}
