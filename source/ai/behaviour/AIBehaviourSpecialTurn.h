// AIBehaviourSpecialTurn.h: a script's turn order. The bot turns towards a point with 90-degree
// turn animations ("turn_l", "turn_r"; two of them for a point behind), stands in idle until the
// wait time has passed since the turn began, plays a final turn ("turn_l_final", "turn_r_final")
// towards the point unless it lies ahead, and then raises "OnTurnFinished" on the character, once,
// with the object the order gave (command 0x80000019). It then reports `AIBS_DONE` until it is
// replaced.
//
// The record is the base record alone (the base's save and load, whose results it keeps): a loaded
// turn starts again from its first step. Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"

class csControllerActorAI;

class AIBehaviourSpecialTurn : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_START = 0,
        STATE_TURNING = 1,
        STATE_WAITING = 2,
        STATE_FINAL_TURN = 3,
        STATE_DONE = 4,
    };

    static constexpr const char* kTurnLeft = "turn_l";
    static constexpr const char* kTurnRight = "turn_r";
    static constexpr const char* kFinalLeft = "turn_l_final";
    static constexpr const char* kFinalRight = "turn_r_final";
    static constexpr const char* kFinishedEvent = "OnTurnFinished";

    explicit AIBehaviourSpecialTurn(AI* owner) : AIBehaviour(owner, AIBT_SPECIAL_TURN) {}

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void SetParamFloat(uint32_t command, float value) override;
    void SetParamObject(uint32_t command, BaseObject* object) override;
    void AdvanceTime(float dt) override;

    int32_t GetState() const { return m_state; }
    uint32_t GetFlags() const { return m_flags; }
    int32_t GetTurnsLeft() const { return m_turns_left; }
    const char* GetTurnCategory() const { return m_turn_category; }
    const VECTOR3& GetTargetPoint() const { return m_target_point; }
    float GetWaitTime() const { return m_wait_time; }
    float GetTargetYaw() const { return m_target_yaw; }

private:
    static constexpr int32_t kPlayOnce = 1;
    // Direction sectors (see AIBehaviourMoves.h).
    static constexpr uint32_t kAhead = 0;
    static constexpr uint32_t kFirstSide = 2;
    static constexpr uint32_t kBehind = 4;
    static constexpr uint32_t kOtherSide = 6;

    csControllerActorAI* Controller() const;
    // The flattened, normalised direction from the bot to the target point.
    VECTOR3 TargetDirection() const;
    void StepStart(csControllerActorAI& controller);
    void StepTurning(csControllerActorAI& controller, float dt);
    void StepWaiting(csControllerActorAI& controller, float dt);
    void StepFinalTurn(csControllerActorAI& controller);

    int32_t m_state = STATE_START;
    uint32_t m_flags = 0;
    const char* m_turn_category = kTurnRight;
    int32_t m_turns_left = 0;
    BaseObject* m_event_argument = nullptr;
    VECTOR3 m_target_point{0.0f, 0.0f, 0.0f};
    float m_wait_time = 0.0f;
    float m_target_yaw = 0.0f;
    // Seconds since the turn began (the base's elapsed time counts from the binding).
    float m_turn_elapsed = 0.0f;
};
