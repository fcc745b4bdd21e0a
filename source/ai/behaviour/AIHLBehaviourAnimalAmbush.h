// AIHLBehaviourAnimalAmbush.h: the mood of an animal lying in ambush (type 15, "AnimalAmbush"): it
// keeps the special close-combat stance bound and hands the bot to the script mood when a command
// arrives. Its block has nothing to tune; no save record; not hostile to the player.
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"

class AIHLBehaviourAnimalAmbush : public AIHLBehaviour {
public:
    explicit AIHLBehaviourAnimalAmbush(AI* owner) : AIHLBehaviour(owner, AIHL_ANIMAL_AMBUSH) {}

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;

    const AIAnimalAmbushParams* GetParams() const { return m_params; }

private:
    const AIAnimalAmbushParams* m_params = nullptr;
};
