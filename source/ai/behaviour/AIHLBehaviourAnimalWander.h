// AIHLBehaviourAnimalWander.h: the calm animal's alternation between idling (action 60) and
// wandering on a random path (action 10), each for a time drawn from the mood's block; the base of
// the deer's calm mood and of the predator's calm and nervous moods, which differ only in their
// style (below).
//
// Asked to finish, the mood drops an idle at once and stops a wander first (command
// `AIBC_COME_TO_STOP` each step until the random path can leave), and then starts nothing more.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIHLBehaviourAnimalWindDown.h"
#include "ai/behaviour/AIParameterSections.h"

// What tells the kinds of a wandering mood apart.
struct AIAnimalWanderStyle {
    std::unique_ptr<AIAnimalCalmParams> AIMoodParams::*block;
    uint32_t idle_word;    // the idle's flag word
    uint32_t wander_word;  // the random path's flag word
    // Prey: the first idle lasts a time drawn from the block (else a short half to one second),
    // the wander starts with a transition, and the idle after a wander is drawn among three kinds.
    bool prey;
    uint8_t hostility;
};

class AIHLBehaviourAnimalWander : public AIHLBehaviourAnimalWindDown {
public:
    // The first idle of a predator lasts 0.5 s plus up to 0.5 s.
    static constexpr float kFirstIdleMin = 0.5f;
    static constexpr float kFirstIdleSpread = 0.5f;
    // The prey's idle kinds after a wander, drawn with equal chance.
    static constexpr uint32_t kPreyIdleWords[3] = {0x10, 0x1, 0x2};

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    uint8_t GetHostilityToPlayer() override { return m_style.hostility; }

    const AIAnimalCalmParams* GetBlock() const { return m_block; }

protected:
    AIHLBehaviourAnimalWander(AI* owner, uint8_t type, const AIAnimalWanderStyle& style)
        : AIHLBehaviourAnimalWindDown(owner, type), m_style(style)
    {
    }

private:
    void StartFirstIdle();
    void IdleOrWander();
    void WanderOrStop();
    void Drop();

    AIAnimalWanderStyle m_style;
    const AIAnimalCalmParams* m_block = nullptr;
};
