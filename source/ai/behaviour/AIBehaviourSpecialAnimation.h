// AIBehaviourSpecialAnimation.h: plays one special animation of a category once through the
// character's controller, optionally turning towards the bot's target while it plays, then
// reports `AIBS_DONE` and the feedback 5 (finished) on every step until it is replaced.
//
// The category arrives as text (command 0x8000001D) from moods and scripts whose strings may be
// freed while the behaviour runs, so the behaviour keeps its own copy. Until a category is given
// it waits (`AIBS_RUNNING`). The record stores the category by its index in the special-animation
// category table; a category outside the table (or none) is stored as -1 and loads as the empty
// category, which plays nothing and finishes. A loaded state outside 0..2 fails the load.
// Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ai/behaviour/AIBehaviour.h"

class AIBehaviourSpecialAnimation : public AIBehaviour {
public:
    enum State : int32_t {
        STATE_START = 0,
        STATE_PLAYING = 1,
        STATE_DONE = 2,
    };

    // Radians a second by which the character turns towards its target while the animation plays.
    static constexpr float kFaceTurnRate = 0.3f;

    explicit AIBehaviourSpecialAnimation(AI* owner) : AIBehaviour(owner, AIBT_SPECIAL_ANIMATION) {}

    void Start(AIBot* bot) override;
    void SetParam(uint32_t value) override;
    void SetParamString(uint32_t command, const char* text) override;
    void AdvanceTime(float dt) override;
    AIFeedbackMessage GetFeedback() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    int32_t GetState() const { return m_state; }
    // Null until a category is given.
    const char* GetCategory() const { return m_category ? m_category->c_str() : nullptr; }
    bool GetFaceTarget() const { return m_face_target; }

private:
    static constexpr int32_t kPlayOnce = 1;

    void FaceTarget(float dt);

    int32_t m_state = STATE_START;
    int32_t m_feedback = AIFM_NONE;
    std::optional<std::string> m_category;
    bool m_face_target = false;
};
