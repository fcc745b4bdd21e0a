// AIHLBehaviourScript.h: the mood of a scripted bot (type 127, "Script", scripted mode 1): it
// carries out the scripts' commands (through the high-level pass's `HighLevelScriptCommands`) and
// the work at action points and covers: going to the bot's initial point, walking to its base
// point, working there, and leaving it for free AI when the work is done.
//
// Actions: 0 waiting for a command, 38 reading the command, 30 going to the initial object, 33 on
// a spawn point, 8 walking to the base point, 50 working at it, 34 waiting a number of steps; any
// other action waits. A new command is read at once from 0 and 30; the other states first let go
// of what they do.
//
// Save record: the timer that re-sends the enter distance to a walk (4 raw bytes).
//
// Files: AIHLBehaviourScript.cpp (the states and the record), AIHLBehaviourScriptPoint.cpp (the
// point work: the initial object, the walk to the point, the work there).
#pragma once

#include "ai/behaviour/AIHLBehaviour.h"

class AIPointBase;

class AIHLBehaviourScript : public AIHLBehaviour {
public:
    // Within this many enter distances of its point a walking bot cuts its hit reactions short.
    static constexpr float kHitIgnoreEnterDistances = 1.1f;
    // The enter distance is sent to a moving walk again after 0.2 s plus up to 0.3 s.
    static constexpr float kResendMin = 0.2f;
    static constexpr float kResendSpread = 0.3f;
    // Movement words: the template's walk and stage with phases (action points), and the covers'
    // near and far approaches.
    static constexpr uint32_t kPhasesWord = 0x8000;
    static constexpr uint32_t kCoverNearWord = 0xC2;
    static constexpr uint32_t kCoverFarWord = 0x8045;
    // A cover nearer than this (squared) is approached without the enter distance.
    static constexpr float kCoverNearSq = 3.24f;

    explicit AIHLBehaviourScript(AI* owner) : AIHLBehaviour(owner, AIHL_SCRIPT) {}

    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    void Start(AIBot* bot) override;
    void AdvanceTime(float dt) override;
    bool OnHitAnimation() override;

    float GetResendTimer() const { return m_resend_timer; }

private:
    void GoToInitialObject();
    void WalkToInitialPoint(AIPointBase* point);
    void StartOnSpawnPoint();
    void WalkToPoint(float dt);
    void ArriveAtPoint(AIPointBase* point);
    // True when the point's handling of the bot's alert band handed the bot over.
    bool HandleAlertWhileWalking(AIPointBase* point);
    void WaitFrames();
    void WorkAtPoint();
    void LeaveFinishedPoint();
    // The point type's behaviour takes the bot up; the bot works there.
    void StartPointBehaviour(AIPointBase* point, uint32_t param);

    float m_resend_timer = 0.0f;
};
