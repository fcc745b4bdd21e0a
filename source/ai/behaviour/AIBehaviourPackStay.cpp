/*
 * Runs a small state machine that brings a pack animal to a halt, turns it towards its target and
 * then holds it standing between aggression animations. AdvanceTime() picks the look point and
 * calls the step for m_state; the start, turn-to-face and turning steps can follow each other
 * within one call. StepTurnToFace() leaves two yaws and a duration for StepTurning() to spend, and
 * StepStand() takes over once no turn animation plays. Start() must bind a bot first: without an
 * AI controller no state step runs.
 */
#include "ai/behaviour/AIBehaviourPackStay.h"

#include <utility>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/navigation/PathGraph.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationDescriptor.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"
#include "foundation/scStream.h"
#include "objects/TransformObject.h"

using namespace tvk::ai_stream;

namespace {

VECTOR3 PackFlatDirection(const VECTOR3& from, const VECTOR3& to)
{
    VECTOR3 d = to - from;
    mtNormalize2D(d);
    return d;
}

}  // namespace

csControllerActorAI* AIBehaviourPackStay::Controller() const
{
    return GetBot() ? GetBot()->GetControllerAI() : nullptr;
}

// A null bot unbinds: the controller states are reset while the old bot can still be reached, and
// then the base class is told.
void AIBehaviourPackStay::Start(AIBot* bot)
{
    if (!bot) {
        if (GetBot()) GetBot()->ResetControllerStates(true, false);
        AIBehaviour::Start(nullptr);
        return;
    }
    AIBehaviour::Start(bot);
    m_state = STATE_START;
    m_flags = 0;
    m_home = bot->GetPosition();
    for (int32_t i = 0; i < kAggressionCount; ++i) m_order[i] = i;
    // Swapping places keeps the list a permutation, so each category comes up once a round. With
    // the order still 0..5 and i = 0, a draw of 9 gives place 9 % 6 = 3 and the list becomes 3, 1,
    // 2, 0, 4, 5.
    for (int32_t i = 0; i < kAggressionCount; ++i)
        std::swap(m_order[i], m_order[(g_global_rnd.Rand() & kDrawMask) % uint32_t(kAggressionCount)]);
    m_next = 0;
    m_near_hit = false;
}

void AIBehaviourPackStay::SetParam(uint32_t value)
{
    if (value == AIBC_NEAR_HIT)
        m_near_hit = true;
    else if (!IsBehaviourCommand(value))
        m_flags = value;
}

void AIBehaviourPackStay::SetParamFloat(uint32_t command, float value)
{
    switch (command) {
    case AIBC_POINT_X: m_home.x = value; break;
    case AIBC_POINT_Y: m_home.y = value; break;
    case AIBC_POINT_Z: m_home.z = value; break;
    default: break;
    }
}

void AIBehaviourPackStay::AdvanceTime(float dt)
{
    AIBehaviour::AdvanceTime(dt);
    AIBot* bot = GetBot();
    csControllerActorAI* controller = Controller();
    if (controller) {
        TransformObject* target = bot->GetTarget();
        const VECTOR3 look = target ? target->GetPosition() : bot->GetPosition() + bot->GetDirection();
        controller->LookAtEx(target);
        switch (m_state) {
        case STATE_START:
            // A true answer falls through, so with no transition playing the first turning step
            // can run in the same call. A false answer either chose the state for the next call or
            // kept the present one to try again.
            if (!StepStart(*controller)) break;
            [[fallthrough]];
        case STATE_TURN_TO_FACE:
            if (!StepTurnToFace(*controller, look)) break;
            [[fallthrough]];
        case STATE_TURNING: StepTurning(*controller, dt); break;
        case STATE_WAIT_TRANSITION:
            if (!controller->IsPlayingTransition()) m_state = STATE_TURN_TO_FACE;
            break;
        case STATE_STAND: StepStand(*controller, look, dt); break;
        default: break;
        }
    }
    // A near hit counts for the step it arrived in, whatever the state.
    m_near_hit = false;
}

bool AIBehaviourPackStay::StepStart(csControllerActorAI& controller)
{
    m_state = STATE_TURN_TO_FACE;
    SetStatus(AIBS_RUNNING);
    if (!controller.IsPlayingTransition()) return true;
    m_state = STATE_WAIT_TRANSITION;
    return false;
}

// An animal already standing skips the turn animation, and StepStand() corrects its facing
// instead. Otherwise one of four sectors picks the animation, and the two yaws hold what that
// leaves over, from the sector's own direction to the exact one.
bool AIBehaviourPackStay::StepTurnToFace(csControllerActorAI& controller, const VECTOR3& look)
{
    if (controller.GetMovementType() == kStand) {
        m_state = STATE_STAND;
        return false;
    }
    AIBot* bot = GetBot();
    const VECTOR3 d = PackFlatDirection(bot->GetPosition(), look);
    VECTOR3 turn_direction;
    int32_t side = 0;
    const uint32_t sector = DirectionSector4(bot->GetDirection(), d, turn_direction, side);
    m_start_yaw = mtGetYawFromDirVectorXZNormalized(turn_direction);
    m_target_yaw = mtGetYawFromDirVectorXZNormalized(d);
    sChangeStateStruct request;
    controller.GetActualState(request);
    request.movementType = kStand;
    request.turn = int32_t(sector);
    const int32_t answer = controller.CanChangeState(request);
    if (answer == CSRV_NOT_NOW) return false;
    // A refusal stops the animal, yet the state still moves on: StepTurning() passes to the stand
    // once no special or transition plays.
    if (answer == CSRV_REFUSED)
        controller.Stop();
    else
        controller.ChangeState(request, false, 0.0f);
    // Measured after the change of state, so that the length belongs to the turn just requested
    // and not to the animation before it.
    m_turn_time = PlayingAnimationLength();
    m_state = STATE_TURNING;
    return true;
}

float AIBehaviourPackStay::PlayingAnimationLength() const
{
    const BaseActor* actor = GetBot()->GetActor();
    const asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    const asAnimationDescriptor* descriptor = mixer ? mixer->GetAnimationDescriptor().get() : nullptr;
    const int32_t index = mixer ? mixer->GetPlayingAnimationIndex() : -1;
    const asAnimationDescription* description =
        descriptor && index != -1 ? descriptor->GetAnimationDescription(index) : nullptr;
    return description && description->clip ? description->clip->GetAnimationLength() : kUnknownTurnTime;
}

void AIBehaviourPackStay::StepTurning(csControllerActorAI& controller, float dt)
{
    // The step is added to the controller's present yaw. From 1.0 to 1.4 radians over a 2 second
    // animation, a step of 0.1 seconds adds 0.02 radians.
    if (controller.IsPlayingSpecial() || controller.IsPlayingTransition()) {
        // The turn is spread evenly over the animation's length.
        controller.Turn(controller.GetYaw() + mtScaledAngleStep(m_start_yaw, m_target_yaw, m_turn_time, dt));
        return;
    }
    m_state = STATE_STAND;
}

void AIBehaviourPackStay::StepStand(csControllerActorAI& controller, const VECTOR3& look, float dt)
{
    AIBot* bot = GetBot();
    if (controller.GetMovementType() != kStand) controller.Stop();
    const VECTOR3 d = PackFlatDirection(bot->GetPosition(), look);
    // Turning ends at the edge of the cone, not at the exact direction. A step of 0.1 seconds
    // turns by at most 0.07 radians.
    if (mtDot(bot->GetDirection(), d) < kFacingCosine) {
        const float yaw = controller.GetYaw();
        controller.SetYaw(yaw + mtClampedAngleStep(yaw, mtGetYawFromDirVectorXZNormalized(d), kStandTurnRate, dt),
                          true);
    }
    KeepClearOfBots(dt);
    // The order of the branches is the priority: a near hit cuts in on a special animation, but
    // during a hit animation it is passed over and then forgotten at the end of the step.
    if (controller.IsPlayingHit()) {
        SetStatus(AIBS_RUNNING);
    } else if (m_near_hit) {
        const VECTOR3 forward = bot->GetDirection();
        const VECTOR3 h = PackFlatDirection(bot->GetPosition(), bot->GetLastNearHit());
        // The y of forward x h: negative when the hit came from the left.
        const float side = forward.z * h.x - forward.x * h.z;
        // For a bot facing +z, a hit towards +x gives 1 * 1 - 0 * 0 = 1 and plays retreat_r. A
        // result of 0 counts as right too.
        controller.PlaySpecialByCategory(kPlayOnce, side < 0.0f ? kRetreatLeft : kRetreatRight, true, nullptr);
        bot->SendHLBehaviourParam(AIHLP_NEAR_HIT_STAYING);
    } else if (controller.IsPlayingSpecial()) {
        SetStatus(AIBS_RUNNING);
    } else {
        SetStatus(AIBS_DONE);
        controller.PlaySpecialByCategory(kPlayOnce, kAggressionCategories[m_order[m_next]], true, nullptr);
        m_next = (m_next + 1) % kAggressionCount;
    }
}

void AIBehaviourPackStay::KeepClearOfBots(float dt)
{
    AIBot* bot = GetBot();
    AI* ai = GetOwner();
    const AIBot* other = ai ? ai->GetBotInCollision(bot, kPushDistance) : nullptr;
    const AIPathGraph* graph = ai ? ai->GetPathGraph() : nullptr;
    if (!other || !graph) return;
    const VECTOR3 position = bot->GetPosition();
    const VECTOR3 away = PackFlatDirection(other->GetPosition(), position);
    const VECTOR3 pushed = position + VECTOR3(kPushSpeed * away.x * dt, kPushLift * dt, kPushSpeed * away.z * dt);
    // The bot is placed directly, so the line is tested on the path graph first. At dt = 0.1 the
    // push is 0.2 units sideways and 0.01 up.
    if (!graph->FullLineTest2D(position, pushed)) bot->ForceToPoint(pushed);
}

bool AIBehaviourPackStay::SaveState(scStream& stream)
{
    AIBehaviour::SaveState(stream);
    // LoadState() reads these fields in the same order, so both must change together. The yaws and
    // the duration let a turn under way go on at its old rate.
    if (!WriteInt32(stream, m_state) || !stream.WriteDWord(m_flags) || !WriteVector(stream, m_home)) return false;
    stream.WriteFlag(m_near_hit);
    return stream.WriteFloat(m_start_yaw) && stream.WriteFloat(m_target_yaw) && stream.WriteFloat(m_turn_time);
}

bool AIBehaviourPackStay::LoadState(scStream& stream)
{
    if (!AIBehaviour::LoadState(stream)) return false;
    int32_t state = 0;
    if (!ReadInt32(stream, state) || state < STATE_START || state > STATE_STAND) return false;
    m_state = state;
    return stream.ReadDWord(m_flags) && ReadVector(stream, m_home) && stream.ReadFlag(m_near_hit) &&
           stream.ReadFloat(m_start_yaw) && stream.ReadFloat(m_target_yaw) && stream.ReadFloat(m_turn_time);
}
