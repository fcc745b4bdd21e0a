// AIHLBehaviourAnimalPredatorNervous.h: the nervous predator (type 10, "AnimalPredatorNervous"):
// it idles and wanders in turn like the calm one, in its nervous stance and with its own block;
// rather hostile to the player (96).
//
// Save record: the wind-down record (finish requested, timer).
#pragma once

#include "ai/behaviour/AIHLBehaviourAnimalWander.h"

class AIHLBehaviourAnimalPredatorNervous : public AIHLBehaviourAnimalWander {
public:
    static constexpr AIAnimalWanderStyle kStyle{&AIMoodParams::animal_predator_nervous, 0x20, 0x120, false, 96};

    explicit AIHLBehaviourAnimalPredatorNervous(AI* owner)
        : AIHLBehaviourAnimalWander(owner, AIHL_ANIMAL_PREDATOR_NERVOUS, kStyle)
    {
    }
};
