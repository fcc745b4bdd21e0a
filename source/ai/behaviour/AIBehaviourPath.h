// AIBehaviourPath.h: the behaviour by which bots move: it walks or runs a bot along the path the
// bot holds (`AIBot::GetPath`), through the character's AI controller.
//
// Each step it picks the farthest node it can see along the path (halving a hidden segment to find
// where the view ends, and going node by node where that fails), may bend that target sideways to
// wander, turns the character towards it at a limited rate, and asks the controller for the
// movement, stage and speed. A bot standing still may first play a turning transition towards the
// target. Special nodes (a local obstacle's crossing) are passed with the obstacle's animation,
// after which the bot stands on the node beyond.
// Not moving 0.1 m in 2 s re-plans the path once; the next such check (or the same one, when the
// re-plan finds no way) fails the behaviour with feedback 21 and the event "OnErrorBotStucked" to
// the character and the bot's spawner. At the end it stops the bot, posts feedback 5 and unbinds
// itself.
//
// The path belongs to the bot: the behaviour reads it and, on a re-plan, gives the bot a new one.
// A loaded record is outside input: a state, node index or look-ahead that the path cannot hold
// fails the load; a node's graph point index is checked against the graph before its object is
// looked up, and an obstacle animation index against the obstacle's animations.
//
// With flag 0x4000 a node whose line from the bot crosses one of the manager's avoid zones counts
// as hidden; a sideways offset never leads into one. With flag 0x80000 it steps round a bot in its
// way (the manager's predicted collision).
//
// Not built: the player's push; shooting while moving (flag 0x4) waits for its accuracy, and with
// it the aim's following of the target.
//
// Files: AIBehaviourPath.cpp (start, parameters, the states other than moving, the record),
// AIBehaviourPathMove.cpp (the moving state), AIBehaviourPathTarget.cpp (target selection and the
// sideways offset). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"
#include "controllers/ControllerActor.h"

class csControllerActorAI;
struct AIPathParams;
struct AIPathResult;

class AIBehaviourPath : public AIBehaviour {
public:
    // Path flags of the flag word (the stage and movement bits are the movement helpers').
    static constexpr uint32_t kFlagRun = 0x1;
    static constexpr uint32_t kFlagStrafe = 0x2;
    static constexpr uint32_t kFlagShoot = 0x4;
    static constexpr uint32_t kFlagAnimationPoint = 0x8;
    static constexpr uint32_t kFlagNoNearEndFeedback = 0x80;
    static constexpr uint32_t kFlagSlow = 0x1000;
    static constexpr uint32_t kFlagWander = 0x2000;
    static constexpr uint32_t kFlagAvoidZones = 0x4000;
    static constexpr uint32_t kFlagPhases = 0x8000;
    static constexpr uint32_t kFlagNotOnLastNode = 0x10000;
    static constexpr uint32_t kFlagKeepSideOffsets = 0x20000;
    static constexpr uint32_t kFlagAvoidBots = 0x80000;
    static constexpr uint32_t kFlagSlowAtEnd = 0x100000;

    enum State : int32_t {
        STATE_START = 0,
        STATE_MOVING = 2,
        STATE_STOPPING = 3,
        STATE_WAIT_STOP = 4,
        STATE_FINISHED = 5,
        STATE_FIRST_TARGET = 6,
        STATE_MATCH_STAGE = 7,
        STATE_START_TRANSITION = 8,
        STATE_PLAY_TRANSITION = 9,
        STATE_SPECIAL_NODE = 10,
    };

    static constexpr float kStartArrivalDistance = 1.73f;
    static constexpr const char* kStuckText = "Error: bot is stucked!";

    explicit AIBehaviourPath(AI* owner);

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void SetParamFloat(uint32_t command, float value) override;
    void SetParamInt(uint32_t command, uint32_t value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    const char* GetInfoText() override { return m_error_text; }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    uint32_t GetFlags() const { return m_flags; }
    int32_t GetNodeIndex() const { return m_node; }
    int32_t GetLookAhead() const { return m_look_ahead; }
    float GetArrivalDistance() const { return m_arrival_distance; }
    const VECTOR3& GetTarget() const { return m_target; }
    float GetAvoidOffset() const { return m_avoid_offset; }

private:
    // Selection mode bits.
    static constexpr uint8_t kModeHalving = 1;
    static constexpr uint8_t kModeProbing = 2;
    static constexpr uint8_t kModeNodeByNode = 4;
    static constexpr uint8_t kModeNearEndGiven = 8;
    static constexpr uint8_t kModeFinalApproach = 16;
    static constexpr uint8_t kModeSpecialNode = 32;
    static constexpr float kSelectInterval = 0.25f;
    static constexpr float kRayInterval = 0.31f;
    static constexpr float kShortestDirection = 0.001f;
    static constexpr int32_t kMovementWalk = 1;
    static constexpr int32_t kMovementRun = 2;
    static constexpr int32_t kMovementPhases = 3;
    // Look-ahead marks.
    static constexpr int32_t kSearch = -1;
    static constexpr int32_t kEndVisible = -2;
    static constexpr int32_t kSpecialFound = -3;

    struct Selection {
        VECTOR3 point{0.0f, 0.0f, 0.0f};
        bool last = false;
        bool moved = false;
    };

    // ---- AIBehaviourPath.cpp
    csControllerActor* Controller() const;
    csControllerActorAI* ControllerAI() const;
    int32_t StageIndex() const;
    int32_t MovementType() const;
    float BaseSpeed() const;
    bool Replan(bool fromCheck);
    void ResetTransition() const;
    void StepStart();
    void StepFirstTarget();
    void StepMatchStage();
    void StepStartTransition();
    void StepPlayTransition(float dt);
    void StepSpecialNode();
    bool HasUsablePath() const;
    // ---- AIBehaviourPathMove.cpp
    void StepMoving(float dt);
    bool StuckCheck(float dt);
    void RayCheck(float dt);
    // True when the step ends at the path's end or a special node.
    bool ApproachTarget(float dt, float distanceSq);
    void ReachSpecialNode();
    void SendRequest(bool aim);
    void FallBack();
    // ---- AIBehaviourPathTarget.cpp
    Selection SelectTarget();
    Selection SelectLast();
    // The segment from the bot to the point crosses one of the manager's avoid zones.
    bool CrossesAvoidZone(const VECTOR3& point) const;
    bool IsBlocked(const VECTOR3& point) const;
    bool IsHidden(const VECTOR3& point) const;
    bool IsFree(const VECTOR3& point) const;
    void ApplySideOffset(float dt);
    float Wander(float x) const;
    const VECTOR3& Node(int32_t index) const;
    int32_t NodeCount() const;

    AIPathResult* m_path = nullptr;
    const AIPathParams* m_params = nullptr;
    int32_t m_state = STATE_START;
    int32_t m_node = 0;
    int32_t m_look_ahead = kSearch;
    uint8_t m_mode = 0;
    float m_last_distance = 0.0f;
    float m_arrival_distance = kStartArrivalDistance;
    bool m_target_is_last = false;
    VECTOR3 m_target{0.0f, 0.0f, 0.0f};
    VECTOR3 m_selected{0.0f, 0.0f, 0.0f};
    VECTOR3 m_previous_selection{0.0f, 0.0f, 0.0f};
    float m_reselect_timer = 0.0f;
    float m_ray_timer = 0.0f;
    VECTOR3 m_segment_start{0.0f, 0.0f, 0.0f};
    VECTOR3 m_segment_end{0.0f, 0.0f, 0.0f};
    VECTOR3 m_segment_direction{0.0f, 0.0f, 0.0f};
    float m_segment_length = 0.0f;
    VECTOR3 m_side_axis{0.0f, 0.0f, 0.0f};
    float m_left_room = 0.0f;
    float m_right_room = 0.0f;
    float m_wander_value = 0.0f;
    uint8_t m_transition_tries = 0;
    uint32_t m_flags = 0;
    int32_t m_feedback = AIFM_NONE;
    VECTOR3 m_stuck_position{0.0f, 0.0f, 0.0f};
    float m_stuck_timer = 0.0f;
    bool m_turning_in_transition = false;
    float m_turn_window_start = 0.0f;
    float m_turn_window_end = 0.0f;
    float m_turn_time_left = 0.0f;
    float m_wanted_yaw = 0.0f;
    float m_transition_yaw = 0.0f;
    float m_first_wanted_yaw = 0.0f;
    float m_turn_speed = 0.0f;
    float m_turn_rate = 0.0f;
    float m_yaw_step = 0.0f;
    float m_avoid_offset = 0.0f;
    float m_wander_table[17] = {};
    float m_wander_phase = 0.0f;
    float m_speed = 0.0f;
    float m_base_speed = 0.0f;
    float m_speed_factor = 1.0f;
    int8_t m_replans = 0;
    const char* m_error_text = "";
    sChangeStateStruct m_request;
};
