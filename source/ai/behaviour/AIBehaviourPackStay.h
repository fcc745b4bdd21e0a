// AIBehaviourPackStay.h: the stand-off of a pack animal near its target. It stops, turns to face
// the target (spreading a turn over the length of the turn animation), keeps clear of other bots,
// shows the six aggression animations in a shuffled order and flinches away from near hits.
//
// Each stand step that starts a new aggression animation reports `AIBS_DONE`; a step where a hit
// or another special animation plays reports `AIBS_RUNNING`. A near hit (command 0x80000007,
// remembered for one step) plays one "retreat_l" or "retreat_r" flinch and sends 133 to the bot's
// mood behaviour. The behaviour stays in its stand until it is replaced.
//
// Every binding shuffles the aggression order again; the order is not saved, so a loaded
// behaviour keeps the order its binding drew. The flag word and the home position are kept and
// saved; nothing reads them. A loaded state outside 0..4 fails the load. Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"

class csControllerActorAI;

class AIBehaviourPackStay : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_START = 0,
        STATE_WAIT_TRANSITION = 1,
        STATE_TURN_TO_FACE = 2,
        STATE_TURNING = 3,
        STATE_STAND = 4,
    };

    static constexpr int32_t kAggressionCount = 6;
    // In the order of the aggression animations' indices 0..5.
    static constexpr const char* kAggressionCategories[kAggressionCount] = {
        "aggression_f", "aggression_l45", "aggression_r45", "aggression_b", "aggression_l135", "aggression_r135"};
    static constexpr const char* kRetreatLeft = "retreat_l";
    static constexpr const char* kRetreatRight = "retreat_r";
    // Other bots nearer than this push the animal away at `kPushSpeed` (and a little upwards).
    static constexpr float kPushDistance = 1.9f;
    static constexpr float kPushSpeed = 2.0f;
    static constexpr float kPushLift = 0.1f;

    explicit AIBehaviourPackStay(AI* owner) : AIBehaviour(owner, AIBT_PACK_STAY) {}

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void SetParamFloat(uint32_t command, float value) override;
    void AdvanceTime(float dt) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    uint32_t GetFlags() const { return m_flags; }
    const VECTOR3& GetHome() const { return m_home; }
    bool GetNearHit() const { return m_near_hit; }
    // The aggression index at place i of the shuffled order.
    int32_t GetOrder(int32_t i) const { return m_order[i]; }
    int32_t GetNext() const { return m_next; }
    float GetTurnTime() const { return m_turn_time; }

private:
    static constexpr int32_t kStand = 0;
    static constexpr int32_t kPlayOnce = 1;
    // The shuffle draws the low 31 bits of the generator's word.
    static constexpr uint32_t kDrawMask = 0x7FFFFFFFu;
    static constexpr float kUnknownTurnTime = 1.0f;
    // The stand turns towards a look point more than about 65 degrees off, at this rate (radians a
    // second).
    static constexpr float kFacingCosine = 0.4226f;
    static constexpr float kStandTurnRate = 0.7f;

    csControllerActorAI* Controller() const;
    // These two answer true when the step goes on into the next state.
    bool StepStart(csControllerActorAI& controller);
    bool StepTurnToFace(csControllerActorAI& controller, const VECTOR3& look);
    void StepTurning(csControllerActorAI& controller, float dt);
    void StepStand(csControllerActorAI& controller, const VECTOR3& look, float dt);
    void KeepClearOfBots(float dt);
    // The length of the animation the controller plays, 1 second when there is none.
    float PlayingAnimationLength() const;

    int32_t m_state = STATE_START;
    uint32_t m_flags = 0;
    VECTOR3 m_home{0.0f, 0.0f, 0.0f};
    bool m_near_hit = false;
    int32_t m_order[kAggressionCount] = {0, 1, 2, 3, 4, 5};
    int32_t m_next = 0;
    float m_start_yaw = 0.0f;
    float m_target_yaw = 0.0f;
    float m_turn_time = 1.0f;
};
