// AIHLBehaviourAnimalWindDown.h: the base of the animal moods that let the switch to another mood
// wait until they have dropped their low-level behaviour (the deer's calm and nervous moods, the
// predator's calm and nervous ones).
//
// Asked to finish (`AIHLP_PLEASE_FINISH`), such a mood stops starting behaviours and winds down
// what it runs; it answers `CanFinish` true only once the bot runs nothing. The timer is the
// length of the current idle or wander, compared with the bot's action time.
//
// Save record: finish requested (a flag), the timer (4 raw bytes).
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"

class AIHLBehaviourAnimalWindDown : public AIHLBehaviour {
public:
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    void Start(AIBot* bot) override;
    bool CanFinish() override;
    void SetParam(uint8_t code) override;

    bool IsFinishRequested() const { return m_finish_requested; }
    float GetTimer() const { return m_timer; }

protected:
    AIHLBehaviourAnimalWindDown(AI* owner, uint8_t type) : AIHLBehaviour(owner, type) {}

    void SetTimer(float seconds) { m_timer = seconds; }

private:
    bool m_finish_requested = false;
    float m_timer = 0.0f;
};
