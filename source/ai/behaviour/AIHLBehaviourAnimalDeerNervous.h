// AIHLBehaviourAnimalDeerNervous.h: the nervous prey (type 6, "AnimalDeerNervous"): it stands
// alert in an idle (action 60) until it is switched; not hostile to the player.
//
// Save record: the wind-down record (finish requested, the timer set when the idle starts).
#pragma once

#include "ai/behaviour/AIHLBehaviourAnimalWindDown.h"

class AIHLBehaviourAnimalDeerNervous : public AIHLBehaviourAnimalWindDown {
public:
    // The idle's flag word: the nervous stance.
    static constexpr uint32_t kIdleWord = 0x20;
    // The timer: 1 s plus up to 1 s.
    static constexpr float kTimerMin = 1.0f;
    static constexpr float kTimerSpread = 1.0f;

    explicit AIHLBehaviourAnimalDeerNervous(AI* owner)
        : AIHLBehaviourAnimalWindDown(owner, AIHL_ANIMAL_DEER_NERVOUS)
    {
    }

    void AdvanceTime(float dt) override;
};
