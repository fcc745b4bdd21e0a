// AIHLBehaviourHardScript.h: the mood of a hard-scripted bot (type 128, "HardScript", scripted
// mode 2): it carries out the direct orders of the scripts (walk or run to an object, attack one
// from open space, an animal's open-space attack, back to free AI) and, at the end of a walk to a
// point, takes the point up.
//
// Actions: 40 just switched (its point is let go), 39 idle between orders, 3 walking to a point.
// An order is taken once: the command is cleared whether or not it could be carried out (a walk
// to a place no path reaches leaves the bot as it was). No tuning, no save record.
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"

class TransformObject;

class AIHLBehaviourHardScript : public AIHLBehaviour {
public:
    // The movement words of the walk and run orders.
    static constexpr uint32_t kWalkWord = 0x10;
    static constexpr uint32_t kRunWord = 0x41;

    explicit AIHLBehaviourHardScript(AI* owner) : AIHLBehaviour(owner, AIHL_HARD_SCRIPT) {}

    void AdvanceTime(float dt) override;

private:
    void MoveTo(TransformObject* target, bool run);
    void AttackFromOpenSpace(TransformObject* target);
    void BackToFreeAI();
    // At the end of a walk to a point the bot takes the point up.
    void ArriveAtPoint();
};
