// AIPointBase.h: the base of every placed AI point that one bot at a time can use (action,
// animation and cover points, `AIPointBase`).
//
// A point keeps the designer's settings (enabled, animation pack, allowed action positions, event
// handling, enter distance, camera sync), the user bot and its controller, a table of at most
// kMaxLocks lock keys by which bots (by their index) reserve the point before they walk to it, a
// leave request that stays set until a user asks for it, and a command channel (pending and
// running command bits with a timer) for derived points' timed actions.
//
// Guarantees: the lock table never holds more than kMaxLocks keys nor a key twice; a lock query of
// an index outside the held keys answers -1; a leave request made while the point is free waits
// for the next user. The save record is outside input on load: a lock count above kMaxLocks, an
// index that no entity list can hold (-1, or from 0 below scStream::MAX_INDEX: the lists hold saved
// level objects, which a stream numbers in 16 bits), a reference outside the stream's table, or a
// record that ends early fail the load and change none of the point's own members; a saved user
// that is no AI-driven actor or animal, and a transition point that is no point, are read as none.
//
// Use by one bot: `Enter` (or `Spawn`) takes the bot in and puts the point on the world's per-frame
// list; the next update prepares the way in (a transition into the point's stage, or the enter
// animation of the animation point the bot comes from), then each update walks or animates the
// character onto the enter position and facing until it is in position ("OnInPosition"), or stalls
// there for more than kStallLimit seconds; `ResetBot` lets it go ("OnLeave"). Orders go only to the
// character's controller. A facing that has no horizontal part (the bot standing on the point, a
// vertical direction) keeps the character's facing.
//
// The stage and action-position tables are filled with the stages' definition file; until then
// the pack-name table is empty.
//
// Files: AIPointBase.cpp (life cycle, locks, commands, state queries), AIPointBaseScript.cpp (the
// properties and the script class "AIPointBase"), AIPointBaseSave.cpp (the save record),
// AIPointUse.cpp (taking a bot in and letting it go, the per-frame update, the way in),
// AIPointMoveIn.cpp (the move onto the point and the turn to its facing). Main thread.
#pragma once

#include <cstdint>

#include "controllers/ActorAnimStates.h"
#include "controllers/ControllerActor.h"
#include "foundation/math/Vector.h"
#include "objects/TransformObject.h"

class AIBot;
class BaseActor;
class csControllerActorAI;
class scStream;

// How a bot reacts to an event of its point (carried out by the bot functions).
enum EAIPointEventHandling : int32_t {
    AIPEH_IGNORE = 0,
    AIPEH_FREE_AI = 1,
    AIPEH_NEXT_POINT = 2,
    AIPEH_NEXT_POINT_ONLY = 3,
    AIPEH_SCRIPT_EVENT = 4,
    AIPEH_STORE_AND_FREE_AI = 5,
};

// Event kinds that the bot functions ask a point about (`GetEventHandling`).
enum EAIPointEventKind : uint8_t {
    AIPEK_NOT_VALID = 1,
    AIPEK_ALERT = 2,
    AIPEK_ACTIVATE = 4,
    AIPEK_ENEMY_ARC_CLOSE = 8,
    AIPEK_ENEMY_FAR = 16,
    AIPEK_NERVOUS = 32,
};

// What `CheckValidity` answers; derived points add their reasons.
enum eAIPointValidity : int32_t { AIPV_VALID = 0 };

// How a bot leaves a point: 0 or 1 (with the leave transition).
enum EAITransitionMethod : int32_t { AITM_NONE = 0, AITM_TRANSITION = 1 };

// Bits of the command channel; the points that take commands define them.
using eAIPointCommand = int32_t;
// Which linked point a bot moves on to; the bot functions give the values their meaning.
using EAINextPointSelection = int32_t;

class AIPointBase : public TransformObject {
public:
    static constexpr int32_t kMaxLocks = 8;
    static constexpr float kDefaultEnterDistance = 1.73f;
    static constexpr int32_t kDefaultStage = ST_FIRST_COVER;
    static constexpr int32_t kNoActionPos = 255;
    // "Actions" bits name action positions 0..15; 16..31 are attack positions.
    static constexpr int32_t kActionPositions = 16;
    static constexpr int32_t kFirstAttackPos = 16;
    static constexpr int32_t kLastAttackPos = 31;
    // Stages below this are the controller's general stances; from it on, the packs of points.
    static constexpr int32_t kFirstPackStage = ST_FIRST_COVER;
    // The stages a point can name (the stage tables hold their pack names).
    static constexpr int32_t kStageCount = ST_COUNT;
    // Use stages (`IsInPosition` is the last).
    static constexpr int32_t kUsePreparing = 0;
    static constexpr int32_t kUseMovingIn = 1;
    static constexpr int32_t kUseInPosition = 2;
    // Action states of the derived points' animations.
    static constexpr int32_t kActionNotStarted = 0;
    static constexpr int32_t kActionPlaying = 1;
    static constexpr int32_t kActionFinished = 3;
    // Seconds without progress after which the character is declared in position.
    static constexpr float kStallLimit = 2.0f;
    // The enter distance of a point on a path.
    static constexpr float kPathPointEnterDistance = 0.5f;

    AIPointBase();
    ~AIPointBase() override;

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AIPointBase"; }
    // A leave request, then "OnActivate" with the point as argument.
    void Activate() override;
    void Reset() override;
    void Initialize() override;
    // The use while a bot is in: the way in, then the commands in position.
    void AdvanceTime(float dt) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;
    using BaseObject::Enable;
    using BaseObject::Unlock;

    // ---- Operations derived points override
    virtual void InitializeFromAI(AIBot* /*bot*/) {}
    // Lets the user go ("OnLeave"); its action position becomes the next switch's.
    virtual void ResetBot();
    // Takes the bot in ("OnEnter"); a null bot or one without a character releases the point.
    virtual void Enter(AIBot* bot, AIPointBase* from, eMoveDirectionType direction);
    // Takes the bot in and puts it into the point's stage and facing at once.
    virtual void Spawn(AIBot* bot);
    virtual void Leave() { m_leave_request = true; }
    virtual void SendCommand(eAIPointCommand bits) { m_pending_commands |= bits; }
    // How near a bot must come before it enters: a path point's fixed distance, the enter
    // transition's distance for this bot, else "Default enter distance".
    virtual float GetEnterDistance(AIBot* bot);
    // The transition from the character's state (filled into `current`) into the point's stage
    // (filled into `target`); -1 when the way in is an animation point's or no transition fits.
    virtual int32_t GetEnterAnimationIndex(sChangeStateStruct& current, sChangeStateStruct& target);
    virtual bool FillStateStruct(sChangeStateStruct* /*state*/) { return false; }
    virtual int32_t GetAnimationID() { return -1; }
    virtual const char* GetAnimationName() { return nullptr; }
    // One of the allowed action positions into which the controller has a transition from its
    // current state (with `current` added); 255 when "Actions" is 0. When no candidate has one:
    // the last candidate with `fallBack`, else 255. Without a controller no candidate has one.
    virtual int32_t GetRandomActionPos(sChangeStateStruct* current, sChangeStateStruct* extra, bool fallBack,
                                       bool keepMovement);
    virtual eAIPointValidity CheckValidity(const VECTOR3& /*enemyPosition*/) { return AIPV_VALID; }
    virtual float GetPointRange() { return -1.0f; }
    virtual bool CanEnter(AIBot* /*bot*/) { return m_actions != 0 && !m_user_bot; }
    virtual bool CanLeave() { return !m_user_bot; }
    virtual bool IsFinished() { return true; }
    virtual bool GetUseDirection() { return true; }
    virtual bool GetAnimationPhysics() { return true; }
    virtual bool GetSpawn() { return false; }
    virtual bool GetLoop() { return false; }
    virtual bool GetUseEnter() { return true; }
    virtual EAITransitionMethod GetUseLeave() { return AITM_TRANSITION; }
    virtual bool IsPathPoint() { return false; }
    virtual void PrepareEnterPosition();
    // Kind 1: "NotValid-NeedChange"; kind 4: "OnActivate"; any other: ignore.
    virtual EAIPointEventHandling GetEventHandling(uint8_t kind);
    // Puts the character into the point's stage at once, without blending.
    virtual void PlayEnterAnimation();
    // The first update of a use: starts the way in and moves to the moving-in stage.
    virtual void PrepareEnterStage();
    // One step of the way in (also of keeping the character on the point while a transition plays).
    virtual void AdvanceMoving(float dt);
    // One step of the turn to the target facing at `speed`; false once the facing is reached.
    virtual bool AdvanceRotating(float dt, float speed);
    virtual bool PreprocessCommands(float /*dt*/) { return false; }
    virtual bool ProcessCommands(float dt);
    virtual void CommandFinished() { m_running_command = 0; }
    virtual bool CanUnregisterFromAdvanceTime() { return !m_user_bot; }

    // ---- Use
    bool IsFree() const { return !m_user_bot; }
    AIBot* GetBot() const { return m_user_bot; }
    csControllerActor* GetController() const { return m_controller; }
    bool IsInPosition() const { return m_use_stage == kUseInPosition; }
    int32_t GetUseStage() const { return m_use_stage; }
    int32_t GetActionState() const { return m_action_state; }
    int32_t GetStage() const { return m_stage; }
    int32_t GetEnterAction() const { return m_enter_action; }
    const VECTOR3& GetEnterPosition() const { return m_enter_position; }
    AIPointBase* GetTransitionPoint() const { return m_transition_point; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    // With a user: the leave request, which is consumed. Free: false, and the request waits.
    bool NeedLeave();
    // The transition point is an animation point that has an animation.
    bool HasTransitionAnimationPoint();
    // The enter action is an attack position, or the stage is one of the aiming stances 1 and 2.
    bool IsEnteringShoot() const;
    // Use stage 2 and "OnInPosition".
    void SetInPosition();
    // The transition's direction by the angle between the character's facing and the way it must
    // face: forward, 90 or 135 degrees to either side.
    eMoveDirectionType GetEnteringDirection();
    const VECTOR3& GetTargetFacing() const { return m_target_facing; }
    int32_t GetMoveDirection() const { return m_move_direction; }
    bool IsAnimatedMoveIn() const { return m_animated_move_in; }
    float GetMoveDuration() const { return m_move_duration; }
    float GetMoveStart() const { return m_move_start; }
    float GetMoveEnd() const { return m_move_end; }
    float GetTurnStart() const { return m_turn_start; }
    float GetTurnEnd() const { return m_turn_end; }
    // Copies every field of src that is not 255 into dst.
    static void AddChangeState(sChangeStateStruct* dst, const sChangeStateStruct* src);

    // ---- Locks by bot index
    int8_t GetLockCount() const { return m_lock_count; }
    // False with kMaxLocks keys held; a key held already is kept once and answers true.
    bool SetLock(int32_t key);
    // The last held key takes the place of the released one.
    bool Unlock(int32_t key);
    bool IsLock(int32_t key) const;
    bool IsLocked() const { return m_lock_count > 0; }
    bool IsLockOnly(int32_t key) const { return m_lock_count == 1 && m_lock_keys[0] == key; }
    // The i-th held key; -1 outside the held keys.
    int32_t GetLock(int8_t i) const;

    // ---- Commands
    int32_t GetPendingCommands() const { return m_pending_commands; }
    int32_t GetRunningCommand() const { return m_running_command; }
    float GetCommandTimer() const { return m_command_timer; }
    void AcceptCommand(eAIPointCommand bit);

    // ---- Properties
    bool getEnabled() const { return m_enabled; }
    void setEnabled(const bool& enabled) { m_enabled = enabled; }
    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }
    bool GetLeaveRequest() const { return m_leave_request; }
    // The pack name of the point's stage ("" for a stage the table does not name).
    const char* getAnimationsPack() const;
    // The stage of the first pack name equal to the text (any case); stage 10 when an empty slot of
    // the table comes first; the stage is kept when no name matches.
    void setAnimationsPack(const char* name);
    uint32_t getActions() const { return m_actions; }
    void setActions(const uint32_t& actions) { m_actions = actions; }
    EAINextPointSelection getNextPointSelection() const { return m_next_point_selection; }
    void setNextPointSelection(const int32_t& value) { m_next_point_selection = value; }
    int32_t getEventNeedChange() const { return m_not_valid_handling; }
    void setEventNeedChange(const int32_t& value) { m_not_valid_handling = value; }
    int32_t getEventOnActivate() const { return m_activate_handling; }
    void setEventOnActivate(const int32_t& value) { m_activate_handling = value; }
    float getDefaultEnterDistance() const { return m_default_enter_distance; }
    void setDefaultEnterDistance(const float& value) { m_default_enter_distance = value; }
    bool getAllowCameraSync() const { return m_allow_camera_sync; }
    void setAllowCameraSync(const bool& value) { m_allow_camera_sync = value; }

    // ---- The pack name of a stage, from the stages' definition file ("" past the stages read)
    static const char* GetActionsName(int32_t stage);

    // Declares the script class "AIPointBase" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    // The user bot and controller to null and every per-use member to its rest value.
    void ResetUse();
    // The user's character and its AI controller (null for another controller class).
    BaseActor* Character() const;
    csControllerActorAI* ControllerAI() const;
    // A position for the controller: with animation physics, at the controller's current height.
    VECTOR3 WithPhysicsHeight(VECTOR3 position);
    // The yaw of a direction's horizontal part; the controller's yaw when it has none.
    float HorizontalYaw(const VECTOR3& direction) const;
    // The target facing := the direction's horizontal part, of unit length; without one, the
    // character's facing.
    void FaceOrKeep(const VECTOR3& direction);
    // A standing request into the point's stage (aim 0, no weapon change) with the action position.
    sChangeStateStruct StageRequest(int32_t turn, int32_t action) const;
    // The two ways in; each answers true when the update ends there.
    bool AdvanceAnimatedMoveIn(float dt, const VECTOR3& target, const VECTOR3& current);
    bool AdvanceWalkedMoveIn(float dt, const VECTOR3& target, const VECTOR3& current);
    void InitialiseAnimatedMoveIn();
    // Moves the character `step` metres towards `target` (3D), or declares it in position when that
    // is close enough; answers true when it did the latter.
    bool StepTowards(const VECTOR3& target, const VECTOR3& current, float step);
    // The way in from an animation point the bot comes from.
    void PrepareTransitionPointEnter();
    void PrepareTransitionEnter();

    bool m_enabled = true;
    bool m_leave_request = false;
    AIBot* m_user_bot = nullptr;
    csControllerActor* m_controller = nullptr;
    int32_t m_lock_keys[kMaxLocks] = {};
    int8_t m_lock_count = 0;
    int32_t m_index = -1;
    AIPointBase* m_transition_point = nullptr;
    int32_t m_stage = kDefaultStage;
    int32_t m_pending_commands = 0;
    int32_t m_running_command = 0;
    float m_command_timer = 0.0f;
    int32_t m_use_stage = kUsePreparing;
    int32_t m_action_state = 0;
    VECTOR3 m_start_position{0.0f, 0.0f, 0.0f};
    float m_last_distance = 0.0f;
    float m_elapsed = 0.0f;
    float m_move_duration = 1.0f;
    float m_stall_time = 0.0f;
    float m_saved_speed_factor = 0.0f;
    bool m_move_initialised = false;
    bool m_animated_move_in = false;
    bool m_turn_prepared = false;
    float m_turn_delta = 0.0f;
    float m_move_start = 0.0f;
    float m_move_end = 0.0f;
    float m_turn_start = 0.0f;
    float m_turn_end = 0.0f;
    bool m_allow_camera_sync = false;
    float m_default_enter_distance = kDefaultEnterDistance;
    uint32_t m_actions = 0;
    int32_t m_move_direction = 0;
    VECTOR3 m_enter_position{0.0f, 0.0f, 0.0f};
    int32_t m_enter_action = kNoActionPos;
    VECTOR3 m_target_facing{0.0f, 0.0f, 0.0f};
    bool m_animation_requested = false;
    EAINextPointSelection m_next_point_selection = 0;
    int32_t m_not_valid_handling = AIPEH_NEXT_POINT;
    int32_t m_activate_handling = AIPEH_NEXT_POINT;
    // The last record loaded named a user (whether or not it could be found again): derived
    // records carry the user's items under the same condition.
    bool m_loaded_with_user = false;

private:
    friend struct AIPointBaseRecord;
    void DeclarePointProperties();
};
