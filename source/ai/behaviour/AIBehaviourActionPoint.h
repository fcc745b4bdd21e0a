// AIBehaviourActionPoint.h: the behaviour that hands a bot over to its base action point (an
// action point or any other AI point): the point walks the bot in, plays its animations and lets
// it go; the behaviour only sequences the point's operations, keeps the character's collision in
// line with the point's animation, reports the outcome as feedback and unbinds itself at the end.
//
// Sequence: enter (or enter from the bot's animation point, command 0x80000004, or spawn on the
// point at once, command 0x80000005 while not yet entered) -> wait to be in position -> wait for
// the point's action to end (a looping point that is no path point never ends by itself) ->
// unbind, feedback 12. A leave request of the point (`NeedLeave`) waits, with feedback 23 each step,
// until the point may let the bot go (feedback 5). A bot without point fails at `Start` and reports
// feedback 12 and done at its first step; so does one whose point goes away.
//
// Unbinding lets the point go only when that point's user is the bot being unbound: a pooled
// behaviour rebound in the same step never releases a point another bot now uses.
//
// A loaded state outside the sequence fails the load. Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"

class AIPointBase;

class AIBehaviourActionPoint : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_ENTER = 0,
        STATE_ENTER_FROM_ANIMATION_POINT = 1,
        STATE_WAIT_IN_POSITION = 2,
        STATE_IN_POSITION = 3,
        STATE_NO_POINT = 4,
        STATE_LEAVING = 5,
        STATE_FINISH = 6,
        STATE_SPAWN = 7,
        STATE_COUNT = 8,
    };
    // The player nearer than this (squared, 3D) is pushed out of the bot's way.
    static constexpr float kPlayerCollisionDistanceSq = 0.25f;

    explicit AIBehaviourActionPoint(AI* owner);

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    bool CanLeave() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }

private:
    AIPointBase* Point() const;
    void PushPlayerAway();
    // The sequence's step for the point.
    void AdvanceState(AIPointBase& point);
    // The point neither loops nor is passed through only, so its end can be waited for.
    static bool Ends(AIPointBase& point);

    int32_t m_state = STATE_ENTER;
    AIFeedbackMessage m_feedback = AIFM_NONE;
};
