// ControllerActorAIDebug.h: an actor stepped from the keyboard instead of by its AI
// (`csControllerActorAIDebug`), so that animators can walk it through movement types,
// directions, stages, aims and transitions and see which changes its clips allow.
//
// The keys are the section "animdebug" of "config/key_binding_debug_anim_work.txt"; a modifier
// action and a digit action active in the same frame ("StageMod" + "1") select one value. Each frame
// the keys are read first, then the AI controller's frame runs. The aim and look toggles use the
// mixer's own state (aiming at a point, looking), so the class keeps no fields of its own.
// Main thread.
#pragma once

#include "controllers/ControllerActorAI.h"

class csControllerActorAIDebug : public csControllerActorAI {
public:
    static constexpr const char* kBindingFile = "config\\key_binding_debug_anim_work.txt";
    static constexpr const char* kBindingSection = "animdebug";
    // The player's point the aim and look toggles follow: this far above its position.
    static constexpr float kPlayerPointHeight = 1.5f;

    void Initialize(ControllableObject* object) override;
    using csControllerActorAI::Initialize;
    void AdvanceTime(float dt) override;

private:
    bool Active(const char* action);
    // The index (0-based) of the first active digit action among "1".."9", "0" up to `count`; -1 when none.
    int32_t Digit(int32_t count);
    bool PlayerPoint(VECTOR3& out) const;
    void StepYawAndBasics(float dt);
    void StepAimAndLook();
    void StepStages();
    void StepMoving();
    void StepTransitions();
};
