// AIBehaviourIdle.h: keeps a bot standing in place: brings a moving character to a stop in the
// stage its flag word asks for, plays idle animations at random intervals and, when the bot asks
// for it (`AIBot::NeedTurnToTarget`), turns the character towards its target with the template's
// 90-degree turn animations.
//
// The stage of the flag word is `StageFromFlags` (so the animals' 0x1 and 0x2 name stages 3 and 4);
// a flag word without a stage bit keeps the character's present stage.
//
// Status: `AIBS_RUNNING` while an idle or hit animation plays, `AIBS_DONE` while the character
// stands between them; the behaviour never ends by itself and posts no feedback. Its tuning is
// the template's "idle" section (wait times and the resolved turn animations).
//
// A loaded state outside 0..3 fails the load. Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"

class csControllerActorAI;
struct AIIdleParams;

class AIBehaviourIdle : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_START = 0,
        STATE_WAIT_TRANSITION = 1,
        STATE_IDLE = 2,
        STATE_TURN_TO_TARGET = 3,
    };

    // The first idle animation comes within this long of the start.
    static constexpr float kFirstWaitMax = 0.1f;

    explicit AIBehaviourIdle(AI* owner) : AIBehaviour(owner, AIBT_IDLE) {}

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override { return AIFeedbackMessage(m_feedback); }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    uint32_t GetFlags() const { return m_flags; }
    float GetWait() const { return m_wait; }

private:
    static constexpr int32_t kStand = 0;
    static constexpr int32_t kNoAim = 0;
    static constexpr int32_t kPlayOnce = 1;
    // Within a quarter turn of the target the character is facing it well enough.
    static constexpr float kFacingLimit = 1.5707964f;
    // The transition angles value of a bot whose transitions come in four sectors.
    static constexpr int8_t kFourSectorTransitions = 1;

    csControllerActorAI* Controller() const;
    int32_t FlagStage(const csControllerActorAI& controller) const;
    void StepStart(csControllerActorAI& controller);
    void StepIdle(csControllerActorAI& controller, float dt);
    void StepTurnToTarget(csControllerActorAI& controller);
    // Stops the character and puts it in the flags' stage without a transition.
    void StopInStage(csControllerActorAI& controller);

    int32_t m_state = STATE_START;
    int32_t m_feedback = AIFM_NONE;
    uint32_t m_flags = 0;
    const AIIdleParams* m_section = nullptr;
    float m_wait = 0.0f;
};
