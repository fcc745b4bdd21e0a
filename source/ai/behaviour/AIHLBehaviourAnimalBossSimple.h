// AIHLBehaviourAnimalBossSimple.h: the mood of a simple boss (type 17, "AnimalBossSimple"): it runs
// at the player, strikes with its special attack when the run arrives, and otherwise waits.
//
// Actions: 0 choosing (the run when attacks are allowed, else a wait), 7 the run, 23 the special
// attack, 24 waiting in an idle for kWaitTime (and until attacks are allowed again). The run hands
// over within "attack_range" of the player.
//
// No save record; always hostile to the player.
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"

struct AIAnimalBossSimpleParams;

class AIHLBehaviourAnimalBossSimple : public AIHLBehaviour {
public:
    static constexpr float kWaitTime = 5.0f;

    explicit AIHLBehaviourAnimalBossSimple(AI* owner) : AIHLBehaviour(owner, AIHL_ANIMAL_BOSS_SIMPLE) {}

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    uint8_t GetHostilityToPlayer() override { return 127; }

    float GetTimer() const { return m_timer; }

private:
    void StepRun();
    void Wait();

    const AIAnimalBossSimpleParams* m_params = nullptr;
    float m_timer = 0.0f;
};
