// AIBehaviourAttackOpenSpace.h: a soldier fighting where it stands, without cover: it stops in the
// standing stage, aims at its target's head and, while the target is seen (presence 2 or more for
// at most 3 s), fires aimed shots in chains (AIShotChain.h) with the accuracy of the manager's
// curve for the distance. An empty weapon is reloaded before the next shot. Losing sight of the
// target (or the target) posts 18, once until the target is seen again.
//
// Its record: the base record, state, feedback, whether the loss was posted, and the chain; a
// state outside the two fails the load. Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIShotChain.h"

class csControllerActor;
class TransformObject;

class AIBehaviourAttackOpenSpace : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_STOP = 0,
        STATE_FIGHT = 1,
    };
    static constexpr int32_t kStandingStage = 2;

    explicit AIBehaviourAttackOpenSpace(AI* owner);

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    bool WasLossPosted() const { return m_loss_posted; }
    const AIShotChain& GetShotChain() const { return m_chain; }

private:
    void Fight(csControllerActor& controller, float dt);
    // True while the weapon is being reloaded or has just been asked to be.
    static bool Reloading(csControllerActor& controller);
    static VECTOR3 HeadOf(TransformObject& target);

    int32_t m_state = STATE_STOP;
    int32_t m_feedback = AIFM_NONE;
    bool m_loss_posted = false;
    AIShotChain m_chain;
};
