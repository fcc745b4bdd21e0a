/*
 * Runs a bot's use of its base action point as a small state machine. Start takes the point and
 * sets the first state, SetParam can redirect it, and each AdvanceTime looks the point up again,
 * handles a leave request and then lets AdvanceState perform one state. Results go into
 * m_feedback, which GetFeedback hands out, and the finishing state unbinds the behaviour through
 * the bot.
 */
#include "ai/behaviour/AIBehaviourActionPoint.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AIPointBehaviourSteps.h"
#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

AIBehaviourActionPoint::AIBehaviourActionPoint(AI* owner) : AIBehaviour(owner, AIBT_ACTION_POINT) {}

AIPointBase* AIBehaviourActionPoint::Point() const
{
    return GetBot() ? GetBot()->GetBaseActionPoint() : nullptr;
}

// False only for a looping point that is not a path point. A looping path point gives true, so its
// end is still waited for.
bool AIBehaviourActionPoint::Ends(AIPointBase& point) { return !point.GetLoop() || point.IsPathPoint(); }

void AIBehaviourActionPoint::Start(AIBot* bot)
{
    SetStatus(AIBS_INACTIVE);
    if (AIBot* old = GetBot()) {
        // Has to come before the base Start, which replaces the bot; afterwards the old bot and
        // its point could no longer be reached from here.
        if (AIPointBase* point = old->GetBaseActionPoint()) tvk::point_behaviour::EndOwnPointUse(*old, *point);
    }
    AIBehaviour::Start(bot);
    if (!bot) return;
    AIPointBase* point = bot->GetBaseActionPoint();
    if (!point) {
        m_state = STATE_NO_POINT;
        SetStatus(AIBS_FAILED);
        return;
    }
    tvk::point_behaviour::TakePointCollision(*bot, *point);
    m_state = STATE_ENTER;
    m_feedback = AIFM_NONE;
    SetStatus(AIBS_RUNNING);
}

void AIBehaviourActionPoint::SetParam(uint32_t value)
{
    AIPointBase* point = Point();
    if (!point) return;
    switch (value) {
    // Only the state changes here; the unbinding is left to the STATE_FINISH step in AdvanceState.
    case AIBC_LEAVE_POINT:
        point->ResetBot();
        m_state = STATE_FINISH;
        break;
    case AIBC_ENTER_FROM_ANIMATION_POINT: m_state = STATE_ENTER_FROM_ANIMATION_POINT; break;
    case AIBC_SPAWN_AT_POINT:
        // Accepted only before the point has been entered; in other states the command has no
        // effect.
        if (m_state == STATE_ENTER) m_state = STATE_SPAWN;
        break;
    default: break;
    }
}

AIFeedbackMessage AIBehaviourActionPoint::GetFeedback()
{
    // Copied before clearing, so a posted message is returned once and later calls give AIFM_NONE
    // until another is posted.
    const AIFeedbackMessage feedback = m_feedback;
    m_feedback = AIFM_NONE;
    return feedback;
}

bool AIBehaviourActionPoint::CanLeave()
{
    AIPointBase* point = Point();
    return !point || point->CanLeave();
}

void AIBehaviourActionPoint::PushPlayerAway()
{
    const World* world = World::GetWorld();
    const ControllableObject* player = world ? world->GetPlayerActor(0) : nullptr;
    if (!player || !GetOwner()) return;
    // GetBot() is not null here, because AdvanceTime calls this only after Point() has found a
    // point, which needs a bound bot.
    const VECTOR3 d = player->GetPosition() - GetBot()->GetPosition();
    // Comparing squares avoids a root: 0.25 stands for a distance of 0.5. An offset of (0.3, 0,
    // 0.3) gives 0.18 and pushes the player, (0.4, 0, 0.4) gives 0.32 and does not.
    if (d.x * d.x + d.y * d.y + d.z * d.z < kPlayerCollisionDistanceSq) GetOwner()->SolvePlayerCollision(GetBot());
}

void AIBehaviourActionPoint::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIPointBase* point = Point();
    if (!point) {
        m_state = STATE_NO_POINT;
        m_feedback = AIFM_POINT_DONE;
        SetStatus(AIBS_DONE);
        return;
    }
    PushPlayerAway();
    // Replaces whatever state was current, so a leave request takes effect even while the bot is
    // still entering.
    if (point->NeedLeave()) m_state = STATE_LEAVING;
    AdvanceState(*point);
}

void AIBehaviourActionPoint::AdvanceState(AIPointBase& point)
{
    AIBot* bot = GetBot();
    switch (m_state) {
    case STATE_ENTER:
        point.Enter(bot, nullptr, MDT_FORWARD);
        m_state = STATE_WAIT_IN_POSITION;
        break;
    case STATE_ENTER_FROM_ANIMATION_POINT:
        point.Enter(bot, bot->GetAnimationPoint(), MDT_FORWARD);
        m_state = STATE_WAIT_IN_POSITION;
        AIBotFunctions::BotResetTransition(bot);
        break;
    case STATE_WAIT_IN_POSITION:
        if (point.IsInPosition()) {
            m_state = STATE_IN_POSITION;
            bot->SetCollision(point.GetAnimationPhysics(), false);
        }
        break;
    case STATE_IN_POSITION:
        if (Ends(point) && point.IsFinished()) {
            // The unbinding waits for a later step, so the message is posted while the bot is
            // still bound.
            m_feedback = AIFM_POINT_DONE;
            m_state = STATE_FINISH;
        }
        if (point.NeedLeave()) {
            m_feedback = AIFM_POINT_DONE;
            m_state = STATE_FINISH;
        }
        break;
    // Reached only when the bot has a point again after Start found none; without a point
    // AdvanceTime returns earlier.
    case STATE_NO_POINT:
        m_feedback = AIFM_POINT_DONE;
        SetStatus(AIBS_DONE);
        break;
    case STATE_LEAVING:
        m_feedback = AIFM_LEAVING;
        if (Ends(point) && point.IsFinished()) {
            m_feedback = AIFM_FINISHED;
            m_state = STATE_FINISH;
        }
        break;
    case STATE_FINISH:
        // Unbinding runs this behaviour's own `Start` with no bot.
        bot->SetBehaviour(nullptr, 0);
        // Set after the unbinding, because Start(nullptr) leaves the status at AIBS_INACTIVE. The
        // local bot pointer is needed above for the same reason: GetBot() is null by now.
        SetStatus(AIBS_DONE);
        break;
    case STATE_SPAWN:
        if (point.GetUseDirection())
            bot->ForceToPoint(point.GetPosition(), point.GetDirection());
        else
            bot->ForceToPoint(point.GetPosition());
        point.Spawn(bot);
        m_state = STATE_WAIT_IN_POSITION;
        break;
    default: break;
    }
}

bool AIBehaviourActionPoint::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    return stream.WriteDWord(uint32_t(m_state)) && stream.WriteDWord(uint32_t(m_feedback));
}

bool AIBehaviourActionPoint::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    uint32_t state = 0;
    uint32_t feedback = 0;
    if (!stream.ReadDWord(state) || !stream.ReadDWord(feedback)) return false;
    // The unsigned comparison also rejects negative states, which read as very large numbers, and
    // it runs before any member of this class changes.
    if (state >= uint32_t(STATE_COUNT)) return false;
    m_state = int32_t(state);
    m_feedback = AIFeedbackMessage(int32_t(feedback));
    return true;
}
