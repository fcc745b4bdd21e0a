// AIBot.h: the brain state of one computer-driven character (a human actor or an animal).
//
// The AI manager owns one bot for every character it drives and keeps them in its bot list; the
// bot's index in that list is its identity everywhere in the AI (point locks, voices, alerts), and
// the character keeps it so that `BaseActor::GetBot` finds the bot. The bot never moves the
// character itself: its behaviours and the bot functions give orders to the character's controller.
// It holds what the behaviours need between steps: its alert, its list of possible targets and the
// current one, the bound low-level and mood behaviours, the point and zone it uses, the last script
// command, and small memories (who hit it, where the player was last seen, where it stood).
//
// Counts: the target count never exceeds `kMaxTargets`, the attacker count never exceeds
// `kMaxAttackers`, and the current target is -1 or below the target count. A bot's targeted-by
// count, and the player tracking's player-attackers count, count the bots whose current target is
// that character: every change of a current target releases the old count and takes the new one.
//
// The save record is a fixed sequence without tags; a dead bot (or a hidden one that is not frozen)
// writes only its first seven entries and loads hidden. Every count, index and type of a loaded
// record is outside input: one the record cannot hold, or a behaviour type no class serves, fails
// the load.
//
// Files: AIBot.cpp (life cycle, switches, commands, queries), AIBotUpdate.cpp (the step, prediction,
// tracking, tilt, attackers), AIBotTargets.cpp (the target list), AIBotSave.cpp (the save record),
// AIBotLinks.cpp (what the bot asks of the behaviour and point classes), AIBotHits.cpp (hits, alert
// changes, damage spheres, voice events), AIBotInitialObject.cpp (the starting point),
// AIBotPointOrders.cpp (escapes and attacking points).
//
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "ai/behaviour/AIBehaviourTypes.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "objects/DamageInfo.h"
#include "script/ScriptHandle.h"

class AI;
class AIAnimationPoint;
class AIBehaviour;
class AIHLBehaviour;
class AIPlayerTracking;
class AIPointBase;
class AISpawner;
class AIZone;
class BaseActor;
class BaseObject;
class ActorController;
class TransformObject;
class csControllerActor;
class csControllerActorAI;
class csControllerAnimal;
class scStream;
struct AIPathResult;
enum AIHitZone : int32_t;

// A script's order to a bot: carried out in script AI by the high-level pass, in hard script by
// the hard-script mood behaviour.
struct SAIBotCommand {
    enum EType : uint32_t {
        TYPE_NONE = 0,
        TYPE_MOVE = 1,            // go to an action or cover point; parameter: stay
        TYPE_WALK_TO = 2,         // hard script
        TYPE_RUN_TO = 3,          // run to a point (also escapes and attacking points)
        TYPE_TURN = 4,            // turn towards the target; value: how
        TYPE_FIRE_TO = 5,         // hard script: attack the target from open space
        TYPE_FREE_AI = 6,         // back to free AI; parameter: the scripted mode it leaves
        TYPE_STORED_STATE = 7,    // back to the stored point; object: the stored animation point
        TYPE_DEBUG = 8,           // hard script: an animal's open-space attack
    };

    uint32_t type = TYPE_NONE;
    uint8_t param = 0;
    TransformObject* target = nullptr;
    BaseObject* object = nullptr;
    float value = 0.0f;
};

// One possible target of a bot.
struct SAIBotTargetEntry {
    // Presence values of the last visibility test; from `kPresenceSeen` on the target counts as seen.
    static constexpr uint8_t kPresenceUntested = 0;
    static constexpr uint8_t kPresenceBlocked = 1;
    static constexpr uint8_t kPresenceSeen = 2;
    static constexpr uint8_t kPresenceOutOfView = 3;
    static constexpr uint8_t kPresenceInView = 4;
    // The key of an entry whose relative position is not known since the last merge.
    static constexpr int64_t kNoKey = -1;

    BaseActor* actor = nullptr;
    float distance = 0.0f;
    // The target's offset to the bot in whole units, packed (`AIBot::PositionKey`); 64 bits so
    // that far offsets cannot overflow.
    int64_t position_key = kNoKey;
    uint8_t presence = kPresenceUntested;
    // Seconds since the presence was set during which the relative position key did not change.
    float presence_time = 0.0f;
    float score = 0.0f;
};

// A candidate the manager hands to the target merge.
struct SAIBotTargetItem {
    BaseActor* actor = nullptr;
    float distance = 0.0f;
    float weighted_distance = 0.0f;
};

// Who hit the bot, and the seconds since.
struct SAIBotAttacker {
    BaseActor* actor = nullptr;
    float time = 0.0f;
};

// A point remembered by `StoredState_Save`, to go back to after a special action.
struct SAIBotStoredState {
    bool stored = false;
    AIPointBase* point = nullptr;
    BaseObject* animation_point = nullptr;
};

// What `Freeze` kept of a special animation playing at the time.
struct SAIBotFreezeRecord {
    int32_t animation = -1;  // -1: nothing was playing
    float time = 0.0f;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
};

// Scripts hold bots as "AIBot" values that may outlive them (a variable kept across a reset of the
// AI): the bot is script-tracked, so such a value answers as a deleted object.
class AIBot : public scClass, public tvk::ScriptTracked {
public:
    static constexpr int kMaxTargets = 16;
    static constexpr int kMaxAttackers = 4;
    static constexpr int kTrackingPositions = 8;

    // Scripted modes.
    static constexpr uint8_t kFreeAI = 0;
    static constexpr uint8_t kScriptAI = 1;
    static constexpr uint8_t kHardScript = 2;
    // High-level states (also the mood index of the parameter sets).
    static constexpr uint8_t kHLScript = 0;
    static constexpr uint8_t kHLHardScript = 1;
    static constexpr uint8_t kHLCalm = 2;
    static constexpr uint8_t kHLNervous = 3;
    static constexpr uint8_t kHLAlerted = 4;
    // Flag bits.
    static constexpr uint8_t kFlagEnabled = 1;
    static constexpr uint8_t kFlagNewCommand = 2;
    static constexpr uint8_t kFlagNextCommandFree = 4;
    // Actions the bot code writes (the behaviours add their own).
    static constexpr uint8_t kActionNone = AIBA_NONE;
    static constexpr uint8_t kActionInitialPoint = AIBA_INITIAL_POINT;
    static constexpr uint8_t kActionHardScript = AIBA_HARD_SCRIPT;
    // Attack movement words.
    static constexpr uint32_t kAttackRun = AIBC_MOVE_RUN;
    static constexpr uint32_t kAttackWalk = AIBC_MOVE_WALK;
    static constexpr uint8_t kTPCAsManager = 255;
    // Low-level behaviour types the bot itself looks for.
    static constexpr int32_t kBehaviourPath = AIBT_PATH;
    static constexpr int32_t kBehaviourSpecialAnimation = AIBT_SPECIAL_ANIMATION;
    static constexpr int32_t kBehaviourActionPoint = AIBT_ACTION_POINT;
    // Timers that start "long ago".
    static constexpr float kLongAgo = 1000.0f;
    static constexpr float kNoTargetTime = 999.0f;
    static constexpr int32_t kDefaultShootCount = 999;

    AIBot(AI* manager, int32_t index);
    ~AIBot() override;
    AIBot(const AIBot&) = delete;
    AIBot& operator=(const AIBot&) = delete;

    // ---- scClass
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    virtual void SetPrimaryTarget(BaseObject* target) { m_primary_target = target; }
    virtual BaseObject* GetPrimaryTarget() { return m_primary_target; }
    virtual const char* getObjTypeName() { return "AIBot"; }
    // The script class "AIBot" (AIBotScript.cpp).
    static void DeclareScriptClass();

    // ---- Life cycle
    // Binds the character and writes the bot's index into it.
    void SetActorPtr(BaseActor* actor);
    void Initialize();
    void Respawn();
    // The manager's call when the character dies: the path goes, the behaviour is unbound.
    void ActorDead();
    void Enable(bool stop);
    void Disable(bool stop);
    void SwitchToHardScript(bool stop);
    void SwitchToFreeAI();
    void Hide(bool clean);
    void HideAndDrop(bool clean);
    void Kill();
    void Freeze();
    void Unfreeze();

    // ---- Identity and the character
    AI* GetManager() const { return m_manager; }
    BaseActor* GetActor() const { return m_actor; }
    int32_t GetIndex() const { return m_index; }
    csControllerActor* GetController() const;
    // The controller as the AI's controller class; null for another controller.
    csControllerActorAI* GetControllerAI() const;
    // The controller of an animal character (object type animal); null for any other.
    csControllerAnimal* GetAnimalController() const;
    bool IsEnabled() const { return (m_flags & kFlagEnabled) != 0; }
    bool IsDead() const;
    bool IsHidden() const;
    bool IsDeadOrHidden() const { return IsDead() || IsHidden(); }
    bool IsFreezed() const { return m_frozen != 0; }
    AISpawner* GetSpawner() const { return m_spawner; }
    void SetSpawner(AISpawner* spawner) { m_spawner = spawner; }
    bool IsReadyToRespawn() const { return m_ready_to_respawn; }
    void SetReadyToRespawn(bool ready) { m_ready_to_respawn = ready; }
    BaseActor* GetPlayer() const { return m_player; }
    void SetPlayer(BaseActor* player) { m_player = player; }

    // ---- Moods and behaviours
    uint8_t GetHLState() const { return m_hl_state; }
    void SetHLState(uint8_t state) { m_hl_state = state; }
    uint8_t GetHLBehaviourAlert0() const { return m_hl_behaviour_alert[0]; }
    uint8_t GetHLBehaviourAlert1() const { return m_hl_behaviour_alert[1]; }
    uint8_t GetHLBehaviourAlert2() const { return m_hl_behaviour_alert[2]; }
    void SetHLBehaviourAlert0(uint8_t type) { m_hl_behaviour_alert[0] = type; }
    void SetHLBehaviourAlert1(uint8_t type) { m_hl_behaviour_alert[1] = type; }
    void SetHLBehaviourAlert2(uint8_t type) { m_hl_behaviour_alert[2] = type; }
    AIHLBehaviour* GetHLBehaviour() const { return m_hl_behaviour; }
    // The old mood is unbound (`Start` with null), the new one (null: none) bound. The manager's
    // `AI::SetHLBehaviour` picks pooled moods by type.
    void SetHLBehaviour(AIHLBehaviour* behaviour);
    // The mood's hostility to the player; 0 without one. Above 0 the player's framing and animal
    // lock take the bot.
    uint8_t GetHostilityToPlayer() const;
    AIBehaviour* GetBehaviour() const { return m_behaviour; }
    // The bound behaviours' types; 0 without one.
    int32_t GetBehaviourType() const;
    uint8_t GetHLBehaviourType() const;
    // The attack movement; the mood hears of the change.
    void UseWalk();
    void UseRun();
    // The mood hears that the bot was attacked.
    void WasAttack();
    uint32_t Settings_GetAttackMovementType() const { return m_attack_movement; }
    // The old behaviour is unbound (`Start` with null), the new one (null: none) bound and, when
    // param is not 0, handed it. The manager's `AI::SetBehaviour` picks pooled behaviours by type.
    void SetBehaviour(AIBehaviour* behaviour, uint32_t param);
    // Parameters for the bound low-level behaviour (nothing without one).
    void SendBehaviourParam(uint32_t param);
    void SendBehaviourParamInt(uint32_t command, uint32_t value);
    void SendBehaviourParamFloat(uint32_t command, float value);
    void SendBehaviourParamObject(uint32_t command, BaseObject* object);
    void SendBehaviourParamString(uint32_t command, const char* text);
    // A path behaviour takes the template's default movement and stage.
    void UseDefaultMovementAndStage();
    // The bound behaviour's shooting (false or nothing without one).
    bool CanShootFromPosition();
    bool CanShootFromPositionTo(const VECTOR3& target);
    bool IsShooting();
    void Shoot(float time);
    void DontShoot(float time);
    void WeaponShoot();
    // A parameter word for the bound mood behaviour (nothing without one).
    void SendHLBehaviourParam(uint32_t param);
    // Returns and clears the pending feedback.
    int32_t GetFeedback();
    void SetFeedback(int32_t feedback) { m_feedback = feedback; }
    int32_t GetMostImportantFeedback() const { return m_most_important_feedback; }
    void SetMostImportantFeedback(int32_t feedback);
    void ResetMostImportantFeedback() { m_most_important_feedback = 0; }

    // ---- Points, zone, path
    AIZone* GetZone() const { return m_zone; }
    void SetZone(AIZone* zone) { m_zone = zone; }
    // A different zone: stored, and the action time lowered by a random amount in [0, 1).
    void SwitchZone(AIZone* zone);
    // A different zone: stored, and the action time set so that the running behaviour's next
    // time check fires at once.
    void SwitchZoneNow(AIZone* zone);
    bool NeedRunToZone() const;
    AIAnimationPoint* GetAnimationPoint() const { return m_animation_point; }
    void SetAnimationPoint(AIAnimationPoint* point) { m_animation_point = point; }
    AIPointBase* GetBaseActionPoint() const { return m_base_action_point; }
    void SetBaseActionPoint(AIPointBase* point) { m_base_action_point = point; }
    SimpleListDynamic<int, 4, 0>* GetNearPoints() { return &m_near_points; }
    SimpleListDynamic<int, 4, 0>* GetHintPoints() { return &m_hint_points; }
    // The starting point of a freshly spawned bot (AIBotInitialObject.cpp): an enabled, free,
    // unlocked action point or cover linked to the character, or else to its spawner (one drawn
    // at random among several; null for none), and the zone linked to either.
    void GetInitialObject(BaseObject** point, BaseObject** zone);
    AIPathResult* GetPath() const { return m_path.get(); }
    // Takes ownership of the path; the old one is freed. With notify the bound behaviour hears of it.
    void SetPath(AIPathResult* path, bool notify);
    int32_t GetLastUsedCover() const { return m_last_used_cover; }
    void SetLastUsedCover(int32_t cover) { m_last_used_cover = cover; }
    void CoverAddBad(int32_t cover) { m_bad_covers.Add(cover); }
    bool CoverIsBad(int32_t cover) const;
    int8_t GetTransitionAngles() const { return m_transition_angles; }
    void SetTransitionAngles(int8_t angles) { m_transition_angles = angles; }
    int32_t GetTransitionMethod() const { return m_transition_method; }
    void SetTransitionMethod(int32_t method) { m_transition_method = method; }
    void SetTransition(int8_t angles, int32_t method);
    bool NeedTransition() const;
    bool NeedTransitionAngles() const { return m_transition_angles == 1 || m_transition_angles == 2; }

    // ---- Commands
    uint8_t GetScripted() const { return m_scripted; }
    void SetScripted(uint8_t mode) { m_scripted = mode; }
    bool IsFreeAI() const { return m_scripted == kFreeAI; }
    const SAIBotCommand& GetCommand() const { return m_command; }
    void CommandMove(TransformObject* target, bool stay);
    void CommandTurn(TransformObject* target, float value);
    void HWalkTo(TransformObject* target);
    void HRunTo(TransformObject* target);
    void HFireTo(TransformObject* target);
    void CommandDebug(int32_t unused, TransformObject* target);
    void HStop();
    void HAimTo(TransformObject* target);
    void HReload();
    // Hard script only: refills the magazine of the weapon in the character's hands.
    void HFakeReload();
    // A script's change of one value of the character's AI parameter set; the set's result code.
    int32_t SetXMLParameter(const char* name, const char* value);
    void ClearCommand();
    bool IsNewCommandSet() const { return (m_flags & kFlagNewCommand) != 0; }
    void ClearNewCommandFlag() { m_flags &= uint8_t(~kFlagNewCommand); }
    bool IsNextCommandFree() const { return (m_flags & kFlagNextCommandFree) != 0; }
    void SetNextCommandFree() { m_flags |= kFlagNextCommandFree; }
    void ClearNextCommandFree() { m_flags &= uint8_t(~kFlagNextCommandFree); }
    void StoredState_Save();
    bool StoredState_Is() const { return m_stored.stored; }
    void StoredState_Reset() { m_stored = SAIBotStoredState(); }
    void StoredState_LoadAndDoCommand();
    void SpecialAction_Start();
    void SpecialAction_End();
    // Runs (command type 3) to an action point the AI entities choose, which is locked for the bot:
    // an escape point away from the danger within the bot's zone (the nearest good one with
    // `NearestEscape`), or the best point to attack the target from. 0 when given, and 0 with
    // nothing done for a dead, hidden or frozen bot; 1 without an object or a free point
    // (AIBotPointOrders.cpp).
    int32_t Escape(TransformObject* danger);
    int32_t NearestEscape(TransformObject* danger);
    int32_t MoveToAttackingPoint(TransformObject* target);

    // ---- Action and alert
    uint8_t GetAction() const { return m_action; }
    void SetAction(uint8_t action) { m_action = action; }
    float GetActionTime() const { return m_action_time; }
    void IncActionTime(float dt) { m_action_time += dt; }
    void ResetActionTime() { m_action_time = 0.0f; }
    // The behaviour chooses anew, from a fresh clock.
    void ResetAction()
    {
        m_action = kActionNone;
        m_action_time = 0.0f;
    }
    float GetAlert() const { return m_alert; }
    bool IsAlert() const { return m_alert > 0.0f; }
    float Alert_GetTimer() const { return m_alert_timer; }
    void Alert_SetTimer(float seconds) { m_alert_timer = seconds; }
    void Alert_ResetTimer() { m_alert_timer = -1.0f; }
    bool Alert_IsTimer() const { return m_alert_timer > 0.0f; }
    bool Alert_IsLocked() const { return m_alert_locked; }
    void Alert_SetLock(bool locked) { m_alert_locked = locked; }
    void LockAlert() { m_alert_locked = true; }
    void UnlockAlert() { m_alert_locked = false; }

    // ---- Shooting and third-person combat
    int32_t GetShootChainCount() const { return m_shoot_count; }
    void SetShootCount(int32_t count) { m_shoot_count = count; }
    float GetShootWaitTime() const { return m_shoot_wait_time; }
    void SetShootWaitTime(float seconds) { m_shoot_wait_time = seconds; }
    bool GetUsePlayerCollisions() const { return m_use_player_collisions; }
    void UsePlayerCollisions(bool on) { m_use_player_collisions = on; }
    void EnableTPC() { m_tpc_mode = 1; }
    void DisableTPC() { m_tpc_mode = 0; }
    void UseAITPC() { m_tpc_mode = kTPCAsManager; }
    void EnableTPCAllowedOnlyInAttack() { m_tpc_only_in_attack = true; }
    void DisableTPCAllowedOnlyInAttack() { m_tpc_only_in_attack = false; }
    void EnableTPCCurrentAttack() { m_tpc_current_attack = true; }
    void DisableTPCCurrentAttack() { m_tpc_current_attack = false; }
    bool IsEnabledTPCCurrentAttack() const { return m_tpc_current_attack; }
    bool GetCanActivateTPC() const;

    // ---- Small memories
    uint32_t GetLastHitDamageSphereCRC() const { return m_last_damage_sphere; }
    const VECTOR3& GetLastNearHit() const { return m_last_near_hit; }
    float GetPlayerLastSeenTime() const { return m_player_last_seen_time; }
    // Copies the player last seen position; returns the seconds since.
    float GetPlayerLastSeenPos(VECTOR3* out) const;
    float GetCCCheckTime() const { return m_cc_check_time; }
    int32_t GetCCCheck() const { return m_cc_check; }
    void SetCCCheck(int32_t check);
    bool WasHit() const { return m_was_hit; }
    bool NeedTurnToTarget() const { return m_need_turn_to_target; }
    void SetNeedTurnToTarget(bool need) { m_need_turn_to_target = need; }
    void SetCloseCombatPeer(AIBot* peer) { m_close_combat_peer = peer; }
    // Returns the peer and forgets it.
    AIBot* GetCloseCombatPeer();
    uint8_t GetWaitFrames() const { return m_wait_frames; }
    void SetWaitFrames(uint8_t frames) { m_wait_frames = frames; }
    int32_t GetHitSoundEvent() const { return m_hit_sound_event; }
    int32_t GetAttackerCount() const { return m_attacker_count; }
    const SAIBotAttacker& GetAttacker(int i) const { return m_attackers[i]; }

    // ---- Queries and small services
    VECTOR3 GetPosition() const;
    VECTOR3 GetDirection() const;
    float GetSafeRadius() const;
    VECTOR3 GetRndPosition(float height) const;
    bool GetCurrentAimVector(VECTOR3* out) const;
    // The flat unit direction the character moves in, or faces while (nearly) still; zero for a
    // dead character or one with no flat facing.
    void GetMovementXZDirection(VECTOR3* out) const;
    // The base point's leave request (consumed); false without a point.
    bool NeedLeavePoint();
    void SetCollision(bool on, bool unused);
    bool IsCollisionEnabled() const;
    void ForceToPoint(const VECTOR3& position);
    void ForceToPoint(const VECTOR3& position, const VECTOR3& direction);
    void SlideToPoint(const VECTOR3& position);
    // The AI controller back to its plain state: no camera sync, speed factor 1, no added or forced
    // ground velocity; optionally its look-at off and a playing hit reaction replaced by the
    // controller's own state.
    void ResetControllerStates(bool stopLookAt, bool resetHit);
    static int32_t InverseStrafeType(int32_t strafe);
    int32_t GetInjury() const { return 0; }
    int32_t GetTransitionFeedback() const { return 0; }

    // ---- The step
    void AdvanceTime(float dt);
    void AdvanceTimeTilt(float dt);
    void UpdateTilt(float angle, float dt);
    void SetTilt(float tilt);
    float GetTilt() const { return m_tilt; }
    void Prediction_Update(float dt);
    void Prediction_GetPosition(VECTOR3* out) const { *out = m_predicted_position; }
    void Prediction_GetPosition(float t, VECTOR3* out) const;
    void Tracking_Enable();
    void Tracking_Update(float dt);
    void Tracking_Disable() { m_tracking_enabled = false; }
    bool Tracking_IsEnabled() const { return m_tracking_enabled; }
    const VECTOR3& Tracking_GetPosition(int i) const { return m_tracking[i]; }
    static int Tracking_GetPositionsCount() { return kTrackingPositions; }
    int32_t Tracking_GetIndex() const { return m_tracking_index; }
    void UpdateHits(float dt);
    void UpdatePlayerCloseSound();

    // ---- Targets
    bool MergeTargetArray(const SAIBotTargetItem* items, int8_t count);
    void EvalTargetArray();
    int SetBestTargetAsCurrent();
    bool SetPlayerAsCurrentTarget();
    bool IsCurrentTargetPlayer() const;
    bool HasTarget() const { return m_target_count != 0; }
    BaseActor* GetBestTarget() const;
    bool SetTarget(AIBot* other);
    TransformObject* GetTarget() const;
    void SetCustomTarget(TransformObject* target) { m_custom_target = target; }
    void ResetTarget();
    uint8_t GetEnemyPresence() const;
    float GetEnemyPresenceTime() const;
    BaseActor* GetNextRaycastTarget();
    void SetRaycastTargetResult(uint8_t presence);
    void UpdateTargetArray(float dt);
    int8_t GetTargetCount() const { return m_target_count; }
    int8_t GetCurrentTargetIndex() const { return m_current_target; }
    const SAIBotTargetEntry& GetTargetEntry(int i) const { return m_targets[i]; }
    float GetTimeOnCurrentTarget() const { return m_time_on_current_target; }
    void TargetFor_Inc() { ++m_targeted_by; }
    void TargetFor_Dec();
    int8_t GetTargetForCount() const { return m_targeted_by; }
    // The packed whole-unit offset of a target to the bot: ((dz * 1024) + dy) * 1024 + dx, each
    // offset truncated towards zero after clamping to `kMaxKeyOffset` (a non-number counts as 0).
    static int64_t PositionKey(const VECTOR3& offset);
    static constexpr float kMaxKeyOffset = 1048575.0f;

    // ---- Hits and reactions (AIBotHits.cpp)
    // Alert levels: below `kAlertNervous` calm, from it nervous, from `kAlertAlerted` alerted.
    static constexpr float kAlertNervous = 40.0f;
    static constexpr float kAlertAlerted = 80.0f;
    static constexpr float kAlertFull = 127.0f;
    // Sets the alert and raises "OnAlert" or "OnNervous" on the character when it crosses a level
    // upwards (only "OnAlert" for a jump over both); nothing while the alert is locked.
    void SetAlert(float alert);
    // Raises the alert, never lowers it; the lock does not stop it. A jump over both levels raises
    // "OnAlert" and then "OnNervous".
    void SetHigherAlert(float alert);
    void Alert() { SetAlert(kAlertFull); }
    // The manager's call when a shot or blast reaches the character; the zone does not matter.
    void ActorHit(BaseActor* attacker, AIHitZone zone);
    // A bullet struck at the position: near the character it is remembered and the behaviour told.
    void Hit(const VECTOR3& position);
    // The character's own bullet struck `object` (null: nothing) at `position` (null: the object's).
    void BulletFeedback(BaseObject* object, const VECTOR3* position);
    // A bullet of the character's struck no character within the last second.
    bool IsWallHit() const;
    // A damage sphere of the bot's animal touched the player: the strongest hit of the step is kept
    // for `DamagePlayer_Do`; hits soon after a full-strength one are weakened.
    void DamageSphereHit(uint32_t sphere, std::unique_ptr<DamageInfo> info);
    void DamagePlayer_Do();
    void DamagePlayer_Clear() { m_pending_player_damage.reset(); }
    const DamageInfo* GetPendingPlayerDamage() const { return m_pending_player_damage.get(); }
    // A waiting voice event gives way only to a prioritised, greater one; a hit's event wins.
    void SetSoundEvent(int32_t event);
    int32_t GetSoundEvent() const { return m_hit_sound_event != 0 ? m_hit_sound_event : m_sound_event; }
    void ClearSoundEvent() { m_sound_event = m_hit_sound_event = 0; }
    // A hit's zone sound (0 or 1; -1 none) as an immediate yell (AIBotVoicesSpeakers.cpp); the flags
    // (no yell, heavy hit) do not change it.
    void SendSoundEvent(int32_t zoneSound, bool noYell, bool heavy);

private:
    // The searches behind `Escape`, `NearestEscape` and `MoveToAttackingPoint`.
    enum PointSearch : uint8_t { kSearchEscape, kSearchNearestEscape, kSearchAttack };
    int32_t RunToChosenPoint(TransformObject* object, PointSearch search);
    // The alert event to the character.
    void SendAlertEvent(const char* event);
    // The attacker at elapsed 0, in its entry, a free one, or the most recent one's.
    void RememberAttacker(BaseActor* attacker);

    // The counts of the current target's character: lowered when the bot lets it go, raised when
    // it takes it.
    void ReleaseCurrentTarget();
    void TakeCurrentTarget();
    void ReleaseTargetCount(BaseActor* target) const;
    void TakeTargetCount(BaseActor* target) const;
    // The manager's bot that drives the character; null for a player or a character without one.
    AIBot* BotOf(const BaseActor* actor) const;
    AIPlayerTracking* PlayerTracking() const;
    float ScoreTarget(int i) const;
    // The low-level behaviour goes without a word to it (a respawn), or is unbound properly.
    void ForgetBehaviour() { m_behaviour = nullptr; }
    void UnbindBehaviour() { SetBehaviour(nullptr, 0); }
    void UnbindHLBehaviour();
    void StopController(int32_t stage);
    void HideCharacter(bool clean, bool drop);
    // The record's tail after the "full record follows" flag.
    bool SaveFullRecord(scStream& stream);
    bool LoadFullRecord(scStream& stream);
    bool SaveTargets(scStream& stream);
    bool LoadTargets(scStream& stream);
    bool SaveBehaviours(scStream& stream);
    bool LoadBehaviours(scStream& stream);
    // The behaviour classes: binding a saved type (null when no class serves it) and their records.
    AIBehaviour* BindSavedBehaviour(int32_t type);
    AIHLBehaviour* BindSavedHLBehaviour(uint8_t type);
    bool SaveBehaviourRecord(scStream& stream);
    bool LoadBehaviourRecord(scStream& stream);
    bool SaveHLBehaviourRecord(scStream& stream);
    bool LoadHLBehaviourRecord(scStream& stream);
    // What the bound behaviour answers: its feedback (20 without one) and its queries (0).
    int32_t BehaviourFeedback() const;
    int32_t QueryBehaviour(uint8_t what) const;
    // The mood behaviour's say on a hit animation: true when it handles it (false without one).
    bool HLBehaviourTakesHitAnimation();
    // The mood hears that the character was hit.
    void HLBehaviourOnActorHit();
    // The bound behaviours' steps; the low-level one answers false when none is bound.
    void AdvanceHLBehaviour(float dt);
    bool AdvanceBehaviour(float dt);
    // The point classes as level objects (commands and the record's object references).
    static TransformObject* PointTransform(AIPointBase* point);
    static TransformObject* PointTransform(AIAnimationPoint* point);
    static AIPointBase* ObjectAsPoint(BaseObject* object);
    static AIAnimationPoint* ObjectAsAnimationPoint(BaseObject* object);

    // The character's controller in the classes the behaviours ask for, several times a step: cast
    // again only when the controller changes (its address or its class).
    struct ControllerCasts {
        ActorController* of = nullptr;
        const std::type_info* type = nullptr;
        csControllerActor* actor = nullptr;
        csControllerActorAI* ai = nullptr;
        csControllerAnimal* animal = nullptr;
    };
    const ControllerCasts& Casts() const;

    AI* m_manager;
    BaseActor* m_actor = nullptr;
    mutable ControllerCasts m_controller_casts;
    int32_t m_index;
    AISpawner* m_spawner = nullptr;
    bool m_ready_to_respawn = true;
    uint8_t m_hl_state = kHLScript;
    uint8_t m_hl_behaviour_alert[3] = {1, 2, 3};
    AIHLBehaviour* m_hl_behaviour = nullptr;
    AIBehaviour* m_behaviour = nullptr;
    int8_t m_current_target = -1;
    BaseObject* m_primary_target = nullptr;
    AIZone* m_zone = nullptr;
    AIAnimationPoint* m_animation_point = nullptr;
    std::unique_ptr<AIPathResult> m_path;
    uint8_t m_scripted = kFreeAI;
    AIPointBase* m_base_action_point = nullptr;
    SimpleListDynamic<int, 4, 0> m_near_points;
    int32_t m_feedback = 0;
    AIBot* m_close_combat_peer = nullptr;
    uint8_t m_flags = kFlagEnabled;
    uint8_t m_frames_without_behaviour = 0;
    SAIBotCommand m_command;
    int32_t m_shoot_count = kDefaultShootCount;
    float m_shoot_wait_time = 0.0f;
    uint8_t m_frozen = 0;
    float m_damage_sphere_timer = kLongAgo;
    uint32_t m_last_damage_sphere = 0;
    std::unique_ptr<DamageInfo> m_pending_player_damage;
    // The pending damage was weakened; the spheres of the same step share its strength.
    bool m_pending_damage_weakened = false;
    uint32_t m_attack_movement = kAttackRun;
    bool m_use_player_collisions = false;
    uint8_t m_tpc_mode = kTPCAsManager;
    bool m_tpc_only_in_attack = true;
    uint8_t m_action = kActionNone;
    float m_action_time = 0.0f;
    float m_alert = 0.0f;
    float m_alert_timer = -1.0f;
    int8_t m_transition_angles = 0;
    int32_t m_transition_method = -1;
    bool m_alert_locked = false;
    SAIBotTargetEntry m_targets[kMaxTargets];
    int8_t m_target_count = 0;
    int8_t m_next_raycast_target = 0;
    int8_t m_targeted_by = 0;
    float m_time_on_current_target = kNoTargetTime;
    TransformObject* m_custom_target = nullptr;
    SAIBotAttacker m_attackers[kMaxAttackers];
    int8_t m_attacker_count = 0;
    SimpleListDynamic<int, 4, 0> m_bad_covers;
    int32_t m_last_used_cover = -1;
    VECTOR3 m_player_last_seen_pos{0.0f, 0.0f, 0.0f};
    float m_player_last_seen_time = kLongAgo;
    float m_bullet_feedback_time = kLongAgo;
    bool m_bullet_feedback_from_actor = true;
    float m_cc_check_time = kLongAgo;
    int32_t m_cc_check = -1;
    bool m_was_hit = false;
    bool m_need_turn_to_target = false;
    float m_tilt = 0.0f;
    bool m_tilt_set = false;
    SimpleListDynamic<int, 4, 0> m_hint_points;
    VECTOR3 m_tracking[kTrackingPositions] = {};
    int32_t m_tracking_index = 0;
    float m_tracking_timer = 0.0f;
    bool m_tracking_enabled = false;
    BaseActor* m_player = nullptr;
    VECTOR3 m_last_near_hit{0.0f, 0.0f, 0.0f};
    VECTOR3 m_previous_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_predicted_position{0.0f, 0.0f, 0.0f};
    bool m_tpc_current_attack = true;
    bool m_player_close_sound_played = false;
    int32_t m_frames_to_after_load = 0;
    SAIBotStoredState m_stored;
    int32_t m_most_important_feedback = 0;
    uint8_t m_wait_frames = 0;
    int32_t m_sound_event = 0;
    int32_t m_hit_sound_event = 0;
    SAIBotFreezeRecord m_freeze;
};
