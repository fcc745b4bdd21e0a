// AIHLBehaviourAnimalDeerCalm.h: the calm prey (type 5, "AnimalDeerCalm"): it idles and wanders in
// turn, each for a time drawn from its block; not hostile to the player.
//
// Save record: the wind-down record (finish requested, timer), then whether the bot stood inside
// its zone when the mood was bound (a flag; true without a zone).
#pragma once

#include "ai/behaviour/AIHLBehaviourAnimalWander.h"

class AIHLBehaviourAnimalDeerCalm : public AIHLBehaviourAnimalWander {
public:
    explicit AIHLBehaviourAnimalDeerCalm(AI* owner);

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    void Start(AIBot* bot) override;

    bool IsInZone() const { return m_in_zone; }

private:
    bool m_in_zone = true;
};
