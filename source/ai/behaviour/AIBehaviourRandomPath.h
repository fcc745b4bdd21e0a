// AIBehaviourRandomPath.h: lets an animal wander with no path: it steers by a fan of 24 rays round
// its heading, away from walls and other bots, and never finishes by itself (the mood that bound it
// decides how long it wanders).
//
// A start gets the character going (a turning transition toward where it wants to head when the
// controller has one, else a plain turn, then the start of the walk or run; a refused start stands
// the character and wanders all the same). Each wandering step the fan picks the clearest way
// ahead, the character turns toward it at a limited rate and slows down where the way is short.
// With flag 0x100 the bot stays in its zone: rays end at the zone's border (a ray that meets the
// border nowhere ahead has no length), so a bot found outside turns back in at a fast rate. With command 0x80000013 it turns away
// from a player who comes close. Boxed in on the three front rays it takes the longest of all
// 24, at most once a second; not moving 0.1 m in 0.8 s it turns round.
//
// A heading toward a point needs a direction: where the bot stands on the zone's centre or the
// player on the bot there is none, and the bot keeps its heading.
//
// The record follows the base record; a loaded state outside the six fails the load. The outside
// timer and the parameters are not saved (the parameters come from `Start`).
//
// Files: AIBehaviourRandomPath.cpp (start, parameters, the states, the record),
// AIBehaviourRandomPathSteering.cpp (the ray fan). Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"
#include "controllers/ControllerActor.h"

struct AIRandomPathParams;

class AIBehaviourRandomPath : public AIBehaviour {
public:
    static constexpr uint32_t kFlagRun = 0x1;
    static constexpr uint32_t kFlagStayInZone = 0x100;

    enum State : int32_t {
        STATE_START = 0,
        STATE_STAND = 1,
        STATE_WAIT_STAND = 2,
        STATE_MOVE = 3,
        STATE_WAIT_MOVE = 4,
        STATE_WANDER = 5,
    };

    static constexpr int kRays = 24;

    // What one steering gives: whether it set a new heading (yaw, radians), the heading it wants to
    // reach, the speed coefficient, the side of the turn (+1, -1, 0 without a new heading) and
    // whether the bot was found outside its zone.
    struct Steering {
        bool new_heading_set = false;
        float new_heading = 0.0f;
        float goal_heading = 0.0f;
        float speed = 1.0f;
        int32_t turn_side = 0;
        bool outside = false;
    };

    explicit AIBehaviourRandomPath(AI* owner);

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override { return AIFeedbackMessage(m_feedback); }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    uint32_t GetFlags() const { return m_flags; }
    float GetStuckTime() const { return m_stuck_time; }
    float GetFreeRunTime() const { return m_free_run_time; }
    float GetRescanTimer() const { return m_rescan_timer; }
    float GetHeading() const { return m_heading; }
    float GetTurnRate() const { return m_turn_rate; }
    float GetOutsideTimer() const { return m_outside_timer; }
    bool IsTurningToGoal() const { return m_turning_to_goal; }
    bool GetSidePreference() const { return m_side_preference; }
    bool IsLookingAtPlayer() const { return m_look_at_player; }
    bool IsFleeingPlayer() const { return m_flee_player; }
    // The last steering's results (the start's or the last wandering step's).
    const Steering& GetSteering() const { return m_steering; }

private:
    // The fan: each ray's yaw, unwrapped round the character's yaw, and its length (-1 not cast).
    struct Fan {
        float yaw[kRays] = {};
        float length[kRays] = {};
    };

    // ---- AIBehaviourRandomPath.cpp
    csControllerActor* Controller() const;
    const AIRandomPathParams& Params() const;
    bool LooksAtPlayer() const;
    int32_t StageIndex() const;
    int32_t MovementType() const;
    sChangeStateStruct Request(int32_t movement, int32_t direction, int32_t turn) const;
    void StepStart(float dt);
    void StepStand();
    void StepMove();
    void StepWaitMove();
    void StepWander(float dt);
    // ---- AIBehaviourRandomPathSteering.cpp
    Steering Steer(float dt);
    // The ray cast and cut to the zone and the fan's reach; `bots` also meets other bots.
    float CastRay(const Fan& fan, int ray, float reach, bool bots) const;
    int ScanFan(Fan& fan, float collision, float reach, float near) const;
    // Whether the bot heads somewhere (back into its zone, away from the player), and where.
    bool GoalHeading(bool outside, float yaw, float& heading) const;
    int ChooseSide(const Fan& fan, int best, float collision, bool hasGoal, float goal, float yaw, float dt);
    float TurnTo(const Fan& fan, int chosen, bool outside, float yaw, float dt, bool& set);
    void RescanBoxedIn(Fan& fan, float reach, float dt, float& heading, bool& set);
    // The yaw of the free ray nearest to the goal heading; false when no ray is free.
    bool GoalRay(Fan& fan, float collision, float reach, float goal, float& yaw) const;
    bool StaysInZone() const;

    int32_t m_state = STATE_START;
    int32_t m_feedback = AIFM_NONE;
    uint32_t m_flags = 0;
    VECTOR3 m_last_position{0.0f, 0.0f, 0.0f};
    float m_stuck_time = 0.0f;
    const AIRandomPathParams* m_params = nullptr;
    float m_free_run_time = 0.0f;
    bool m_side_preference = false;
    bool m_turning_to_goal = false;
    float m_rescan_timer = 0.0f;
    float m_heading = 0.0f;
    bool m_look_at_player = false;
    bool m_flee_player = false;
    float m_turn_rate = 0.0f;
    float m_outside_timer = 0.0f;
    Steering m_steering;
};
