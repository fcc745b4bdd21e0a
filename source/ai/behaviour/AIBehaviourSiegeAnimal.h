// AIBehaviourSiegeAnimal.h: an animal besieging its target: it runs round the target on a ring of
// its own, all besiegers the same way round, stops now and then to show its anger and turns back,
// turns away from walls, and turns round before it would run out of the local player's view.
//
// Starting joins the manager's siege slots (AISiegeSlots.h): the slot is the bot's level, and its
// ring lies `range` + level x `range_offset` from the target. The manager sends a new level when
// bots below leave (command 0x8000000E). A besieger starting while the level-0 bot besieges takes
// that bot's direction. Unbinding leaves the siege. Where the siege's turning directions pass the
// bot it runs (zone 1) or its run timer runs three times as fast (zone 2).
//
// A wall closer than `collision_distance` ahead stops the bot for a pause after which it runs the
// other way; stopping at a wall again before it has moved a ring radius away posts feedback 17.
// Without a target the behaviour is done (status only). A record's state outside the ten states
// fails the load.
//
// Files: AIBehaviourSiegeAnimal.cpp (start, parameters, the pauses and turns, the record),
// AIBehaviourSiegeAnimalRun.cpp (choosing the side and running round). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"
#include "controllers/ControllerActor.h"

class csControllerActorAI;
struct AISiegeAnimalParams;

class AIBehaviourSiegeAnimal : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_START = 0,
        STATE_RUNNING = 1,
        STATE_FINISHING = 2,  // reached through a loaded record only
        STATE_UNBINDING = 3,
        STATE_STOPPING = 4,
        STATE_START_ANGER = 5,
        STATE_ANGER = 6,
        STATE_WAIT_TURN = 7,
        STATE_START_HALF_TURN = 8,
        STATE_HALF_TURN = 9,
    };
    // Movement types of the controller's requests.
    static constexpr int32_t kStand = 0;
    static constexpr int32_t kWalk = 1;
    static constexpr int32_t kRun = 2;
    static constexpr int32_t kNoMovement = -1;
    // The zones of the siege's turning directions.
    static constexpr int32_t kZoneNone = 0;
    static constexpr int32_t kZoneRun = 1;
    static constexpr int32_t kZoneHurry = 2;

    explicit AIBehaviourSiegeAnimal(AI* owner);

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void SetParamFloat(uint32_t command, float value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    uint32_t GetSiegeCommand() const { return m_siege_command; }
    uint8_t GetStage() const { return m_stage; }
    bool GetSide() const { return m_side; }
    bool GetTurnBack() const { return m_turn_back; }
    float GetLevelOffset() const { return m_level_offset; }
    float GetRunTimer() const { return m_run_timer; }
    float GetHoldTimer() const { return m_hold_timer; }
    bool IsBlockedHere() const { return m_blocked_here; }
    int32_t GetMovementType() const { return m_movement_type; }
    float GetTurnBackYaw() const { return m_turn_back_yaw; }
    // The ring's radius: range plus the level's offset.
    float GetRingRadius() const;

private:
    // What one step sees of the bot and its target.
    struct Frame {
        VECTOR3 position;
        VECTOR3 target;
        float distance_sq = 0.0f;
        float radius = 0.0f;
        int32_t zone = kZoneNone;
        int32_t rule = kWalk;
    };

    // The section, or its defaults when no template has one.
    const AISiegeAnimalParams& Params() const;
    csControllerActorAI* ControllerAI() const;
    float NewRunTime() const;
    sChangeStateStruct Request(int32_t movement, int32_t direction, int32_t turn) const;
    // Stops the bot and turns it to the yaw when the controller refuses the request.
    void ChangeOrTurn(csControllerActor& controller, const sChangeStateStruct& request, float yaw) const;
    // ---- AIBehaviourSiegeAnimalRun.cpp
    Frame LookAround(const VECTOR3& target) const;
    // The free length of a ray from the bot in the direction (1000 when nothing is hit).
    float RayLength(const VECTOR3& from, const VECTOR3& direction) const;
    void StepStart(csControllerActor& controller, const Frame& frame);
    void StepRunning(csControllerActor& controller, const Frame& frame, float dt);
    // True when the turn in place was accepted.
    bool TurnTowards(csControllerActor& controller, const Frame& frame, float dt);
    void KeepMoving(csControllerActor& controller, const Frame& frame, float dt);
    bool AboutToLeaveView(const VECTOR3& position) const;
    void CheckObstacle(const Frame& frame);
    // ---- AIBehaviourSiegeAnimal.cpp
    void StepStopping(csControllerActor& controller, const Frame& frame);
    void StepStartAnger(csControllerActor& controller, const Frame& frame);
    void StepAnger(csControllerActor& controller, const Frame& frame, float dt);
    void StepHalfTurn(csControllerActor& controller, float dt);

    int32_t m_state = STATE_START;
    int32_t m_feedback = AIFM_NONE;
    uint32_t m_siege_command = AIBC_MOVE_RUN;
    const AISiegeAnimalParams* m_params = nullptr;
    uint8_t m_stage = 2;
    bool m_side = false;
    bool m_turn_back = false;
    float m_level_offset = 0.0f;
    float m_run_timer = 0.0f;
    float m_hold_timer = 0.0f;
    float m_reserved = 0.0f;
    bool m_blocked_here = false;
    VECTOR3 m_blocked_position{0.0f, 0.0f, 0.0f};
    int32_t m_movement_type = kNoMovement;
    float m_turn_back_yaw = 0.0f;
};
