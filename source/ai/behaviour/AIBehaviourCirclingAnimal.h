// AIBehaviourCirclingAnimal.h: an animal circling round the player inside the player's view.
//
// Each step the animal heads for a point one metre of arc further round the player, halfway
// between where it is and its circle; the circles widen by the template's range offset for each
// circling animal before it in the manager's list, so a flock runs on rings. It turns round at the
// edge of the player's view and before a blocked line ahead at once, and before a flock mate
// coming the other way at most every two seconds; the turn-round animation, when the template has
// one, plays in between. The behaviour never ends by itself.
//
// A loaded record is outside input: a state no step handles, or a sense other than +1 or -1,
// fails the load. Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"
#include "controllers/ControllerActor.h"

class BaseActor;
struct AICirclingAnimalParams;

class AIBehaviourCirclingAnimal : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_START = 0,
        STATE_WAIT_TRANSITION = 1,
        STATE_CIRCLE = 2,
        STATE_TURN_ROUND = 3,
    };

    // A flock mate coming the other way turns the animal round only this long after its last turn.
    static constexpr float kMateTurnInterval = 2.0f;

    explicit AIBehaviourCirclingAnimal(AI* owner) : AIBehaviour(owner, AIBT_CIRCLING_ANIMAL) {}

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    float GetRadius() const { return m_radius; }
    float GetSense() const { return m_sense; }
    float GetTimeSinceTurn() const { return m_time_since_turn; }

private:
    static constexpr int32_t kPlayTurnOnce = 1;

    // Where the bot heads next round the player, and whether it is past the edge of the view.
    struct Heading {
        VECTOR3 next{0.0f, 0.0f, 0.0f};
        bool past_edge = false;
    };

    csControllerActor* Controller() const;
    Heading NextPoint(const BaseActor& player) const;
    // The request the animal moves with, and the speed it asks for.
    sChangeStateStruct MovementRequest(float& speed) const;
    void StepStart(BaseActor& player);
    void StepCircle(const BaseActor& player, float dt);
    // Reverses the sense; true when the turn-round animation plays.
    bool TurnRound();
    // A live flock mate coming head-on, near enough and not right after a turn.
    bool MateHeadOn() const;

    int32_t m_state = STATE_START;
    const AICirclingAnimalParams* m_section = nullptr;
    float m_radius = 0.0f;
    float m_sense = 1.0f;
    float m_time_since_turn = 0.0f;
};
