// AIBehaviourAttackOpenSpaceAnimal.h: the ranged attack of an animal that keeps its ground.
//
// The animal turns to face its target (standing still, first with a turn transition whose own
// travel is taken out of the aim when the clip carries its pin bone), aims for a while, and plays
// the template's attack animation in chains of shots separated by waits. The weapon's shot
// (`WeaponShoot`) spends one shot of the chain; once the chain is spent, a new one starts only
// when the bot's shot wait has run out. A finished attack animation sends "OnShot" to the
// character and to its spawner. A free animal shoots only at a target it sees (presence above
// "seen") with a sighting under 0.3 s old, and stands still while its sighting is below "seen" or
// older than 3 s; a hard-scripted one shoots regardless. Without a target the animal
// stops, reports feedback 18 once and idles (status done) until a target comes back.
//
// A loaded record is outside input: a state no step handles or an aim flag that is not a bool
// fails the load.
//
// Files: AIBehaviourAttackOpenSpaceAnimal.cpp (start, parameters, aiming and shooting, the record),
// AIBehaviourAttackOpenSpaceAnimalTurn.cpp (the turn transition towards the target). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"
#include "controllers/ControllerActor.h"

class csControllerActorAI;
class TransformObject;
struct AIAttackOpenSpaceAnimalParams;

class AIBehaviourAttackOpenSpaceAnimal : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_START = 0,
        STATE_AIM_AND_ATTACK = 1,
        STATE_UNUSED = 2,
        STATE_TURN_TO_TARGET = 3,
        STATE_TURNING = 4,
        STATE_NO_TARGET = 5,
        STATE_SHOT_PLAYING = 6,
    };

    static constexpr float kStartMaxDistance = 1000.0f;
    static constexpr const char* kShotEvent = "OnShot";
    // The standing stage the animal attacks in.
    static constexpr int32_t kStandStage = 2;

    explicit AIBehaviourAttackOpenSpaceAnimal(AI* owner) : AIBehaviour(owner, AIBT_ATTACK_OPEN_SPACE_ANIMAL) {}

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void SetParamFloat(uint32_t command, float value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    bool CanShootFromPosition() override { return true; }
    bool CanShootFromPositionTo(const VECTOR3*) override { return true; }
    void WeaponShoot() override { --m_shots_left; }

    int32_t GetState() const { return m_state; }
    bool IsAimReady() const { return m_aim_ready; }
    float GetAimTimer() const { return m_aim_timer; }
    float GetMaxDistance() const { return m_max_distance; }
    float GetShotWait() const { return m_shot_wait; }
    int32_t GetShotsLeft() const { return m_shots_left; }
    bool IsTurning() const { return m_turning; }

private:
    static constexpr int32_t kPlayOnce = 1;
    static constexpr uint8_t kNoStateField = 255;

    csControllerActor* Controller() const;
    csControllerActorAI* ControllerAI() const;
    void StepStart();
    void StepAimAndAttack(float dt, bool hard, bool close);
    void StepNoTarget();
    void StepShotPlaying();
    // ---- AIBehaviourAttackOpenSpaceAnimalTurn.cpp
    void StepTurnToTarget();
    void StepTurning(float dt);
    // The turn animation's scheduled yaw step while its clip is inside the turn window; the step
    // is added to `fromYaw`. False when no step was made.
    bool ScheduledTurn(float dt, float fromYaw);
    // The turn window and yaws of the transition the request selects (none: no scheduled turn):
    // towards `d`, or towards the aim from where the clip's pin bone ends when it has one.
    void ScheduleTurn(const sChangeStateStruct& request, const VECTOR3& aim, VECTOR3 d,
                      const VECTOR3& sectorDirection);

    const AIAttackOpenSpaceAnimalParams* m_section = nullptr;
    int32_t m_state = STATE_START;
    int32_t m_reserved1 = 0;
    int32_t m_reserved2 = 0;
    float m_aim_timer = 0.0f;
    bool m_aim_ready = false;
    float m_reserved3 = 0.0f;
    int32_t m_feedback = AIFM_NONE;
    bool m_turning = false;
    float m_turn_start = 0.0f;
    float m_turn_end = 0.0f;
    float m_turn_time_left = 0.0f;
    float m_turn_target_yaw = 0.0f;
    float m_turn_current_yaw = 0.0f;
    float m_tracked_target_yaw = 0.0f;
    float m_shot_wait = 0.0f;
    int32_t m_shots_left = 0;
    uint8_t m_spare = 0;
    float m_max_distance = kStartMaxDistance;
};
