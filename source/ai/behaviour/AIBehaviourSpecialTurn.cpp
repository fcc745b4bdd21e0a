/*
 * Carries out a turn order as a state machine that AdvanceTime steps once a call. A step either
 * starts an animation or waits until the controller has finished one, and a new state is first
 * acted on in the next call. StepStart chooses the turns, StepTurning plays them one after
 * another, StepWaiting holds idle and picks the closing turn, and StepFinalTurn raises the event.
 * Start wipes the order, so its values have to be set after it, the target point before the first
 * AdvanceTime.
 */
#include "ai/behaviour/AIBehaviourSpecialTurn.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/math/Angles.h"
#include "objects/BaseObject.h"

csControllerActorAI* AIBehaviourSpecialTurn::Controller() const
{
    return GetBot() ? GetBot()->GetControllerAI() : nullptr;
}

void AIBehaviourSpecialTurn::Start(AIBot* bot)
{
    if (!bot && GetBot()) GetBot()->ResetControllerStates(false, false);
    AIBehaviour::Start(bot);
    if (!bot) return;
    m_state = STATE_START;
    m_flags = 0;
    m_target_point = VECTOR3(0.0f, 0.0f, 0.0f);
    m_wait_time = 0.0f;
    m_turn_elapsed = 0.0f;
    m_target_yaw = 0.0f;
    m_event_argument = nullptr;
}

void AIBehaviourSpecialTurn::SetParam(uint32_t value)
{
    // A word with bit 31 set is a command and is dropped, so it cannot overwrite the flags.
    if (!IsBehaviourCommand(value)) m_flags = value;
}

void AIBehaviourSpecialTurn::SetParamFloat(uint32_t command, float value)
{
    switch (command) {
    case AIBC_POINT_X: m_target_point.x = value; break;
    case AIBC_POINT_Y: m_target_point.y = value; break;
    case AIBC_POINT_Z: m_target_point.z = value; break;
    case AIBC_WAIT_TIME: m_wait_time = value; break;
    default: break;
    }
}

void AIBehaviourSpecialTurn::SetParamObject(uint32_t command, BaseObject* object)
{
    if (command == AIBC_EVENT_ARGUMENT) m_event_argument = object;
}

VECTOR3 AIBehaviourSpecialTurn::TargetDirection() const
{
    VECTOR3 dir = m_target_point - GetBot()->GetPosition();
    mtNormalize2D(dir);
    return dir;
}

void AIBehaviourSpecialTurn::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    csControllerActorAI* controller = Controller();
    if (!controller) return;
    switch (m_state) {
    case STATE_START: StepStart(*controller); break;
    case STATE_TURNING: StepTurning(*controller, dt); break;
    case STATE_WAITING: StepWaiting(*controller, dt); break;
    case STATE_FINAL_TURN: StepFinalTurn(*controller); break;
    case STATE_DONE: SetStatus(AIBS_DONE); break;
    default: break;
    }
}

void AIBehaviourSpecialTurn::StepStart(csControllerActorAI& controller)
{
    SetStatus(AIBS_RUNNING);
    controller.Stop();
    m_state = STATE_TURNING;
    const VECTOR3 dir = TargetDirection();
    VECTOR3 sector_direction;
    int32_t side = 0;
    switch (DirectionSector4(GetBot()->GetDirection(), dir, sector_direction, side)) {
    case kAhead: m_state = STATE_WAITING; break;
    case kFirstSide:
        m_turn_category = kTurnRight;
        m_turns_left = 1;
        break;
    case kOtherSide:
        m_turn_category = kTurnLeft;
        m_turns_left = 1;
        break;
    case kBehind:
        // Two quarter turns make the half turn, and `side` settles which way round it goes.
        m_turn_category = side ? kTurnLeft : kTurnRight;
        m_turns_left = 2;
        break;
    default: break;
    }
    m_target_yaw = mtGetYawFromDirVector(dir);
    m_turn_elapsed = 0.0f;
}

void AIBehaviourSpecialTurn::StepTurning(csControllerActorAI& controller, float dt)
{
    // Counted before the early return, so the time the turn animations take is part of the wait
    // time.
    m_turn_elapsed += dt;
    if (controller.IsPlayingSpecial() || controller.IsPlayingTransition()) return;
    // Tests below zero so that the last animation can end first. With two turns, the count goes 2
    // to 1 (play), 1 to 0 (play), then 0 to -1, which moves on to waiting.
    if (--m_turns_left < 0)
        m_state = STATE_WAITING;
    else
        controller.PlaySpecialByCategory(kPlayOnce, m_turn_category, true, nullptr);
}

void AIBehaviourSpecialTurn::StepWaiting(csControllerActorAI& controller, float dt)
{
    m_turn_elapsed += dt;
    // A running idle is not cut short, so the wait can overrun. With a wait of 5 s and an idle
    // ending at 4.2 s, another idle starts and the final turn comes after it.
    if (controller.IsPlayingIdle()) return;
    if (m_turn_elapsed < m_wait_time) {
        controller.PlayIdle();
        return;
    }
    VECTOR3 sector_direction;
    int32_t side = 0;
    const uint32_t sector = DirectionSector8(GetBot()->GetDirection(), TargetDirection(), sector_direction, side);
    if (sector != kAhead)
        controller.PlaySpecialByCategory(kPlayOnce, sector < kBehind ? kFinalRight : kFinalLeft, true, nullptr);
    // When the point lies ahead nothing was started, so the next step finds no special playing and
    // finishes at once.
    m_state = STATE_FINAL_TURN;
}

void AIBehaviourSpecialTurn::StepFinalTurn(csControllerActorAI& controller)
{
    if (controller.IsPlayingSpecial()) return;
    // Set before the event, so that a handler which restarts this behaviour does not have its new
    // state overwritten on return.
    m_state = STATE_DONE;
    if (BaseActor* actor = GetBot()->GetActor()) actor->OnEvent(kFinishedEvent, m_event_argument);
}
