// AIBehaviourCloseCombatAnimal: the approach (turning, committing to a charge, the run-up and its
// speed), the stall check, and the turns towards the target with transition animations.
#include <algorithm>
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBehaviourCloseCombatAnimal.h"
#include "ai/behaviour/AIBehaviourCloseCombatShared.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimation.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/RndGen.h"
#include "foundation/math/Angles.h"

using namespace tvk::close_combat;


// Tests run from the strongest reason to stop down to the plain run: player defense, blocked line,
// stall, end of a charge, then turning and the chosen attack. Only a damage run that has hit
// returns true, so that STATE_ATTACKING runs in the same step. RunStep comes last and stores d in
// m_closest, so here m_closest is the distance of the previous step and "d > m_closest" means the
// target is getting farther away.
bool AIBehaviourCloseCombatAnimal::StepApproach(float dt, TransformObject* target, float d)
{
    AIBot* bot = GetBot();
    csControllerActorAI* controller = Controller();
    const AICloseFightAnimalParams& s = *m_section;
    if (PlayerPlaysDefense()) {
        controller->Stop();
        m_state = STATE_CHOOSE;
        return false;
    }
    // A section value of unknown leaves the choice to the AIBC_LOOK_AT_PLAYER command.
    if (s.use_look_at == AI3BOOL_TRUE || (s.use_look_at == AI3BOOL_UNKNOWN && m_look_at_unknown))
        if (BaseActor* player = LocalPlayer()) controller->LookAtEx(player);
    if (IsLineBlocked(target)) {
        m_state = STATE_BLOCKED;
        m_feedback = AIFM_BLOCKED;
        return false;
    }
    const VECTOR3 position = bot->GetPosition();
    m_stall_timer -= dt;
    if (m_stall_timer <= 0.0f) {
        m_stall_timer = kStallCheck;
        // Less than 0.2 m in half a second, so slower than about 0.4 m/s, is a stall. The target's
        // place is stored because StepStalled waits for it to change.
        if (mtDistanceSq(position, m_stall_position) < kStallMoveSq) {
            m_stall_target = target->GetPosition();
            m_state = STATE_STALLED;
            return false;
        }
        m_stall_position = position;
    }
    const float stop_turn_sq = Sq(s.dist_close_fight_run_stop_turn);
    if (m_committed) {
        // The charge has run past: it covered its straight distance and the target is now
        // receding. With a stop-turn distance of 3, a charge of 3.2 m gives 10.24 against 9, and d
        // growing from 1.0 to 1.4 ends it.
        if (mtDistanceSq(m_charge_origin, position) >= stop_turn_sq && d > m_closest) {
            m_state = STATE_STRIKE_RANGE;
            m_closest = kNoClosest;
            return false;
        }
        m_commit_timer -= dt;
        if (m_commit_timer <= 0.0f) {
            m_commit_timer = kCommitCheck;
            // Second way out, for a charge that is held up: at each one-second check the animal
            // must be at least 0.5 m from where it committed.
            if (mtDistanceSq(position, m_commit_position) < kCommitStillSq) {
                m_state = STATE_STRIKE_RANGE;
                m_closest = kNoClosest;
                return false;
            }
        }
    }
    // A committed charge counts as lined up without turning, which is what keeps it straight.
    bool aligned = m_committed;
    if (!m_committed) {
        const float wanted = YawTowards(position, target->GetPosition());
        // The step grows with m_turn_factor, so an animal that circles its target without lining
        // up turns harder and harder.
        aligned = TurnTowards(target, dt * s.turn_speed * m_turn_factor, true, dt);
        // A stop-turn distance of 0 switches this off, and the animal then keeps steering while it
        // is lined up.
        if (aligned && s.dist_close_fight_run_stop_turn > 0.0f && d <= stop_turn_sq) {
            // Close but not lined up and already moving away: the yaw is snapped to the target
            // before committing, as the charge will not correct it. The local flag stays false, so
            // a ranged leap waits for the next step.
            Commit();
        } else if (!aligned && d <= stop_turn_sq && d > m_closest) {
            controller->Turn(wanted);
            Commit();
        }
    }
    switch (m_attack_choice) {
    case ATTACK_RANGED:
        if (d <= Sq(s.dist_close_fight_ranged) && aligned) {
            m_state = STATE_STRIKE_RANGE;
            m_closest = kNoClosest;
            return false;
        }
        // Too near for the leap, so the attack is picked again for this distance. The reset drops
        // the old charge; a run attack carries on below, while a standing one goes to the strike
        // range.
        if (d <= Sq(s.dist_close_fight_ranged_min)) {
            m_attack_choice = ChooseCloseFightAttack(s, d);
            ResetApproach();
            if (m_attack_choice == ATTACK_STAND) {
                m_state = STATE_STRIKE_RANGE;
                return false;
            }
        }
        break;
    case ATTACK_DAMAGE_RUN:
        // The hit itself is the signal here: a damage run becomes an attack once a damage sphere
        // has touched the player, not at a set distance.
        if (target == LocalPlayer() && bot->GetLastHitDamageSphereCRC() != 0) {
            SendEvent("OnCloseCombatStarted");
            if (!controller->IsDoingCloseFight() && controller->CanStartCloseFight(m_run_action, 0, true)) {
                controller->StartCloseFight(m_run_action, 0, true);
                m_attack_start = position;
            }
            m_state = STATE_ATTACKING;
            // Counted together with the change to STATE_ATTACKING, even if no new close fight was
            // started above, because leaving that state takes one attack off the count.
            if (GetOwner()) GetOwner()->Animal_StartAttack();
            return true;
        }
        break;
    case ATTACK_FROM_RUN:
        if (d <= Sq(s.dist_close_fight_run_attack)) {
            // The movement is put right first, and only if it differs, so that the run attack
            // starts from the run.
            SendApproachRequest(true);
            if (controller->CanDoCloseFightRun(0, true)) controller->DoCloseFightRun(0, true);
            m_state = STATE_STRIKE_RANGE;
            m_closest = kNoClosest;
            return false;
        }
        break;
    default: break;
    }
    RunStep(dt, d);
    return false;
}

bool AIBehaviourCloseCombatAnimal::TurnTowards(TransformObject* target, float step, bool factorRamp, float dt)
{
    csControllerActorAI* controller = Controller();
    const float yaw = controller->GetYaw();
    const float wanted = YawTowards(GetBot()->GetPosition(), target->GetPosition());
    // Signed difference between the two yaws; its sign picks the side to turn to.
    const float a = mtSubAngles(wanted, yaw);
    // Within one step the yaw is set exactly, which avoids swinging around the target. Otherwise
    // the factor rises by 1 per second up to 10, so two seconds without reaching the bearing bring
    // it from 1 to 3.
    if (std::fabs(a) < step) {
        controller->Turn(wanted);
        if (factorRamp) m_turn_factor = 1.0f;
    } else {
        controller->Turn(yaw + (a > 0.0f ? step : -step));
        if (factorRamp) m_turn_factor = std::min(m_turn_factor + dt, kMaxTurnFactor);
    }
    // Judges the angle before this step's turn. From 0.08 with a step of 0.05 the result is true
    // although 0.03 remains; from 0.3 with a step of 0.4 it is false although the yaw now fits,
    // and true on the next step.
    return std::fabs(a) < kAlignedAngle;
}

void AIBehaviourCloseCombatAnimal::Commit()
{
    // Both points start equal: one measures the length of the charge, the other whether it moves
    // at all.
    m_charge_origin = m_commit_position = GetBot()->GetPosition();
    m_committed = true;
    m_commit_timer = kCommitCheck;
}

// The speed share eases down while the animal falls behind and up while it closes in, always
// within half and all of the character's speed.
void AIBehaviourCloseCombatAnimal::RunStep(float dt, float d)
{
    csControllerActorAI* controller = Controller();
    const AICloseFightAnimalParams& s = *m_section;
    const BaseActor* actor = GetBot()->GetActor();
    const float coefficient = actor ? actor->GetSpeedCoefficient() : 1.0f;
    // A character without speed has no share to keep: taking it as whole keeps the factor a number.
    float share = coefficient > 0.0f ? controller->GetSpeedKoef() / coefficient : kMaxSpeedShare;
    // Slowing is three times as fast as speeding up: from full speed to half takes about 1.7
    // seconds, the way back 5.
    if (d > m_closest)
        share = std::max(share - kSlowDownRate * dt, kMinSpeedShare);
    else
        share = std::min(share + kSpeedUpRate * dt, kMaxSpeedShare);
    controller->SetSpeedKoef(coefficient * share);
    // Overwritten every step, not kept as a minimum, and only after the comparison above has used
    // the old value.
    m_closest = d;
    // A hit reaction or transition plays out first; a movement request now would cut into it.
    if (controller->IsPlayingHit() || controller->IsPlayingTransition()) return;
    SendApproachRequest(true);
    // Two limits keep the run from flickering: it begins within the run distance but is lost only
    // beyond the larger one. With 8 and 12, an animal at 10 m keeps running if it already was and
    // does not begin otherwise.
    const bool in_run_range = d <= Sq(s.dist_close_fight_run_lost) && (d <= Sq(s.dist_close_fight_run) || m_running);
    if (in_run_range && controller->CanDoCloseFightRun(0, true)) {
        if (!controller->IsDoingCloseFightRun()) {
            controller->DoCloseFightRun(0, true);
            const bool runs_in = m_attack_choice == ATTACK_FROM_RUN || m_attack_choice == ATTACK_DAMAGE_RUN;
            // Rolled when a run attack begins, and at most one squawk follows each attack choice.
            // A use_squawk of 25 gives about one in four.
            if (runs_in && m_squawk_allowed && !m_squawked && g_global_rnd.UnitRand() * kPercent < s.use_squawk) {
                controller->PlayDeltaSquawk();
                m_squawked = true;
            }
        }
        m_running = true;
        return;
    }
    // Out of range or unable to run the attack: fall back to plain walking or running.
    m_running = false;
    controller->ChangeState(Request(ApproachMovement(), 0), d <= kNoTransitionRangeSq, 0.0f);
    controller->SetSwitchStateActionPos(kNoStateField);
    controller->EnableCollision(true);
}

// With `ifNeeded` only when the controller stands or moves another way.
void AIBehaviourCloseCombatAnimal::SendApproachRequest(bool ifNeeded)
{
    csControllerActorAI* controller = Controller();
    const int32_t movement = controller->GetMovementType();
    // A standing controller reports 0 and always gets the request; one already moving the right
    // way is left alone, since this is called every step.
    if (ifNeeded && movement != 0 && movement == ApproachMovement()) return;
    controller->ChangeState(Request(ApproachMovement(), 0), true, 0.0f);
}

void AIBehaviourCloseCombatAnimal::StepTurnToTarget(TransformObject* target)
{
    AIBot* bot = GetBot();
    csControllerActorAI* controller = Controller();
    VECTOR3 towards = target->GetPosition() - bot->GetPosition();
    mtNormalize2D(towards);
    VECTOR3 forward = bot->GetDirection();
    mtNormalize2D(forward);
    VECTOR3 sector_direction = forward;
    int32_t side = 0;
    // The transition angles choose between six and eight sectors, so they must be read before
    // BotResetTransition below.
    const int32_t sector = int32_t(bot->GetTransitionAngles() == 1
                                       ? DirectionSector6(forward, towards, sector_direction)
                                       : DirectionSector8(forward, towards, sector_direction, side));
    AIBotFunctions::BotResetTransition(bot);
    sChangeStateStruct request = Request(ApproachMovement(), sector);
    sChangeStateStruct actual;
    controller->GetActualState(actual);
    // The controller already has this turn and stage, so there is nothing to play and the approach
    // can start.
    if (actual.turn == sector && actual.stage == m_stage_index) {
        m_state = STATE_APPROACH;
        ResetApproach();
        m_turning = false;
        controller->EnableCollision(true);
        return;
    }
    // No animation turns this way out of the movement, so the same turn is tried from standing, as
    // movement type 0. Only CSRV_TRANSITION means that it plays; any other answer goes on to the
    // approach, which steers by itself.
    if (controller->IsMoving() && sector != 0 && controller->GetTransitionAnimationIndex(request) == -1) {
        sChangeStateStruct standing = request;
        standing.movementType = 0;
        if (controller->GetTransitionAnimationIndex(standing) != -1) {
            m_turning = false;
            ScheduleTurn(standing, towards, sector_direction);
            m_turning = true;
            if (controller->ChangeState(standing, false, 0.0f) == CSRV_TRANSITION) {
                m_state = STATE_STANDING_TURN;
            } else {
                controller->EnableCollision(true);
                m_state = STATE_APPROACH;
                ResetApproach();
            }
            return;
        }
    }
    m_turning = ScheduleTurn(request, towards, sector_direction);
    switch (controller->ChangeState(request, false, 0.0f)) {
    // Everything that could hold the controller back is stopped, then the movement is requested
    // again without a turn and without a transition.
    case CSRV_REFUSED:
        controller->EnableCollision(true);
        controller->Stop();
        controller->StopAim();
        controller->ChangeState(Request(ApproachMovement(), 0), true, 0.0f);
        ResetApproach();
        m_state = STATE_APPROACH;
        break;
    case CSRV_CHANGED:
        controller->EnableCollision(true);
        ResetApproach();
        m_state = STATE_APPROACH;
        break;
    case CSRV_TRANSITION: m_state = STATE_MOVING_TURN; break;
    default: break;
    }
    controller->SetSwitchStateActionPos(kNoStateField);
}

bool AIBehaviourCloseCombatAnimal::ScheduleTurn(const sChangeStateStruct& request, const VECTOR3& towards,
                                               const VECTOR3& sector)
{
    csControllerActorAI* controller = Controller();
    const int32_t index = controller->GetTransitionAnimationIndex(request);
    const BaseActor* actor = GetBot()->GetActor();
    const asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
    const asAnimationDescriptor* descriptor = mixer ? mixer->GetAnimationDescriptor().get() : nullptr;
    const asAnimationDescription* description =
        index != -1 && descriptor ? descriptor->GetAnimationDescription(index) : nullptr;
    if (!description) return false;
    // The part of the clip in which the body may be rotated. Negative times mean the whole clip:
    // -1 and -1 with a length of 0.8 give 0 to 0.8, and 0.8 seconds left.
    m_turn_start = std::max(description->rot_start_time, 0.0f);
    m_turn_end = description->rot_end_time;
    if (m_turn_end < 0.0f) m_turn_end = description->clip ? description->clip->GetAnimationLength() : 0.0f;
    m_turn_time_left = m_turn_end - m_turn_start;
    m_turn_target_yaw = mtGetYawFromDirVector(towards);
    // The animation turns only to the direction of its sector; the correction runs from there to
    // the true bearing of the target.
    m_turn_current_yaw = mtGetYawFromDirVector(sector);
    m_tracked_yaw = m_turn_target_yaw;
    return true;
}

void AIBehaviourCloseCombatAnimal::StepTurnPlaying(float dt, TransformObject* target)
{
    AIBot* bot = GetBot();
    csControllerActorAI* controller = Controller();
    if (!controller->IsPlayingTransition()) {
        // A turn from standing leads back to the turn state, which compares again and can now
        // start the movement. A moving turn goes straight on to the approach.
        if (m_state == STATE_STANDING_TURN) {
            m_state = STATE_TURN_TO_TARGET;
            return;
        }
        m_state = STATE_APPROACH;
        ResetApproach();
        m_turning = false;
        controller->EnableCollision(true);
        return;
    }
    if (m_turning) {
        const BaseActor* actor = bot->GetActor();
        asActorAnimationMixer* mixer = actor ? actor->GetAnimationMixer() : nullptr;
        const asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
        // With nothing playing, -1 lies before m_turn_start, which is never negative, so no
        // correction is made.
        const float time = playing ? playing->GetTimePos() : -1.0f;
        if (time >= m_turn_start && time <= m_turn_end) {
            // This step's part of the remaining correction, spread over the time left in the
            // window.
            const float step = mtScaledAngleStep(m_turn_current_yaw, m_turn_target_yaw, m_turn_time_left, dt);
            m_turn_current_yaw = mtWrapAnglePI(m_turn_current_yaw + step);
            m_turn_time_left -= dt;
            controller->Turn(mtGetYawFromDirVector(bot->GetDirection()) + step);
        }
    }
    // The target keeps moving while the turn plays: its change of bearing is followed on top.
    VECTOR3 aim = GetTargetAimPosition(target) - bot->GetPosition();
    mtNormalize2D(aim);
    // Only the change since the last step is added, so the animation's own rotation stays.
    // Wrapping matters at the seam: from 3.1 to -3.1 is a turn of about 0.08, not -6.2.
    const float step = mtWrapAnglePI(mtGetYawFromDirVector(aim) - m_tracked_yaw);
    controller->Turn(controller->GetYaw() + step);
    m_tracked_yaw = mtWrapAnglePI(m_tracked_yaw + step);
}
