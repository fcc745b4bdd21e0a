// csControllerActorPlayer: the player's actions of a frame (sprint, stamina, stance swaps, jump,
// movement and lean input), the movement input, and the pushed and hit moves.
#include <cmath>

#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "base/Log.h"
#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerCameraView.h"
#include "foundation/math/QuatInterpolation.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "script/GameParams.h"
#include "world/World.h"

namespace {

// Turns the held and pressed actions of a frame into stance changes and Move or Stop calls.
// AdvanceActions settles the sprint first, then stamina and stance, then the jump, then walking
// and lean, so a later step sees what an earlier one left. GetMoveDirectionTypeFromInput returns a
// direction number, -1 for none, and also writes m_input_move_velocity, which the walking step
// reads. Pushed and hit moves stand apart from the input: a Start call fixes their direction or
// rotations and a timer, and the Update calls spend that timer frame by frame.
float PlayerWorldTime()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

// Sector edges of the push directions: cos 22.5 and cos 67.5 degrees.
constexpr float kPushSectorCos22 = 0.9239f;
constexpr float kPushSectorCos67 = 0.3827f;

}  // namespace

// Only the movement type counts; direction and stage are ignored, so the input code may pass a
// direction of -1.
float csControllerActorPlayer::GetMovementSpeed(int32_t type, int32_t, int32_t) const
{
    return csActorAnimStates::GetMovementSpeedsPlayer(type);
}

// ---- The frame's actions

void csControllerActorPlayer::AdvanceActions(float dt)
{
    AdvanceAbilities(dt);
    // The balance prompt: the tilt module of the schema in use, whichever was shown before.
    if (m_balancing) {
        HideBalanceModules();
        ShowBalanceModule();
    }
    // With translation off the frame ends here: no sprint, stamina change, stance swap, jump or
    // lean. The aimed actor is still searched for, because looking around may go on.
    if (!m_translation_enabled) {
        m_input_xz_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
        UpdateAimedActor(kAimSearchDistance, kAimSearchAngle);
        return;
    }
    // A local player who leans does not switch the lock target.
    if (!m_leaning || !IsLocalPlayer()) SwitchLockTarget();
    AdvanceActionKeyHold(dt);
    StartSprintFromInput(m_action_key_held);
    StopSprintFromInput();
    UpdateSprintAndStance(dt);
    UpdateAimedActor(kAimSearchDistance, kAimSearchAngle);
    if (IsActionPressed(PlayerAction::Jump) && (!IsSprinting() || m_can_jump_while_sprinting) && !IsLastStand() && !m_leaning &&
        !m_balancing && (m_character_state == 0 || m_character_state == 3))
        TryJump();
    UpdateJumpAndMovement(dt);
}

// Two keys can start a sprint: a long hold of the action key, then the sprint key. If the first
// succeeds, the IsSprinting test keeps the second from starting it again.
void csControllerActorPlayer::StartSprintFromInput(bool actionKey)
{
    const auto sprintAllowed = [this] {
        const ActorProperties* properties = Properties();
        // Stamina exactly at the minimum still refuses. Stopping uses another limit:
        // StopSprintFromInput lets a running sprint go on until stamina reaches 0.
        if (!properties || properties->GetSprintStaminaPercentage() <= kSprintStaminaMinPercent) return false;
        if (m_in_jump != 0 || m_character_state != 0) return false;
        ControllerWeapon* weapon = GetActiveWeapon();
        return !weapon || (!weapon->IsAiming() && !weapon->IsReloading() && !weapon->IsLockAiming());
    };
    // A long hold of "ActionKey" with nothing to use is a sprint.
    if (actionKey && !GetInteractiveObject() && PlayerWorldTime() - m_action_key_press_time > kActionKeySprintDelay &&
        !IsSprinting() && sprintAllowed()) {
        if (IsCrouched()) {
            Stop();
            ChangeStage(2);
        }
        Sprint();
    }
    if (!IsSprinting() && !m_leaning && !m_balancing && !m_hunter_sense_on && IsActionHeld(PlayerAction::Sprint) &&
        sprintAllowed()) {
        // The stance is read again after the swap. If the player is still crouched, no sprint
        // starts now, and the held key tries again next frame.
        if (IsCrouched()) SwapCrouch();
        if (!IsCrouched()) Sprint();
    }
}

void csControllerActorPlayer::StopSprintFromInput()
{
    if (!IsSprinting()) return;
    // Letting go of "Sprint" while standing still keeps the sprint: it ends with the next move.
    if (!IsActionHeld(PlayerAction::Sprint) && !IsActionHeld(PlayerAction::ActionKey) && GetMoveDirectionTypeFromInput() != -1) {
        Stop();
        return;
    }
    const ActorProperties* properties = Properties();
    if (properties && properties->GetSprintStamina() <= 0.0f) Stop();
}

// A sprint returns early, so stance keys and ObjectInteraction are not looked at while it lasts.
// Balancing also skips them, but only after stamina has recovered.
void csControllerActorPlayer::UpdateSprintAndStance(float dt)
{
    ActorProperties* properties = Properties();
    if (IsSprinting()) {
        if (properties) properties->UpdateSprintStamina(-dt * GameParams::SPRINT_STAMINA_DECAY_SPEED);
        m_velocity += kSprintSpread;
        m_lean_target = 0.0f;
        m_leaning = false;
        return;
    }
    if (properties) properties->UpdateSprintStamina(dt * GameParams::SPRINT_STAMINA_RECOVERY_SPEED);
    if (m_balancing) return;
    // The statistic counts crouching down only: it is added when the swap ends crouched, not when
    // it ends standing.
    const auto swap = [this] {
        SwapCrouch();
        if (IsCrouched()) tvk::ActorGameHost::Get().AddLevelStat(0, kCrouchStat, 1, nullptr);
    };
    // Both toggle keys in one frame make one swap. The two lines below test the stance as it is by
    // then, so a toggle from standing together with StandOnly crouches and stands up again.
    if (IsActionPressed(PlayerAction::Crouch) || IsActionPressed(PlayerAction::Crouch2)) swap();
    if (IsActionPressed(PlayerAction::CrouchOnly) && !IsCrouched()) swap();
    if (IsActionPressed(PlayerAction::StandOnly) && IsCrouched()) swap();
    ObjectInteraction();
}

// m_jump_seen outlasts the jump animation: it is set while the animation plays and cleared only
// once it has ended and m_character_state is back at 0. Until then a held sprint key keeps the
// sprint-speed path below.
void csControllerActorPlayer::UpdateJumpAndMovement(float dt)
{
    const bool jumpPlays = IsPlayingJump();
    if (jumpPlays) {
        m_velocity += kSprintSpread;
        m_lean_target = 0.0f;
        m_leaning = false;
        m_jump_seen = true;
    } else if (m_character_state == 0) {
        m_jump_seen = false;
    }
    if (m_jump_seen && IsActionHeld(PlayerAction::Sprint)) {
        // A sprinting jump carries on at sprint speed along the facing.
        Move(MT_RUN, 0, kNone);
        // Yaw 0 gives (0, 0, SPRINT_SPEED) and a quarter turn gives (SPRINT_SPEED, 0, 0). The
        // direction keys are not read, and the return also skips the lean input.
        m_input_xz_velocity = VECTOR3(std::sin(m_yaw), 0.0f, std::cos(m_yaw)) * GameParams::SPRINT_SPEED;
        return;
    }
    // A plain sprint skips this block, so missing direction input does not stop it here.
    if (!IsSprinting() || m_in_jump != 0 || jumpPlays) {
        const int32_t direction = GetMoveDirectionTypeFromInput();
        TraceMoveInput(direction);
        if (direction >= 0) {
            Move(GetActualMovementType(), direction, kNone);
            m_velocity += kMoveSpreadPerSpeed * mtLength(m_input_move_velocity);
        } else if (!IsHitMove()) {
            // A hit move issues its own Move in UpdateHitMove, which a Stop for lack of input
            // would cut short.
            Stop();
        }
    }
    UpdateLeanInput(dt);
}

void csControllerActorPlayer::TraceMoveInput(int32_t direction)
{
    // Logs on a change of direction only, so a held key writes one line rather than one each
    // frame.
    if (direction == m_traced_direction || !m_actor) return;
    m_traced_direction = direction;
    LOG("player '%s': move input %d at %.3f s, position %.3f %.3f %.3f, yaw %.4f, state %u %u %u",
        m_actor->GetName(), direction, PlayerWorldTime(), m_position.x, m_position.y, m_position.z, m_yaw,
        m_anim_state[AAS_MOVEMENT_TYPE], m_anim_state[AAS_MOVE_DIRECTION], m_anim_state[AAS_STAGE]);
}

int32_t csControllerActorPlayer::GetMoveDirectionTypeFromInput()
{
    // Reads as no input. Only the local player's velocity is cleared; another player's keeps its
    // last value.
    if (tvk::AreGameplayControlsHeld() || m_leaning) {
        if (IsLocalPlayer()) m_input_move_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
        return -1;
    }
    float forward = 0.0f, side = 0.0f;
    // Opposite keys cancel: forward and backward together leave 0, the same as neither.
    if (IsActionHeld(PlayerAction::Forward)) forward += 1.0f;
    if (IsActionHeld(PlayerAction::Backward)) forward -= 1.0f;
    if (IsActionHeld(PlayerAction::StrafeLeft)) side -= 1.0f;
    if (IsActionHeld(PlayerAction::StrafeRight)) side += 1.0f;
    // On the beam the strafe keys fight the tilt, and the walk only goes forward.
    if (m_balancing) {
        side = 0.0f;
        if (m_balance_walking_to_start || forward < 0.0f) forward = 0.0f;
    }
    const VECTOR3 input(side, 0.0f, forward);
    const float length = mtLength(input);
    // The angle is relative to the facing: 0 is straight ahead and strafing right is a quarter
    // turn.
    const int32_t direction = length > kMinMoveInput ? GetMoveDirectionTypeFromYaw(std::atan2(side, forward)) : -1;
    const float speed = GetMovementSpeed(GetActualMovementType(), direction, GetStage());
    // Scaling by the length keeps diagonals from being faster: side 1 and forward 1 have length
    // 1.414, so each axis gets about 0.707 of the speed. The test for 0 prevents a division by
    // zero.
    m_input_move_velocity = length > 0.0f ? input * (speed / length) : VECTOR3(0.0f, 0.0f, 0.0f);
    return direction;
}

// ---- Pushed and hit moves

int32_t csControllerActorPlayer::PushMoveDirection(const VECTOR3& push, const VECTOR3& facing)
{
    // Only the sign of c.y is used, to tell one side of the facing from the other. Both inputs
    // must have unit length for e to be the cosine of the angle between them.
    const VECTOR3 c = Normalize(CrossProduct(push, facing));
    const float e = mtDot(push, facing);
    // Numbers run around the body in steps of 45 degrees, 0 ahead and 4 behind. With e = 0.8,
    // about 37 degrees, the result is 1 on this side and 7 on the other. Dead ahead gives 0
    // whatever the sign of c.y.
    if (c.y < 0.0f || e > kPushSectorCos22) {
        if (e > kPushSectorCos22) return 0;
        if (e > kPushSectorCos67) return 1;
        if (e > -kPushSectorCos67) return 2;
        if (e > -kPushSectorCos22) return 3;
        return 4;
    }
    if (e > kPushSectorCos67) return 7;
    if (e > -kPushSectorCos67) return 6;
    if (e > -kPushSectorCos22) return 5;
    return 4;
}

void csControllerActorPlayer::StartPushMove(const VECTOR3& push, float time)
{
    // A push under way is not restarted or redirected by a second one.
    if (IsPushMove() || (IsLocalPlayer() && !m_translation_enabled) || !m_actor) return;
    // Measured against the facing at the start and then kept, even if the player turns during the
    // push.
    m_push_move_direction = PushMoveDirection(push, m_actor->GetDirection());
    m_push_move_timer = time;
}

void csControllerActorPlayer::UpdatePushMove(float dt)
{
    if (!IsPushMove()) return;
    Move(GetActualMovementType(), m_push_move_direction, kNone);
    // Clamped to end at 0: with 0.05 left and a dt of 0.1 the timer becomes 0, not -0.05.
    m_push_move_timer = m_push_move_timer > dt ? m_push_move_timer - dt : 0.0f;
}

void csControllerActorPlayer::StartHitMove(const VECTOR3& source, uint32_t flags, const char* hitAnimation)
{
    if (IsHitMove()) return;
    ControllerWeapon* weapon = GetActiveWeapon();
    if (weapon && weapon->IsInModeType(kDefenceMode)) return;
    // A rail mode still lets the local player be hit while translation is off.
    if (IsLocalPlayer() && !m_translation_enabled && !IsRailActive()) return;
    ResetLean(true);
    m_hit_move_timer = kHitMoveTime;
    m_hit_move_flags = flags;
    if (flags & kHitMoveTurn) {
        m_hit_move_start_rot = QUAT(VECTOR3(0.0f, 1.0f, 0.0f), m_yaw);
        m_hit_move_end_rot = QUAT(VECTOR3(0.0f, 1.0f, 0.0f), GetYawFromDirection(source - m_position));
    }
    // The turn and the step back are already set up by now; only the weapon's hit animation is
    // left out here.
    if (IsRailActive() || !IsLocalPlayer() || !weapon) return;
    if (flags & kHitMoveAnimation) weapon->PlayHitAnimation(hitAnimation, false);
    if (flags & kHitMoveLowAnimation) weapon->PlayHitAnimation(hitAnimation, true);
}

void csControllerActorPlayer::UpdateHitMove(float dt)
{
    if (!IsHitMove()) return;
    m_hit_move_timer = m_hit_move_timer > dt ? m_hit_move_timer - dt : 0.0f;
    if (m_hit_move_flags & kHitMoveTurn) {
        QUAT facing;
        // The timer is lowered first, so the last frame has 0 left and a fraction of 1, which
        // lands on the end rotation. Half the time left gives 0.5.
        mtSlerp(facing, m_hit_move_start_rot, m_hit_move_end_rot, 1.0f - m_hit_move_timer / kHitMoveTime);
        // SetYaw also turns the camera's yaw, so the view follows the body.
        SetYaw(GetYawFromDirection(facing * VECTOR3(0.0f, 0.0f, 1.0f)), false);
    }
    // Direction 4 is straight back, as in PushMoveDirection.
    if (m_hit_move_flags & kHitMoveStepBack) Move(MT_RUN, 4, kNone);
}
