// AIBehaviourCover.h: a soldier fighting from the cover point the bot has been given as its base
// action point (an `AICoverStatic`): the cover walks the bot in and carries out its fire commands,
// this behaviour decides which commands to give and when.
//
// Entering and leaving go as at an action point: command 0x80000004 enters coming from the bot's
// animation point, 0x80000005 (in the first state only) puts the bot on the cover at once, and
// 0x80000003 lets it go at once; a leave the cover asks for posts 23 each step until the cover's
// running command is done, then 5. A bot without a cover fails, and then posts 12 and is done.
//
// In position the cover aims at the bot's target. Every 0.5 s the cover judges the target: too
// close posts 10, too far 11, outside its arc 16 (the mood layer reads 10 and 16 alike, as the
// cover's "EnemyArcClose" event). While the target is seen (presence 2 or more for at most 3 s)
// it asks the cover for shots, one request at a time, in chains (AIShotChain.h) of the shots the
// cover fired (a request the weapon refuses, not ready to fire again, counts for nothing); an
// empty weapon is reloaded first; while the target is not seen, the bot peeks now and then. The
// shooting queries answer from the cover's line of fire.
//
// Its record: the base record, state, feedback, the judging and peeking timers, and the chain; a
// state outside the eight fails the load. The cover's count of shots is read afresh after a
// binding or a load. Main thread.
#pragma once

#include <cstdint>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIShotChain.h"

class AICoverBase;
class TransformObject;

class AIBehaviourCover : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_ENTER = 0,
        STATE_ENTER_FROM_ANIMATION_POINT = 1,
        STATE_WAIT_IN_POSITION = 2,
        STATE_IN_POSITION = 3,
        STATE_NO_COVER = 4,
        STATE_LEAVING = 5,
        STATE_FINISH = 6,
        STATE_SPAWN = 7,
    };
    static constexpr float kJudgeInterval = 0.5f;
    // Seconds between peeks while the target is not seen.
    static constexpr float kPeekMin = 3.0f;
    static constexpr float kPeekMax = 6.0f;

    explicit AIBehaviourCover(AI* owner);

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    bool CanLeave() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    // The cover has a line of fire to the bot's target, or to the point.
    bool CanShootFromPosition() override;
    bool CanShootFromPositionTo(const VECTOR3* target) override;
    // The cover runs or waits to run a shot.
    bool IsShooting() override;

    int32_t GetState() const { return m_state; }
    float GetJudgeTimer() const { return m_judge_timer; }
    float GetPeekTimer() const { return m_peek_timer; }
    const AIShotChain& GetShotChain() const { return m_chain; }

private:
    AICoverBase* Cover() const;
    // ---- AIBehaviourCoverFight.cpp
    void Fight(AICoverBase& cover, float dt);
    void Judge(AICoverBase& cover, const TransformObject& target);
    // True while the weapon is being reloaded or has just been asked to be.
    bool Reloading(AICoverBase& cover) const;
    void Peek(AICoverBase& cover, float dt);
    // The shots the cover fired since the last step go to the chain.
    void CountShots(const AICoverBase& cover);

    int32_t m_state = STATE_ENTER;
    int32_t m_feedback = AIFM_NONE;
    float m_judge_timer = 0.0f;
    float m_peek_timer = 0.0f;
    AIShotChain m_chain;
    // The cover's count of shots when last looked at; -1 before the first look.
    int64_t m_shots_seen = -1;
};
