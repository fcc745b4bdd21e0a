// AIHLBehaviourAnimalATA.h: the alerted mood of an animal that charges the player, fights at close
// range and then retreats to charge again (type 13, "AnimalATA").
//
// Actions: 0 choosing (a charge when attacks are allowed, else a short wait), 7 the charge, 23 the
// close fight, 13 the retreat, 24 waiting in an idle. A charge that arrives turns into close combat;
// when the fight ends, or the bot is attacked (`AIHLP_WAS_ATTACKED`), it retreats to a point ahead
// of itself (or, when none can be reached there, beside the player) and waits before the next
// charge. "use_variable_speed" lets the charge and the retreat vary their speed.
//
// No save record; always hostile to the player.
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"

struct AIAnimalATAParams;

class AIHLBehaviourAnimalATA : public AIHLBehaviour {
public:
    static constexpr float kChargeRange = 10.0f;
    // Where the retreat may end: between these distances, this far from the first obstacle.
    static constexpr float kRetreatMin = 3.0f;
    static constexpr float kRetreatMax = 15.0f;
    static constexpr float kRetreatMargin = 1.0f;

    explicit AIHLBehaviourAnimalATA(AI* owner) : AIHLBehaviour(owner, AIHL_ANIMAL_ATA) {}

    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    void SetParam(uint8_t code) override;
    uint8_t GetHostilityToPlayer() override { return 127; }

    float GetTimer() const { return m_timer; }

private:
    void Choose();
    void StepCharge();
    void Retreat();
    void Wait(float seconds);
    void StepWaiting(float dt);

    const AIAnimalATAParams* m_params = nullptr;
    float m_timer = 0.0f;
};
