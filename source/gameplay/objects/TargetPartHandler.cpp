/*
 * Moves a target's handler through its states. On each tick `AdvanceTime` runs the current state's
 * animation (a throw, a linear blend, or a blend with a spring on top), and `UpdatePose` turns the
 * result into the motion matrix and takes the marks along. `SetState` enters a state: it fixes the
 * start and end pose, clears the counters and finally raises the owner's script event, which may
 * switch the state again. Code that runs after `SetState` therefore reads `m_current_state`
 * afresh. Owner, handler and marks hold plain pointers to each other, which the destructor
 * unhooks.
 */
#include "gameplay/objects/TargetPartHandler.h"

#include <algorithm>

#include "foundation/math/Matrix.h"
#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPartMark.h"
#include "gameplay/objects/TargetState.h"
#include "gameplay/objects/TargetXml.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace tgx = tvk::targets;

namespace target_handler_sound {

// The 3D sound a handler plays on entering a state.
constexpr float kSoundNear = 10.0f;
constexpr float kSoundFar = 50.0f;
constexpr float kSoundVolume = 100.0f;

}  // namespace target_handler_sound

TargetPartHandler::TargetPartHandler()
{
    // Handlers are made again from the target's files: saved games leave them out.
    SetFlag(FLAG_RUNTIME);
}

TargetPartHandler::~TargetPartHandler()
{
    if (m_owner) m_owner->ForgetHandler(this);
    for (TargetPartMark* mark : m_marks) mark->SetHandler(nullptr);
}

void TargetPartHandler::ForgetMark(TargetPartMark* mark)
{
    m_marks.erase(std::remove(m_marks.begin(), m_marks.end(), mark), m_marks.end());
}

void TargetPartHandler::Load(const XMLElement* element)
{
    if (!m_owner || !element) return;
    // Comes first because the handler pin further down is read from the mesh loaded here.
    if (const char* mesh = tgx::Attribute(*element, "mesh"); mesh && LoadMesh(mesh)) BuildMeshObjects(nullptr);
    if (const char* name = tgx::Attribute(*element, "name")) m_name = name;
    m_event_name = kDefaultEvent;
    if (const char* event = tgx::Attribute(*element, "on_change_state_event")) m_event_name = event;
    m_start_state = m_owner->GetDefaultStartState();
    // A missing or unknown name keeps the owner's default start state.
    if (TargetState* named = m_owner->FindState(tgx::Attribute(*element, "start_state"))) m_start_state = named;
    const MATRIX4 base_pin = PinMatrix(m_owner->GetMeshFile(), tgx::Attribute(*element, "base_pin"));
    const MATRIX4 handler_pin = PinMatrix(GetMeshFile(), tgx::Attribute(*element, "handler_pin"));
    MATRIX4 handler_pin_inverse = MATRIX4::IdentityMatrix;
    mtInverse(handler_pin, handler_pin_inverse);
    // Puts the handler's pin onto the target's pin. With unrotated pins at y = 1 on the handler
    // and y = 3 on the target, the product moves the handler up by 2, so its pin lands at 3.
    SetMountingMatrix(handler_pin_inverse * base_pin);
    // Loading enters no state: the handler stays idle until `SetState` or `ResetToStartState` is
    // called.
    m_current_state = nullptr;
}

MATRIX4 TargetPartHandler::ComputeWorldMatrix()
{
    // Without an owner the handler is placed by its own current matrix, like a plain part.
    if (!m_owner) return TargetPart::ComputeWorldMatrix();
    return GetMotionMatrix() * GetMountingMatrix() * m_owner->GetCurrentMatrix();
}

void TargetPartHandler::Show()
{
    TargetPart::Show();
    for (TargetPartMark* mark : m_marks) mark->Show();
}

void TargetPartHandler::Hide()
{
    TargetPart::Hide();
    for (TargetPartMark* mark : m_marks) mark->Hide();
}

void TargetPartHandler::RestoreMarks()
{
    for (TargetPartMark* mark : m_marks) mark->ResetMark();
}

void TargetPartHandler::ForgetStates()
{
    // With both pointers null `AdvanceTime` animates nothing, and a reset keeps the present motion
    // matrix.
    m_current_state = nullptr;
    m_start_state = nullptr;
}

bool TargetPartHandler::IsKnockedOver(float strength) const
{
    // Negated so that zero, negative and NaN strengths all count as knocked over, which also keeps
    // the division below away from zero.
    if (!(strength > 0.0f)) return true;
    const float v = m_spring_velocity;
    // Predicts how far the spring still swings against a constant pull, v * v / (2 * strength),
    // scaled by 0.1, and asks whether it reaches 1. At v = 4 and strength 2 it gains 0.4: from 0.7
    // the answer is true, from 0.5 it is false.
    return m_spring_position + (v * (v / strength) * 0.5f) * 0.1f >= 1.0f;
}

void TargetPartHandler::SetState(TargetState* state, BaseObject* event_object)
{
    m_current_state = state;
    // A null state stops the handler where it is, with pose and visibility unchanged and no event
    // raised.
    if (!state) return;
    const MATRIX4& motion = GetMotionMatrix();
    const VECTOR3 position = motion.GetTranslation();
    VECTOR3 rotation;
    motion.GetRotation(rotation);
    m_elapsed = m_progress = m_spring_position = m_spring_velocity = 0.0f;
    // A start the state does not give is taken from the present motion, so the handler carries on
    // from where the last state left it. An end that is not given equals the start, which holds
    // the handler still.
    m_start_position = state->StartPosGiven ? state->StartPos : position;
    m_start_rotation = state->StartRotGiven ? state->StartRot : rotation;
    m_end_position = state->EndPosGiven ? state->EndPos : m_start_position;
    m_end_rotation = state->EndRotGiven ? state->EndRot : m_start_rotation;
    m_spring_tilt = state->SpringTilt;
    // Copied because a throw changes the velocity on every tick, while the state must keep its own
    // value for the next entry.
    m_velocity = state->Velocity;
    m_gravity = state->Gravity;
    if (state->Visible) Show();
    else Hide();
    SoundController* sounds = SoundController::GetInstance();
    if (sounds && state->Sounds.GetCount() > 0) {
        if (Sound* sound = state->Sounds.GetRandom()) {
            // The sound comes from the target's position, not from that of the handler's own mesh.
            const VECTOR3 at = m_owner ? m_owner->GetCurrentMatrix().GetTranslation() : GetCurrentMatrix().GetTranslation();
            sounds->Play3DSound(sound, at, target_handler_sound::kSoundNear, target_handler_sound::kSoundFar,
                                target_handler_sound::kSoundVolume, 0.0f);
        }
    }
    m_just_entered = true;
    if (state->TargetActive) RestoreMarks();
    // The script may switch the state again from its handler: nothing of this call follows it.
    if (m_owner) m_owner->OnEvent(m_event_name.c_str(), event_object);
}

void TargetPartHandler::ResetToStartState()
{
    m_elapsed = m_progress = m_spring_position = m_spring_velocity = 0.0f;
    if (m_start_state) {
        MATRIX4 motion = MATRIX4::IdentityMatrix;
        // Set before `SetState`, which reads the motion matrix for a start that is not marked as
        // given; otherwise the pose from before the reset would carry over.
        motion.SetRotation(m_start_state->StartRot);
        motion.SetTranslation(m_start_state->StartPos);
        SetMotionMatrix(motion);
    }
    for (TargetPartMark* mark : m_marks) {
        mark->ResetMark();
        mark->ResetBestAccuracy();
    }
    // Also right without a start state: the current state then becomes null and the handler idles.
    SetState(m_start_state, nullptr);
}

void TargetPartHandler::UpdatePose()
{
    const float t = m_progress;
    // A plain blend: from y = 0 to y = 2 at progress 0.25 this gives y = 0.5. The rotation blends
    // the same way, with the spring's tilt added in proportion to its position.
    const VECTOR3 position = m_start_position * (1.0f - t) + m_end_position * t;
    const VECTOR3 rotation = m_start_rotation * (1.0f - t) + m_end_rotation * t + m_spring_tilt * m_spring_position;
    MATRIX4 motion = MATRIX4::IdentityMatrix;
    motion.SetRotation(rotation);
    motion.SetTranslation(position);
    SetMotionMatrix(motion);
    UpdateMatrix();
    // The marks come after the handler's own update, because their world matrices are built on the
    // handler's.
    for (TargetPartMark* mark : m_marks) mark->UpdateMatrix();
}

void TargetPartHandler::AdvanceTime(float dt)
{
    TargetPart::AdvanceTime(dt);
    if (!m_owner || !m_owner->IsActive() || !m_current_state) {
        m_just_entered = false;
        return;
    }
    // Time also runs while the handler is hidden, so a hidden state with a duration still ends.
    m_elapsed += dt;
    if (!IsHidden()) {
        TargetState* state = m_current_state;
        bool update = m_just_entered;
        switch (state->AnimType) {
        case TargetState::TARGET_HANDLER_ANIM_TYPE_THROW:
            // Progress stays 0 so that the pose is the start position alone, which the throw
            // itself moves.
            m_progress = 0.0f;
            m_velocity.x = std::max(0.0f, m_velocity.x - kThrowDrag * dt);
            m_velocity.z = std::max(0.0f, m_velocity.z - kThrowDrag * dt);
            m_velocity = m_velocity + m_gravity * dt;
            m_start_position = m_start_position + m_velocity * dt;
            // The height is that of the motion matrix, before mounting and target placement.
            // Without a next state the handler goes on falling.
            if (m_start_position.y < 0.0f && state->NextState) SetState(state->NextState, nullptr);
            update = true;
            break;
        case TargetState::TARGET_HANDLER_ANIM_TYPE_LINEAR:
        case TargetState::TARGET_HANDLER_ANIM_TYPE_DYNAMIC: {
            const float before = m_progress;
            // Below the minimum duration progress stays 0, which holds the start pose and avoids
            // the division. Otherwise 0.5 s of a 2 s state gives 0.25, and any time past 2 s gives
            // 1.
            m_progress = state->Duration < TargetState::kMinDuration
                             ? 0.0f
                             : std::min(m_elapsed, state->Duration) / state->Duration;
            update = update || m_progress != before;
            if (state->AnimType == TargetState::TARGET_HANDLER_ANIM_TYPE_DYNAMIC) {
                const float spring_before = m_spring_position;
                // The position moves by the present velocity first; the pull of the spring is
                // taken off the velocity afterwards.
                m_spring_position += m_spring_velocity * dt * kSpringStep;
                if (m_spring_position < kSpringRest) {
                    // Clearing both values stops the spring, so it does not swing through to the
                    // other side.
                    m_spring_position = m_spring_velocity = 0.0f;
                    for (TargetPartMark* mark : m_marks) mark->ResetFirstHit();
                } else {
                    m_spring_velocity -= state->SpringStrength * dt;
                }
                update = update || m_spring_position != spring_before;
                if (m_spring_position > kSpringOver && state->OnHitState) SetState(state->OnHitState, nullptr);
                // A struck mark flashes red and whitens again over kHitFlashTime.
                const float now = GetWorld() ? GetWorld()->GetTimeValue() : 0.0f;
                for (TargetPartMark* mark : m_marks) {
                    // Right at the hit x is 0 and the colour pure red; halfway through it is (1,
                    // 0.5, 0.5). The clamp keeps the mark white for any later time.
                    const float x = std::clamp((now - mark->GetLastHitTime()) / kHitFlashTime, 0.0f, 1.0f);
                    mark->SetColor(COLOR(1.0f, x, x, 1.0f));
                }
            }
            break;
        }
        default: break;
        }
        // The state is tested again because a `SetState` above, or the script it called, may have
        // left none.
        if (update && m_current_state) UpdatePose();
    }
    // Reads the member again, since the state may have changed above; entering it set `m_elapsed`
    // to 0, so the old state's time does not end the new one. States below the minimum duration do
    // not end by time, and a null next state stops the handler in its last pose.
    if (m_current_state && m_current_state->Duration >= TargetState::kMinDuration &&
        m_elapsed > m_current_state->Duration)
        SetState(m_current_state->NextState, nullptr);
    m_just_entered = false;
}
