// The open-space attack's turn transition towards its target. A turn clip turns the body within
// its turn window; the yaw it has to reach is the target's as seen from where the clip's pin bone
// will have carried the body, and while the clip plays the yaw follows a moving target.
#include <algorithm>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBehaviourAttackOpenSpaceAnimal.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/CRC32.h"
#include "foundation/math/Angles.h"

namespace {

constexpr float kLookAheadWhileMoving = 2.0f;
constexpr const char* kPinBone = "pine_pos";

// `turn` is the number of the direction sector to turn through; the fallback after a refused turn
// passes 0.
sChangeStateStruct AttackStandRequest(int32_t turn)
{
    sChangeStateStruct request;
    request.movementType = 0;
    request.stage = AIBehaviourAttackOpenSpaceAnimal::kStandStage;
    request.aimType = 0;
    request.turn = turn;
    return request;
}

// Keeps the height part of `v`, unlike a flat normalisation. A vector shorter than 0.0001 gives
// +z, which avoids dividing by zero when the aim lies on the body.
VECTOR3 AttackUnit(const VECTOR3& v)
{
    const float length = mtLength(v);
    constexpr float kShortest = 0.0001f;
    return length < kShortest ? VECTOR3(0.0f, 0.0f, 1.0f) : v * (1.0f / length);
}

// How far the clip's pin bone carries the body from its start to its end; false without the bone.
bool PinTravel(const asAnimation& clip, VECTOR3& travel)
{
    const uint32_t bone = CalcStringCRC32(kPinBone);
    VECTOR3 first(0.0f), last(0.0f);
    QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (!clip.GetPositionAndRotation(bone, 0.0f, first, rotation) ||
        !clip.GetPositionAndRotation(bone, clip.GetAnimationLength(), last, rotation))
        return false;
    travel = last - first;
    return true;
}

}  // namespace

// m_turn_current_yaw is the schedule's own yaw, not the body's. The step is worked out on it and
// then added to `fromYaw`, so the caller decides which yaw is corrected.
bool AIBehaviourAttackOpenSpaceAnimal::ScheduledTurn(float dt, float fromYaw)
{
    if (!m_turning) return false;
    const BaseActor* actor = GetBot()->GetActor();
    asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    const asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
    if (!playing) return false;
    const float time = playing->GetTimePos();
    // Outside the window the time left does not run down, so it measures time inside the window
    // alone.
    if (time < m_turn_start || time > m_turn_end) return false;
    const float step = mtScaledAngleStep(m_turn_current_yaw, m_turn_target_yaw, m_turn_time_left, dt);
    // Wrapping keeps the yaw within half a turn either way: 3.1 + 0.2 = 3.3 becomes about -2.98.
    m_turn_current_yaw = mtWrapAnglePI(m_turn_current_yaw + step);
    m_turn_time_left -= dt;
    Controller()->Turn(fromYaw + step);
    return true;
}

void AIBehaviourAttackOpenSpaceAnimal::ScheduleTurn(const sChangeStateStruct& request, const VECTOR3& aim,
                                                     VECTOR3 d, const VECTOR3& sectorDirection)
{
    AIBot* bot = GetBot();
    const int32_t index = Controller()->GetTransitionAnimationIndex(request);
    const BaseActor* actor = bot->GetActor();
    const asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    const asAnimationDescriptor* descriptor = mixer ? mixer->GetAnimationDescriptor().get() : nullptr;
    const asAnimationDescription* description =
        index != -1 && descriptor ? descriptor->GetAnimationDescription(index) : nullptr;
    // m_turning stays false here, as StepTurnToTarget cleared it, and the clip plays without a
    // scheduled turn.
    if (!description) return;
    VECTOR3 travel(0.0f);
    if (description->clip && PinTravel(*description->clip, travel)) {
        // `actor` cannot be null here, since the description was reached through its mixer. The
        // clip's x travel goes along the body's right and its z travel along its facing. For a
        // body at the origin facing +z with a travel of 1 along z, an aim at (3, 0, 4) is seen
        // along (3, 0, 3), 45 degrees off the facing instead of about 37.
        const VECTOR3 offset = actor->GetRightVector() * travel.x + bot->GetDirection() * travel.z;
        d = AttackUnit(aim - bot->GetPosition() - offset);
    }
    // A negative start counts as 0 and a negative end as the clip's length. Times of 0.2 and -1 on
    // a 1 s clip give a window from 0.2 to 1.0 and 0.8 s of turning.
    m_turn_start = std::max(description->rot_start_time, 0.0f);
    m_turn_end = description->rot_end_time;
    if (m_turn_end < 0.0f) m_turn_end = description->clip ? description->clip->GetAnimationLength() : 0.0f;
    m_turn_time_left = m_turn_end - m_turn_start;
    m_turn_target_yaw = mtGetYawFromDirVector(d);
    // The schedule starts at the sector's direction, not at the body's, so it covers just the
    // rest: with the sector at 60 degrees and the target at 70, it spreads 10 degrees over the
    // window.
    m_turn_current_yaw = mtGetYawFromDirVector(sectorDirection);
    m_tracked_target_yaw = m_turn_target_yaw;
    m_turning = true;
}

void AIBehaviourAttackOpenSpaceAnimal::StepTurnToTarget()
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    TransformObject* target = bot->GetTarget();
    if (!target) {
        m_state = STATE_AIM_AND_ATTACK;
        return;
    }
    const VECTOR3 aim = GetTargetAimPosition(target);
    VECTOR3 from = bot->GetPosition();
    // A moving animal picks its sector from a point 2 units ahead. ScheduleTurn goes back to the
    // present position when the clip has a pin bone.
    if (controller->IsMoving()) from = from + bot->GetDirection() * kLookAheadWhileMoving;
    const VECTOR3 d = AttackUnit(aim - from);
    VECTOR3 sector_direction = d;
    int32_t side = 0;
    const uint32_t sector = bot->GetTransitionAngles() == 1
                                ? DirectionSector6(bot->GetDirection(), d, sector_direction)
                                : DirectionSector8(bot->GetDirection(), d, sector_direction, side);
    AIBotFunctions::BotResetTransition(bot);
    const sChangeStateStruct request = AttackStandRequest(int32_t(sector));
    // Cleared first because ScheduleTurn sets it only when it finds a description. The schedule is
    // made before the stage and state change below, while the controller is still in the state the
    // turn starts from.
    m_turning = false;
    ScheduleTurn(request, aim, d, sector_direction);
    if (controller->GetStage() != kStandStage) {
        controller->Stop();
        controller->ChangeStage(kStandStage);
    }
    switch (controller->ChangeState(request, false, 0.0f)) {
    // Without the turn the animal is asked simply to stand, and StepAimAndAttack turns it step by
    // step.
    case CSRV_REFUSED:
        controller->EnableCollision(true);
        controller->Stop();
        controller->ChangeState(AttackStandRequest(0), false, 0.0f);
        m_state = STATE_AIM_AND_ATTACK;
        break;
    case CSRV_CHANGED:
        controller->EnableCollision(true);
        m_state = STATE_AIM_AND_ATTACK;
        break;
    case CSRV_TRANSITION: m_state = STATE_TURNING; break;
    // The state stays STATE_TURN_TO_TARGET, so the whole step is tried again on the next tick with
    // a fresh direction.
    default: break;
    }
    controller->SetSwitchStateActionPos(kNoStateField);
}

void AIBehaviourAttackOpenSpaceAnimal::StepTurning(float dt)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    if (!controller->IsPlayingTransition()) {
        m_state = STATE_AIM_AND_ATTACK;
        m_turning = false;
        controller->EnableCollision(true);
        return;
    }
    const BaseActor* actor = bot->GetActor();
    ScheduledTurn(dt, actor ? actor->GetYaw() : controller->GetYaw());
    TransformObject* target = bot->GetTarget();
    // Without a target the clip plays on to its end, and StepAimAndAttack then deals with the
    // loss.
    if (!target) return;
    VECTOR3 to_aim = GetTargetAimPosition(target) - bot->GetPosition();
    mtNormalize2D(to_aim);
    // Adds how far the target's bearing has shifted since the last tick, on top of the scheduled
    // step. From 0.50 to 0.53 the body turns a further 0.03, and the wrap makes a change from 3.1
    // to -3.1 a step of about 0.08 instead of -6.2. Storing the followed yaw below keeps the same
    // shift from being added twice.
    const float step = mtWrapAnglePI(mtGetYawFromDirVector(to_aim) - m_tracked_target_yaw);
    controller->Turn(controller->GetYaw() + step);
    m_tracked_target_yaw = mtWrapAnglePI(m_tracked_target_yaw + step);
}
