// Movement requests of csControllerActor, movement phases and speeds, turning and sprinting.
//
// The descriptor tables phase speeds for stages 0 to 9; the stage slot reaches 25 (cover), and a
// stage above the table has no phases: no speeds, none available, rate 1.
#include <cmath>
#include <numbers>

#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "foundation/SessionManager.h"
#include "script/GameParams.h"
#include "world/World.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Every answer except CSRV_REFUSED counts as a yes, so a true result does not tell callers which
// of the other answers it was.
bool Accepted(int32_t result) { return result != CSRV_REFUSED; }

// Sets only the slots being asked for; the rest keep the struct's defaults, as in the three
// builders below.
sChangeStateStruct MoveRequest(int32_t type, int32_t direction, int32_t turn)
{
    sChangeStateStruct r;
    r.movementType = type;
    r.moveDirection = direction;
    r.turn = turn;
    return r;
}

sChangeStateStruct StageRequest(int32_t stage)
{
    sChangeStateStruct r;
    r.stage = stage;
    return r;
}

sChangeStateStruct AimRequest(int32_t aim)
{
    sChangeStateStruct r;
    r.aimType = aim;
    return r;
}

sChangeStateStruct WeaponRequest(int32_t weapon)
{
    sChangeStateStruct r;
    r.weaponType = weapon;
    return r;
}

// The strafe direction of a strafe turn: the mirror of the turn.
int32_t StrafeDirection(int32_t direction) { return direction != 0 ? 8 - direction : 0; }

}  // namespace

// ---- Requests

bool csControllerActor::Move(int32_t type, int32_t direction, int32_t turn)
{
    return Accepted(ChangeState(MoveRequest(type, direction, turn), false, 0.0f));
}

bool csControllerActor::Stop() { return Move(MT_STAND, kNone, kNone); }

bool csControllerActor::ChangeStage(int32_t stage) { return Accepted(ChangeState(StageRequest(stage), false, 0.0f)); }

bool csControllerActor::StartAim(int32_t aim) { return Accepted(ChangeState(AimRequest(aim), false, 0.0f)); }

bool csControllerActor::StopAim() { return StartAim(AT_NOAIM); }

// The forced replays and the pause are set even when the change is refused, so callers cannot read
// the outcome from them. Without a world the pause counts from time 0.
bool csControllerActor::ChangeWeaponType(int32_t weapon)
{
    const bool accepted = Accepted(ChangeState(WeaponRequest(weapon), false, 0.0f));
    m_forced_replays = kForcedReplays;
    World* world = BaseObject::GetWorld();
    m_weapon_change_pause_end = (world ? world->GetTimeValue() : 0.0f) + kWeaponChangePause;
    return accepted;
}

bool csControllerActor::StrafeTurn(int32_t direction)
{
    if (!IsMoving()) return false;
    const int32_t current = m_anim_state[AAS_MOVE_DIRECTION];
    // The stored direction is mirrored, as StrafeDirection does it, so it is mirrored back before
    // comparing.
    const int32_t c = current == 0 || current == kNone ? 0 : 8 - current;
    // The turn in eighths, kept within 0 to 7 because % may give a negative result. With 2 stored,
    // c is 6; asking for 1 gives 1 - 6 = -5, which becomes 3, and the request carries direction 8
    // - 1 = 7.
    const int32_t turn = ((direction - c) % 8 + 8) % 8;
    return Accepted(ChangeState(MoveRequest(kNone, StrafeDirection(direction), turn), false, 0.0f));
}

// Builds the same request as Move but passes it to CanChangeState, so it asks the question without
// making the change.
bool csControllerActor::CanMove(int32_t type, int32_t direction, int32_t turn)
{
    return Accepted(CanChangeState(MoveRequest(type, direction, turn)));
}

bool csControllerActor::CanStop() { return CanMove(MT_STAND, kNone, kNone); }

bool csControllerActor::CanChangeStage(int32_t stage) { return Accepted(CanChangeState(StageRequest(stage))); }

bool csControllerActor::CanStartAim(int32_t aim) { return Accepted(CanChangeState(AimRequest(aim))); }

bool csControllerActor::CanStopAim() { return CanStartAim(AT_NOAIM); }

bool csControllerActor::CanChangeWeaponType(int32_t weapon) { return Accepted(CanChangeState(WeaponRequest(weapon))); }

bool csControllerActor::CanStrafeTurn(int32_t direction)
{
    return IsMoving() && Accepted(CanChangeState(MoveRequest(kNone, StrafeDirection(direction), kNone)));
}

// ---- Movement phases

void csControllerActor::ChooseMovementPhase(int32_t stage, int32_t& type, float speed, float& optimalSpeed) const
{
    // Answers through two references: the type goes in and comes out. A type outside the phase
    // range is left alone, with the given speed as its optimum.
    optimalSpeed = speed;
    if (type < MT_MOVEMENT_0 || type > MT_MOVEMENT_9) return;
    const asAnimationDescriptor* descriptor = Descriptor();
    const bool tabled = descriptor && stage >= 0 && stage < kPhaseStages;
    // A type above MT_MOVEMENT_0 already names its phase, so only its optimal speed is looked up.
    // MT_MOVEMENT_0 itself asks for a phase to be chosen by speed.
    if (type > MT_MOVEMENT_0) {
        optimalSpeed = GetMovementPhaseOptimalSpeed(stage, type);
        return;
    }
    int32_t phase = 0;
    optimalSpeed = 0.0f;
    if (tabled) {
        const auto& min = descriptor->GetMovePhaseSpeedsMin()[stage];
        const auto& max = descriptor->GetMovePhaseSpeedsMax()[stage];
        const auto& opt = descriptor->GetMovePhaseSpeedsOpt()[stage];
        int32_t chosen = -1;
        // Both limits are inclusive and the first match wins: with ranges 1 to 2 and 2 to 4, a
        // speed of 2 takes the lower phase.
        for (int32_t p = 0; p < asAnimationDescriptor::kPhases && chosen < 0; ++p)
            if (min[p] <= speed && speed <= max[p]) chosen = p;
        // A speed that falls in no range takes the phase with the nearest optimum. With optima 1.5
        // and 4, a speed of 3 is 1.5 and 1 away and takes the second. An optimum of 0 or less
        // marks an unused phase, and a tie keeps the lower one.
        if (chosen < 0) {
            float nearest = 999999.0f;
            for (int32_t p = 0; p < asAnimationDescriptor::kPhases; ++p) {
                if (opt[p] <= 0.0f || std::fabs(opt[p] - speed) >= nearest) continue;
                nearest = std::fabs(opt[p] - speed);
                chosen = p;
            }
        }
        // With no usable phase the type falls back to phase 0 and reports whatever optimum is
        // tabled there.
        phase = chosen < 0 ? 0 : chosen;
        optimalSpeed = opt[phase];
    }
    type = MT_MOVEMENT_0 + phase;
}

// Searches down from the highest phase and returns the first maximum above 0. This is the stage's
// top speed only as long as the table rises with the phase.
float csControllerActor::GetMaxVelocity(int32_t stage) const
{
    const asAnimationDescriptor* descriptor = Descriptor();
    if (!descriptor || stage < 0 || stage >= kPhaseStages) return 0.0f;
    const auto& max = descriptor->GetMovePhaseSpeedsMax()[stage];
    for (int32_t p = asAnimationDescriptor::kPhases - 1; p >= 0; --p)
        if (max[p] > 0.0f) return max[p];
    return 0.0f;
}

// The counterpart of GetMaxVelocity: the first minimum above 0, searched from the lowest phase up,
// with 0 when the stage has none.
float csControllerActor::GetMinVelocity(int32_t stage) const
{
    const asAnimationDescriptor* descriptor = Descriptor();
    if (!descriptor || stage < 0 || stage >= kPhaseStages) return 0.0f;
    for (float min : descriptor->GetMovePhaseSpeedsMin()[stage])
        if (min > 0.0f) return min;
    return 0.0f;
}

bool csControllerActor::MovementPhasesAvailable(int32_t stage) const
{
    const asAnimationDescriptor* descriptor = Descriptor();
    if (!descriptor || stage < 0 || stage >= kPhaseStages) return false;
    for (float opt : descriptor->GetMovePhaseSpeedsOpt()[stage])
        if (opt > 0.0f) return true;
    return false;
}

// Returns 0 for a stage or type outside the table, the same value an unused phase gives, so
// callers cannot tell the two apart.
float csControllerActor::GetMovementPhaseOptimalSpeed(int32_t stage, int32_t type) const
{
    const asAnimationDescriptor* descriptor = Descriptor();
    const int32_t phase = type - MT_MOVEMENT_0;
    if (!descriptor || stage < 0 || stage >= kPhaseStages || phase < 0 || phase >= asAnimationDescriptor::kPhases)
        return 0.0f;
    return descriptor->GetMovePhaseSpeedsOpt()[stage][phase];
}

// ---- Direction and speed

VECTOR3 csControllerActor::GetActualMovementDir()
{
    const int32_t direction = m_anim_state[AAS_MOVE_DIRECTION] == kNone ? 0 : m_anim_state[AAS_MOVE_DIRECTION];
    // Directions are eighths of a turn added to the yaw: direction 2 at yaw 0 is a quarter turn,
    // which gives (1, 0, 0). A direction of kNone counts as straight ahead.
    const float a = float(direction) * kPi / 4.0f + m_yaw;
    // Straight ahead the heading is the yaw whose sine and cosine the frame kept (a zero's sign
    // counts: they are those of that very value).
    if (a == m_trig_yaw && std::signbit(a) == std::signbit(m_trig_yaw)) return VECTOR3(m_yaw_sine, 0.0f, m_yaw_cosine);
    return VECTOR3(std::sin(a), 0.0f, std::cos(a));
}

// The length comes from the given type but from the current direction and stage, so the caller's
// vector should be of unit length.
VECTOR3 csControllerActor::GetActualMovementSpeed(const VECTOR3& direction, int32_t type)
{
    return direction * (m_speed_koef * GetMovementSpeed(type, m_anim_state[AAS_MOVE_DIRECTION], m_anim_state[AAS_STAGE]));
}

// Rounds an angle to the nearest of eight directions, the inverse of the eighths used in
// GetActualMovementDir. The angle should be within about one turn of the range, as it is wrapped
// only once.
int32_t csControllerActor::GetMoveDirectionTypeFromYaw(float yaw)
{
    // Angles down to -pi/8 still round to 0, so only those below it are wrapped. For example -pi/2
    // becomes 3pi/2, and 6 + 0.5 rounds down to 6.
    if (yaw < -kPi / 8.0f) yaw += 2.0f * kPi;
    if (yaw > 15.0f * kPi / 8.0f) yaw -= 2.0f * kPi;
    const int32_t d = int32_t(std::floor(yaw * 4.0f / kPi + 0.5f));
    // Exactly 15pi/8 is not wrapped and would round to 8, so the clamp brings it to 7. Angles too
    // far out for one wrap also end at 0 or 7.
    return d < 0 ? 0 : (d > 7 ? 7 : d);
}

// Sets the yaw and, when moving, points the input velocity along the new heading; without that the
// actor would go on along the old one. It reports true in every case.
bool csControllerActor::Turn(float yaw)
{
    SetYaw(yaw, false);
    if (!IsMoving()) return true;
    const int32_t direction = m_anim_state[AAS_MOVE_DIRECTION] == kNone ? 0 : m_anim_state[AAS_MOVE_DIRECTION];
    // Read after SetYaw, so that the heading uses the yaw the controller now holds.
    const float a = float(direction) * kPi / 4.0f + m_yaw;
    const VECTOR3 heading(std::sin(a), 0.0f, std::cos(a));
    const bool sprinting = IsSprinting();
    float speed = 0.0f;
    // A sprinting player has one fixed speed that neither the stage table nor m_speed_koef
    // changes.
    if (m_actor && m_actor->IsPlayer() && sprinting) {
        speed = GameParams::SPRINT_SPEED;
    } else {
        speed = GetMovementSpeed(m_anim_state[AAS_MOVEMENT_TYPE], m_anim_state[AAS_MOVE_DIRECTION],
                                 m_anim_state[AAS_STAGE]) *
                m_speed_koef;
        // Other sprinting actors scale their tabled speed: 3.0 becomes 4.77 in multiplayer and 6.0
        // otherwise.
        if (sprinting) speed *= SessionManager::IsMultiplayer() ? 1.59f : 2.0f;
    }
    m_input_xz_velocity = heading * speed;
    return true;
}

// The velocity changes only if the sprint clip could be started; on failure the actor keeps moving
// as before.
bool csControllerActor::Sprint()
{
    if (!PlaySubAnim(asAnimationMixer::AM_MASTER, "sprint")) return false;
    float speed = 0.0f;
    if (m_actor && m_actor->IsPlayer())
        speed = GameParams::SPRINT_SPEED;
    else
        speed = GetMovementSpeed(m_anim_state[AAS_MOVEMENT_TYPE], m_anim_state[AAS_MOVE_DIRECTION],
                                 m_anim_state[AAS_STAGE]) *
                (SessionManager::IsMultiplayer() ? 1.59f : 1.75f);
    // The sprint follows the current movement direction and not just the yaw, and the velocity
    // holds until another call, such as Turn, sets it again.
    m_input_xz_velocity = GetActualMovementDir() * speed;
    return true;
}

bool csControllerActor::CanSprint() { return CanPlaySubAnim("sprint"); }
