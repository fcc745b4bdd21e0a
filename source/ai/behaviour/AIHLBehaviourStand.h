// AIHLBehaviourStand.h: the mood that keeps a bot standing (type 4, "Stand"): it keeps an idle
// behaviour bound and hands the bot to the script mood when a command arrives. No tuning, no
// save record; not hostile to the player.
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"

class AIHLBehaviourStand : public AIHLBehaviour {
public:
    explicit AIHLBehaviourStand(AI* owner) : AIHLBehaviour(owner, AIHL_STAND) {}

    void AdvanceTime(float dt) override;
};
