// AIBehaviourPathDynamic.h: goes to a point, or keeps after the bot's target, on a path it plans
// itself: it gives the bot the path and drives its own path behaviour (AIBehaviourPath.h) along it.
//
// One plan per goal: the goal is given by commands (0x80000015..17) or, with flag 0x800, is the
// bot's target wherever it goes; a goal that moves more than 2 m from the planned one is planned
// again. The behaviour is done once the bot is within the arrival distance of the goal (1 m unless
// command 0x8000000C says; with command 0x8000000F only with a clear line to it), and fails when no
// path leads there (the bot keeps its old one). The inner path behaviour works on the bot as it
// would alone, its end included: when it finishes it unbinds the bot's behaviour, which is this.
//
// The inner behaviour is owned, not pooled: it is bound to the bot only while this one is, from
// the first step on. Its feedback is this behaviour's feedback.
//
// The record has no base record of its own: the own fields, then the inner behaviour's whole
// record. A loaded state outside the four fails the load, as does any field that is not there.
//
// With flag 0x4000 the plan keeps out of the manager's avoid zones.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBehaviourPath.h"

class AIBehaviourPathDynamic : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_PLAN = 0,
        STATE_FOLLOW = 1,
        STATE_ARRIVED = 2,
        STATE_FAILED = 3,
    };

    // Progress bits.
    static constexpr uint8_t kProgressPlanned = 1;
    static constexpr uint8_t kProgressInnerStarted = 2;
    static constexpr uint8_t kProgressFollowTarget = 8;
    static constexpr uint8_t kProgressNeedClearLine = 16;

    // The flag-word bit that makes the goal the bot's target.
    static constexpr uint32_t kFlagFollowTarget = 0x800;
    static constexpr float kStartArrivalDistanceSq = 1.0f;
    // How far (squared) the goal may move from the planned one before a new plan.
    static constexpr float kReplanDistanceSq = 4.0f;

    explicit AIBehaviourPathDynamic(AI* owner);
    ~AIBehaviourPathDynamic() override;

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void SetParamFloat(uint32_t command, float value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override { return m_inner->GetFeedback(); }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    uint8_t GetProgress() const { return m_progress; }
    float GetArrivalDistanceSq() const { return m_arrival_distance_sq; }
    const VECTOR3& GetGoal() const { return m_goal; }
    const VECTOR3& GetPlannedGoal() const { return m_planned_goal; }
    uint32_t GetPathFlags() const { return m_path_flags; }
    AIBehaviourPath& GetInner() const { return *m_inner; }

private:
    VECTOR3 CurrentGoal() const;
    // False when the search fails (state 3).
    bool Plan(const VECTOR3& goal);
    void StartInner(float dt);
    void Follow(float dt, const VECTOR3& goal);
    bool LineToGoalBlocked(const VECTOR3& from, const VECTOR3& goal) const;

    std::unique_ptr<AIBehaviourPath> m_inner;
    int32_t m_state = STATE_PLAN;
    uint8_t m_progress = 0;
    float m_arrival_distance_sq = kStartArrivalDistanceSq;
    VECTOR3 m_planned_goal{0.0f, 0.0f, 0.0f};
    VECTOR3 m_goal{0.0f, 0.0f, 0.0f};
    uint32_t m_path_flags = 0;
    uint32_t m_float_command = 0;
    float m_float_value = 0.0f;
};
