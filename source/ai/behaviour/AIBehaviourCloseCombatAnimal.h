// AIBehaviourCloseCombatAnimal.h: the close fight of an animal: it runs at its target and attacks
// it at close range.
//
// By distance and the weights of the template's "close_fight_animal" section it picks one of four
// attacks: an attack from the run, a damage run, a ranged leap or a standing attack. It approaches
// turning at a limited rate (or with a turn animation first), commits to a straight charge once
// lined up, notices when it stalls or its straight way is blocked, strikes through the
// controller's close fight, lets the player defend after some hits, and pauses after each attack
// before the next standing attack. The character hears "OnCloseCombatStarted" at each attack start
// and "OnCloseCombatFinished" at each end; the manager's count of attacking animals follows the
// same starts and ends (and an unbinding in the middle of an attack ends it too). A target that is
// gone, dead or hidden ends the behaviour, which then unbinds itself.
//
// A loaded record is outside input: a state, attack choice, stage index or close-fight action out
// of its range fails the load.
//
// Not here: the manager does not yet push the player out of the way at very close range. A grenade
// in flight holds the player's defense back.
//
// Files: AIBehaviourCloseCombatAnimal.cpp (start, parameters, the small states),
// AIBehaviourCloseCombatAnimalMove.cpp (approach, stalls and turns),
// AIBehaviourCloseCombatAnimalStrike.cpp (the attack choice, the strike range, attacks, squawks and
// the player's defense), AIBehaviourCloseCombatAnimalSave.cpp (the record). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"
#include "controllers/ControllerActor.h"

class BaseActor;
class TransformObject;
class csControllerActorAI;
class csControllerActorPlayer;
struct AICloseFightAnimalParams;

class AIBehaviourCloseCombatAnimal : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_CHOOSE = 0,
        STATE_APPROACH = 1,
        STATE_STRIKE_RANGE = 2,
        STATE_FINISH = 3,
        STATE_UNBIND = 4,
        STATE_TURN_TO_TARGET = 5,
        STATE_MOVING_TURN = 6,
        STATE_STANDING_TURN = 7,
        STATE_AFTER_DEFENSE = 8,
        STATE_ATTACKING = 9,
        STATE_BLOCKED = 10,
        STATE_PAUSE = 11,
        STATE_SQUAWK = 12,
        STATE_STALLED = 13,
        STATE_TURN_FIRST = 14,
        STATE_TURN_PLAYING = 15,
        STATE_COUNT = 16,
    };
    enum AttackChoice : int32_t {
        ATTACK_FROM_RUN = 0,
        ATTACK_DAMAGE_RUN = 1,
        ATTACK_STAND = 2,
        ATTACK_RANGED = 3,
    };
    // `Query`: is the animal busy with an attack run or a strike?
    static constexpr uint8_t kQueryAttacking = 1;
    static constexpr float kNoClosest = 1000000.0f;

    explicit AIBehaviourCloseCombatAnimal(AI* owner);

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    int Query(uint8_t question) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    // The attack for a squared distance to the target, by the section's distances and weights.
    static int32_t ChooseCloseFightAttack(const AICloseFightAnimalParams& section, float distanceSq);
    // Where the player gets up after a defense: of the attack start and (with tracking on) the
    // bot's tracked positions, the one whose distance to the player is nearest the ranged minimum
    // (at least 3); the attack start wins ties.
    VECTOR3 GetDefenseRespawnPosition(const VECTOR3& player) const;

    int32_t GetState() const { return m_state; }
    int32_t GetAttackChoice() const { return m_attack_choice; }
    int32_t GetDefenseCounter() const { return m_defense_counter; }
    int32_t GetStageIndex() const { return m_stage_index; }
    uint32_t GetMovementCommand() const { return m_movement_command; }
    bool IsCommitted() const { return m_committed; }
    float GetWait() const { return m_wait; }
    float GetTurnFactor() const { return m_turn_factor; }
    const AICloseFightAnimalParams* GetSection() const { return m_section; }

private:
    static constexpr float kStallCheck = 0.5f;
    // Less than 0.2 m (squared) in a stall check is a stall.
    static constexpr float kStallMoveSq = 0.04f;
    // The target must have moved this far (squared) before a stalled animal tries again.
    static constexpr float kStallTargetMovedSq = 0.25f;
    static constexpr float kCommitCheck = 1.0f;
    static constexpr float kCommitStillSq = 0.25f;
    static constexpr float kAlignedAngle = 0.1f;
    static constexpr float kMaxTurnFactor = 10.0f;
    static constexpr float kSlowDownRate = 0.3f;
    static constexpr float kSpeedUpRate = 0.1f;
    static constexpr float kMinSpeedShare = 0.5f;
    static constexpr float kMaxSpeedShare = 1.0f;
    // Within 6 m the approach switches its movement without a transition.
    static constexpr float kNoTransitionRangeSq = 36.0f;
    // Backing off from the target turns the animal harder.
    static constexpr float kRecedeTurnGain = 10.0f;
    // Closer than this (squared, 0.8 m) in the strike range, players in the way are pushed aside.
    static constexpr float kPushPlayerDistanceSq = 0.64f;
    static constexpr float kBreakOffAfterLongSquawk = 0.3f;
    static constexpr float kPercent = 100.0f;
    static constexpr uint8_t kNoStateField = 255;
    static constexpr uint8_t kNoSavedAngles = 255;
    static constexpr int32_t kTransitionMethodTurn = 1;
    static constexpr int32_t kSoundKeyAttack = 2;
    static constexpr int32_t kTurnSpecialType = 1;
    static constexpr int32_t kMaxStageIndex = 4;
    static constexpr int32_t kAimOn = 1;
    // `RandomPick3` (fall, defense, no action).
    static constexpr int32_t kPickFall = 0;
    static constexpr int32_t kPickDefense = 1;
    // A step runs at most this many states one after the other (the choose-turn-choose chain is
    // the longest).
    static constexpr int kMaxStatesPerStep = 4;

    // ---- AIBehaviourCloseCombatAnimal.cpp
    csControllerActorAI* Controller() const;
    // One state's step; true when the new state runs again in the same step.
    bool StepState(float dt, TransformObject* target, float d);
    void StepChoose(float d);
    bool StepTurnFirst(TransformObject* target);
    void StepStalled(float dt, TransformObject* target);
    void StepBlocked(TransformObject* target);
    void StepPause(float dt);
    void StepAfterDefense();
    void ResetApproach();
    void ReApproach();
    // The ended attack: the pause that follows it, the event and the manager's count.
    void EndAttack();
    void SendEvent(const char* event) const;
    bool IsLineBlocked(TransformObject* target) const;
    bool PlayerPlaysDefense() const;
    void PlayIdleUnlessPlaying() const;
    // Walk (1) for the walk command, run (2) otherwise.
    int32_t ApproachMovement() const;
    // Movement type, stage index, no move or turn direction, no aim.
    sChangeStateStruct Request(int32_t movementType, int32_t turn) const;
    // ---- AIBehaviourCloseCombatAnimalMove.cpp
    bool StepApproach(float dt, TransformObject* target, float d);
    void RunStep(float dt, float d);
    void SendApproachRequest(bool ifNeeded);
    void Commit();
    // Turns the controller towards the target at step radians a step; true when lined up.
    bool TurnTowards(TransformObject* target, float step, bool factorRamp, float dt);
    void StepTurnToTarget(TransformObject* target);
    void StepTurnPlaying(float dt, TransformObject* target);
    // The scheduled turn of a transition from its description; false without one.
    bool ScheduleTurn(const sChangeStateStruct& request, const VECTOR3& towards, const VECTOR3& sector);
    // ---- AIBehaviourCloseCombatAnimalStrike.cpp (also the public attack choice and respawn point)
    void StepStrikeRange(float dt, TransformObject* target, float d);
    void StepAttacking(float dt, TransformObject* target);
    void StepSquawk(float dt, TransformObject* target, float d);
    // "OnCloseCombatStarted", the controller's close fight and the manager's count; true when
    // the fight started.
    bool StartAttack(int32_t action);
    void FallbackAttack();
    void OfferPlayerDefense(TransformObject* target);
    bool RunAwayMaybe();
    void SetPlayerCloseCombatTime(float seconds) const;

    int32_t m_state = STATE_CHOOSE;
    int32_t m_feedback = AIFM_NONE;
    const AICloseFightAnimalParams* m_section = nullptr;
    uint32_t m_movement_command = AIBC_MOVE_RUN;
    uint8_t m_saved_transition_angles = 255;
    float m_wait = 0.0f;
    bool m_reserved_flag = false;
    bool m_turning = false;
    float m_turn_start = 0.0f;
    float m_turn_end = 0.0f;
    float m_turn_time_left = 0.0f;
    float m_turn_target_yaw = 0.0f;
    float m_turn_current_yaw = 0.0f;
    float m_tracked_yaw = 0.0f;
    float m_turn_factor = 1.0f;
    float m_closest = kNoClosest;
    bool m_look_at_unknown = false;
    bool m_squawk_allowed = true;
    bool m_turn_first = false;
    uint8_t m_stage_index = 0;
    VECTOR3 m_attack_start{0.0f, 0.0f, 0.0f};
    VECTOR3 m_charge_origin{0.0f, 0.0f, 0.0f};
    VECTOR3 m_commit_position{0.0f, 0.0f, 0.0f};
    bool m_committed = false;
    bool m_squawked = false;
    bool m_running = false;
    float m_commit_timer = 0.0f;
    VECTOR3 m_stall_position{0.0f, 0.0f, 0.0f};
    float m_stall_timer = 0.0f;
    VECTOR3 m_stall_target{0.0f, 0.0f, 0.0f};
    int32_t m_attack_choice = ATTACK_DAMAGE_RUN;
    int32_t m_stand_action = 1;
    int32_t m_run_action = 0;
    int32_t m_ranged_action = 2;
    int32_t m_defense_counter = 0;
    int32_t m_reserved[3] = {0, 0, 0};
};
