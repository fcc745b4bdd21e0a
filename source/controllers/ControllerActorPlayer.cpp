// csControllerActorPlayer: construction, initialisation, reset, respawn and death, the enable
// flags, and the answers the camera companions ask of their player.
#include "controllers/ControllerActorPlayer.h"

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerCameraLerp.h"
#include "controllers/PlayerCameraLock.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerCameraSway.h"
#include "controllers/PlayerCameraView.h"
#include "foundation/SessionManager.h"
#include "physics/PhyCharacter.h"
#include "scene/Camera.h"
#include "sound/SoundController.h"
#include "world/World.h"

namespace {

// The stage a player stands in: 1 in a multiplayer session, else 2.
int32_t PlayerStandingStage() { return SessionManager::IsMultiplayer() ? 1 : 2; }

}  // namespace

// The controller owns its five companions through unique_ptr, and the camera getters lend out raw
// pointers that must not outlive it. Two sways of the same type are kept apart so that the balance
// walk does not disturb the ordinary camera sway. m_gp_manager stays null until SetGP, which is
// why its users test it first.
csControllerActorPlayer::csControllerActorPlayer()
    : m_camera_lerp(std::make_unique<csPlayerCameraLerp>()),
      m_camera_lock(std::make_unique<csPlayerCameraLock>()),
      m_camera_screen_aim(std::make_unique<csPlayerCameraScreenAim>()),
      m_camera_sway(std::make_unique<csPlayerCameraSway>()),
      m_balance_sway(std::make_unique<csPlayerCameraSway>())
{
    m_spawn_stage = PlayerStandingStage();
}

csControllerActorPlayer::~csControllerActorPlayer()
{
    // A sound placed with SetHudSound is deleted here as well, so a slot owns whatever it holds.
    // Empty slots are null, and deleting null does nothing.
    for (Sound*& sound : m_hud_sounds) {
        delete sound;
        sound = nullptr;
    }
}

// Each HUD sound is the controller's own (no lifetime group deletes it) and an effect.
void csControllerActorPlayer::LoadHudSounds()
{
    constexpr uint32_t kOwnedLifetime = 0, kEffectCategory = 8, kNoLoadGroup = 0;
    SoundController* sounds = SoundController::GetInstance();
    World* world = World::GetWorld();
    // Returning early leaves empty slots empty, so a later Initialize can still fill them. A
    // missing world does not prevent loading.
    if (!sounds || (world && world->IsEditorInternalReset())) return;
    for (int32_t i = 0; i < kHudSounds; ++i) {
        // Initialize may run more than once; overwriting a filled slot would lose the only owning
        // pointer to its sound.
        if (m_hud_sounds[size_t(i)]) continue;
        m_hud_sounds[size_t(i)] =
            sounds->LoadSoundAsync(kHudSoundFiles[size_t(i)], kOwnedLifetime, kEffectCategory, kNoLoadGroup);
    }
}

void csControllerActorPlayer::Initialize(ControllableObject* object)
{
    csControllerActor::Initialize(object);
    // The view starts level and faces the way the body does. m_yaw is read after the base's
    // Initialize, so a yaw set there is the one used.
    m_camera_rotation = VECTOR3(0.0f, m_yaw, 0.0f);
    m_camera_rot_shoot_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    m_camera_rot_hit_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    m_head_rotation = VECTOR3(0.0f, 0.0f, 0.0f);
    m_interactive_object_id = kNoObject;
    m_interaction_hold_time = 0.0f;
    m_last_interaction_scan_time = 0.0f;
    m_aimed_object_id = kNoObject;
    m_aimed_actor_rb_index = -1;
    m_aimed_was_last_auto_aim = false;
    m_locked_enemy_id = kNoObject;
    m_translation_enabled = m_rotation_enabled = m_look_x_enabled = m_look_y_enabled = true;
    m_hit_move_timer = 0.0f;
    m_hit_move_flags = 0;
    // The view limits as the look input resets them.
    m_pitch_limit_up = kPitchLimit;
    // Angles run from 0 to 2pi, so the lower limit of -80 degrees is stored wrapped: 6.2832 -
    // 1.3963 = 4.8869, or 280 degrees. The allowed window therefore passes through 0, and a plain
    // min/max clamp between the two limits would be wrong.
    m_pitch_limit_down = kTwoPi - kPitchLimit;
    m_yaw_limit_from = m_yaw_limit_to = 0.0f;
    m_yaw_limit_enabled = false;
    m_lean_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    m_lean_target = m_lean_current = m_lean_collision_timer = m_lean_delay = 0.0f;
    m_leaning = false;
    m_last_hit_time = 0.0f;
    m_recover_anim_idx = -1;
    m_recover_anim_pending = false;
    m_can_pickup_item = true;
    m_push_move_timer = 0.0f;
    m_animated_camera = false;
    m_bullet_camera_active = false;
    m_last_bullet_id = kNoObject;
    m_bullet_camera_emitter_id = kNoObject;
    m_look_at_active = false;
    m_look_at_target = nullptr;
    LoadHudSounds();
    ResetBalanceFields();
    m_camera_lerp->Initialize(this);
    m_camera_lock->Initialize(this);
    m_camera_screen_aim->Initialize(this);
    m_camera_sway->Reset();
    m_balance_sway->Reset();
    m_invert_axis_x = m_invert_axis_y = false;
    m_death_camera_height_multiplier = kDeathCameraHeightMultiplier;
    // Keeps the current stance, whereas ResetState and OnActorRespawn force the standing capsule.
    SetCapsuleSize(IsCrouched());
}

// Resets less than Initialize: this body leaves the lean, the aimed object, the pickup flag, the
// axis inversion and the camera companions as they are.
void csControllerActorPlayer::ResetState(bool replay)
{
    csControllerActor::ResetState(replay);
    SetAnimState(AAS_STAGE, uint8_t(PlayerStandingStage()));
    // The grip of the weapon held stays; with none the player holds as with a rifle.
    if (!GetActiveWeapon()) SetAnimState(AAS_WEAPON_TYPE, 1);
    Stop();
    m_pitch_limit_up = kPitchLimit;
    m_pitch_limit_down = kTwoPi - kPitchLimit;
    m_yaw_limit_enabled = false;
    m_interactive_object_id = kNoObject;
    m_interaction_hold_time = 0.0f;
    // The auto-frame, half-turn and hunter-sense flags are not raised here; EnableAllPlayerInputs
    // raises those too.
    m_translation_enabled = m_rotation_enabled = m_look_x_enabled = m_look_y_enabled = true;
    m_hit_move_timer = 0.0f;
    m_hit_move_flags = 0;
    // Abandons a smooth turn midway by its flags alone; the target and rate keep their old values.
    m_interpolating_yaw = m_interpolate_yaw_blocks_input = m_interpolate_yaw_sets_pitch = false;
    m_animated_camera = false;
    m_bullet_camera_active = false;
    m_last_bullet_id = kNoObject;
    m_camera_rot_shoot_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    m_camera_rot_hit_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    if (m_gp_manager) m_gp_manager->Reset();
    // Matches the standing stage written to the animation state above, even if the player was
    // crouched.
    SetCapsuleSize(false);
}

// A player who died crouched could otherwise come back with the crouch height.
void csControllerActorPlayer::OnActorRespawn() { SetCapsuleSize(false); }

void csControllerActorPlayer::OnAnimDescChanged()
{
    csControllerActor::OnAnimDescChanged();
    // The modes are bound again to the actor after the base has handled the change, and only when
    // animation states, modes and actor all exist.
    if (m_anim_states && m_gp_manager && m_actor) m_gp_manager->Initialize(*m_actor);
}

void csControllerActorPlayer::Die(DamageInfo&)
{
    // The test keeps a second call from dropping the weapon again.
    if (m_human_actor && !m_human_actor->IsDropedWeapon()) m_human_actor->DropWeapon();
    EnableCollision(false);
}

// Changes the physics capsule and m_size together so they agree; without an actor neither changes.
// It does not check for headroom, so a caller standing the player up must do that first.
void csControllerActorPlayer::SetCapsuleSize(bool crouched)
{
    if (!m_actor) return;
    PhyCharacter& character = m_actor->GetPhyCharacter();
    character.SetCrouched(crouched);
    // The box is as wide and deep as the capsule's diameter: a radius of 0.3 with a stand height
    // of 1.8 gives 0.6 x 1.8 x 0.6.
    const float width = 2.0f * character.GetRadius();
    m_size = VECTOR3(width, crouched ? character.GetCrouchHeight() : character.GetStandHeight(), width);
}

// ---- Enable flags

void csControllerActorPlayer::DisableTranslation()
{
    m_translation_enabled = false;
    // Lowering the flag alone would leave the velocity already stored.
    m_input_xz_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
    if (!IsThirdPersonCombatActive()) Stop();
}

void csControllerActorPlayer::EnablePlayerInput(PlayerInput input, bool enable)
{
    switch (input) {
    case PlayerInput::Rotation: m_rotation_enabled = enable; break;
    case PlayerInput::Translation:
        // Translation goes through its methods because switching it off has side effects; the
        // other inputs are plain flags.
        if (enable) EnableTranslation();
        else DisableTranslation();
        break;
    case PlayerInput::LookX: m_look_x_enabled = enable; break;
    case PlayerInput::LookY: m_look_y_enabled = enable; break;
    case PlayerInput::AutoFrame: m_autoframe_enabled = enable; break;
    case PlayerInput::Turn180: m_turn180_enabled = enable; break;
    case PlayerInput::HunterSense: m_huntersense_enabled = enable; break;
    }
}

void csControllerActorPlayer::EnableAllPlayerInputs()
{
    m_translation_enabled = m_rotation_enabled = m_look_x_enabled = m_look_y_enabled = true;
    m_autoframe_enabled = m_turn180_enabled = m_huntersense_enabled = true;
}

// ---- Who advances what

bool csControllerActorPlayer::IsLocalPlayer() const { return m_actor && m_actor->IsLocalPlayerInput(); }

bool csControllerActorPlayer::AreControlsLocked() const { return IsLocalPlayer() && tvk::AreGameplayControlsHeld(); }

bool csControllerActorPlayer::AdvancesPlay() const
{
    return SessionManager::IsAuthority() || (SessionManager::IsClient() && IsLocalPlayer());
}

ActorProperties* csControllerActorPlayer::Properties() const
{
    // Null without an actor, so callers must test the result.
    return m_actor ? m_actor->GetActorProperties() : nullptr;
}

// ---- The camera host

Camera* csControllerActorPlayer::GetControlledCamera() { return m_human_actor ? m_human_actor->GetCamera() : nullptr; }
