// ControllerActor.h: the controller that drives one actor or animal through its animation mixer
// and its physics character (`csControllerActor`).
//
// The controller owns the actor's animation state, seven bytes (movement type, direction, stage,
// aim, injury, weapon grip, action position; 255 is none). Callers never play body clips: they
// request a change of some of these values (`ChangeState` and the requests built on it), and the
// controller picks a "master" clip for the new state and, when the descriptor has one, a
// "transition" clip into it, by category through the shared csActorAnimStates of the actor's
// descriptor. Every frame it moves the capsule by the velocity the state asks for, or follows the
// clip's root motion (pin position), keeps the actor's transform, bounds and head in step, raises
// footsteps and landings, and turns a dead actor into a ragdoll or a death clip.
//
// The files, one job each: ControllerActor.cpp (construction, initialisation, the template
// element), ControllerActorStates.cpp (the state machine), ControllerActorMovement.cpp (requests,
// phases, speeds), ControllerActorFrame.cpp (the frame), ControllerActorCapsule.cpp (the capsule
// and placement), ControllerActorDeath.cpp (death and special hits), ControllerActorAim.cpp
// (aiming, looking, weapon actions), ControllerActorSpecial.cpp, ControllerActorSaveState.cpp and
// ControllerActorScript.cpp (special clips, the save block, the script class).
//
// The template element's "phantom_ray" children name bone pairs ("start" and "end" attributes, bone
// names) whose segment is cast against the world every frame; a hit pushes the body away from the
// wall that the limb touches.
//
// Requests refuse what lies outside the state: a slot outside 0..6, a value outside its
// dimension. Movement phases exist for stages 0 to 9 only (the descriptor's table); stages above
// have none.
//
// The capsule: a move of the physics character is an impulse, so each frame's request asks for
// the change that brings the capsule's horizontal velocity to the one wanted (the capsule walks at
// the state's speed). A move the character refuses (its capsule out of the physics world) changes
// neither the position nor the character state. The character reports no size: width and height
// stay 0 unless set (SetActualSize). Main thread.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "actors/ActorController.h"
#include "controllers/ActorAnimStates.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "input/BaseController.h"

class Actor;
class BaseActor;
class CollidableObject;
class ControllerWeapon;
class PhyRaycastBatch;
class TransformObject;
class asActorAnimationMixer;
class asAnimationDescriptor;
struct asAnimationDescription;
class asAnimationInstance;
class scStream;

// A requested change of state: 255 keeps a field. Turn is a direction step by which the body turns
// during the change (0 or 255: none); there is no injury field (the injury is always kept).
struct sChangeStateStruct {
    int32_t movementType = 255;
    int32_t moveDirection = 255;
    int32_t turn = 255;
    int32_t stage = 255;
    int32_t aimType = 255;
    int32_t weaponType = 255;
    int32_t actionPos = 255;
};

// What the mixer's extended play call gets for the next state switch.
struct sSwitchStateExParams {
    float rateMultiplier = 1.0f;
    float timing1 = 0.1f;
    float timing2 = 0.0f;
    uint8_t flag = 0;
};

enum eChangeStateRetVal : int32_t {
    CSRV_REFUSED = 0,
    CSRV_CHANGED = 1,
    CSRV_TRANSITION = 2,
    CSRV_NOT_NOW = 3,  // only from CanChangeState: no transition window is open
};

class csControllerActor : public csBaseController, public ActorController {
public:
    static constexpr uint8_t kNone = 255;
    static constexpr int32_t kMaxImpulses = 30;
    static constexpr int32_t kPhantomRayRate = 30;
    // Movement phases are tabled for these stages only.
    static constexpr int32_t kPhaseStages = 10;
    static constexpr int32_t kForcedReplays = 4;
    static constexpr float kWeaponChangePause = 1.4f;
    static constexpr uint32_t kPhantomRayFilter = 0x8000E6;
    // A description flag: the clip plays no footsteps.
    static constexpr uint8_t kNoStepsFlag = 0x8;
    // Step kinds (Actor::GetStepVolume).
    static constexpr int32_t kStepCrouch = 1;
    static constexpr int32_t kStepWalk = 2;
    static constexpr int32_t kStepRun = 3;
    static constexpr int32_t kStepSprint = 4;
    static constexpr float kDefaultStepInterval = 0.3f;
    static constexpr float kMinStepDistance = 0.3f;
    static constexpr float kLandingFall = 0.4f;
    static constexpr int32_t kJumpMoves = 3;
    // A move request of 1 changes the capsule's velocity by this much (PhyCharacter::Move).
    static constexpr float kMoveImpulsePerRequest = 3.0f;
    // Special-hit codes (DamageInfo::SetSpecialHit).
    static constexpr int32_t kSpecialHitGenitals = 8;
    static constexpr int32_t kSpecialHitNeckUp = 9;
    static constexpr int32_t kSpecialHitNeckDown = 10;

    csControllerActor();
    ~csControllerActor() override;
    csControllerActor(const csControllerActor&) = delete;
    csControllerActor& operator=(const csControllerActor&) = delete;

    // ---- The bases' shared operations
    void Initialize(ControllableObject* object) override;
    void Initialize(BaseActor& actor) override;
    void ParseXMLElement(XMLElement* element) override;
    void AdvanceTime(float dt) override;
    void AfterAdvanceTime() override;
    void SetMaskInput(bool mask) override { csBaseController::SetMaskInput(mask); }
    csBaseController* GetBaseController() override { return this; }

    // ---- Virtual operations of actor controllers, in slot order
    void ResetState(bool replay) override;
    virtual VECTOR3 GetActualMovementSpeed(const VECTOR3& direction, int32_t type);
    virtual VECTOR3 GetActualMovementDir();
    BaseObject* GetWeapon() override;
    virtual bool CanShoot();
    virtual bool Shoot(float accuracy, bool barrel1, CollidableObject* target, int32_t part, VECTOR3* origin,
                       VECTOR3* direction);
    void SetPosition(const VECTOR3& position, bool advanceMixer) override;
    void SetYaw(float yaw, bool advanceMixer) override;
    void SetPositionAndYaw(const VECTOR3& position, float yaw, bool advanceMixer, bool flag) override;
    virtual int32_t ChangeState(const sChangeStateStruct& request, bool noTransition, float speed);
    virtual int32_t LoadSpecialAnim(const char* name);
    virtual bool DestroySpecialAnim(const char* name);
    virtual bool LoadTemporarySpecialAnim(const char* name);
    virtual bool DestroyTemporarySpecialAnim(const char* name);
    int32_t GetSpecialAnimIndex(const char* name) override;
    virtual int32_t GetSpecialIndex(const char* name);
    virtual bool PlaySpecialAnim(int32_t type, int32_t index, bool pinPosCollision);
    virtual bool PlaySpecialAnimEx(int32_t type, int32_t index, bool pinPosCollision, float a, float b, float c);
    virtual bool IsPlayingSpecial();
    void Die(DamageInfo& info) override;
    virtual void AnimationDie(DamageInfo& info);
    void Hit(DamageInfo&) override {}
    void CloseFightHit(DamageInfo&) override {}
    virtual bool IsPlayingHit();
    virtual bool IsLastStand() { return false; }
    void OnAnimDescChanged() override;
    virtual void MakeStepNoise() {}
    // The speed in units per second of a movement type in a direction and stage.
    virtual float GetMovementSpeed(int32_t type, int32_t direction, int32_t stage) const = 0;
    virtual bool GetSynchronizeAnimsParams(float&, float&, int32_t&) { return false; }
    virtual bool SynchronizeAnims(const float&, const float&, const int32_t&) { return false; }
    virtual void UpdateLockAimPos(float dt);

    // ---- State requests (true when the result is not 0)
    bool Move(int32_t type, int32_t direction, int32_t turn);
    bool Stop();
    bool ChangeStage(int32_t stage);
    bool StartAim(int32_t aim);
    bool StopAim();
    bool ChangeWeaponType(int32_t weapon);
    bool StrafeTurn(int32_t direction);
    bool CanMove(int32_t type, int32_t direction, int32_t turn);
    bool CanStop();
    bool CanChangeStage(int32_t stage);
    bool CanStartAim(int32_t aim);
    bool CanStopAim();
    bool CanChangeWeaponType(int32_t weapon);
    bool CanStrafeTurn(int32_t direction);
    int32_t CanChangeState(const sChangeStateStruct& request);
    bool CanSwitchToState(const uint8_t* state);
    bool CanSwitchToState(int32_t slot, int32_t value);
    bool SwitchToState(const uint8_t* state, float rate);
    bool SwitchToState(int32_t slot, int32_t value);
    using ActorController::SwitchToState;
    void GetActualState(sChangeStateStruct& out) const;
    const uint8_t* GetAnimState() const { return m_anim_state; }
    // Writes one byte without playing; false for a slot or value outside the state.
    bool SetAnimState(int32_t slot, uint8_t value);
    void SetSwitchStateExParams(const sSwitchStateExParams& params);
    void ClearSwitchStateExParams() { m_switch_params_armed = false; }
    void SetSwitchStateActionPos(uint8_t position) { m_switch_state_action_pos = position; }
    bool Sprint();
    bool CanSprint();
    bool Turn(float yaw);

    // ---- Getters and setters
    int32_t GetMovementType() const { return m_anim_state[AAS_MOVEMENT_TYPE]; }
    int32_t GetMoveDirectionType() const { return m_anim_state[AAS_MOVE_DIRECTION]; }
    int32_t GetStage() const { return m_anim_state[AAS_STAGE]; }
    int32_t GetWeaponType() const { return m_anim_state[AAS_WEAPON_TYPE]; }
    bool IsMoving() const { return m_anim_state[AAS_MOVEMENT_TYPE] != MT_STAND; }
    bool IsAiming() const { return m_anim_state[AAS_AIM_TYPE] != AT_NOAIM; }
    bool IsInjuried() const { return m_anim_state[AAS_INJURY] != 0; }
    bool IsCrouched() const { return m_anim_state[AAS_STAGE] == ST_CROUCH; }
    bool IsInCover() const { return m_anim_state[AAS_STAGE] >= ST_FIRST_COVER && m_anim_state[AAS_STAGE] < ST_COUNT; }
    float GetYaw() override { return m_yaw; }
    const VECTOR3& GetPosition() const { return m_position; }
    bool GetPosition(VECTOR3& out) override
    {
        out = m_position;
        return true;
    }
    const VECTOR3& GetHeadPosition() const { return m_head_position; }
    const VECTOR3& GetHeadDirection() const { return m_head_direction; }
    float GetHeight() override { return m_size.y; }
    float GetWidth() override { return m_size.x; }
    const VECTOR3& GetInputXZVelocity() const { return m_input_xz_velocity; }
    float GetSpeedKoef() const { return m_speed_koef; }
    void SetSpeedKoef(float value) { m_speed_koef = value; }
    float GetInputSpeedModifier() const { return m_input_speed_modifier; }
    void SetInputSpeedModifier(float value) { m_input_speed_modifier = value; }
    int32_t GetCharacterState() const { return m_character_state; }
    void SetCharacterState(int32_t state) { m_character_state = state; }
    csActorAnimStates* GetAnimStates() const { return m_anim_states; }
    bool GetPinPosCollision() const { return m_pin_pos_collision; }
    void SetPinPosCollision(bool on) { m_pin_pos_collision = on; }
    bool IsCollisionEnabled() const { return m_collision_enabled; }
    void SetActualSize(const VECTOR3& size) { m_size = size; }
    BaseActor* GetActor() const { return m_actor; }
    Actor* GetHumanActor() const { return m_human_actor; }
    int32_t GetSpawnStage() const { return m_spawn_stage; }
    void SetSpawnStage(int32_t stage) { m_spawn_stage = stage; }
    float GetFallReferenceHeight() const { return m_fall_reference; }
    void SetFallReferenceHeight(float height) { m_fall_reference = height; }
    int32_t GetJumpRequests() const { return m_jump_requests; }
    float GetWeaponChangePauseEnd() const { return m_weapon_change_pause_end; }
    int32_t GetForcedReplays() const { return m_forced_replays; }
    static int32_t GetLastChangeStateRetVal() { return s_last_change_state_retval; }

    // ---- Playing-state queries and category operations
    bool IsSprinting();
    bool IsReloading();
    bool IsPlayingJump();
    bool IsPlayingTransition();
    bool IsPlayingSpecialDeath();
    bool CanPlaySubAnim(const char* category);
    bool PlaySubAnim(int32_t type, const char* category);
    bool IsSpecialByCategory(const char* category);
    bool PlaySpecialByCategory(int32_t type, const char* category, bool pinPosCollision, float* length);
    bool PlayDeltaAnim(const char* category);
    bool PlayAnimation(int32_t type, int32_t index);
    int32_t GetPlayingAnimationIndex() const;
    int32_t GetPlayingAnimationType() const;
    int32_t GetTransitionAnimationIndex(const sChangeStateStruct& request);
    int32_t GetTransitionAnimationIndexEx(const sChangeStateStruct& from, const sChangeStateStruct& to);

    // ---- Movement phases (stages 0 to 9; none above)
    float GetMaxVelocity(int32_t stage) const;
    float GetMinVelocity(int32_t stage) const;
    bool MovementPhasesAvailable(int32_t stage) const;
    float GetMovementPhaseOptimalSpeed(int32_t stage, int32_t type) const;
    // The movement type a request becomes for the speed, and the phase's optimal speed.
    void ChooseMovementPhase(int32_t stage, int32_t& type, float speed, float& optimalSpeed) const;
    static int32_t GetMoveDirectionTypeFromYaw(float yaw);

    // ---- Aiming, looking and weapon actions
    // The weapon the actor's inventory holds now (ControllerWeapon.h); null when none.
    virtual ControllerWeapon* GetActiveWeapon();
    bool CanAimTo(const VECTOR3* point);
    bool AimTo(const VECTOR3* point, TransformObject* object);
    bool IsAimingTo();
    bool IsAimedTo();
    bool GetActualAimTarget(VECTOR3& out);
    bool GetDesiredAimTarget(VECTOR3& out);
    TransformObject* GetAimTargetObject() const { return m_aim_target_object; }
    const VECTOR3& GetLockAimPos() const { return m_lock_aim_position; }
    bool GetLockAimPos(VECTOR3& out) override
    {
        out = m_lock_aim_position;
        return true;
    }
    void ResetAimAnims() {}
    // The world time before which a shot plays no further gesture.
    float GetNextShootGestureTime() const { return m_next_shoot_gesture_time; }
    bool CanLookAt(const VECTOR3& point);
    bool LookAt(const VECTOR3& point);
    bool StopLookAt();
    bool IsLooking();
    bool GetActualLookAtTarget(VECTOR3& out);
    bool CanReload();
    bool Reload(bool flag);
    bool CanThrowGrenade();
    bool ThrowGrenade();
    bool IsThrowingGrenade();
    bool CanDoCloseCombatShort();
    bool DoCloseCombatShort();
    bool IsDoingCloseCombatShort();
    void AdvanceCloseCombat();

    // ---- Special animations (statics) and the save block
    static bool LoadTemporarySpecialAnimStatic(const char* name);
    static bool DestroyTemporarySpecialAnimStatic(const char* name);
    static int32_t GetSpecialAnimIndexStatic(const char* name);
    float scGetSpecialAnimLength(int32_t index);
    int32_t scLoadSpecialAnim(const char* name) override;
    bool KnowsSpecialAnim(int32_t index) override;
    float GetSpecialAnimLength(const char* name) override;
    // Guarded as the script method; the last argument is not used.
    bool scPlaySpecialAnim(int32_t type, int32_t index, int32_t pinPosCollision, int32_t) override;
    bool scPlaySpecialAnimEx(bool type, int32_t index, bool pinPosCollision, float a, float b, int32_t) override;
    bool GetPlayingSpecialAnim(SpecialAnimState& out) override;
    void ReplaySpecialAnim(const SpecialAnimState& state) override;
    bool SaveState(scStream& stream) override;
    // Reads the whole block before applying any of it; a block that ends early or holds a value
    // outside its range is refused with nothing applied.
    bool LoadState(scStream& stream) override;
    bool SaveControllerState(scStream& stream) override;
    bool LoadControllerState(scStream& stream) override;
    // The controller's block as the save holds it.
    struct SavedBlock {
        VECTOR3 position{0.0f, 0.0f, 0.0f};
        float yaw = 0.0f;
        uint8_t state[AAS_COUNT] = {};
        bool aiming = false;
        VECTOR3 aim_target{0.0f, 0.0f, 0.0f};
        bool looking = false;
        VECTOR3 look_target{0.0f, 0.0f, 0.0f};
    };
    // False when the stream ends early or a value lies outside its range.
    static bool ReadSavedBlock(scStream& stream, SavedBlock& out);
    // The motion the block leaves out, which the title's checkpoint block carries.
    struct Motion {
        VECTOR3 input_velocity{0.0f, 0.0f, 0.0f};
        VECTOR3 smoothed_velocity{0.0f, 0.0f, 0.0f};
        float capsule_start_velocity[2] = {0.0f, 0.0f};
        // The capsule body's centre and velocity after the physics step (the actor's position is
        // the one it read before the step).
        VECTOR3 body_centre{0.0f, 0.0f, 0.0f};
        VECTOR3 body_velocity{0.0f, 0.0f, 0.0f};
        int32_t character_state = 2;
    };
    bool SaveMotion(scStream& stream);
    // False when the record ends early or a value lies outside its range.
    static bool ReadMotion(scStream& stream, Motion& out);
    // Kept until the first frame with the clips, after the restored state has been played again
    // (which stops the actor), and taken then; a respawn or a later reset drops it.
    void RestoreMotion(const Motion& motion) { m_restored_motion = motion; }
    // Whether a stored state may hold the byte in the slot: a value of its dimension, or 255 where
    // the slot may be empty (direction, weapon grip, action position).
    static bool IsStoredStateByte(int32_t slot, uint8_t value);

    // ---- The script class "csControllerActor"
    static void DeclareScriptClass();
    // The actor belongs to an enabled bot: guarded script methods do nothing and answer false.
    bool IsUnderAIControl() const;
    // Gives the state the values the ";"-separated names ask for, each in the first slot that knows
    // it (any case; a name cut to 199 characters); unknown names are passed over.
    static void ApplyStateNames(const char* text, uint8_t* state);
    bool scSetPosition(const VECTOR3& position);
    bool scSetDirection(const VECTOR3& direction);
    void scResetPitch();
    bool scTurn(float yaw);
    bool scShoot();
    bool scAimTo(const VECTOR3& point);
    bool scStopAim();
    bool scLookAt(const VECTOR3& point);
    bool scStopLookAt();
    bool scChangeState(const char* text, bool flag);
    bool scPlaySlave(const char* category, bool flag);
    void scSpawnInCrouch(bool crouch);
    void scReload(bool flag);

    // ---- Frame, capsule, steps and death
    void TryJump() { m_jump_requests = kJumpMoves; }
    bool PlayJump();
    void AddPhysicalCharacterImpulse(const VECTOR3& impulse) override;
    void SetPhysicalCharacterImpulseEnabled(bool on) { m_impulses_enabled = on; }
    bool GetPhysicalCharacterImpulseEnabled() const { return m_impulses_enabled; }
    void ForceXZVelocity(bool on, float x, float z);
    void AddXZVelocity(float x, float z);
    void SetLeftAiStrafeStrength(float strength) { m_ai_strafe_offset = strength; }
    void SetInputSpeedHitModifier(float value) { m_input_speed_hit_modifier = value; }
    float GetInputSpeedHitModifier() const { return m_input_speed_hit_modifier; }
    void SetStepTimeDeltaModifier(float value) { m_step_time_multiplier = value; }
    void DoStepEvent(const AnimationEventData* event) override;
    bool HasPendingStepEvent() const { return m_step_event_pending; }
    void AddBoundingCapsuleToPhysics();
    void RemoveBoundingCapsuleFromPhysics();
    void RemoveCapsule() override { RemoveBoundingCapsuleFromPhysics(); }
    void AddCapsule() override { AddBoundingCapsuleToPhysics(); }
    void EnableCollision(bool on);
    bool IsCapsuleInPhysics() override { return m_character_state != -1; }
    bool MixerCanComputePinPosOnly();
    static bool MixerFlag() { return s_flag_for_mixer; }
    void StopMovementOfPinePosAnimaton();
    void UpdateActor();
    void UpdateAnimableObject();
    void PhysicsDie(DamageInfo& info, bool flag);
    void CheckSpecialHit(DamageInfo& info) override;
    // The special-hit code of a hit at a bone ("Bip01 ..." name CRC-32) whose frame (the pelvis's
    // for the thighs) is given; 0 for none, also for a hit exactly at the bone.
    static int32_t SpecialHitCodeAt(uint32_t boneCrc, const VECTOR3& bonePosition, const QUAT& boneRotation,
                                    const VECTOR3& hitPosition, const VECTOR3& direction);
    // The bone whose frame judges a hit at this bone; 0 for a bone without special hits.
    static uint32_t SpecialHitFrameBone(uint32_t boneCrc);
    // Phantom-ray bone pairs (CRC-32 of the bone names).
    struct PhantomRay {
        uint32_t startBone = 0;
        uint32_t endBone = 0;
    };
    const std::vector<PhantomRay>& GetPhantomRays() const { return m_phantom_rays; }
    // The world's time step as the frame sees it (root motion divides by it).
    static float WorldTimeStep();

    static void ResetStatics();

protected:
    // Plays the block's state and its aim and look points.
    void ApplyRestoredState(const SavedBlock& block);
    asActorAnimationMixer* Mixer() const;
    const asAnimationDescriptor* Descriptor() const;
    // A random clip in every one of the categories; -1 without a descriptor or a clip.
    int32_t RandomAnimation(int32_t count, const int32_t* categories) const;
    // The categories of a state: slots that are not 255, action position only in cover.
    int32_t BuildCategoryIndices(const uint8_t* state, int32_t* out) const;
    // The master category and a state's; false for a state outside the dimensions or without the
    // master category.
    bool GatherMasterCategories(const uint8_t* state, asCategorySet& set) const;
    // The transition category and those of a change from one state to another; false without the
    // transition category.
    bool GatherTransitionCategories(const sChangeStateStruct& from, const sChangeStateStruct& to,
                                    asCategorySet& set) const;
    int32_t TransitionAnimation(const sChangeStateStruct& from, const sChangeStateStruct& to) const;
    void BuildTransitionState(const sChangeStateStruct& request, uint8_t* out) const;
    void NormalizeCSS(sChangeStateStruct& request) const;
    // A clip of the category (and of `extra` when given) that fits the current state, a player's
    // taken as standing; -1 when none.
    int32_t FindActionAnim(const char* category, const char* extra, bool asPlayer) const;
    void PlayOnUpperBody(int32_t index);
    // A clip in a category and the categories of the current state (movement and direction
    // replaced when given); -1 when none.
    int32_t FindSubAnim(const char* category, int32_t movement = -1, int32_t direction = -1) const;
    int32_t CategoryIndex(const char* name) const;
    int32_t NamedCategory(csActorAnimStates::NamedCategory name) const
    {
        return m_anim_states ? m_anim_states->GetNamedCategory(name) : -1;
    }
    // The category of that name (the named category's own name), as the states resolved it when
    // they are the mixer descriptor's: no look-up by name for the questions of every step.
    int32_t CategoryIndex(csActorAnimStates::NamedCategory named, const char* name) const;
    // Whether the clip that plays now (not a special one) belongs to the category.
    bool IsPlayingCategory(int32_t category);
    // The descriptor entry of the clip that plays now; null for none, a special clip or a mixer
    // without a chain.
    const asAnimationDescription* PlayingDescription() const;
    // The attacker of a hit: its source when an actor, the bullet's owner for a bullet; else null.
    static BaseObject* HitAttacker(const DamageInfo& info);
    // The name of the bone the hit's part stands for in the mixer's mesh; null when none.
    const char* HitBoneName(const DamageInfo& info) const;
    void TakeSizeReport();
    // The sine and cosine of the current yaw.
    void YawSineCosine(float& sine, float& cosine);
    void DoStep(float dt);
    void DoPhantomRaycast(float dt);
    // The push of the phantom rays that hit, each scaled by (1.1 * speed + 0.5).
    VECTOR3 PhantomPush(float speed) const;
    // Moves the capsule by a world velocity; false when the move failed (nothing is taken over).
    bool MoveCapsule(const VECTOR3& velocity, bool jump, int32_t& groundState);
    void ApplyGroundState(int32_t previous, int32_t state);
    // The end of a death: standing state, the capsule out of the world, the body dynamic.
    void BecomeRagdoll();
    float GetYawFromDirection(const VECTOR3& direction) const;
    bool IsWorldPlayer() const;

    // ---- The trace (TVK_LOG; ControllerActorTrace.cpp): what scripted runs and their tests read.
    // A script's request and its answer, with the state bytes, position and yaw after it.
    void TraceRequest(const char* request, const char* argument, int32_t answer) const;
    void TraceStep(int32_t kind) const;
    // The fall into a ragdoll; then, each frame until it is logged, whether the ragdoll rests.
    void TraceRagdollStart();
    void TraceRagdollRest();

    BaseActor* m_actor = nullptr;
    Actor* m_human_actor = nullptr;
    csActorAnimStates* m_anim_states = nullptr;
    uint8_t m_anim_state[AAS_COUNT] = {0, 0, 0, 0, 0, 0, kNone};
    bool m_restore_pending = false;
    float m_yaw = 0.0f;
    // The sine and cosine of the yaw `m_trig_yaw` (the move and the transform of a frame both need
    // those of the same yaw).
    float m_trig_yaw = std::numeric_limits<float>::quiet_NaN();
    float m_yaw_sine = 0.0f;
    float m_yaw_cosine = 1.0f;
    VECTOR3 m_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_head_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_head_direction{1.0f, 0.0f, 0.0f};
    VECTOR3 m_lock_aim_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_size{0.0f, 0.0f, 0.0f};  // width, height, depth
    VECTOR3 m_input_xz_velocity{0.0f, 0.0f, 0.0f};
    VECTOR3 m_smoothed_xz_velocity{0.0f, 0.0f, 0.0f};
    float m_speed_koef = 1.0f;
    float m_input_speed_modifier = 1.0f;
    float m_input_speed_hit_modifier = 1.0f;
    bool m_force_xz_velocity = false;
    float m_forced_xz_velocity[2] = {0.0f, 0.0f};
    float m_added_xz_velocity[2] = {0.0f, 0.0f};
    float m_ai_strafe_offset = 0.0f;
    // The capsule's horizontal velocity right after the last move (x, z).
    float m_capsule_start_velocity[2] = {0.0f, 0.0f};
    std::vector<VECTOR3> m_impulses;
    bool m_impulses_enabled = true;
    std::vector<PhantomRay> m_phantom_rays;
    std::unique_ptr<PhyRaycastBatch> m_phantom_batch;
    int32_t m_character_state = 2;
    int32_t m_jump_requests = 0;
    uint8_t m_in_jump = 0;
    float m_fall_reference = 0.0f;
    bool m_pin_pos_collision = true;
    bool m_collision_enabled = true;
    bool m_close_combat_short = false;
    bool m_step_event_pending = false;
    const AnimationEventData* m_step_event = nullptr;
    float m_step_timer = 0.0f;
    float m_step_time_multiplier = 1.0f;
    VECTOR3 m_last_step_position{0.0f, 0.0f, 0.0f};
    // Above: what every frame reads, kept together; below: what requests, special clips and the
    // save read now and then.
    // The saved block last read, until the first frame with the animation states: a description
    // set in between (the clips arriving after the map loader's restore, or the body set up again)
    // plays it again in place of the standing state it resets to.
    SavedBlock m_restored_block;
    // The motion handed over with the title's block, until the first frame with the clips.
    std::optional<Motion> m_restored_motion;
    void ApplyRestoredMotion();
    int32_t m_spawn_stage = ST_DEFAULT;
    const asAnimationInstance* m_stopped_pin_pos_animation = nullptr;
    int32_t m_forced_replays = 0;
    // The master categories of the state last gathered (a state's categories are a function of
    // its bytes and the indices they are looked up in): a stand-still frame asks for the same ones.
    struct MasterCategoriesMemo {
        uint64_t serial = 0;  // of the indices; 0: none gathered
        uint64_t state = 0;   // the state's bytes
        asCategorySet set;
        bool valid = false;
    };
    mutable MasterCategoriesMemo m_master_memo;
    float m_next_shoot_gesture_time = 0.0f;
    float m_weapon_change_pause_end = 0.0f;
    sSwitchStateExParams m_switch_params;
    bool m_switch_params_armed = false;
    uint8_t m_switch_state_action_pos = kNone;
    TransformObject* m_aim_target_object = nullptr;
    // The ragdoll's rest trace: updates its top has kept still (-1: not falling, -2: logged).
    int32_t m_ragdoll_still = -1;
    float m_ragdoll_top = 0.0f;

    inline static bool s_flag_for_mixer = false;
    inline static int32_t s_last_change_state_retval = CSRV_REFUSED;
};
