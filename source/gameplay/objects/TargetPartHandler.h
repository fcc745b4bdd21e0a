// TargetPartHandler.h: the moving carrier of a shooting target (`TargetPartHandler`): a pop-up
// arm, a turning plate, a swinging board, a thrown plate. It sits on the target's base by two pins,
// carries marks, and follows the target's states (TargetState.h): a linear move from start to end,
// a spring that hits knock over and that swings back, or a ballistic throw. Every state change is
// announced to the target's script by an event ("OnStateChange" unless the handler names another).
//
// A handler runs its state only while its target is active; while hidden it keeps counting time
// and can time out, but does not move. It never holds a state its target does not own: the target
// clears every handler's states before it deletes them. Handlers, marks and the target unlink from
// one another whichever of them goes first, so the world may delete them in any order.
//
// Main thread.
#pragma once

#include <vector>

#include "foundation/baseString.h"
#include "gameplay/objects/TargetPart.h"

class Target;
class TargetPartMark;
class TargetState;
class XMLElement;

class TargetPartHandler : public TargetPart {
public:
    static constexpr const char* kDefaultEvent = "OnStateChange";
    // A throw loses this much horizontal speed per second.
    static constexpr float kThrowDrag = 0.2f;
    // The spring's position moves by a tenth of its velocity per second.
    static constexpr float kSpringStep = 0.1f;
    static constexpr float kSpringRest = 0.01f;
    static constexpr float kSpringOver = 0.99f;
    // Seconds a struck mark of a spring takes to fade from red back to white.
    static constexpr float kHitFlashTime = 0.75f;

    TargetPartHandler();
    ~TargetPartHandler() override;

    // ---- TargetPart and its chain
    void AdvanceTime(float dt) override;
    void Show() override;
    void Hide() override;

    // Reads one "handler" element of the handler file; nothing without an owner.
    void Load(const XMLElement* element);
    // Enters the state (null: the handler stands still); `event_object` goes with the event.
    void SetState(TargetState* state, BaseObject* event_object);
    void ResetToStartState();
    // Forgets its current and start state, for a target about to delete its states.
    void ForgetStates();

    Target* GetOwner() const { return m_owner; }
    void SetOwner(Target* owner) { m_owner = owner; }
    TargetState* GetCurrentState() const { return m_current_state; }
    TargetState* GetStartState() const { return m_start_state; }
    float GetElapsed() const { return m_elapsed; }
    float GetProgress() const { return m_progress; }
    float GetSpringPosition() const { return m_spring_position; }
    float GetSpringVelocity() const { return m_spring_velocity; }
    void SetSpringVelocity(float v) { m_spring_velocity = v; }
    const VECTOR3& GetVelocity() const { return m_velocity; }
    const baseString& GetHandlerName() const { return m_name; }
    const baseString& GetEventName() const { return m_event_name; }
    std::vector<TargetPartMark*>& GetMarks() { return m_marks; }
    void AddMark(TargetPartMark* mark) { m_marks.push_back(mark); }
    // A mark going away (the world may delete a mark before its handler).
    void ForgetMark(TargetPartMark* mark);

    // Whether the spring, with its present velocity, goes over: a strength of 0 or less offers no
    // resistance at all.
    bool IsKnockedOver(float strength) const;

protected:
    MATRIX4 ComputeWorldMatrix() override;

private:
    void RestoreMarks();
    void UpdatePose();

    float m_elapsed = 0.0f;
    float m_progress = 0.0f;
    float m_spring_position = 0.0f;
    float m_spring_velocity = 0.0f;
    TargetState* m_current_state = nullptr;
    TargetState* m_start_state = nullptr;
    VECTOR3 m_start_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_end_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_start_rotation{0.0f, 0.0f, 0.0f};
    VECTOR3 m_end_rotation{0.0f, 0.0f, 0.0f};
    VECTOR3 m_spring_tilt{0.0f, 0.0f, 0.0f};
    VECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    VECTOR3 m_gravity{0.0f, -9.81f, 0.0f};
    baseString m_name;
    baseString m_event_name{kDefaultEvent};
    std::vector<TargetPartMark*> m_marks;  // not owned
    Target* m_owner = nullptr;             // not owned
    bool m_just_entered = true;
};
