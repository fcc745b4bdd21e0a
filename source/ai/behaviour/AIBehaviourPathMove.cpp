// The moving state of the path behaviour: stuck and ray checks, the target refresh, arrival, the
// turn, the speed and the state request with its fall-backs.
#include <algorithm>
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/behaviour/AITrace.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/math/Angles.h"
#include "objects/ObjectTypes.h"

namespace {

constexpr const char* kStuckEvent = "OnErrorBotStucked";
constexpr float kStuckInterval = 2.0f;
// Squared metres: 0.1 m of movement.
constexpr float kStuckMoveSq = 0.010000001f;
constexpr int8_t kMaxReplans = 127;
constexpr int8_t kRayReplans = 3;
constexpr float kRayMargin = 0.5f;
// Squared: within 3 m of the target the selection runs in each step.
constexpr float kSelectAlwaysSq = 9.0f;
constexpr float kTurnSpeedDecay = 0.3f;
constexpr float kTurnBoost = 5.14f;
constexpr float kMaxTurnSpeed = 10.0f;
constexpr float kFinalApproachSq = 4.0f;
// Added to a squared distance, so the growth it allows is in square metres.
constexpr float kArrivedGrowth = 0.05f;
constexpr float kSameSelectionSq = 0.01f;
constexpr float kAtSpecialNodeSq = 0.25f;
constexpr float kYawStepRate = 8.0f;
constexpr float kTiltThreshold = 0.1f;
// About 18 degrees off the facing.
constexpr float kStraightCos = 0.95f;
constexpr float kSpeedFactorDrop = 0.9f;
constexpr float kPhaseFactorFloor = 0.4f;
constexpr float kRunFactorFloor = 0.8f;
constexpr float kRunTurnGain = 5.0f;
constexpr float kFactorRise = 0.01f;
constexpr float kFactorNearFull = 0.99f;
constexpr float kSpeedKeep = 0.6f;
constexpr float kAimFarDistance = 3.5f;
// About 37 degrees off the facing.
constexpr float kAimCos = 0.8f;
constexpr int32_t kSpecialType = 1;
constexpr int32_t kSpecialPointType = 0;
constexpr float kSpecialBlend = 0.1f;
constexpr int32_t kStageFallback = 2;
constexpr int32_t kStageWalkFallback = 0;
constexpr int32_t kMovementLastPhase = 12;
constexpr float kNoOptimalSpeed = 0.0001f;
// Strafing, shooting, point movement, slow and phase movement: what a refused request drops.
constexpr uint32_t kRefusedFlags = 0x901F;
constexpr uint32_t kRefusedStage = 0x40;

VECTOR3 Flat(VECTOR3 v)
{
    v.y = 0.0f;
    return v;
}

}  // namespace

// Compares the position with the one kept at the last check, once more than 2 s have been
// gathered. Returns true when the behaviour has failed, and the moving step then ends at once.
bool AIBehaviourPath::StuckCheck(float dt)
{
    AIBot* bot = GetBot();
    AIAnimationPoint* point = bot->GetAnimationPoint();
    // A bot playing an animation point's own animation may rightly stand still, so its time is not
    // counted.
    if ((m_flags & kFlagAnimationPoint) && point && point->GetAnimationID() != -1) return false;
    m_stuck_timer += dt;
    if (m_stuck_timer <= kStuckInterval) return false;
    m_stuck_timer = 0.0f;
    const VECTOR3 position = bot->GetPosition();
    if (mtDistanceSq(position, m_stuck_position) < kStuckMoveSq) {
        // The cap keeps the int8_t counter from overflowing.
        if (m_replans < kMaxReplans) ++m_replans;
        // From 0, a first stuck check counts 1 and re-plans; a failed re-plan makes it 2, which
        // fails the behaviour below in the same check. RayCheck raises the same counter, so its
        // re-plans count here too.
        if (m_replans == 1 && !Replan(true) && m_replans < kMaxReplans) ++m_replans;
        if (m_replans > 1) {
            m_feedback = AIFM_STUCK;
            m_state = STATE_STOPPING;
            SetStatus(AIBS_FAILED);
            m_error_text = kStuckText;
            ai_trace::Event(*bot, kStuckEvent);
            BaseActor* actor = bot->GetActor();
            if (actor) actor->OnEvent(kStuckEvent, actor);
            // The spawner is told even when the bot has no actor; the actor pointer it gets is
            // then null.
            if (AISpawner* spawner = bot->GetSpawner()) spawner->OnEvent(kStuckEvent, actor);
            return true;
        }
    }
    m_stuck_position = position;
    return false;
}

// Tests the straight line to the selected point about three times a second and re-plans when the
// graph blocks it. It uses m_selected rather than m_target, so the sideways offset does not affect
// the result.
void AIBehaviourPath::RayCheck(float dt)
{
    m_ray_timer -= dt;
    if (m_ray_timer > 0.0f) return;
    m_ray_timer = kRayInterval;
    AIPathFunctions* functions = AIPathFunctions::GetInstance();
    const AIPathGraph* graph = functions ? functions->GetPathGraph() : nullptr;
    if (!graph) return;
    const VECTOR3 position = GetBot()->GetPosition();
    float fraction = 1.0f;
    if (!graph->FullRayCast2D(position, m_selected - position, &fraction)) return;
    // The length left beyond the hit decides: at 4 m, a hit at 0.9 leaves 0.4 m and is ignored,
    // while one at 0.8 leaves 0.8 m and re-plans.
    if (mtDistance2D(position, m_selected) * (1.0f - fraction) <= kRayMargin || m_replans >= kRayReplans) return;
    ++m_replans;
    // A failed re-plan counts twice, using up the allowance sooner.
    if (!Replan(true)) ++m_replans;
}

// Puts the bot exactly on the special node, facing the next one, and starts the obstacle's
// animation from there. The path must have a node after m_node, since its position is read for the
// heading.
void AIBehaviourPath::ReachSpecialNode()
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    const VECTOR3 position = bot->GetPosition();
    const VECTOR3& node = Node(m_node);
    const VECTOR3& next = Node(m_node + 1);
    VECTOR3 heading = Flat(next - node);
    heading.MakeNormalized();
    // The bot's own height is kept; just x and z come from the node.
    bot->ForceToPoint(VECTOR3(node.x, position.y, node.z), heading);
    m_state = STATE_SPECIAL_NODE;
    AIPathFunctions* functions = AIPathFunctions::GetInstance();
    AIPathGraph* graph = functions ? functions->GetPathGraph() : nullptr;
    const int32_t index = m_path->nodes[m_node].index;
    // The node's graph point must be one of the graph's before its object is asked for.
    if (graph && graph->IsValidPoint(index)) {
        const AIGraphPoint& point = graph->GetPoint(index);
        BaseObject* object = point.GetObjectA();
        auto* obstacle = object && object->GetType() == OT_AI_LOCAL_OBSTACLE ? dynamic_cast<AILocalObstacle*>(object)
                                                                             : nullptr;
        // The level's usage byte names the obstacle's animation: only one the obstacle has plays.
        const int32_t animation = point.GetUsage();
        // With no obstacle, or an animation index past its count, the category stays null and
        // nothing is played.
        const char* category =
            obstacle && animation < obstacle->GetAnimationsCount() ? obstacle->GetAnimationCategory(animation) : nullptr;
        if (category)
            controller->PlaySpecialByCategory(kSpecialType, category, obstacle->GetAnimationPhysics(animation),
                                              nullptr);
    }
    // If no animation started, nothing would carry the bot across, so it is placed on the next
    // node directly.
    if (!controller->IsPlayingSpecial()) bot->ForceToPoint(next);
}

// Judges progress by comparing the squared flat distance with the one of the step before, and
// speeds up turning when the bot is not getting closer, as when it circles its target. On true the
// caller skips the turn and the movement request.
bool AIBehaviourPath::ApproachTarget(float dt, float distanceSq)
{
    AIBot* bot = GetBot();
    auto boost = [&] { m_turn_speed = std::min(m_turn_speed + kTurnBoost * dt, kMaxTurnSpeed); };
    if (m_target_is_last) {
        // The mode bit lets this feedback out once. The starting distance of 1.73 m gives a
        // squared limit of about 2.99.
        if (!(m_flags & kFlagNoNearEndFeedback) && !(m_mode & kModeNearEndGiven) &&
            distanceSq < m_arrival_distance * m_arrival_distance) {
            m_mode |= kModeNearEndGiven;
            m_feedback = AIFM_NEAR_END;
        }
        if (!(m_mode & kModeFinalApproach) && distanceSq < kFinalApproachSq) {
            m_mode |= kModeFinalApproach;
            // Starting from the present distance means this same step cannot look like moving
            // away.
            m_last_distance = distanceSq;
        }
        if (m_mode & kModeFinalApproach) {
            if (distanceSq > m_last_distance) {
                // The bot has arrived when it starts to leave the last node. While the distance
                // grows, m_last_distance keeps the smallest value: from a closest 0.10, a step at
                // 0.12 just boosts the turn, and one at 0.16 passes 0.15 and finishes.
                if (distanceSq > m_last_distance + kArrivedGrowth) {
                    m_state = STATE_STOPPING;
                    SetStatus(AIBS_DONE);
                    if (!(m_flags & kFlagNotOnLastNode)) {
                        const VECTOR3& last = Node(NodeCount() - 1);
                        // Takes up the overshoot by setting the bot on the last node, at its own
                        // height.
                        bot->ForceToPoint(VECTOR3(last.x, bot->GetPosition().y, last.z));
                    }
                } else {
                    boost();
                }
                return true;
            }
        } else if (distanceSq >= m_last_distance) {
            boost();
        }
        m_last_distance = distanceSq;
        return false;
    }
    // Distances of two steps can be compared only while the selection stays put, here within 0.1
    // m; a jump to a farther node is no sign of circling.
    if (mtDistanceSq2D(m_selected, m_previous_selection) < kSameSelectionSq && distanceSq > m_last_distance) boost();
    m_previous_selection = m_selected;
    m_last_distance = distanceSq;
    // Within 0.5 m of the special node.
    if ((m_mode & kModeSpecialNode) && distanceSq < kAtSpecialNodeSq) {
        ReachSpecialNode();
        return true;
    }
    return false;
}

// One step of walking: the checks that can end it come first, then the target, the turn, the speed
// and last the request. The order matters, as the turn needs the bent target and the speed needs
// the direction left by the strafe sector.
void AIBehaviourPath::StepMoving(float dt)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    BaseActor* actor = bot->GetActor();
    if (csControllerActorAI* ai = ControllerAI()) ai->SwitchCameraSync(false, 1.0f);
    if (StuckCheck(dt)) return;

    // Target refresh: near the target every step, otherwise four times a second.
    const bool always = m_last_distance < kSelectAlwaysSq;
    if (!always) m_reselect_timer += dt;
    if (always || m_reselect_timer >= kSelectInterval) {
        const Selection selection = SelectTarget();
        m_selected = selection.point;
        m_target_is_last = selection.last;
        // A newly seen point is looked past again on the next step.
        if (!always && !selection.moved) m_reselect_timer -= kSelectInterval;
    }
    // The offset is applied to a fresh copy each step, so it does not pile up on the selected
    // point.
    m_target = m_selected;
    ApplySideOffset(dt);
    RayCheck(dt);
    // Boosts wear off slowly until the turn speed is back at the parameter's value.
    if (m_params && m_turn_speed > m_params->turn_speed) m_turn_speed -= kTurnSpeedDecay * dt;

    const VECTOR3 position = bot->GetPosition();
    if (ApproachTarget(dt, mtDistanceSq2D(m_target, position))) return;

    const VECTOR3 facing = bot->GetDirection();
    VECTOR3 dir = m_target - position;
    const float target_distance = mtLength(dir);
    // On top of the target there is no direction to normalise, so the bot keeps its facing and no
    // division by zero arises.
    dir = target_distance < kShortestDirection ? facing : dir * (1.0f / target_distance);
    TransformObject* target = bot->GetTarget();
    VECTOR3 aim_dir = facing;
    if ((m_flags & (kFlagStrafe | kFlagShoot)) && target) {
        aim_dir = Flat(GetTargetAimPosition(target) - position);
        aim_dir.MakeNormalized();
    }
    m_request.turn = 0;
    m_request.moveDirection = 0;
    if (m_flags & kFlagStrafe) {
        VECTOR3 sector_direction;
        int32_t side = 0;
        const uint32_t sector = DirectionSector8(dir, aim_dir, sector_direction, side);
        m_request.moveDirection = int32_t(MirrorDirectionSector(sector));
        // From here on the bot turns by the sector's direction, not by the line to the target.
        dir = sector_direction;
    }

    // The turn, limited to the turn speed and eased by the yaw step.
    m_turn_rate = m_turn_speed;
    const float current = controller->GetYaw();
    const float step = mtClampedAngleStep(current, mtGetYawFromDirVector(dir), m_turn_rate, dt);
    // The step is eased towards the clamped one, so turns start and end softly.
    m_yaw_step = mtApproach(m_yaw_step, step, kYawStepRate, dt);
    controller->Turn(current + m_yaw_step);
    if (dt > 0.0f && m_turn_speed > 0.0f) {
        // The share of the full turn speed in use: a yaw step of 0.05 in 0.02 s is 2.5 per second,
        // which at a turn speed of 5 gives 0.5.
        const float tilt = m_yaw_step / dt / m_turn_speed;
        if (std::fabs(tilt) > kTiltThreshold) bot->UpdateTilt(tilt, dt);
    }

    const float coefficient = actor ? actor->GetSpeedCoefficient() : 1.0f;
    if (m_flags & (kFlagRun | kFlagPhases)) {
        // The facing was read before this step's turn.
        const float c = mtDot2D(dir, facing);
        if (c < kStraightCos) {
            if (m_flags & kFlagPhases) {
                // Falls by a tenth per step and may dip below the floor once before settling: 0.41
                // gives 0.369, then 0.4.
                m_speed_factor = m_speed_factor > kPhaseFactorFloor ? m_speed_factor * kSpeedFactorDrop : kPhaseFactorFloor;
            } else {
                m_speed_factor = m_speed_factor > kRunFactorFloor ? m_speed_factor * kSpeedFactorDrop : kRunFactorFloor;
                m_turn_speed += kRunTurnGain * dt;
            }
        } else {
            m_speed_factor = m_speed_factor < kFactorNearFull ? m_speed_factor + kFactorRise : 1.0f;
        }
        // Phase movement carries the factor in m_speed instead, so setting it here too would apply
        // it twice.
        if (!(m_flags & kFlagPhases)) controller->SetSpeedKoef(coefficient * m_speed_factor);
    } else {
        controller->SetSpeedKoef(coefficient);
        m_speed_factor = 1.0f;
    }
    // During a hit reaction the bot still turns, but no movement is requested that could cut into
    // it.
    if (controller->IsPlayingHit()) return;

    if (m_flags & kFlagPhases) {
        float wanted = m_base_speed;
        if (m_params && (m_flags & kFlagSlowAtEnd) && m_target_is_last) {
            const float range_sq = m_params->move_speed_distance * m_params->move_speed_distance;
            // Both sides are squared, so the speed falls with the squared distance: with a range
            // of 4 m, at 2 m the share is 4/16, and a base of 2 with a minimum of 1 gives 1.25.
            if (m_last_distance < range_sq)
                wanted = m_params->move_speed_min + (m_last_distance / range_sq) * (m_base_speed - m_params->move_speed_min);
        }
        // Blends 60% of the old speed with 40% of the new: from 0 towards 2 it goes 0.8, then
        // 1.28.
        m_speed = kSpeedKeep * m_speed + (1.0f - kSpeedKeep) * m_speed_factor * wanted;
    } else {
        m_speed = 0.0f;
    }

    bool aim = false;
    if ((m_flags & (kFlagStrafe | kFlagShoot)) && target) {
        const AIPlayerTracking* tracking = GetOwner() ? &GetOwner()->GetPlayerTracking() : nullptr;
        // Strafing aims at any distance. With shooting alone, target_distance is the way left to
        // the walking target, not to the enemy, and the enemy must lie roughly ahead.
        if (tracking && tracking->IsAttackAllowed() && tracking->IsAttackMoveAllowed())
            aim = (m_flags & kFlagStrafe) || (target_distance > kAimFarDistance && mtDot(aim_dir, facing) >= kAimCos);
    }
    SendRequest(aim);
}

// Fills the request from the flags, lets an animation point override it, and sends it. A refused
// state change, or a point animation that will not start, ends in FallBack.
void AIBehaviourPath::SendRequest(bool aim)
{
    AIBot* bot = GetBot();
    csControllerActor* controller = Controller();
    m_request.stage = StageIndex();
    m_request.movementType = MovementType();
    AIAnimationPoint* point = bot->GetAnimationPoint();
    bool fall_back = false;
    if ((m_flags & kFlagAnimationPoint) && point) {
        const int32_t animation = point->GetAnimationID();
        if (animation != -1) {
            // The point's animation is still running; asking again would restart it.
            if (controller->IsPlayingSpecial()) return;
            if (controller->PlaySpecialAnimEx(kSpecialPointType, animation, true, point->getAnimSpeed(), kSpecialBlend,
                                              0.0f))
                return;
            fall_back = true;
        } else {
            m_request.stage = point->GetStage();
            m_request.movementType = point->getMovementType();
            aim = point->getAimType() == 1;
            m_request.aimType = point->getAimType();
            // Phase types are sent as the one general phase movement at their best speed; where
            // the controller knows no such speed, the bot runs instead.
            if (m_request.movementType >= kMovementPhases && m_request.movementType <= kMovementLastPhase) {
                const float optimal = controller->GetMovementPhaseOptimalSpeed(m_request.stage, m_request.movementType);
                if (optimal > kNoOptimalSpeed) {
                    m_speed = optimal;
                    m_request.movementType = kMovementPhases;
                } else {
                    m_request.movementType = kMovementRun;
                }
            }
        }
    }
    if (!fall_back) {
        if (aim) {
            controller->StartAim(1);
            m_request.aimType = 1;
        } else {
            // Aiming left over from an earlier step has to be ended, as the request now says no
            // aim.
            if (controller->IsAiming()) controller->StopAim();
            m_request.aimType = 0;
        }
        const BaseActor* actor = bot->GetActor();
        const float coefficient = actor ? actor->GetSpeedCoefficient() : 1.0f;
        // Accepted: the aim follows the target only together with shooting, which is not built.
        if (controller->ChangeState(m_request, false, coefficient * m_speed) != 0) return;
    }
    FallBack();
}

// A refused request: run, then walk, then the plain movement calls, dropping what the request
// asked beyond moving.
void AIBehaviourPath::FallBack()
{
    csControllerActor* controller = Controller();
    // The change to the flag word lasts, so later steps ask for the simpler movement too. The run
    // bit is cleared with the rest and set again below if a run is accepted.
    m_flags = (m_flags & ~kRefusedFlags) | kRefusedStage;
    if (controller->IsAiming()) controller->StopAim();
    // Built from a new struct, so nothing of the refused m_request carries over.
    auto request = [](int32_t movement, int32_t stage) {
        sChangeStateStruct r;
        r.movementType = movement;
        r.moveDirection = 0;
        r.turn = 0;
        r.stage = stage;
        r.aimType = 0;
        return r;
    };
    if (controller->ChangeState(request(kMovementRun, kStageFallback), true, 0.0f) != 0) {
        m_flags |= kFlagRun;
    } else if (controller->ChangeState(request(kMovementWalk, kStageWalkFallback), true, 0.0f) != 0) {
    } else {
        // Both state changes were refused: stop first, then try the direct calls, run before walk
        // in the fallback stage and walk before run in the other.
        controller->Stop();
        controller->ChangeStage(kStageFallback);
        if (controller->Move(kMovementRun, 0, 255)) {
            m_flags |= kFlagRun;
        } else if (controller->Move(kMovementWalk, 0, 255)) {
        } else {
            controller->ChangeStage(kStageWalkFallback);
            if (!controller->Move(kMovementWalk, 0, 255) && controller->Move(kMovementRun, 0, 255)) m_flags |= kFlagRun;
        }
    }
    // If nothing took hold, the controller is left stopped rather than half way into a movement.
    if (!controller->IsMoving()) controller->Stop();
}
