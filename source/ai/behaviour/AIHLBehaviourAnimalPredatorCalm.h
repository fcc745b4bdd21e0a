// AIHLBehaviourAnimalPredatorCalm.h: the calm predator (type 9, "AnimalPredatorCalm"): it idles
// and wanders in turn like the calm prey, with its own block; a little hostile to the player (32).
//
// Save record: the wind-down record (finish requested, timer).
#pragma once

#include "ai/behaviour/AIHLBehaviourAnimalWander.h"

class AIHLBehaviourAnimalPredatorCalm : public AIHLBehaviourAnimalWander {
public:
    static constexpr AIAnimalWanderStyle kStyle{&AIMoodParams::animal_predator_calm, 0x10, 0x110, false, 32};

    explicit AIHLBehaviourAnimalPredatorCalm(AI* owner)
        : AIHLBehaviourAnimalWander(owner, AIHL_ANIMAL_PREDATOR_CALM, kStyle)
    {
    }
};
