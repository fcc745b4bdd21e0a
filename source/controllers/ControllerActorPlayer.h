// ControllerActorPlayer.h: the controller of an actor that a person plays (`csControllerActorPlayer`):
// the local players of a level and, on a server, the stand-in of a remote player.
//
// On top of the actor controller's states and requests it turns the bound actions into movement
// requests (walk and strafe at the player's speed, sprint while stamina lasts, jump), keeps the
// stance (crouch and stand, asked of the physics character first; lean left and right with a wall
// check), the pushed and hit moves, the step noise the AI hears and the detection table the AI
// reads, and owns the player camera's companions and the player's gameplay modes.
//
// The frame (`AdvanceTime`) runs a fixed order: the look-at and smooth turn, the cut-scene skip, the
// frame mask (a masked frame does nothing more and clears the mask), the lean, the gameplay modes,
// then, unless a hit move runs, the GUI holds the controls or the actor is dead, the actions:
// sprint start and stop, stamina, stance swaps, jump, movement input and lean input; then the
// speed factors and the base's step. A crouched player stands up only where the stand capsule fits.
//
// The view angles (pitch, yaw, roll) turn with the look axes inside a pitch window (80 degrees
// either way by default) and an optional yaw arc; the first-person camera sits at the eye height,
// which eases between the stand and crouch heights, and takes the view angles with the lean, the
// kick, hit and sway offsets. Each frame the player picks the object under the crosshair, with aim
// assistance toward hostile actors when nothing is hit.
//
// Aim assistance scores the hostile actors and animals of the world's object list (the world keeps
// no lists of shootable objects yet); auto-framing turns toward hostile actors that have a bot.
//
// Scripts start third-person combat and the rail modes through the controller, which hands the
// modes their targets; the balance walk and the bullet camera are the controller's own states.
//
// Not here yet: the network's player-hit command, the dialogue skip and the bonus buttons. Until
// the gameplay-mode folder hands the controller its modes it has none (`GetGP` null, `GetGPActive`
// false).
//
// Files: ControllerActorPlayer.cpp (data, life cycle, the camera host), ControllerActorPlayerXML.cpp
// (the template element, the detection table, step noise), ControllerActorPlayerFrame.cpp (the
// frame), ControllerActorPlayerMovement.cpp (movement input, sprint, jump, pushed and hit moves),
// ControllerActorPlayerStance.cpp (crouch, lean), ControllerActorPlayerLook.cpp (look input, view
// limits, smooth turn), ControllerActorPlayerLookCamera.cpp (eye height, the camera, look-at,
// setters), ControllerActorPlayerAim.cpp (aim point, aimed object, shot),
// ControllerActorPlayerAimFrame.cpp (auto-framing), ControllerActorPlayerAbility.cpp (the player's
// own actions, the HUD sounds, defence, masking, bindings, the hands' special animations),
// ControllerActorPlayerInteract.cpp (the interaction scan and buttons),
// ControllerActorPlayerHit.cpp (the hit reaction), ControllerActorPlayerLastStand.cpp,
// ControllerActorPlayerSave.cpp (the save block), ControllerActorPlayerScript.cpp (the script
// class), ControllerActorPlayerCombat.cpp (third-person combat), ControllerActorPlayerRail.cpp (the
// rail modes), ControllerActorPlayerBalance.cpp (the balance walk),
// ControllerActorPlayerBulletCamera*.cpp (the bullet camera). Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/BaseActor.h"
#include "controllers/ControllerActor.h"
#include "controllers/PlayerActions.h"
#include "controllers/PlayerCameraHost.h"
#include "controllers/PlayerGameplayModes.h"
#include "controllers/PlayerReplayLink.h"
#include "physics/PhyRaycast.h"

class AIBot;
class DestroyableObject;
class Sound;

// How much a player's stance and gait are noticed: the noise a step makes lasts `noiseDuration`
// seconds, and the AI's sight multiplies its range by `visualCoeff`.
struct TPlayerDetectionParameter {
    float noiseDuration = 0.0f;
    float visualCoeff = 1.0f;
};

class csControllerActorPlayer : public csControllerActor, public tvk::PlayerCameraHost {
public:
    static constexpr float kStandCameraHeight = 1.5f;
    static constexpr float kCrouchCameraHeight = 0.9f;
    static constexpr float kDeathCameraHeightMultiplier = 0.3f;
    static constexpr float kPitchLimit = 1.3962634f;  // 80 degrees
    static constexpr float kSprintRotationRatio = 0.5f;
    static constexpr float kHunterSenseSpeedKoef = 0.3f;
    // Sprint starts only above this share of the stamina (percent).
    static constexpr float kSprintStaminaMinPercent = 25.0f;
    // "ActionKey" held this long without an object to use starts a sprint.
    static constexpr float kActionKeySprintDelay = 1.0f;
    // The crosshair spreads by these while sprinting or jumping, and by this share of the speed.
    static constexpr float kSprintSpread = 3.0f;
    static constexpr float kMoveSpreadPerSpeed = 0.25f;
    // The aimed-actor search of a frame in which the player does not aim.
    static constexpr float kAimSearchDistance = 4096.0f;
    static constexpr float kAimSearchAngle = 0.15707964f;  // 9 degrees
    // The movement input is a direction only when longer than this.
    static constexpr float kMinMoveInput = 0.1f;
    // Lean: the head moves at this rate, 0.5 aside at full lean; the wall check casts 0.7 aside
    // from 0.4 under the eye, again 0.2 ahead, and blocks the lean 0.1 s after a hit.
    static constexpr float kLeanRate = 5.0f;
    static constexpr float kLeanDelayRate = 2.0f;
    static constexpr float kLeanHeadOffset = 0.5f;
    static constexpr float kLeanRayLength = 0.7f;
    static constexpr float kLeanRayDrop = 0.4f;
    static constexpr float kLeanRayAhead = 0.2f;
    static constexpr float kLeanBlockTime = 0.1f;
    static constexpr uint32_t kLeanRayFilter = 0;
    static constexpr float kHitMoveTime = 0.4f;
    // Hit-move flags.
    static constexpr uint32_t kHitMoveAnimation = 1;
    static constexpr uint32_t kHitMoveStepBack = 2;
    static constexpr uint32_t kHitMoveTurn = 4;
    static constexpr uint32_t kHitMoveLowAnimation = 8;
    // The weapon's defence mode, during which hits do not move the player.
    static constexpr int32_t kDefenceMode = 13;
    static constexpr int32_t kLockMode = 10;
    // The level statistic a crouch counts in.
    static constexpr int32_t kCrouchStat = 9;
    // The detection table: stage rows by gait columns.
    static constexpr int32_t kDetectionRows = 5;
    static constexpr int32_t kDetectionColumns = 4;
    enum eDetectionColumn : int32_t { DC_STAND = 0, DC_WALK = 1, DC_RUN = 2, DC_SPRINT = 3 };
    static constexpr int32_t kHudSounds = 5;
    // The HUD's sounds by slot: night vision on and off, advance, button, whoosh.
    static constexpr std::array<const char*, kHudSounds> kHudSoundFiles = {
        "sounds\\effects\\nightvision_on.xbw", "sounds\\effects\\nightvision_of.xbw", "sounds\\objects\\advance.xbw",
        "sounds\\misc\\button03.xbw", "sounds\\misc\\whoosh.xbw"};
    static constexpr int32_t kYawKeys = 4;
    static constexpr int32_t kYawHistory = 10;

    csControllerActorPlayer();
    ~csControllerActorPlayer() override;

    // ---- Life cycle and frame
    void Initialize(ControllableObject* object) override;
    using csControllerActor::Initialize;
    void ResetState(bool replay) override;
    void ParseXMLElement(XMLElement* element) override;
    void AdvanceTime(float dt) override;
    void AfterAdvanceTime() override;
    void OnActorRespawn();
    void OnAnimDescChanged() override;
    void Die(DamageInfo& info) override;
    float GetActionState(const char* action, eKeyType type) override
    {
        return csBaseController::GetActionState(action, type);
    }
    // One of the frame's actions by id; by default the state of its name. An input that keeps
    // its actions by id answers here without a lookup by name.
    using PlayerAction = tvk::PlayerAction;
    virtual float GetPlayerActionState(PlayerAction action, eKeyType type)
    {
        return GetActionState(tvk::PlayerActionName(action), type);
    }
    VECTOR3 GetActualMovementSpeed(const VECTOR3& direction, int32_t type) override
    {
        return csControllerActor::GetActualMovementSpeed(direction, type);
    }
    VECTOR3 GetActualMovementDir() override { return csControllerActor::GetActualMovementDir(); }
    void MakeStepNoise() override;
    // The player's speed of the movement type; direction and stage do not change it.
    float GetMovementSpeed(int32_t type, int32_t direction, int32_t stage) const override;

    // ---- Movement and stance
    void Crouch(bool crouch);
    void SwapCrouch() { Crouch(!IsCrouched()); }
    void CrouchGameState() override;
    int32_t GetActualMovementType() const { return IsCrouched() ? MT_WALK : MT_RUN; }
    // Reads the movement actions into `inputMoveVelocity`; the move direction type, -1 for none.
    int32_t GetMoveDirectionTypeFromInput();
    void UpdateLean(float dt);
    void ResetLean(bool resetCurrent);
    bool CheckLeanCollision(float dt);
    bool IsLeaning() const { return m_leaning; }
    float GetLeanTarget() const { return m_lean_target; }
    float GetLeanCurrent() const { return m_lean_current; }
    const VECTOR3& GetLeanOffset() const { return m_lean_offset; }
    void StartPushMove(const VECTOR3& push, float time);
    void UpdatePushMove(float dt);
    bool IsPushMove() const { return m_push_move_timer > 0.0f; }
    // The move direction type a push along `push` gives an actor facing `facing`.
    static int32_t PushMoveDirection(const VECTOR3& push, const VECTOR3& facing);
    void StartHitMove(const VECTOR3& source, uint32_t flags, const char* hitAnimation);
    void UpdateHitMove(float dt);
    bool IsHitMove() const { return m_hit_move_timer > 0.0f; }
    void SetRecoverAnimIdx(int32_t index);
    TPlayerDetectionParameter* GetDetectionParameterForCurrentStage();
    TPlayerDetectionParameter* GetDetectionParameter(int32_t row, int32_t column);
    void ParseXMLDetectionParameters(XMLElement* element, int32_t row);
    static void ParseXMLDetectionParameter(XMLElement* element, TPlayerDetectionParameter* parameter);
    float GetVelocity() const { return m_velocity; }
    const VECTOR3& GetInputMoveVelocity() const { return m_input_move_velocity; }

    // ---- Enable flags
    void EnableTranslation() { m_translation_enabled = true; }
    // Also zeroes the input velocity and, unless third-person combat drives the actor, stops it.
    void DisableTranslation();
    void EnableRotation() { m_rotation_enabled = true; }
    void DisableRotation() { m_rotation_enabled = false; }
    void EnableLookX() { m_look_x_enabled = true; }
    void DisableLookX() { m_look_x_enabled = false; }
    void EnableLookY() { m_look_y_enabled = true; }
    void DisableLookY() { m_look_y_enabled = false; }
    void EnableHuntersense() { m_huntersense_enabled = true; }
    void DisableHuntersense() { m_huntersense_enabled = false; }
    void EnableTurn180() { m_turn180_enabled = true; }
    void DisableTurn180() { m_turn180_enabled = false; }
    void EnableAutoframe() { m_autoframe_enabled = true; }
    void DisableAutoframe() { m_autoframe_enabled = false; }
    bool IsTranslationEnabled() const { return m_translation_enabled; }
    bool IsRotationEnabled() const { return m_rotation_enabled; }
    void EnablePlayerInput(PlayerInput input, bool enable) override;
    void EnableAllPlayerInputs() override;
    bool CanPickupItem() const { return m_can_pickup_item; }
    void StopPickupItem() { m_can_pickup_item = false; }

    // ---- Camera values
    float GetStandCameraHeight() const { return m_stand_camera_height; }
    float GetCrouchCameraHeight() const { return m_crouch_camera_height; }
    float GetActualCameraHeight() const { return m_actual_camera_height; }
    float GetSprintRotationRatio() const { return m_sprint_rotation_ratio; }
    bool CanJumpWhileSprinting() const { return m_can_jump_while_sprinting; }
    float GetHunterSenseSpeedKoef() const { return m_hunter_sense_speed_koef; }
    const std::string& GetBulletCameraParticles() const { return m_bullet_camera_particles; }
    const VECTOR3& GetCameraRotShootOffset() const { return m_camera_rot_shoot_offset; }
    // The held weapon's kick: added to the view angles where the camera is placed.
    void SetCameraRotShootOffset(const VECTOR3& offset) { m_camera_rot_shoot_offset = offset; }
    VECTOR3* GetCameraRotHitOffset() override { return &m_camera_rot_hit_offset; }
    const VECTOR3& GetHeadRotation() const { return m_head_rotation; }
    bool IsThirdPersonView() override { return m_third_person_view; }
    void SetThirdPersonView(bool on) { m_third_person_view = on; }
    bool IsAnimatedCamera() const { return m_animated_camera; }
    void SetAnimatedCamera(bool on) { m_animated_camera = on; }
    bool IsBulletCamera() const { return m_bullet_camera_active; }
    float GetCameraPitch() override { return m_camera_rotation.x; }
    void SetCameraPitch(float pitch) override { m_camera_rotation.x = pitch; }
    void SetCameraRoll(float roll) override { m_camera_rotation.z = roll; }
    // Movement state 3 is the crouched stage; the second is the movement type.
    int32_t GetMovementState() override { return GetStage(); }
    int32_t GetSecondMovementState() override { return GetMovementType(); }

    // ---- Look input and the first-person camera (ControllerActorPlayerLook*.cpp)
    // One frame of look input: the view angles turn by the look axes within the limits, the body
    // follows the yaw, and the screen aim rebuilds its shoot ray.
    void UpdateView(float dt);
    void SetCameraLimitAxisX(float offset_min, float offset_max);
    void UpdateCameraLimitsAxisX(float centre);
    void ResetCameraLimitAxisX();
    void SetCameraLimitAxisY(float centre, float width, float centre_offset);
    void UpdateCameraLimitsAxisY(float centre);
    void ResetCameraLimitAxisY();
    void UpdateCameraLimits(float yaw_centre, float pitch_centre) override;
    void ResetCameraLimits() override;
    float GetPitchLimitUp() const { return m_pitch_limit_up; }
    float GetPitchLimitDown() const { return m_pitch_limit_down; }
    float GetYawLimitFrom() const { return m_yaw_limit_from; }
    float GetYawLimitTo() const { return m_yaw_limit_to; }
    bool IsYawLimitEnabled() const { return m_yaw_limit_enabled; }
    // The stand height also becomes the current and the scripted target height.
    void SetStandCameraHeight(float height);
    void SetCrouchCameraHeight(float height) { m_crouch_camera_height = height; }
    // Eases the eye to factor x the stand height within `time` seconds.
    void AnimCameraHeight(float factor, float time);
    void SetDeathCameraHeightMultiplier(float multiplier) { m_death_camera_height_multiplier = multiplier; }
    void UpdateCameraHeight(float dt);
    void SetKillerID(uint32_t id);
    void StopKillerPosition() override { m_killer_position_active = false; }
    bool IsKillerPositionActive() const { return m_killer_position_active; }
    // Starts (an object) or ends (null) a scripted look-at.
    void LookAt(TransformObject* object);
    using csControllerActor::LookAt;
    bool IsLookAtActive() const { return m_look_at_active; }
    void UpdateLookAt(float dt);
    void startInterpolateYaw(float target, float rate, bool blocks_input, bool sets_pitch, bool reset_keys);
    // Advances a smooth turn; false when none runs.
    bool updateInterpolateYaw(float dt);
    void resetInterpolateYawBuffers();
    bool IsInterpolatingYaw() const { return m_interpolating_yaw; }
    // One step of `step` from `current` toward `target` (angles in 0..2pi), the short way round.
    static float GetInterpolatedAngle(float current, float target, float step);
    void SetPosition(const VECTOR3& position, bool advanceMixer) override;
    void SetYaw(float yaw, bool advanceMixer) override;
    void SetPitch(float pitch, bool advanceMixer);
    void SetPositionAndYaw(const VECTOR3& position, float yaw, bool advanceMixer, bool updateCamera) override;
    // Places the actor under a camera at `position` looking along the angles.
    void SetPositionAndRotationFromCamera(const VECTOR3& position, const VECTOR3& rotation);
    void ResetCameraRoll() { m_camera_rotation.z = 0.0f; }
    float GetPitch() const { return m_camera_rotation.x; }
    void SetInvertAxisX(bool invert) { m_invert_axis_x = invert; }
    void SetInvertAxisY(bool invert) { m_invert_axis_y = invert; }
    // The tilt a balance walk leaves; it eases back to 0 in the look input.
    float GetBalanceTilt() const { return m_balance_tilt; }
    void SetBalanceTilt(float tilt) { m_balance_tilt = tilt; }
    bool IsInvertLook() override;
    float GetSensitivityX() override;
    // The smooth turn's key clock, shared by every player.
    static void ResetStatics() { s_interpolate_yaw_clock = 0.0f; }

    // ---- Aiming, the locked enemy and the shot (ControllerActorPlayerAim*.cpp)
    // A candidate of aim assistance: its centre and half its height.
    struct AimAssistCandidate {
        VECTOR3 centre{0.0f, 0.0f, 0.0f};
        float half_height = 0.0f;
    };
    // Candidates nearer the shoot position than this have no direction to be scored by.
    static constexpr float kMinAimAssistDistance = 0.001f;
    // The candidate whose miss of the aim line, less its half height, is the smallest share of its
    // distance (times the field of view) not above the threshold; -1 for none.
    static int32_t PickAimAssistCandidate(const VECTOR3& origin, const VECTOR3& direction,
                                          const AimAssistCandidate* candidates, int32_t count, float max_distance,
                                          float fov, float threshold);
    // The body's aim point: 32 ahead of the eye along the view (none while dead, sprinting or hit).
    void UpdateAimTo();
    void UpdateAimedActor(float max_distance, float cone_angle);
    BaseObject* GetAimedObject() const;
    BaseActor* GetAimedActor() const;
    uint32_t GetAimedObjectId() const { return m_aimed_object_id; }
    const VECTOR3& GetAimedActorPos() const { return m_aimed_actor_pos; }
    int32_t GetAimedActorRBIndex() const { return m_aimed_actor_rb_index; }
    bool GetAimedWasLastAutoAim() const { return m_aimed_was_last_auto_aim; }
    // What a shot asks of its shooter: the screen aim's shoot ray, and where the aimed object was
    // caught. Without these the bullets keep the matrix they were made with.
    bool GetScreenAim(VECTOR3& origin, VECTOR3& direction) override;
    bool GetAimedObjectPos(VECTOR3& position, bool& auto_aim) override;
    float GetLastAimUpdateTime() const { return m_last_aim_update_time; }
    void SetLockedEnemyID(uint32_t id);
    DestroyableObject* GetLockedEnemy() const;
    BaseActor* GetLockedActor() const;
    float GetESRSoundTimer() const { return m_esr_sound_timer; }
    // The long-range warning: a locked enemy beyond the weapon's effective range plays the far
    // sound every 7 s, and the far-shot sound right after a shot.
    void UpdateLockedEnemy(float dt);
    bool CanShoot() override;
    // Nothing is fired while the bullet camera runs or third-person combat drives the player.
    bool Shoot(float accuracy, bool barrel1, CollidableObject* target, int32_t part, VECTOR3* origin,
               VECTOR3* direction) override;
    // The horizontal angle (0..2pi) of a way (dx, dz) of length d; false for a way too short to
    // have one.
    static bool AutoframeAngle(float dx, float dz, float d, float& angle);
    // Of the sorted angles with their distances, the middle of the best-scoring group within one
    // field of view, and that group's score (0 when none scores; `yaw` is then left alone). A bot
    // weighs 4 less its distance, at least 1.
    static float PickAutoframeYaw(const float* angles, const float* distances, int32_t count, float fov, float& yaw);
    // Turns the view toward the largest group of hostile actors within `max_distance` (`bots`);
    // without one, toward the hunter-sense check point ahead on the path (`check_points`).
    void Autoframe(float rate, float max_distance, bool check_points, bool bots, bool blocks_input);
    TransformObject* FindAutoframeCheckPoint() const;
    // Of the actor's two sticky bones, the one nearer `near` that a ray from `from` (past the
    // player's own body) reaches on the actor itself, into `out`; false with none, `out` then the
    // actor's centre.
    bool FindClosestVisibleBone(BaseActor* actor, const VECTOR3& from, const VECTOR3& near, VECTOR3& out);

    // ---- The animal lock (each frame while it is active)
    // Its search modes: step to the next bot on the left, keep the bot, step to the right.
    static constexpr int32_t kAnimalLockLeft = 0;
    static constexpr int32_t kAnimalLockKeep = 1;
    static constexpr int32_t kAnimalLockRight = 2;
    void LockAtAnimal();
    void UnLockAnimal();
    void DisableAnimalLock();
    bool IsAnimalLockActive() const { return m_animal_lock_active; }
    // The actor whose bot the lock follows; null when none is locked or it is gone.
    BaseActor* GetLockedAnimal() const;

    // ---- Gameplay modes (none until the gameplay-mode folder hands them over)
    tvk::PlayerGameplayModes* GetGP() const { return m_gp_manager.get(); }
    bool GetGPActive() const { return m_gp_manager && m_gp_manager->IsActive(); }
    void SetGP(std::unique_ptr<tvk::PlayerGameplayModes> modes) { m_gp_manager = std::move(modes); }
    bool IsThirdPersonCombatActive() const { return m_gp_manager && m_gp_manager->IsThirdPersonCombatActive(); }
    bool IsRailActive() const { return m_gp_manager && m_gp_manager->IsRailActive(); }
    bool IsGamePlayActive() override { return GetGPActive(); }

    // ---- The camera companions' host
    csPlayerCameraScreenAim* GetCameraScreenAim() override { return m_camera_screen_aim.get(); }
    csPlayerCameraLerp* GetCameraLerp() override { return m_camera_lerp.get(); }
    csPlayerCameraLock* GetCameraLock() override { return m_camera_lock.get(); }
    csPlayerCameraSway* GetCameraSway() override { return m_camera_sway.get(); }
    csPlayerCameraSway* GetBalanceSway() { return m_balance_sway.get(); }
    bool HasControlledObject() override { return m_actor != nullptr; }
    Camera* GetControlledCamera() override;
    VECTOR3 GetEyePosition() override { return m_position + VECTOR3(0.0f, m_actual_camera_height, 0.0f); }
    VECTOR3 GetCameraRotation() override { return m_camera_rotation; }
    // Nothing while the camera turns to the killer: that view is the killer camera's own.
    void SetCameraRotation(const VECTOR3& rotation) override
    {
        if (!m_killer_position_active) m_camera_rotation = rotation;
    }
    void ApplyCameraRotation(float yaw_delta, float pitch_delta) override;
    void UpdateCamera() override;
    float GetActionValue(const char* action) override { return GetActionState(action, KeyTypeFromBinding); }
    float GetPlayerActionValue(PlayerAction action) override { return ActionValue(action); }
    bool GetUseSecondAxis() override { return m_use_second_axis; }
    bool IsWeaponAiming() override;
    bool IsScopeAiming() override;
    bool IsShootingGallery() override;
    bool GetWeaponModelFov(float& fov) override;
    bool IsRailModeActive() override { return IsRailActive(); }
    bool IsRailModeShooting() override { return IsRailActive() && m_gp_manager->IsRailShooting(); }
    void SetCrosshairPosition(const VECTOR2& offset) override;
    ActorProperties* GetLocalPlayerProperties() override;
    VECTOR2 GetGunScreenDeadZoneSize() override;
    bool IsBreatheCameraSway() override;

    // The hold-off of gameplay input after GUI input, as the player sees it (the local player only).
    bool AreControlsLocked() const;
    // Whether this machine advances the actor's own play: the authority, or a client's local player.
    bool AdvancesPlay() const;

    // ---- Abilities, interaction and the script class (ControllerActorPlayerAbility.cpp,
    // ControllerActorPlayerInteract.cpp, ControllerActorPlayerLastStand.cpp,
    // ControllerActorPlayerSave.cpp, ControllerActorPlayerScript.cpp)
    // The proximity search of the interaction scan keeps at most this many objects.
    static constexpr int32_t kInteractionCandidates = 256;
    static constexpr float kInteractionScanInterval = 0.2f;
    static constexpr float kInteractionRayLength = 3.0f;
    static constexpr float kInteractionHalfBox = 3.0f;
    // The HUD sounds' slots.
    enum eHudSound : uint32_t { HS_NIGHT_VISION_ON = 0, HS_NIGHT_VISION_OFF, HS_ADVANCE, HS_BUTTON, HS_WHOOSH };
    // The view angles a network client keeps for each of its commands.
    using ReplayState = ::ReplayState;
    // The interaction scan: picks the object in interaction range and tells it, and the one left.
    void ObjectInteraction();
    uint32_t GetInteractiveObjectId() const { return m_interactive_object_id; }
    void SetInteractiveObjectID(uint32_t id) { m_interactive_object_id = id; }
    void HoldInteractiveObject(bool hold) { m_hold_interactive_object = hold; }
    float GetInteractionHoldTime() const { return m_interaction_hold_time; }
    bool IsInteractHeld() const { return m_interact_held; }
    bool IsActionKeyHeld() const { return m_action_key_held; }
    // The interactive object of this frame: none when it is gone, not interactive or a hidden mesh.
    CollidableObject* GetInteractiveObject() const;
    void TurnOffHS();
    bool IsHunterSenseOn() const { return m_hunter_sense_on; }
    void PlayHudSound(uint32_t index) override;
    Sound* GetHudSound(uint32_t index) const { return index < kHudSounds ? m_hud_sounds[index] : nullptr; }
    void SetHudSound(uint32_t index, Sound* sound)
    {
        if (index < kHudSounds) m_hud_sounds[index] = sound;
    }
    // Loads the HUD's sounds into the slots still empty (not during the editor's internal reset).
    void LoadHudSounds();
    void StartDefense(BaseActor* attacker, const VECTOR3& point, int32_t value, bool flag);
    bool IsPlayingDefense();
    bool IsLastStand() override;
    bool CanRevive();
    void LastStandEnter();
    void LastStandRevival();
    void ForceFeedback(int32_t, int32_t, float) {}
    // A network client's local player leaves its view angles in the record of the command being
    // sent (step 19 of the frame); nothing while the buffer plays its commands back.
    void StoreReplayState();
    void RestoreReplayState(const ReplayState* state);
    // The input-mask bits of the abilities that are switched off.
    uint32_t GetDisabledAbilitiesMask() const;
    // The player's block follows the actor controller's: the view angles, the input mask and the
    // gameplay modes' block. A load reads the whole block first and applies nothing unless whole.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    void SetMaskInput(bool mask) override;
    void LoadBindings(const char* file, const char* section) override;
    void OverwriteBindingsWithProfile() override;
    // The special animations of the first-person hands (the inventory's weapon mixer).
    int32_t LoadSpecialAnim(const char* name) override;
    int32_t GetSpecialIndex(const char* name) override;
    bool PlaySpecialAnim(int32_t layer, int32_t index, bool pinPosCollision) override;
    bool PlaySpecialAnimEx(int32_t layer, int32_t index, bool pinPosCollision, float a, float b, float c) override;
    bool IsPlayingSpecial() override;
    bool IsBulletCameraEnabled() const { return m_bullet_camera_enabled; }
    void SetBulletCameraEnabled(bool enabled) { m_bullet_camera_enabled = enabled; }
    // The instant kill and the instant reload are one bonus: either switch sets it, either reader
    // reads it.
    bool IsBonusInstantReload() const { return m_bonus_instant; }
    void BonusInstantReload(bool on) { m_bonus_instant = on; }
    bool IsBonusInstantKill() const { return m_bonus_instant; }
    void BonusInstantKill(bool on) { m_bonus_instant = on; }
    float GetDeathCameraHeightMultiplier() const { return m_death_camera_height_multiplier; }
    static void DeclareScriptClass();
    // The record the game state is asked "NoTeamDamage" with: the shooter and the player's actor.
    // The middle word is unused and zero.
    struct NoTeamDamageRecord {
        BaseObject* shooter = nullptr;
        uintptr_t unused = 0;
        BaseObject* player = nullptr;
    };
    // Leg hits knock the player down into last stand on the authority unless the game state spares
    // team-mates or a draw below this saves the player.
    static constexpr float kKnockDownSpare = 0.35f;
    static constexpr float kKnockDownDieTimer = 7.0f;
    static constexpr int32_t kKnockDownWeaponSlot = 2;
    // A hit reaction waits at least a random time in this range after the last one.
    static constexpr float kMinHitPause = 0.22f;
    static constexpr float kMaxHitPause = 0.33f;
    // The hit reaction (from the actor): its clip, the knock-down, the recover clip that follows.
    void Hit(DamageInfo& info) override;

    // ---- The balance walk (ControllerActorPlayerBalance.cpp)
    // The tilt beyond which the player falls, and the fall's death-screen reason.
    static constexpr float kBalanceFallTilt = 0.99f;
    static constexpr uint32_t kBalanceDeathScreen = 14;
    // Crosses the beam from the point of it nearest the player to its far end (its first linked
    // object); difficulty 0..1 makes the pushes stronger and more frequent. Ignored while balancing.
    void StartBalance(TransformObject* beam, float difficulty);
    // Back at the start point after a fall.
    void RestartBalance();
    // One frame of the walk, in place of the look input.
    void UpdateBalance(float dt);
    bool IsBalancing() const { return m_balancing; }
    bool IsBalanceWalkingToStart() const { return m_balance_walking_to_start; }
    const VECTOR3& GetBalanceDir() const { return m_balance_dir; }
    const VECTOR3& GetBalanceStart() const { return m_balance_start; }
    const VECTOR3& GetBalanceEnd() const { return m_balance_end; }
    float GetBalanceDifficulty() const { return m_balance_difficulty; }
    float GetBalancePushTimer() const { return m_balance_push_timer; }
    float GetBalanceFallTimer() const { return m_balance_fall_timer; }
    float GetBalancePushVelocity() const { return m_balance_push_velocity; }
    float GetBalanceTiltVelocity() const { return m_balance_tilt_velocity; }
    // The strafe keys' push against the tilt this frame (right wins over left).
    float GetBalanceInput();
    // Which "controller_tilt%d" module the HUD shows for the active control schema.
    void ShowBalanceModule();
    void HideBalanceModules();
    // Ends the walk: the input, the weapon and the HUD as before it.
    void EndBalance();
    void ResetBalanceFields();
    void BeginBalanceWalk();

    // ---- The bullet camera (ControllerActorPlayerBulletCamera*.cpp)
    // The camera follows a shot in slow motion from the muzzle to its hit on a marked object (a mesh
    // of a "btt_" prefab at least kBulletCameraMinDistance away). It keeps its bullet, the object hit
    // and its emitter by id: any of them may be gone by the next frame.
    static constexpr float kBulletCameraMinDistance = 10.0f;
    static constexpr float kBulletCameraMaxTime = 10.0f;
    static constexpr float kBulletCameraFov = 1.0471976f;  // 60 degrees
    static constexpr float kBulletCameraStartScale = 0.01f;
    static constexpr uint32_t kBulletCameraRayFilter = 0x48;
    enum eBulletCameraState : int32_t {
        BCS_STARTED = 0,
        BCS_FIRST_FRAME = 1,
        BCS_FLIGHT = 3,
        BCS_APPROACH = 4,
        BCS_IMPACT = 5,
    };
    // The slow-motion time scale: a third of the flight time to the hit; false for a bullet with no
    // speed, which would never get there.
    static bool BulletCameraSlowFactor(float distance, float speed, float& factor);
    // Real seconds of a world frame of `frame_time` at `time_scale` (a stopped clock counts as 1).
    static float BulletCameraRealTime(float frame_time, float time_scale);
    // The world's time scale in a state at its progress t (0..1).
    static float BulletCameraTimeScale(int32_t state, float t, float slow_factor);
    // After a shot (step 5 of `Shoot`): starts the camera when the last bullet's path meets a marked
    // object; true when it started.
    bool StartBulletCamera();
    void UpdateBulletCamera();
    void DisableBulletCamera();
    void RealAfterAdvanceTime() override;
    // The weapon's shot reports each bullet it emits; null forgets the last one.
    void SetLastBullet(BaseObject* bullet);
    // The last bullet while it is still in the world; null otherwise.
    BaseObject* GetLastBullet() const;
    int32_t GetBulletCameraState() const { return m_bullet_camera_state; }
    float GetBulletCameraSlowFactor() const { return m_bullet_camera_slow_factor; }
    float GetSavedTimeScale() const { return m_saved_time_scale; }
    uint32_t GetBulletCameraHitObjectId() const { return m_bullet_camera_hit_object_id; }
    const VECTOR3& GetBulletCameraHitPoint() const { return m_bullet_camera_hit_point; }
    const VECTOR3& GetBulletCameraBulletStartPos() const { return m_bullet_camera_start_pos; }
    const QUAT& GetBulletCameraBulletStartRot() const { return m_bullet_camera_start_rot; }
    float GetBulletCameraTotalTimer() const { return m_bullet_camera_total_timer; }

    // ---- Third-person combat and the rail modes, started for scripts
    // (ControllerActorPlayerCombat.cpp, ControllerActorPlayerRail.cpp). Without the mode each does
    // nothing.
    // The loaded combat description of that name (ignoring case): first one of the grip type (-1
    // matches none), else the first of the name; null when none.
    static gpTPCData* FindTPCData(const char* name, int32_t grip_type);
    tvk::PlayerThirdPersonCombat* GetTPCMode() const
    {
        return m_gp_manager ? m_gp_manager->GetThirdPersonCombat() : nullptr;
    }
    tvk::PlayerRailMode* GetRailMode(bool severalPlayers) const
    {
        return m_gp_manager ? m_gp_manager->GetRailMode(severalPlayers) : nullptr;
    }
    void StartTPC(TransformObject* target, const std::vector<BaseActor*>& animals, const char* combatName,
                  const char* endEventName, bool followedByRail);
    void SetTPCFollow(PrefabPosition* prefab, uint32_t pinCrc);
    void SetTPCFollowBlend(PrefabPosition* prefab, uint32_t pinCrc);
    void SetTPCFollowEnabled(bool enabled);
    void SetTPCActivationIsAtKey(bool atKey);
    // The rail mode toward a rail camera, or toward a prefab's pin in shooting-gallery style; with
    // more than one player in the world the rail mode for several players. `activate` null: true.
    // False when the mode is missing or (several players) a player slot is empty.
    bool StartRailMode(TransformObject* railCamera, float blendTime, const bool* activate);
    bool StartRailModeAtPin(PrefabPosition* prefab, const char* pinName, float blendTime, const bool* activate);
    bool StartRailModeMP(TransformObject* railCamera, PrefabPosition* prefab, const char* pinName, float blendTime,
                         const bool* activate);
    // The rail mode goes on from where it is toward another rail camera.
    bool SetNewRailModeTarget(TransformObject* railCamera, float blendTime);
    void StopRailMode();
    void SetZephBuild(bool zephBuild);

    // ---- What the HUD reads (ControllerActorPlayerHud.cpp)
    BaseActor* GetLockedActor() override { return std::as_const(*this).GetLockedActor(); }
    bool IsLockedActorInfoVisible() override { return m_locked_actor_info_visible; }
    VECTOR3 GetHudInputVelocity() override { return GetInputXZVelocity(); }
    bool GetHudScreenAim(VECTOR2& axis, VECTOR2& position) override;

protected:
    // One action's state with its binding's key type: pressed (held), or went down this poll.
    bool IsActionHeld(PlayerAction action) { return GetPlayerActionState(action, KeyPress) != 0.0f; }
    bool IsActionPressed(PlayerAction action) { return GetPlayerActionState(action, KeyButton) != 0.0f; }
    // With its binding's key type (an axis: its value x 1000).
    float ActionValue(PlayerAction action) { return GetPlayerActionState(action, KeyTypeFromBinding); }
    bool IsLocalPlayer() const;
    ActorProperties* Properties() const;
    // The frame's player actions (step 11 of the frame): sprint, stance, jump, movement and lean.
    void AdvanceActions(float dt);
    void StartSprintFromInput(bool actionKeyHeld);
    void StopSprintFromInput();
    void UpdateSprintAndStance(float dt);
    void UpdateJumpAndMovement(float dt);
    void UpdateLeanInput(float dt);
    // Step 13 of the frame: the input velocity and step rate for the hunter sense; returns the
    // input speed modifier to restore after the step.
    float ApplySpeedFactors();
    void PlayPendingRecoverAnim();
    // Logs (TVK_LOG) each change of the movement input's direction with the place it starts from:
    // scripted runs read the player's walks from these lines.
    void TraceMoveInput(int32_t direction);
    // An actor the animal lock may follow: alive and shown, with an enabled bot hostile to the
    // player.
    bool IsLockableAnimal(BaseActor& actor) const;
    // The bot the lock turns to next: the one nearest the aim, on the side the mode asks for.
    BaseActor* FindAnimalToLock(BaseActor* previous);
    // A local player's frame in the log: the feet, the move request, the stance, the eye, the
    // view angles and the camera placed from them.
    void TraceFrame();
    // The inventory hears of a change of stance ("OnCrouch", "OnStand"); the log too.
    void TellStance(const char* event);
    // Logs (TVK_LOG) the bullet camera's start on the object hit, each change of its state and its
    // end, with the world's time scale: scripted runs read the camera's course from these lines.
    void TraceBulletCameraStart(CollidableObject& object);
    void TraceBulletCameraState();
    void TraceBulletCameraEnd();
    // The detection column of the gait: sprint, walk, run, else stand.
    int32_t CurrentDetectionColumn();
    // Logs (TVK_LOG) a frame's look axes (counts / 2500, before the settings), the field-of-view
    // factor and the view angles they gave: scripted runs read the player's look from these lines.
    void TraceLook(float h, float v, float fov_scale);
    // The world's time; 0 without a world.
    static float WorldTime();
    // Aim assistance's pick among the world's living, shown actors hostile to the player, scored as
    // PickAimAssistCandidate scores them in the world's order; null for none.
    BaseObject* PickAimAssistActor(const VECTOR3& origin, const VECTOR3& direction, float max_distance, float fov,
                                   float threshold);
    // Bit t set when AreTeamsHostile(the player's team, t), made again when the player's team changes.
    uint32_t HostileTeamsBelow32();
    // The aim ray's query, kept from frame to frame so that its exclusion list keeps its storage.
    PhyRaycastInput m_aim_ray;
    bool m_hostile_teams_known = false;
    uint32_t m_hostile_teams_of = 0;
    uint32_t m_hostile_teams = 0;
    // The point on the assisted winner: its visible bone nearest the aim line within the cone;
    // false when no bone qualifies.
    bool FindAimAssistBone(BaseObject& winner, const VECTOR3& origin, const VECTOR3& direction, float cone_angle);
    // The local player's crosshair status from the aimed object.
    void UpdateCrosshairStatus(BaseObject* aimed);
    // The current capsule size as the stand or the crouch capsule of the physics character.
    void SetCapsuleSize(bool crouched);
    // The first object the bullet camera's path meets (mask 0x48, past the local player) and where.
    virtual bool CastBulletCameraPath(const VECTOR3& from, const VECTOR3& to, CollidableObject*& object,
                                      VECTOR3& point);

    // ---- Fields, in the design's order
    bool m_look_at_active = false;
    // While the view turns the body in the frame (which aims again after the camera).
    bool m_view_turning = false;
    TransformObject* m_look_at_target = nullptr;
    uint32_t m_look_at_target_id = 0xFFFFFFFFu;
    VECTOR3 m_camera_rotation{0.0f, 0.0f, 0.0f};
    float m_stand_camera_height = kStandCameraHeight;
    float m_crouch_camera_height = kCrouchCameraHeight;
    float m_anim_camera_height_target = kStandCameraHeight;
    float m_anim_camera_height_time = 0.0f;
    float m_death_camera_height_multiplier = kDeathCameraHeightMultiplier;
    VECTOR3 m_camera_rot_shoot_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_camera_rot_hit_offset{0.0f, 0.0f, 0.0f};
    bool m_third_person_view = false;
    float m_actual_camera_height = kStandCameraHeight;
    bool m_animal_lock_active = false;
    // Kept by the actor's id: the actor and its bot may go while the lock runs.
    uint32_t m_locked_animal_id = kNoObject;
    bool m_shot_during_animal_lock = false;
    int32_t m_animal_lock_mode = 0;
    float m_last_interaction_scan_time = 0.0f;
    uint32_t m_interactive_object_id = kNoObject;
    float m_interaction_hold_time = 0.0f;
    float m_velocity = 0.0f;
    VECTOR3 m_input_move_velocity{0.0f, 0.0f, 0.0f};
    bool m_action_key_held = false;
    bool m_interact_held = false;
    float m_action_key_press_time = 0.0f;
    float m_last_aim_update_time = 0.0f;
    uint32_t m_aimed_object_id = kNoObject;
    VECTOR3 m_aimed_actor_pos{0.0f, 0.0f, 0.0f};
    int32_t m_aimed_actor_rb_index = -1;
    bool m_aimed_was_last_auto_aim = false;
    uint32_t m_locked_enemy_id = kNoObject;
    float m_esr_sound_timer = 0.0f;
    bool m_locked_actor_info_visible = false;
    bool m_hold_interactive_object = false;
    bool m_translation_enabled = true;
    bool m_rotation_enabled = true;
    bool m_look_x_enabled = true;
    bool m_look_y_enabled = true;
    bool m_huntersense_enabled = true;
    bool m_turn180_enabled = true;
    bool m_autoframe_enabled = true;
    uint32_t m_killer_id = 0;
    bool m_killer_position_active = false;
    float m_killer_time = 0.0f;
    VECTOR3 m_killer_camera_pos{0.0f, 0.0f, 0.0f};
    float m_pitch_limit_up = kPitchLimit;
    float m_yaw_limit_from = 0.0f;
    float m_pitch_limit_down = kTwoPi - kPitchLimit;
    float m_yaw_limit_to = 0.0f;
    bool m_yaw_limit_enabled = false;
    float m_pitch_limit_offset_min = -kPitchLimit;
    float m_pitch_limit_offset_max = kPitchLimit;
    float m_yaw_limit_width = 0.0f;
    float m_yaw_limit_centre = 0.0f;
    float m_hit_move_timer = 0.0f;
    QUAT m_hit_move_start_rot{0.0f, 0.0f, 0.0f, 1.0f};
    QUAT m_hit_move_end_rot{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_hit_move_flags = 0;
    bool m_animated_camera = false;
    int32_t m_bullet_camera_state = 0;
    bool m_bullet_camera_enabled = false;
    bool m_bullet_camera_active = false;
    float m_interpolate_yaw_target = 0.0f;
    float m_interpolate_yaw_rate = 0.0f;
    bool m_interpolate_yaw_blocks_input = false;
    bool m_interpolate_yaw_sets_pitch = false;
    bool m_interpolating_yaw = false;
    std::array<QUAT, kYawKeys> m_yaw_keys{};
    std::array<float, kYawHistory> m_yaw_history{};
    float m_last_hit_time = 0.0f;
    int32_t m_recover_anim_idx = -1;
    float m_lean_target = 0.0f;
    float m_lean_current = 0.0f;
    float m_lean_collision_timer = 0.0f;
    float m_lean_delay = 0.0f;
    bool m_leaning = false;
    VECTOR3 m_lean_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_head_rotation{0.0f, 0.0f, 0.0f};
    bool m_recover_anim_pending = false;
    bool m_can_pickup_item = true;
    float m_push_move_timer = 0.0f;
    int32_t m_push_move_direction = 0;
    bool m_can_jump_while_sprinting = false;
    float m_sprint_rotation_ratio = kSprintRotationRatio;
    float m_hunter_sense_speed_koef = kHunterSenseSpeedKoef;
    bool m_use_second_axis = false;
    bool m_invert_axis_x = false;
    bool m_invert_axis_y = false;
    std::unique_ptr<csPlayerCameraLerp> m_camera_lerp;
    std::unique_ptr<csPlayerCameraLock> m_camera_lock;
    std::unique_ptr<csPlayerCameraScreenAim> m_camera_screen_aim;
    std::unique_ptr<csPlayerCameraSway> m_camera_sway;
    std::unique_ptr<csPlayerCameraSway> m_balance_sway;
    std::array<Sound*, kHudSounds> m_hud_sounds{};
    std::array<std::array<TPlayerDetectionParameter, kDetectionColumns>, kDetectionRows> m_detection_params{};
    std::unique_ptr<tvk::PlayerGameplayModes> m_gp_manager;
    bool m_bonus_instant = false;
    std::string m_bullet_camera_particles;
    bool m_hunter_sense_on = false;
    float m_balance_tilt = 0.0f;
    // A jump was seen playing; cleared when the character is back on the ground.
    bool m_jump_seen = false;
    int32_t m_traced_direction = -1;
    // The camera as this controller last placed it: a placement that would write what the camera
    // already holds (the turn's and the frame's end, standing still) leaves it alone.
    void PlaceCamera(Camera& camera, const VECTOR3& eye, const VECTOR3& rotation);
    struct PlacedCamera {
        const Camera* camera = nullptr;
        VECTOR3 eye{0.0f, 0.0f, 0.0f};
        VECTOR3 rotation{0.0f, 0.0f, 0.0f};
        MATRIX4 matrix = MATRIX4::IdentityMatrix;
    } m_placed_camera;
    // The view angles the body's aim point last used and their forward axis.
    bool m_aim_view_known = false;
    VECTOR3 m_aim_view_angles{0.0f, 0.0f, 0.0f};
    VECTOR3 m_aim_view_forward{0.0f, 0.0f, 1.0f};
    // The player's own actions of a frame (step 11b) and the interaction by button.
    void AdvanceAbilities(float dt);
    void AdvanceInteraction(float dt);
    void AdvanceActionKeyHold(float dt);
    // While the weapon's lock mode runs, Ctrl with a strafe key steps the lock to the next target.
    void SwitchLockTarget();
    // A hold of a button on an object that needs `t` seconds: its progress, and "OnInteract" once
    // the hold passes the time.
    void AdvanceHoldTime(CollidableObject& object, float t, float dt);
    void AdvanceHunterSense();
    // Tells the interactive object an event with the player's actor.
    void SendInteractEvent(CollidableObject& object, const char* event);
    void SetUseProgress(bool visible, float fraction);
    // The first interactive object near the player, of the proximity search's list.
    uint32_t FindInteractiveNearby();
    // The balance walk.
    VECTOR3 m_balance_dir{0.0f, 0.0f, 0.0f};
    VECTOR3 m_balance_start{0.0f, 0.0f, 0.0f};
    VECTOR3 m_balance_end{0.0f, 0.0f, 0.0f};
    float m_balance_difficulty = 0.0f;
    float m_balance_push_timer = 0.0f;
    float m_balance_fall_timer = 0.0f;
    float m_balance_push_velocity = 0.0f;
    float m_balance_tilt_velocity = 0.0f;
    bool m_balance_walking_to_start = false;
    bool m_balancing = false;
    // The bullet camera.
    VECTOR3 m_bullet_camera_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_bullet_camera_hit_point{0.0f, 0.0f, 0.0f};
    VECTOR3 m_bullet_camera_approach_pos{0.0f, 0.0f, 0.0f};
    VECTOR3 m_bullet_camera_last_bullet_pos{0.0f, 0.0f, 0.0f};
    float m_saved_time_scale = 1.0f;
    float m_bullet_camera_state_timer = 0.0f;
    float m_bullet_camera_distance = 0.0f;
    float m_bullet_camera_slow_factor = 1.0f;
    float m_bullet_camera_total_timer = 0.0f;
    VECTOR3 m_bullet_camera_start_pos{0.0f, 0.0f, 0.0f};
    QUAT m_bullet_camera_start_rot{0.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<asAnimationInstance> m_bullet_camera_anim;
    uint32_t m_bullet_camera_hit_object_id = kNoObject;
    bool m_bullet_camera_target_zones_visible = false;
    uint32_t m_bullet_camera_emitter_id = kNoObject;
    uint32_t m_last_bullet_id = kNoObject;

    inline static float s_interpolate_yaw_clock = 0.0f;

    static constexpr uint32_t kNoObject = 0xFFFFFFFFu;
    static constexpr float kTwoPi = 6.2831855f;
};
