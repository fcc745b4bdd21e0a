// AIPointBase: the move onto the enter position and the turn to the target facing, walked (the
// character slid along the line at its walking speed) or animated (an enter animation whose root
// motion is corrected so that it ends on the point).
#include <cmath>

#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIDirectionTurn.h"
#include "ai/behaviour/AIPointBase.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "anim/asAnimationInstance.h"
#include "anim/asHybridAnimableObject.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/CRC32.h"
#include "foundation/math/Angles.h"

namespace {

// The squared distance at which the character counts as on the point.
constexpr float kArrivedSq = 0.01f;
// Progress below dt x this (squared metres) is none.
constexpr float kNoProgressRate = 0.001f;
// A facing within this cosine of the target is reached.
constexpr float kFacingReached = 0.99f;
// Used as the walk's duration in seconds when the controller reports no speed, in place of a
// division by zero. A frame longer than 0.01 s then ends the walk at once.
constexpr float kWalkWithoutSpeed = 0.01f;
// An animated move-in whose animation does not play lasts this long.
constexpr float kNoAnimationDuration = 0.2f;
// Unset windows of the enter animation, as shares of its duration.
constexpr float kUnsetMoveEnd = 0.7f;
// With a move of 2 s, an unset turn runs from 1.2 s to 1.8 s and an unset move ends at 1.4 s.
constexpr float kUnsetTurnStart = 0.6f;
constexpr float kUnsetTurnEnd = 0.9f;
// Seconds, unlike the shares above: the earliest end a window may have, and how far before its end
// a window starts when its own start does not fit.
constexpr float kMinWindowEnd = 0.1f;
constexpr float kWindowLead = 0.25f;
// The descriptor's own animations; special animations are numbered from here.
constexpr int32_t kFirstSpecialIndex = 65536;
// Set while a stalled character turns on the spot, and replaced by the state below once that turn
// is over.
constexpr int32_t kCharacterOutOfPhysics = -1;
constexpr int32_t kCharacterOnGround = 2;

float Sq(float v) { return v * v; }

// The pin bone's position and rotation in the playing instance now and at its animation's end.
struct PinMotion {
    // Set when both poses were read. While it is false the other fields must not be used, as one
    // of the reads may have failed halfway.
    bool valid = false;
    VECTOR3 now{0.0f, 0.0f, 0.0f};
    VECTOR3 end{0.0f, 0.0f, 0.0f};
    QUAT now_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    QUAT end_rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

// The pose of now comes from the playing instance, the final pose from its clip at full length, so
// the difference is the motion still to come. The bone's checksum is computed once and kept.
PinMotion ReadPinMotion(const asAnimationInstance* playing)
{
    static const uint32_t pin = CalcStringCRC32("pine_pos");
    PinMotion motion;
    if (!playing || !playing->GetClip()) return motion;
    motion.valid = playing->GetPositionAndRotation(pin, motion.now, motion.now_rotation) &&
                   playing->GetClip()->GetPositionAndRotation(pin, playing->GetLength(), motion.end,
                                                              motion.end_rotation);
    return motion;
}

// Turns the forward axis by the rotation and takes the yaw of the result, which leaves pitch and
// roll out of the comparison.
float ForwardYaw(const QUAT& rotation) { return mtGetYawFromDirVector(rotation * VECTOR3(0.0f, 0.0f, 1.0f)); }

}  // namespace

// Makes one step of the turn and returns true while there was still something to turn. False means
// finished as well as impossible (no character, controller or heading), so callers that wait for
// the turn can't hang on a missing direction.
bool AIPointBase::AdvanceRotating(float dt, float speed)
{
    BaseActor* actor = Character();
    if (!actor || !m_controller) return false;
    const VECTOR3 target(m_target_facing.x, 0.0f, m_target_facing.z);
    const VECTOR3 facing(actor->GetDirection().x, 0.0f, actor->GetDirection().z);
    // Without a horizontal target (or facing) there is nothing to turn to: the facing stays.
    if (!(mtLengthSq(target) > 1e-8f) || !(mtLengthSq(facing) > 1e-8f)) return false;
    const VECTOR3 t = Normalize(target);
    const VECTOR3 c = Normalize(facing);
    const float cosine = mtDot(t, c);
    // A cosine of 0.99 is an angle of about 8 degrees; the rest is not snapped here.
    if (cosine >= kFacingReached) return false;
    VECTOR3 turned;
    mtRotateDirectionTowards(c, t, cosine, dt, turned, speed);
    m_controller->Turn(HorizontalYaw(turned));
    return true;
}

// Runs one frame of the move: first the check for a blocked walk, then the animated or the walked
// step, then the clock. The clock stands still in the frame in which a step reports its end.
void AIPointBase::AdvanceMoving(float dt)
{
    BaseActor* actor = Character();
    if (!actor || !m_controller) return;
    const VECTOR3 target = m_enter_position;
    const VECTOR3 current = actor->GetPosition();
    // Squared and without height, so a point above or below the character's feet does not count as
    // distance left.
    const float distance = Sq(current.x - target.x) + Sq(current.z - target.z);
    // At a dt of 0.02 s the squared distance must change by at least 0.00002 to count as progress.
    // An animated move is exempt, since its windows may hold the character still on purpose.
    if (!m_animated_move_in && std::fabs(m_last_distance - distance) < dt * kNoProgressRate) {
        if (m_stall_time > kStallLimit) {
            m_controller->SetCharacterState(kCharacterOutOfPhysics);
            m_controller->Stop();
            // The turn takes several frames. The stall time stays above the limit and the position
            // does not change, so the next frame comes back here until the facing is reached.
            if (AdvanceRotating(dt, 1.0f)) return;
            m_controller->SetCharacterState(kCharacterOnGround);
            m_controller->ChangeState(StageRequest(0, kNoActionPos), false, 0.0f);
            // The walk held the controller's speed at 0: a character left so could never move again.
            if (m_move_initialised) m_controller->SetSpeedKoef(m_saved_speed_factor);
            // Clears m_move_initialised, which the speed restore above depends on, so it has to
            // come last.
            SetInPosition();
            return;
        }
        // Stalled frames add up over the whole walk: progress in between does not clear the sum,
        // PrepareEnterStage does.
        m_stall_time += dt;
    }
    m_last_distance = distance;
    const bool ended = m_animated_move_in ? AdvanceAnimatedMoveIn(dt, target, current)
                                          : AdvanceWalkedMoveIn(dt, target, current);
    if (ended) return;
    if (m_controller->IsPlayingHit()) {
        sChangeStateStruct actual;
        m_controller->GetActualState(actual);
        m_controller->ChangeState(actual, false, 0.0f);
    }
    // Advanced after the step, so the first step of a move sees a time of 0. A hit reaction does
    // not stop the clock.
    m_elapsed += dt;
}

// ---- Walked

bool AIPointBase::AdvanceWalkedMoveIn(float dt, const VECTOR3& target, const VECTOR3& current)
{
    if (!m_move_initialised) {
        m_start_position = current;
        m_elapsed = 0.0f;
        m_move_initialised = true;
        // Both the factor and the speed have to be read before the factor is set to 0 below, or
        // the duration would come out as that of a character without speed.
        m_saved_speed_factor = m_controller->GetSpeedKoef();
        const float speed = m_controller->GetMovementSpeed(m_controller->GetMovementType(),
                                                           m_controller->GetMoveDirectionType(),
                                                           m_controller->GetStage()) *
                            m_saved_speed_factor;
        // A walk of 3 m at 1.5 m/s lasts 2 s. From here on the position follows the clock and not
        // the controller's own movement.
        m_move_duration = speed > 0.0f ? mtLength(target - m_start_position) / speed : kWalkWithoutSpeed;
        m_controller->SetSpeedKoef(0.0f);
    }
    // The walk is over when its time is up, when it starts on the target (duration 0), or when one
    // frame is longer than all of it. Passing this test also makes the division below valid.
    if (m_elapsed > m_move_duration || m_move_duration == 0.0f || dt > m_move_duration) {
        m_controller->SetPosition(WithPhysicsHeight(target), true);
        // The character is held on the target while it still turns. Returning false leaves the
        // elapsed time past the duration, so the next frame enters this branch again.
        if (AdvanceRotating(dt, 1.0f)) {
            AdvanceRotating(dt, 1.0f);
            return false;
        }
        if ((GetLoop() || GetUseEnter()) && !IsPathPoint()) {
            m_controller->Stop();
            m_controller->ChangeState(StageRequest(0, GetRandomActionPos(nullptr, nullptr, true, true)), false, 0.0f);
            if (!GetAnimationPhysics()) m_controller->EnableCollision(false);
        }
        // Restored before SetInPosition, whose event may already start something that needs the
        // controller to move.
        m_controller->SetSpeedKoef(m_saved_speed_factor);
        SetInPosition();
        return true;
    }
    // With a duration of 2 s and 0.5 s elapsed, the character stands a quarter of the way along
    // the line.
    const VECTOR3 placed = m_start_position + (target - m_start_position) * (m_elapsed / m_move_duration);
    m_controller->SetPosition(WithPhysicsHeight(placed), true);
    AdvanceRotating(dt, 1.0f);
    return false;
}

// ---- Animated

void AIPointBase::InitialiseAnimatedMoveIn()
{
    // Works out the duration and the move and turn windows in seconds of play time. The character
    // is not tested here: AdvanceMoving has done so.
    BaseActor* actor = Character();
    asActorAnimationMixer* mixer = actor->GetAnimationMixer();
    const asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
    // An instance that does not advance has no duration to spread the move over.
    if (playing && playing->GetSpeed() > 0.0f) {
        const float rate = playing->GetSpeed();
        // A clip of 3 s played at a rate of 1.5 lasts 2 s.
        m_move_duration = playing->GetLength() / rate;
        const MATRIX4& frame = actor->GetCurrentMatrix();
        // The axis that is compared with the target facing depends on the way in: the character's
        // right or left side for the 90 degree entries, its back for the 135 degree ones, its
        // front otherwise.
        VECTOR3 reference = actor->GetDirection();
        if (m_move_direction == MDT_STRAFERIGHT90)
            reference = frame.GetXVector();
        else if (m_move_direction == MDT_STRAFELEFT90)
            reference = VECTOR3(-frame.GetXVector().x, frame.GetXVector().y, -frame.GetXVector().z);
        else if (m_move_direction >= MDT_STRAFERIGHT135 && m_move_direction <= MDT_STRAFELEFT135)
            reference = VECTOR3(-reference.x, reference.y, -reference.z);
        m_turn_delta = mtWrapAnglePI(HorizontalYaw(m_target_facing) - HorizontalYaw(reference));
        const int32_t index = mixer->GetPlayingAnimationIndex();
        const asAnimationDescription* entry = nullptr;
        // A special animation has no entry in the descriptor. Its windows stay as
        // PrepareTransitionPointEnter stored them.
        if (index != -1 && index < kFirstSpecialIndex && !mixer->GetAnimationDescriptor().isNull())
            entry = mixer->GetAnimationDescriptor()->GetAnimationDescription(index);
        if (entry) {
            // A negative time in the entry means unset and takes the fallback, which is already in
            // play time; a set one is divided by the rate, so 1.2 s at a rate of 1.5 becomes 0.8
            // s.
            auto scaled = [rate](float time, float fallback) { return time < 0.0f ? fallback : time / rate; };
            m_move_start = scaled(entry->move_start_time, 0.0f);
            m_move_end = scaled(entry->move_end_time, m_move_duration * kUnsetMoveEnd);
            m_turn_start = scaled(entry->rot_start_time, m_move_duration * kUnsetTurnStart);
            m_turn_end = scaled(entry->rot_end_time, m_move_duration * kUnsetTurnEnd);
        }
    } else {
        m_move_duration = kNoAnimationDuration;
    }
    // Brings a window into the duration and puts its start before its end. Without a playing
    // animation, a stored window of 0.5 to 1.0 s ends at 0.2 s and, as its start no longer fits,
    // starts at 0.
    auto fit = [this](float& start, float& end) {
        if (end <= kMinWindowEnd)
            end = kMinWindowEnd;
        else if (end >= m_move_duration)
            end = m_move_duration;
        if (start >= end) start = std::fmax(0.0f, end - kWindowLead);
    };
    fit(m_move_start, m_move_end);
    fit(m_turn_start, m_turn_end);
    m_start_position = actor->GetPosition();
    m_move_initialised = true;
    m_elapsed = 0.0f;
    // The turn is measured again when its window opens, because the animation may have turned the
    // character by then.
    m_turn_prepared = false;
}

// Moves by a fixed length along the line, or reports the arrival without moving when that step
// would end within 0.1 m of the target. The two must not coincide, as the direction is normalised.
bool AIPointBase::StepTowards(const VECTOR3& target, const VECTOR3& current, float step)
{
    const VECTOR3 next = current + Normalize(target - current) * step;
    if (mtDistanceSq(target, next) < kArrivedSq) {
        SetInPosition();
        return true;
    }
    m_controller->SetPosition(WithPhysicsHeight(next), true);
    return false;
}

bool AIPointBase::AdvanceAnimatedMoveIn(float dt, const VECTOR3& target, const VECTOR3& current)
{
    // Done on the first frame and not when the way in is prepared, so that the values come from
    // the animation that is playing by then.
    if (!m_move_initialised) InitialiseAnimatedMoveIn();
    const float t = m_elapsed;
    const VECTOR3 goal = WithPhysicsHeight(target);
    const float remaining_sq = mtDistanceSq(goal, current);
    if (t >= m_move_duration) {
        // Close enough is within 0.1 m or less than one step away; a step is dt metres long, which
        // makes 1 m/s.
        if (remaining_sq < kArrivedSq || dt * dt > remaining_sq) {
            SetInPosition();
            return true;
        }
        // True is returned even if the point is not reached yet: the clock may stop, since the
        // time is already past the duration and the next frame makes another step.
        StepTowards(goal, current, dt);
        return true;
    }
    asActorAnimationMixer* mixer = Character()->GetAnimationMixer();
    const asAnimationInstance* playing = mixer ? mixer->GetPlayingAnimation() : nullptr;
    const PinMotion pin = ReadPinMotion(playing);
    if (t > m_move_end) {
        if (remaining_sq > kArrivedSq && remaining_sq > dt * dt) {
            const VECTOR3 next = current + Normalize(goal - current) * dt;
            m_controller->SetPosition(WithPhysicsHeight(next), true);
        }
    } else if (t >= m_move_start) {
        // What the animation's own root motion will still carry the character.
        VECTOR3 pending(0.0f, 0.0f, 0.0f);
        if (pin.valid) {
            // A valid pin implies a playing instance and with it a mixer, so the mixer needs no
            // test here. Without a hybrid component the root stays unrotated.
            const VECTOR3 delta = pin.end - pin.now;
            QUAT root(0.0f, 0.0f, 0.0f, 1.0f);
            VECTOR3 root_position;
            asAbstractAnimableObject* chain = mixer->GetAnimableObject();
            if (auto* hybrid = chain ? dynamic_cast<asHybridAnimableObject*>(chain->GetComponent("Hybrid")) : nullptr)
                hybrid->GetRootMotion(&root_position, &root);
            // The bone's motion is in the animation's own space: its x and z parts are laid along
            // the turned root axes, and its height is dropped.
            pending = (root * VECTOR3(1.0f, 0.0f, 0.0f)) * delta.x + (root * VECTOR3(0.0f, 0.0f, 1.0f)) * delta.z;
        }
        const float left = m_move_end - t;
        if (dt < left) {
            // The error left after the pending root motion is spread evenly over the rest of the
            // window: 0.6 m with 0.3 s left and a dt of 0.03 s gives 0.06 m. The test above skips
            // the last frame, where the share would reach 1 or divide by 0.
            const VECTOR3 moved = current + (target - current - pending) * (dt / left);
            m_controller->SetPosition(WithPhysicsHeight(moved), true);
        }
    }
    if (t > m_turn_end) {
        AdvanceRotating(dt, 1.0f);
    } else if (t >= m_turn_start) {
        const float yaw = m_controller->GetYaw();
        if (!m_turn_prepared) {
            const float animated = pin.valid ? mtWrapAnglePI(ForwardYaw(pin.end_rotation) - ForwardYaw(pin.now_rotation))
                                             : 0.0f;
            // What the animation will still turn by itself is taken off: of 90 degrees wanted with
            // 60 to come from the clip, 30 are added by hand. Both differences are wrapped so that
            // the shorter way round is used.
            m_turn_delta = mtWrapAnglePI(mtWrapAnglePI(HorizontalYaw(m_target_facing) - yaw) - animated);
            m_turn_prepared = true;
        }
        // The yaw is read afresh in this frame, so the clip's own turning is kept and just a share
        // of the correction is added, 5 percent for a dt of 0.03 s in a window of 0.6 s.
        m_controller->Turn(yaw + dt / (m_turn_end - m_turn_start) * m_turn_delta);
    }
    return false;
}
