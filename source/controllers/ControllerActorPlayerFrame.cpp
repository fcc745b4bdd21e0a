// csControllerActorPlayer: the frame, in its fixed order. The gameplay modes' own work joins the
// order where its steps stand.
#include <cmath>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "base/Log.h"
#include "base/LogHeard.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/SessionManager.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

// Carries the player through one frame: look and lock first, then actions and movement, then view,
// camera and aim. A skipped cutscene or a masked frame ends AdvanceTime early, and an animated or
// bullet camera holds back both movement and view. Third-person combat replaces the movement but
// keeps the view. The hunter sense flag is refreshed before ApplySpeedFactors reads it, and the
// speed modifier that method overrides is put back after the base class has moved the actor. An
// animation set through SetRecoverAnimIdx waits until the end of a frame in which it can play.
World* PlayerFrameWorld() { return BaseObject::GetWorld(); }

}  // namespace

void csControllerActorPlayer::AdvanceTime(float dt)
{
    World* world = PlayerFrameWorld();
    UpdateLookAt(dt);
    // A special animation's camera ends with the animation.
    if (m_animated_camera && !IsPlayingSpecial() && m_human_actor) m_human_actor->StopSpecialCamera();
    if (world && world->IsSkipingCutscene()) return;
    updateInterpolateYaw(dt);
    if (m_animal_lock_active) LockAtAnimal();
    // A masked frame does nothing more, once.
    if (GetFrameMaskInput()) {
        SetFrameMaskInput(false);
        return;
    }
    // Pickup comes back only once both keys are up, so a key that is still held cannot trigger
    // another one.
    if (!m_can_pickup_item && !IsActionHeld(PlayerAction::Interact) && !IsActionHeld(PlayerAction::ActionKey)) m_can_pickup_item = true;
    m_velocity = 0.0f;
    // Sampled before the updates below, so the local player's actions are judged by the state at
    // the start of the frame; other players use the current state.
    const bool hitMoveAtStart = IsLocalPlayer() ? IsHitMove() : false;

    UpdateLean(dt);
    UpdateLockedEnemy(dt);
    if (m_gp_manager) m_gp_manager->AdvanceTime(dt);
    m_locked_actor_info_visible = false;
    const ActorProperties* playerProperties = ActorProperties::getPlayerAP();
    m_hunter_sense_on = playerProperties && playerProperties->IsTurnedOnHS();

    if (SessionManager::IsClient() && m_actor && m_actor->getInputType() == INPUT_REMOTE_PLAYER) DoStep(dt);

    if (!AdvancesPlay()) {
        AdvanceCloseCombat();
    } else if (m_animated_camera || m_bullet_camera_active) {
        if (m_hunter_sense_on) TurnOffHS();
    } else if (!IsThirdPersonCombatActive()) {
        const bool dead = m_actor && m_actor->IsDead();
        const bool hitMove = IsLocalPlayer() ? hitMoveAtStart : IsHitMove();
        if (!hitMove && !AreControlsLocked() && !dead) AdvanceActions(dt);
        // Asked again instead of being an else, so that a lock taken during AdvanceActions stops
        // the player in this same frame.
        if (AreControlsLocked()) {
            // Evaluating the input while the GUI holds the controls clears it.
            GetMoveDirectionTypeFromInput();
            if (SessionManager::IsMultiplayer()) m_input_xz_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
            Stop();
        }
        // Holds the modifier from before the override. It is written back after the base class
        // step, otherwise the override would carry over into the next frame.
        const float inputSpeedModifier = ApplySpeedFactors();
        UpdateHitMove(dt);
        UpdatePushMove(dt);
        csControllerActor::AdvanceTime(dt);
        m_input_speed_modifier = inputSpeedModifier;
    }

    if (AdvancesPlay() && !m_animated_camera && !m_bullet_camera_active) {
        const bool alive = m_actor && !m_actor->IsDead();
        if (alive && (IsThirdPersonCombatActive() || IsRailActive() || !IsHitMove())) UpdateView(dt);
        UpdateCameraHeight(dt);
        UpdateCamera();
        UpdateAimTo();
        TraceFrame();
    }

    if (IsLocalPlayer() && world) world->SetCrossHairMaxSize(m_velocity);
    StoreReplayState();
    PlayPendingRecoverAnim();
}

void csControllerActorPlayer::TraceFrame()
{
    // Leaves before gathering any camera values when nobody would read the line.
    if (!m_actor || !IsLocalPlayer() || !tvk::IsLogHeard()) return;
    const Camera* camera = GetControlledCamera();
    const VECTOR3 at = camera ? camera->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
    const VECTOR3 turned = camera ? camera->GetRotation() : VECTOR3(0.0f, 0.0f, 0.0f);
    const VECTOR3 ahead = camera ? camera->GetDirection() : VECTOR3(0.0f, 0.0f, 0.0f);
    World* world = PlayerFrameWorld();
    LOG("player '%s': frame at %.3f s, feet %.4f %.4f %.4f, request %.4f %.4f, stage %u, eye %.4f, view %.5f %.5f "
        "%.5f, camera %.4f %.4f %.4f, turned %.5f %.5f %.5f, ahead %.5f %.5f %.5f",
        m_actor->GetName(), world ? world->GetTimeValue() : 0.0f, m_position.x, m_position.y, m_position.z,
        m_smoothed_xz_velocity.x, m_smoothed_xz_velocity.z, unsigned(GetStage()), m_actual_camera_height,
        m_camera_rotation.x, m_camera_rotation.y, m_camera_rotation.z, at.x, at.y, at.z, turned.x, turned.y, turned.z,
        ahead.x, ahead.y, ahead.z);
}

void csControllerActorPlayer::AfterAdvanceTime()
{
    World* world = PlayerFrameWorld();
    if (world && world->IsSkipingCutscene()) return;
    csControllerActor::AfterAdvanceTime();
}

float csControllerActorPlayer::ApplySpeedFactors()
{
    const float saved = m_input_speed_modifier;
    if (m_hunter_sense_on) {
        m_input_speed_modifier = 1.0f;
        m_input_xz_velocity = m_input_xz_velocity * m_hunter_sense_speed_koef;
        SetStepTimeDeltaModifier(m_hunter_sense_speed_koef);
    } else if (m_balancing) {
        // Balancing upright gives half speed, and leaning slows it further: a tilt of 0.5 to
        // either side gives 0.25, a full tilt of 1 gives 0.
        const float factor = (1.0f - std::fabs(m_balance_tilt)) * 0.5f;
        m_input_speed_modifier = 1.0f;
        m_input_xz_velocity = m_input_xz_velocity * factor;
        SetStepTimeDeltaModifier(factor);
    } else {
        // Written on ordinary frames too, so a factor from hunter sense or balancing does not
        // linger.
        SetStepTimeDeltaModifier(1.0f);
    }
    return saved;
}

void csControllerActorPlayer::PlayPendingRecoverAnim()
{
    // Returning here or at the next check keeps the request pending, so it is tried again on later
    // frames until the actor is injured and the "hit" animation is over.
    if (!m_recover_anim_pending || !IsInjuried()) return;
    asActorAnimationMixer* mixer = Mixer();
    if (!mixer || mixer->IsPlayingAnimation(1, "hit")) return;
    if (m_recover_anim_idx != -1) mixer->PlayAnimationExF(2, 0.15f, 0.0f, true, 1.0f, m_recover_anim_idx, nullptr);
    m_recover_anim_idx = -1;
    m_recover_anim_pending = false;
}

void csControllerActorPlayer::SetRecoverAnimIdx(int32_t index)
{
    // Accepts -1, which replaces a waiting animation with none: the request is then cleared
    // without playing anything. Lower values are ignored and leave a waiting request alone.
    if (index < -1) return;
    m_recover_anim_idx = index;
    m_recover_anim_pending = true;
}
