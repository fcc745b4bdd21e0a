// AICoverPoint.h: AI points at which one bot hides and fights: `AICoverBase`, what every cover
// has, and `AICoverStatic`, the cover that level designers place (object type 77).
//
// A cover tells whether it still protects its bot against an enemy at a position (horizontal
// ranges, a firing arc between two bounds, the attack positions that face the enemy and have a line
// of fire to it), keeps what the cover searches hold against it (influence of one update's stamp,
// penalty time that runs down) and carries out the fire commands of its bot's behaviour while the
// bot is in place: aimed shot, blind shot, reload, two peeks and two idle fidgets, through the
// character's controller. A command whose switch ("Shoot", "Blind Shoot") is off stays pending.
//
// Guarantees: an attack position without a record for the cover's stage is skipped everywhere; a
// cover without shooting positions offers none (255). The save record carries the base's items in
// the placed cover too (influence, its stamp, the penalty time, and in use the aim target), so a
// load keeps them; a saved aim target that is not a placed object is read as none.
//
// Files: AICoverPoint.cpp (validity, bounds, influence, line of fire), AICoverPointCommands.cpp
// (entering, commands, aiming), AICoverPointSave.cpp (save records), AICoverPointProperties.cpp
// (editor properties). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIPointBase.h"

// Cover commands: the pending bits a behaviour sets, the running one the cover accepted.
enum eAICoverCommand : int32_t {
    AICC_SHOOT = 1,
    AICC_SHOOT_BLIND = 2,
    AICC_RELOAD = 4,
    AICC_LOOK_SHORT = 8,
    AICC_LOOK_LONG = 16,
    AICC_IDLE = 32,
    AICC_IDLE_SHORT = 64,
};

// What `CheckValidity` answers for a cover.
enum eAICoverValidity : int32_t {
    AICV_VALID = 0,
    AICV_TOO_CLOSE = 1,
    AICV_TOO_FAR = 2,
    AICV_OUTSIDE_ARC = 3,
};

class AICoverBase : public AIPointBase {
public:
    static constexpr float kEnterDistance = 1.73f;
    static constexpr int32_t kUsefulCovers = 4;
    static constexpr int32_t kInfluenceLimit = 127;

    AICoverBase();
    ~AICoverBase() override;

    // ---- BaseObject and its chain
    // The base update, then the penalty runs down.
    void AdvanceTime(float dt) override;
    // The point base's record, then influence, stamp, penalty and, in use, the aim target.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;

    // ---- The point's operations
    bool CanUnregisterFromAdvanceTime() override { return !m_user_bot && m_penalty_time == 0.0f; }
    float GetEnterDistance(AIBot*) override { return kEnterDistance; }
    // Kind 8: "NotValid-EnemyArcClose"; kind 16: "NotValid-EnemyFar"; others as the point base.
    EAIPointEventHandling GetEventHandling(uint8_t kind) override;
    bool GetSpawn() override { return m_spawn; }
    virtual void GetNextShootingPosition(int32_t&, VECTOR3&) {}
    // True while the target is hidden from every attack position ("hidden").
    virtual bool RaycastShootingPositions(uint32_t /*mask*/, const VECTOR3& /*target*/) { return false; }

    // ---- Influence of the AI entities' map, valid for one stamp
    void SetInfluence(int8_t value, uint16_t stamp);
    // A new stamp starts again from the value; the same stamp adds, limited to +-127.
    void AddInfluence(int8_t value, uint16_t stamp);
    int8_t GetInfluence(uint16_t stamp) const { return stamp == m_influence_stamp ? m_influence : 0; }
    void ResetInfluence() { m_influence_stamp = 0; }

    void AddPenaltyTime(float seconds) { m_penalty_time += seconds; }
    float GetPenaltyTime() const { return m_penalty_time; }
    // Slots 0..3; others are ignored (and read as -1 / 0).
    void SetUsefulCoverIndex(int32_t slot, int32_t cover, float distanceSq);
    int32_t GetUsefulCoverIndex(int32_t slot) const;
    float GetUsefulCoverDistance(int32_t slot) const;

    // ---- Requests of the bot's behaviour (each sets its pending bit)
    void Shoot() { SendCommand(AICC_SHOOT); }
    void ShootBlind() { SendCommand(AICC_SHOOT_BLIND); }
    void Reload() { SendCommand(AICC_RELOAD); }
    void LookShort() { SendCommand(AICC_LOOK_SHORT); }
    void LookLong() { SendCommand(AICC_LOOK_LONG); }
    void SetAimTarget(TransformObject* target) { m_aim_target = target; }
    TransformObject* GetAimTarget() const { return m_aim_target; }
    uint32_t GetShootingPositions() const { return m_shooting_positions; }
    // The shots fired from the cover since the level began (those the weapon refused are not
    // among them): the fighting behaviour counts its chains by them.
    uint32_t GetShotsFired() const { return m_shots_fired; }
    uint32_t GetFacingPositions() const { return m_facing_positions; }

    // The attack positions' display names for the editor's "Attacks" flags.
    static void FillCallbackAttacksPos(const char**& names, int32_t& count);

    // ---- Properties
    bool getSpawn() const { return m_spawn; }
    void setSpawn(const bool& on) { m_spawn = on; }
    float GetMaxWaitTime() const { return m_max_wait_time; }
    void setMaxWaitTime(const float& seconds) { m_max_wait_time = seconds; }
    void SetMaxWaitTime(float seconds) { m_max_wait_time = seconds; }
    bool CanUseFreeAI() const { return m_can_use_free_ai; }
    void setCanUseFreeAI(const bool& on) { m_can_use_free_ai = on; }
    uint32_t getAttacks() const { return m_attacks; }
    void setAttacks(const uint32_t& mask) { m_attacks = mask; }
    int32_t getEventEnemyFar() const { return m_enemy_far_handling; }
    void setEventEnemyFar(const int32_t& value) { m_enemy_far_handling = value; }
    int32_t getEventEnemyArcClose() const { return m_enemy_arc_close_handling; }
    void setEventEnemyArcClose(const int32_t& value) { m_enemy_arc_close_handling = value; }

protected:
    // Whether attack position `pos` (16..31) is in the mask.
    static bool HasAttackPos(uint32_t mask, int32_t pos) { return (mask >> (pos - kFirstAttackPos)) & 1u; }
    static uint32_t AttackBit(int32_t pos) { return 1u << (pos - kFirstAttackPos); }

    TransformObject* m_aim_target = nullptr;
    bool m_spawn = false;
    float m_max_wait_time = 999.0f;
    bool m_can_use_free_ai = true;
    uint32_t m_attacks = 0;
    uint32_t m_shooting_positions = 0;
    uint32_t m_facing_positions = 0;
    uint32_t m_shots_fired = 0;
    float m_penalty_time = 0.0f;
    int32_t m_useful_covers[kUsefulCovers] = {-1, -1, -1, -1};
    float m_useful_cover_distances[kUsefulCovers] = {};
    int32_t m_enemy_far_handling = AIPEH_NEXT_POINT;
    int32_t m_enemy_arc_close_handling = AIPEH_NEXT_POINT;
    int8_t m_influence = 0;
    uint16_t m_influence_stamp = 0;

private:
    void DeclareCoverBaseProperties();
};

// One edge of a placed cover's firing arc (index 0 left, 1 right).
struct AICoverBound {
    float pos_x = 0.0f;
    float pos_z = 0.0f;
    float angle = 0.0f;  // degrees
    float dir_x = 0.0f;
    float dir_z = 0.0f;
};

class AICoverStatic : public AICoverBase {
public:
    // Half the width of the cover's front, and how far behind its point the bounds start.
    static constexpr float kBoundHalfWidth = 0.6f;
    static constexpr float kBoundBack = -0.2f;
    // The head of a character behind a plain cover: crouched (stage 3) or standing.
    static constexpr float kCrouchedHead = 0.9f;
    static constexpr float kStandingHead = 1.7f;
    static constexpr int32_t kCrouchStage = 3;
    // Seconds in place without a shot after which the long idle may play.
    static constexpr float kLongIdleAfter = 5.0f;
    // The collision mask of the AI manager's line-of-fire test of covers.
    static constexpr uint32_t kLineOfFireMask = 0x860020u;

    AICoverStatic();
    ~AICoverStatic() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    const char* getObjTypeName() override { return "AICoverStatic"; }
    void Initialize() override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    int LoadPhase2() override;
    // The cover's update, then the user's aim follows the target.
    void AdvanceTime(float dt) override;
    // The cover base's record, then, in use, the sub-animation flag and the idle timer.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;

    // ---- The point's operations
    void ResetBot() override;
    void Enter(AIBot* bot, AIPointBase* from, eMoveDirectionType direction) override;
    eAIPointValidity CheckValidity(const VECTOR3& enemy) override;
    float GetPointRange() override { return m_range_inner; }
    // False while a reload or a peek runs.
    bool IsFinished() override;
    bool GetUseEnter() override { return m_use_enter; }
    EAITransitionMethod GetUseLeave() override { return m_use_leave ? AITM_TRANSITION : AITM_NONE; }
    void PrepareEnterPosition() override;
    void PrepareEnterStage() override;
    bool ProcessCommands(float dt) override;
    void CommandFinished() override;
    bool RaycastShootingPositions(uint32_t mask, const VECTOR3& target) override;
    // The next idle fidget request in 0.1 to 0.4 s.
    virtual void ResetIdleTime();

    // The bounds from the current matrix: their positions, and the direction turned by the angles.
    void UpdateBounds();
    const AICoverBound& GetBounds(int32_t index) const { return m_bounds[index & 1]; }
    // A shooting position into which the controller has a transition (the state merged into its
    // actual one; with `usePositionStage` the position's own stage); 255 when none, or the last
    // tried with `force`.
    int32_t GetRandomAttackPos(sChangeStateStruct* state, bool usePositionStage, bool force, bool keepCurrent);
    bool IsSubAnimationPlaying() const { return m_sub_animation; }
    float GetIdleTimer() const { return m_idle_timer; }
    float GetTimeWithoutShooting() const { return m_time_without_shooting; }
    // Where an attack position's line of fire starts, and where a character behind a plain cover
    // has its head.
    VECTOR3 LineOfFirePoint(const struct AIAttackPosInfo& info) const;
    VECTOR3 HeadPoint() const;

    // ---- Properties
    bool getShootEnabled() const { return m_shoot_enabled; }
    void setShootEnabled(const bool& on) { m_shoot_enabled = on; }
    bool getBlindShootEnabled() const { return m_blind_shoot_enabled; }
    void setBlindShootEnabled(const bool& on) { m_blind_shoot_enabled = on; }
    bool getUseEnter() const { return m_use_enter; }
    void setUseEnter(const bool& on) { m_use_enter = on; }
    bool getUseLeave() const { return m_use_leave; }
    void setUseLeave(const bool& on) { m_use_leave = on; }
    float GetRangeInner() const { return m_range_inner; }
    float getRangeInner() const { return m_range_inner; }
    void setRangeInner(const float& range) { m_range_inner = range; }
    float GetRangeOuter() const { return m_range_outer; }
    float getRangeOuter() const { return m_range_outer; }
    void setRangeOuter(const float& range) { m_range_outer = range; }
    float getEnterShootProbability() const { return m_enter_shoot_probability; }
    void setEnterShootProbability(const float& percent) { m_enter_shoot_probability = percent; }
    float GetAngle1() const { return m_bounds[0].angle; }
    float getAngle1() const { return m_bounds[0].angle; }
    void SetAngle1(const float& degrees);
    float GetAngle2() const { return m_bounds[1].angle; }
    float getAngle2() const { return m_bounds[1].angle; }
    void SetAngle2(const float& degrees);
    float getDummyArc() const { return m_dummy_arc; }
    void setDummyArc(const float& arc) { m_dummy_arc = arc; }
    float getDummyAngle() const { return m_dummy_angle; }
    void setDummyAngle(const float& angle) { m_dummy_angle = angle; }

private:
    void DeclareCoverStaticProperties();
    // Accepting a fire command ends any sub-animation.
    void AcceptFire(eAICoverCommand command);
    // The fire step of a running shot: true when a shot command ran.
    bool ProcessRunningShot();
    void ProcessPendingShot();
    void ProcessIdleAction(float dt);
    void ProcessSubAnimations(float dt);
    bool ProcessInstantReload();
    // The enter position on an attack position's placement.
    VECTOR3 PlacementPosition(const struct AIAttackPosInfo& info) const;
    // The aim follows the target while the bot is in.
    void AdvanceAiming();

    bool m_shoot_enabled = true;
    bool m_blind_shoot_enabled = true;
    bool m_use_enter = true;
    bool m_use_leave = true;
    float m_range_inner = 4.0f;
    float m_range_outer = 20.0f;
    float m_shot_change_timer = 1.0f;
    float m_idle_action_timer = 0.5f;
    float m_enter_shoot_probability = 50.0f;
    float m_idle_timer = 0.2f;
    bool m_sub_animation = false;
    AICoverBound m_bounds[2];
    float m_dummy_arc = 60.0f;
    float m_dummy_angle = 0.0f;
    float m_time_without_shooting = 0.0f;
};
