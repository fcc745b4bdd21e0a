// GameObjective.h: one mission objective of a level: its state (inactive, active, completed), the
// text ids the HUD shows, the object it points at and its sub-targets, its priority in the list,
// a progress value and the script texts of its start and end screens.
//
// Objectives are made, listed and deleted only by the objectives manager (GameObjectivesManager.h),
// which is told of every change and passes it on to its observers. The target and the sub-targets
// are level objects the objective does not own: they are held with their liveness handles, so an
// object deleted by the world reads as no target (and as an accomplished sub-target) instead of
// leaving a dangling pointer for the HUD. Scripts hold objectives through the objective's own
// liveness handle, so a script keeping one past its removal gets an error, not freed memory.
//
// Main thread only (the thread that advances the world and runs the scripts).
#pragma once

#include <memory>
#include <string>

#include "base/Types.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class GameObjectivesManager;
class TransformObject;
class luaParams;
class scStream;

class GameObjective : public scClass, public tvk::ScriptTracked {
public:
    enum State : int { STATE_INACTIVE = 0, STATE_ACTIVE = 1, STATE_COMPLETED = 2 };
    enum EndScreen : int { END_SCREEN_PRIMARY = 0, END_SCREEN_SIDE = 1 };
    enum ProgressKind : int { PROGRESS_TRACK = 0, PROGRESS_HUNT = 1, PROGRESS_CLAIM = 2 };
    // The change codes the manager's observers receive.
    enum Change : int {
        CHANGED_STATE = 0,
        CHANGED_TEXT = 1,
        CHANGED_TARGET = 2,
        CHANGED_SUB_TARGETS = 3,
        CHANGED_PRIORITY = 4,
        CHANGED_PRIMARY = 5,
        CHANGED_PROGRESS = 6
    };
    // The save block keeps Priority in a packed word and Progress in a byte.
    static constexpr int kMaxSavedPriority = 0xFFFF;
    static constexpr int kMaxSavedProgress = 0xFF;

    // A level object held while it lives: reads as null once the object is deleted.
    struct Target {
        TransformObject* object = nullptr;
        tvk::ScriptHandle handle;

        TransformObject* Get() const;
        void Set(TransformObject* target);
    };

    // `manager` is told of every change (none: nobody is told).
    explicit GameObjective(int textID, GameObjectivesManager* manager = nullptr);
    ~GameObjective() override;
    GameObjective(const GameObjective&) = delete;
    GameObjective& operator=(const GameObjective&) = delete;

    // ---- Readers
    int GetState() const { return m_state; }
    bool GetActive() const { return m_state == STATE_ACTIVE; }
    bool GetCompleted() const { return m_state == STATE_COMPLETED; }
    int GetTextID() const { return m_text_id; }
    int GetDetailsTextID() const { return m_details_text_id; }
    int GetAltTextID() const { return m_alt_text_id; }
    int GetPriority() const { return m_priority; }
    int GetProgress() const { return m_progress; }
    TransformObject* GetTargetObject() const { return m_target.Get(); }
    const char* GetStartScreenScript() const { return m_start_screen_script.get(); }
    const char* GetEndScreenScript() const { return m_end_screen_script.get(); }
    int GetEndScreenType() const { return m_end_screen_type; }
    int GetChallengeReward() const { return m_challenge_reward; }
    bool IsChallenge() const { return m_is_challenge; }
    void GetMedalsScore(int& m1, int& m2, int& m3, int& m4) const;
    // The slots with their accomplished (null) ones; a slot's object is read with `Get`.
    const Target* GetSubTargetArray(int& count) const
    {
        count = m_sub_target_count;
        return m_sub_targets.get();
    }
    // The slots whose object is set and still exists.
    int GetActiveSubTargetCount() const;

    // ---- Setters that tell nobody
    void SetMedalsScore(int m1, int m2, int m3, int m4);
    void SetChallengeReward(int reward) { m_challenge_reward = reward; }
    void SetEndScreenType(int type) { m_end_screen_type = type; }
    void SetIsChallenge(bool challenge) { m_is_challenge = challenge; }
    // Replaces a script text with a copy; null or the empty text clears it.
    void SetStartScreenScript(const char* text);
    void SetEndScreenScript(const char* text);

    // ---- Setters that tell the manager
    void SetTextID(int id);
    void SetDetailsTextID(int id);
    void SetTargetObject(TransformObject* target);
    void SetPriority(int priority);
    // AltTextID changes only when `altTextID` is not 0.
    void SetProgress(int progress, int altTextID);
    // Progress only (the script property): AltTextID stays.
    void SetProgressValue(int progress);
    void AddSubTargetObject(TransformObject* object);
    void SetSubTargetAccomplished(TransformObject* object);
    void SetActive(bool active);
    void SetCompleted(bool completed);
    // The script method `Complete`: the end-screen type, then completion.
    void Complete(int endScreenType);

    // ---- Save state (TextID is written by the manager)
    bool SaveState(scStream& stream) override;
    // Reads the whole block before it changes anything: a block that does not read whole leaves
    // the objective as it was.
    bool LoadState(scStream& stream) override;

    // Declares the script class "GameObjective" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    friend class GameObjectivesManager;

    void ObjectiveChanged(int code);
    // The state becomes completed, code 0, then the manager's completed flag.
    void MarkCompleted();

    GameObjectivesManager* m_manager;
    int m_state = STATE_INACTIVE;
    int m_text_id;
    int m_details_text_id = -1;
    Target m_target;
    int m_priority = 0;
    int m_sub_target_count = 0;
    std::unique_ptr<Target[]> m_sub_targets;
    bool m_is_challenge = false;
    int m_medals[4] = {};
    int m_challenge_reward = 0;
    int m_end_screen_type = END_SCREEN_PRIMARY;
    std::unique_ptr<char[]> m_start_screen_script;
    std::unique_ptr<char[]> m_end_screen_script;
    int m_progress = 0;
    int m_alt_text_id = -1;
};
