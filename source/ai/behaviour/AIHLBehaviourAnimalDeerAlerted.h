// AIHLBehaviourAnimalDeerAlerted.h: the alerted prey (type 7, "AnimalDeerAlerted"): it runs about
// on a random path that flees the player (action 10), and while it is outside its zone it keeps
// itself alerted. Not hostile to the player; no tuning, no save record.
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"

class AIHLBehaviourAnimalDeerAlerted : public AIHLBehaviour {
public:
    // The random path's flag word: running, in stage 2, with phases.
    static constexpr uint32_t kRunWord = 0x141;
    // The alert an animal outside its zone is held at.
    static constexpr float kOutsideZoneAlert = 100.0f;

    explicit AIHLBehaviourAnimalDeerAlerted(AI* owner) : AIHLBehaviour(owner, AIHL_ANIMAL_DEER_ALERTED) {}

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
};
