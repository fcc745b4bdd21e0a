// The frame of csControllerActor: the capsule moved by the state's velocity (or by the clip's root
// motion in pin-position mode), jumps and landings, footsteps, the end of a death clip, and the
// actor's transform, bounds and head kept in step.
//
// A move that the physics character refuses (its capsule is out of the physics world) writes
// nothing: the position and the character state stay as they were.
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "actors/Actor.h"
#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "physics/BulletConvert.h"
#include "physics/PhyCharacter.h"
#include "physics/PhyRaycastBatch.h"

namespace {

// State -1 is neither grounded nor airborne, so entering or leaving it counts neither as a
// take-off nor as a landing.
bool Grounded(int32_t state) { return state == 0 || state == 3; }
bool Airborne(int32_t state) { return state == 1 || state == 2; }

// A flag set for the duration of one scope.
class ScopedFlag {
public:
    // The destructor writes false and not the earlier value, so two of these must not be nested on
    // one flag.
    explicit ScopedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
};

}  // namespace

// Moves the capsule for ordinary movement, then handles footsteps, the end of a death clip, close
// combat and the aim point. Pin-position clips and ragdolls skip the capsule part, since
// AfterAdvanceTime takes their position from the mixer.
void csControllerActor::AdvanceTime(float dt)
{
    if (m_anim_states) {
        m_restore_pending = false;
        ApplyRestoredMotion();
    }
    asActorAnimationMixer* mixer = Mixer();
    if (m_actor && mixer && !mixer->GetPinPos() && m_character_state != -1) {
        // The push away from obstacles grows with the plain input speed, before the modifiers are
        // applied.
        const float speed = mtLength(m_input_xz_velocity);
        VECTOR3 push = VECTOR3(0.0f, 0.0f, 0.0f);
        if (!m_phantom_rays.empty()) {
            DoPhantomRaycast(dt);
            push = PhantomPush(speed);
        }
        // Impulses act for one frame and are then dropped. While they are disabled they stay in
        // the list and all act together in the first frame that allows them.
        if (m_impulses_enabled) {
            for (const VECTOR3& impulse : m_impulses) push += impulse;
            m_impulses.clear();
        }
        VECTOR3 velocity = m_input_xz_velocity * (m_input_speed_modifier * m_input_speed_hit_modifier);
        if (IsWorldPlayer()) {
            // Each frame takes a tenth of the new velocity, whatever the frame's length: from rest
            // towards 4 it gives 0.4, then 0.76.
            m_smoothed_xz_velocity = m_smoothed_xz_velocity * 0.9f + velocity * 0.1f;
            velocity = m_smoothed_xz_velocity;
        }
        // A forced velocity replaces the input and cancels the horizontal push; the added velocity
        // still goes on top.
        if (m_force_xz_velocity) {
            push.x = push.z = 0.0f;
            velocity.x = m_forced_xz_velocity[0];
            velocity.z = m_forced_xz_velocity[1];
        }
        velocity.x += m_added_xz_velocity[0];
        velocity.z += m_added_xz_velocity[1];

        const bool jump = m_jump_requests > 0 && !IsSprinting();
        const int32_t previous = m_character_state;
        int32_t state = previous;
        if (MoveCapsule(push + velocity, jump, state)) {
            ApplyGroundState(previous, state);
            m_character_state = state;
        }
        // The count runs down even when sprinting blocked the jump or the move was refused, so a
        // request does not wait for a better moment.
        if (m_jump_requests > 0) --m_jump_requests;
        // UpdateActor has to come first: it writes the matrix that the mixer takes as its root on
        // the next line.
        UpdateActor();
        mixer->SetRootMatrix(m_actor->GetCurrentMatrix());
    }
    DoStep(dt);
    // This is where a death clip started by AnimationDie hands over to physics. BecomeRagdoll sets
    // the state to -1, so the next frame leaves the capsule alone.
    if (mixer && mixer->IsFinishingSlave() && IsPlayingSpecialDeath()) BecomeRagdoll();
    AdvanceCloseCombat();
    UpdateLockAimPos(dt);
}

// Turns a wanted world velocity into side and forward requests relative to the yaw. Only x and z
// are used; height is left to the physics and to the jump flag. On refusal it returns false with
// position, remembered velocity and ground state untouched.
bool csControllerActor::MoveCapsule(const VECTOR3& velocity, bool jump, int32_t& groundState)
{
    PhyCharacter& character = m_actor->GetPhyCharacter();
    // A move is an impulse: it changes the capsule's velocity by three times the request. The
    // request therefore asks for the change that brings the capsule's horizontal velocity to the
    // one wanted, so the capsule walks at the state's speed instead of gathering speed each frame.
    // Damping and friction take some of it during the step: half of what the last step lost is
    // added, so that the step's mean is the speed wanted.
    VECTOR3 change = velocity;
    if (const btRigidBody* body = character.GetBody()) {
        const VECTOR3 current = tvk::ToVector(body->getLinearVelocity());
        // With 4 wanted, 4 at the start of the last step and 3 left now, the change is 0.5 * (4 -
        // 3) + 4 - 3 = 1.5. The capsule starts at 4.5 and, losing 1 again, averages 4.
        change.x += 0.5f * (m_capsule_start_velocity[0] - current.x) - current.x;
        change.z += 0.5f * (m_capsule_start_velocity[1] - current.z) - current.z;
    }
    float s = 0.0f, c = 1.0f;
    YawSineCosine(s, c);
    // Forward is (sine, cosine) of the yaw in x and z: at yaw 0 it is the z part and side is the x
    // part; at a quarter turn forward is x and side is minus z.
    const float forward = change.x * s + change.z * c;
    const float side = change.x * c - change.z * s - m_ai_strafe_offset;
    PhyCharacterMoveInput input;
    input.sideSpeed = side / kMoveImpulsePerRequest;
    input.forwardSpeed = -forward / kMoveImpulsePerRequest;
    input.yaw = m_yaw;
    input.lift = jump;
    PhyCharacterMoveOutput output;
    if (!character.Move(input, output)) return false;
    // Remembered as the start of this step, so that the next call can tell how much the step lost.
    m_capsule_start_velocity[0] = output.velocity.x;
    m_capsule_start_velocity[1] = output.velocity.z;
    groundState = output.status;
    // A status of -1 still counts as an accepted move: the caller gets the status, but the last
    // position is kept.
    if (groundState != -1) {
        TakeSizeReport();
        // The character reports its feet.
        m_position = output.position;
    }
    return true;
}

// Compares the states before and after a move to find jumps, falls and landings. It reads the new
// height from m_position, so it must run after MoveCapsule.
void csControllerActor::ApplyGroundState(int32_t previous, int32_t state)
{
    const float height = m_position.y;
    // Only the change from 0 to 1 is a jump; other ways into the air are falls and are judged by
    // height on landing.
    if (previous == 0 && state == 1) {
        PlayJump();
        m_in_jump = 1;
    }
    if (Grounded(previous) && Airborne(state)) m_fall_reference = height;
    // The reference rises to the highest point reached: leaving at 2.0, peaking at 3.1 and landing
    // at 1.0 makes a fall of 2.1.
    if (Airborne(previous) && Airborne(state) && height > m_fall_reference) m_fall_reference = height;
    if (Airborne(previous) && Grounded(state)) {
        const float fall = m_fall_reference - height;
        // A landing after a jump makes its step whatever the height, at the volume already set.
        if (m_in_jump) {
            m_actor->Step(true);
        } else if (std::fabs(fall) > kLandingFall) {
            // Volume grows with the fall and stops at full: a fall of 0.7 that passes the
            // threshold gives 50, and from 1.2 on it is 100. It is set back to 100 after the step
            // so that the softer value does not linger.
            const float factor = std::fabs(fall) - 0.2f;
            if (m_human_actor) m_human_actor->SetActualStepVolume((factor < 1.0f ? factor : 1.0f) * 100.0f);
            m_actor->Step(true);
            if (m_human_actor) m_human_actor->SetActualStepVolume(100.0f);
        }
        m_in_jump = 0;
    }
}

// Takes over the two cases AdvanceTime leaves out. A ragdoll carries the actor along with its
// root; a pin-position clip drives the actor by its root motion, either through the capsule or
// directly.
void csControllerActor::AfterAdvanceTime()
{
    asActorAnimationMixer* mixer = Mixer();
    if (!m_actor || !mixer) return;
    if (m_character_state == -1) {
        if (mixer->GetAnimableObject()) {
            // A chain without a root of its own writes nothing: the actor's matrix stands.
            MATRIX4 root = m_actor->GetCurrentMatrix();
            mixer->GetRootMatrix(root);
            m_position = root.GetTranslation();
            m_yaw = root.GetRotationY();
        }
        UpdateActor();
        TraceRagdollRest();
        return;
    }
    if (!mixer->GetPinPos()) return;
    MATRIX4 root = m_actor->GetCurrentMatrix();
    mixer->GetRootMatrix(root);
    if (m_pin_pos_collision && m_collision_enabled) {
        // The clip's horizontal displacement becomes a velocity: a root 0.05 ahead with a step of
        // 0.02 asks for 2.5. A step of 0 would divide by zero, so it asks for none.
        const float step = WorldTimeStep();
        VECTOR3 velocity(0.0f, 0.0f, 0.0f);
        // The null test matters: without it, no stopped clip and no playing clip would compare
        // equal and count as stopped.
        const bool stopped = m_stopped_pin_pos_animation && mixer->GetPlayingAnimation() == m_stopped_pin_pos_animation;
        if (step > 0.0f && !stopped)
            velocity = VECTOR3(root.GetTranslation().x - m_position.x, 0.0f, root.GetTranslation().z - m_position.z) /
                       step;
        if (!m_phantom_rays.empty()) {
            DoPhantomRaycast(step);
            velocity += PhantomPush(mtLength(velocity));
        }
        int32_t state = m_character_state;
        // The ground state is a local copy that is dropped here, so a pin-position move changes
        // neither m_character_state nor the jump and fall bookkeeping.
        MoveCapsule(velocity, false, state);
        // The root goes where the capsule really got to, height included. If the move was refused,
        // that is the old position.
        root.SetTranslation(m_position);
        mixer->SetRootMatrix(root);
        // While the flag is up MixerCanComputePinPosOnly answers false, so the zero-length advance
        // below is not cut down to the root alone and the pose can follow the corrected root.
        ScopedFlag flag(s_flag_for_mixer);
        mixer->AdvanceTime(0.0f);
    } else {
        // Without collision the clip's root is taken as it is, height too, and the capsule is set
        // there so that the two do not drift apart.
        m_position = root.GetTranslation();
        m_actor->GetPhyCharacter().SetPosition(m_position);
    }
    m_yaw = root.GetRotationY();
    UpdateActor();
}

// Asks for the same conditions as the collision branch of AfterAdvanceTime, in which the capsule
// may still change the root the mixer computed.
bool csControllerActor::MixerCanComputePinPosOnly()
{
    asActorAnimationMixer* mixer = Mixer();
    return m_character_state != -1 && mixer && mixer->GetPinPos() && m_pin_pos_collision && m_collision_enabled &&
           !s_flag_for_mixer;
}

// Ray i of the list uses slot i of the batch. Both ends start at the actor's position, which
// stands if a bone lookup writes nothing.
void csControllerActor::DoPhantomRaycast(float dt)
{
    asActorAnimationMixer* mixer = Mixer();
    asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
    if (m_phantom_rays.empty() || !chain) return;
    for (size_t i = 0; i < m_phantom_rays.size(); ++i) {
        VECTOR3 start = m_position, end = m_position;
        chain->GetAffineParts(m_phantom_rays[i].startBone, &start, nullptr);
        chain->GetAffineParts(m_phantom_rays[i].endBone, &end, nullptr);
        m_phantom_batch->SetRay(int(i), start, end, kPhantomRayFilter, true, m_actor);
    }
    m_phantom_batch->Update(dt, false);
}

// Sums a horizontal push for each ray that hit. At speed 2 one hit gives 1.1 * 2 + 0.5 = 2.7, more
// than the speed towards the obstacle; at speed 0 it still gives 0.5.
VECTOR3 csControllerActor::PhantomPush(float speed) const
{
    VECTOR3 push(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < m_phantom_batch->GetCount(); ++i) {
        if (!m_phantom_batch->HasHit(i)) continue;
        VECTOR3 normal = m_phantom_batch->GetSmoothedNormal(i);
        normal.y = 0.0f;
        // A floor or ceiling normal has nothing left once flattened and could not be normalized.
        if (mtLengthSq(normal) <= 0.0f) continue;
        push += Normalize(normal) * (1.1f * speed + 0.5f);
    }
    return push;
}

// A step event from a clip goes first and uses up the frame. Otherwise steps are timed, and the
// timer advances only while a clip that allows timed steps is playing and the actor moves in a
// known way.
void csControllerActor::DoStep(float dt)
{
    if (!m_actor) return;
    if (m_step_event_pending) {
        m_step_event_pending = false;
        m_actor->StepEvent(false, const_cast<AnimationEventData*>(m_step_event));
        m_step_event = nullptr;
        return;
    }
    asActorAnimationMixer* mixer = Mixer();
    if (!IsMoving() || !mixer) return;
    // One look at the playing clip's entry answers whether it is special, a jump or a transition
    // and whether it leaves the steps to its events (the categories count only while the mixer has
    // a chain).
    const int32_t playing = mixer->GetPlayingAnimationIndex();
    const asAnimationDescriptor* descriptor = mixer->GetAnimationDescriptor().get();
    const asAnimationDescription* description = descriptor ? descriptor->GetAnimationDescription(playing) : nullptr;
    if (playing >= asAnimationMixer::kSpecialBase || (description && description->IsSpecial())) return;
    if (description && mixer->GetAnimableObject() &&
        (description->IsInCategory(NamedCategory(csActorAnimStates::NC_JUMP)) ||
         description->IsInCategory(NamedCategory(csActorAnimStates::NC_TRANSITION))))
        return;
    if (!description || (description->flags & kNoStepsFlag)) return;

    int32_t kind = 0;
    // Crouching outranks walking and running, and the sprint test below overrides all three; a
    // kind left at 0 makes no step.
    if (IsCrouched()) kind = kStepCrouch;
    else if (GetMovementType() == MT_WALK) kind = kStepWalk;
    else if (GetMovementType() == MT_RUN) kind = kStepRun;
    // IsSprinting's question, asked of the entry in hand.
    if (mixer->GetAnimableObject() && description->IsInCategory(NamedCategory(csActorAnimStates::NC_SPRINT)))
        kind = kStepSprint;
    if (kind == 0) return;

    m_step_timer += dt * m_step_time_multiplier;
    const float interval = m_human_actor ? m_human_actor->GetStepTimeDistance(kind) : kDefaultStepInterval;
    // Both time and distance must have passed. The timer keeps growing while the distance is
    // short, so an actor held in place makes no steps but makes one soon after it gets free.
    if (m_step_timer <= interval || mtDistance(m_position, m_last_step_position) <= kMinStepDistance) return;
    m_last_step_position = m_position;
    m_step_timer = 0.0f;
    if (m_human_actor) m_human_actor->SetActualStepVolume(m_human_actor->GetStepVolume(kind));
    m_actor->Step(false);
    TraceStep(kind);
    MakeStepNoise();
}

// Keeps only the pointer until the next DoStep, so the event must live that long. A second event
// before then replaces the first, and null cancels it.
void csControllerActor::DoStepEvent(const AnimationEventData* event)
{
    m_step_event_pending = event != nullptr;
    m_step_event = event;
}

// Rebuilds the actor's matrix, bounds and head from m_position, m_yaw and m_size, so it must be
// called after those change.
void csControllerActor::UpdateActor()
{
    if (!m_actor) return;
    MATRIX4 matrix;
    // A turn about the vertical alone: the up axis stays exactly (0, 1, 0), no signed zeros.
    float s = 0.0f, c = 1.0f;
    YawSineCosine(s, c);
    matrix.SetRotationY(s, c);
    matrix.SetTranslation(m_position);
    m_actor->SetCurrentMatrix(matrix);

    const float half = m_size.y * 0.5f;
    BOUNDING_VOLUME bounds;
    asActorAnimationMixer* mixer = Mixer();
    asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
    // A dismembered body may reach beyond the box around its feet, so the chain's own extent is
    // used, widened by 1 on every side.
    if (m_actor->GetDismemberFlag() && chain) {
        chain->GetMinMax(bounds.min, bounds.max);
        bounds.min -= VECTOR3(1.0f, 1.0f, 1.0f);
        bounds.max += VECTOR3(1.0f, 1.0f, 1.0f);
    } else {
        const VECTOR3 centre = m_position + VECTOR3(0.0f, half, 0.0f);
        // The box is a cube larger than the body: for a height of 1.8, half is 0.9 and the extent
        // 1.35, so it runs from 0.45 below the feet to 2.25 above them.
        const VECTOR3 extent(1.5f * half, 1.5f * half, 1.5f * half);
        bounds = BOUNDING_VOLUME(centre - extent, centre + extent);
        if (IsCrouched() && m_actor->IsLocalPlayer()) bounds.max.y += half;
    }
    m_actor->SetBoundingVolume(bounds);

    // For players the head position and direction are not set here.
    if (m_actor->IsPlayer()) return;
    m_head_position = m_position + VECTOR3(0.0f, m_size.y, 0.0f);
    VECTOR3 head, look;
    // The order of the tests matters: both points are filled before their distance is compared,
    // and two equal points would give no direction to normalize.
    if (chain && mixer->GetHeadBoneCRC() != tvk::kNone32 && mixer->GetHeadLookBoneCRC() != tvk::kNone32 &&
        chain->GetAffineParts(mixer->GetHeadBoneCRC(), &head, nullptr) &&
        chain->GetAffineParts(mixer->GetHeadLookBoneCRC(), &look, nullptr) && mtDistanceSq(head, look) > 0.0f)
        m_head_direction = Normalize(look - head);
    else
        m_head_direction = m_actor->GetDirection();
}

// Recomputes sine and cosine only when the yaw differs from the one they were made for. The three
// cached values belong together, as GetActualMovementDir also relies on them.
void csControllerActor::YawSineCosine(float& sine, float& cosine)
{
    if (!(m_yaw == m_trig_yaw)) {
        m_trig_yaw = m_yaw;
        m_yaw_sine = std::sin(m_yaw);
        m_yaw_cosine = std::cos(m_yaw);
    }
    sine = m_yaw_sine;
    cosine = m_yaw_cosine;
}

void csControllerActor::UpdateAnimableObject()
{
    if (asActorAnimationMixer* mixer = Mixer()) mixer->SetRootMatrix(m_actor->GetCurrentMatrix());
}

// Marks the playing clip so that AfterAdvanceTime lets it play on without moving the capsule. The
// mark acts only on that clip and only in the collision branch; another clip moves as usual.
void csControllerActor::StopMovementOfPinePosAnimaton()
{
    asActorAnimationMixer* mixer = Mixer();
    m_stopped_pin_pos_animation = mixer ? mixer->GetPlayingAnimation() : nullptr;
}
