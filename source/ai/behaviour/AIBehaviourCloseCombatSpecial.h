// AIBehaviourCloseCombatSpecial.h: the close fight of an animal that mostly stands its ground.
//
// It waits with idle animations until its target comes within the attack distance of the
// template's "close_fight_special" section, may call ("squawk") first, then strikes with the
// attack animation of the target's direction (front, a side or behind; a random side when it has
// no attack behind) and hears "OnCloseCombatFinished" when the strike has played. Allowed to
// move, it steps closer to a target within its moving range on a free line. Without a target it
// is done and looks for one again five times a second.
//
// A loaded state outside its seven values fails the load. Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"

class TransformObject;
class csControllerActorAI;
struct AICloseFightSpecialParams;

class AIBehaviourCloseCombatSpecial : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_START = 0,
        STATE_WATCH = 1,
        STATE_SQUAWK = 2,
        STATE_WAIT_STRIKE = 3,
        STATE_STRIKING = 4,
        STATE_NO_TARGET = 5,
        STATE_STEP_CLOSER = 6,
        STATE_COUNT = 7,
    };

    explicit AIBehaviourCloseCombatSpecial(AI* owner);

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    float GetTimer() const { return m_timer; }
    bool IsKeepMoving() const { return m_keep_moving; }

private:
    static constexpr int32_t kSpecialOnce = 1;
    static constexpr int32_t kSoundKeyAttack = 2;
    static constexpr float kSquawkWait = 0.5f;
    static constexpr float kNoTargetRetry = 0.2f;
    static constexpr float kMinTurnSpeed = 0.01f;
    // A step closer ends a little inside the attack distance.
    static constexpr float kCloserShare = 0.95f;

    csControllerActorAI* Controller() const;
    void StepWatch(float dt, TransformObject* target, float d);
    void StepStrikingTurn(float dt, TransformObject* target, bool advanceMixer);
    void StepCloser(float dt, TransformObject* target, float d);
    void Strike(TransformObject* target, float d);
    // Moving allowed, the target within the moving range and the straight way to it free.
    bool CanStepCloser(TransformObject* target, float d) const;
    bool PlayAttack(const char* category);

    int32_t m_state = STATE_START;
    float m_timer = 0.0f;
    bool m_keep_moving = false;
    int32_t m_feedback = AIFM_NONE;
    const AICloseFightSpecialParams* m_section = nullptr;
};
