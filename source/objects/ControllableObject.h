// ControllableObject.h: an object driven by a controller (player input, AI or the network) that
// moves through the level and therefore finds the triggers it enters, stays in and leaves.
//
// Triggers never search for objects: every frame a controllable object asks the world clipper for
// the triggers of its cells and, in this order, sends "OnInArea" to each trigger it is still inside
// (or takes itself out of one it has left: "OnLeave", then LeaveNotify), then enters each new
// trigger that accepts it (EnterNotify, then "OnEnter"). So a trigger entered in a frame gets
// "OnEnter" and no "OnInArea" in that frame. A destroyed object leaves all its triggers; removing
// it from the world does not (its triggers keep counting it inside).
//
// The object holds its triggers by pointer and by liveness handle: a trigger that is deleted while
// the object is inside is forgotten without events. Trigger references read from a save must name
// triggers, or the load fails.
//
// Main thread.
#pragma once

#include "foundation/SimpleList.h"
#include "objects/DestroyableObject.h"
#include "script/ScriptHandle.h"

class BaseTrigger;
class csBaseController;

// Who drives a controllable object.
enum InputType : int32_t {
    INPUT_REMOTE_PLAYER = 1,
    INPUT_AI = 2,
    INPUT_LOCAL_PLAYER = 3,  // 3 + n: the local player n
};

class ControllableObject : public DestroyableObject {
public:
    // The local players' input types.
    static constexpr int32_t kFirstLocalPlayer = INPUT_LOCAL_PLAYER;
    static constexpr int32_t kLastLocalPlayer = INPUT_LOCAL_PLAYER + 3;

    ControllableObject();
    ~ControllableObject() override;

    // ---- BaseObject and its chain
    void AdvanceTime(float seconds) override;
    void DoDestruct(DamageInfo& hit) override;
    void Initialize() override;
    void InitializeRunTime() override;
    void Reset() override;
    VECTOR3 GetCenterPosition() override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using DestroyableObject::SaveState;
    void AddToWorld() override;
    void RemoveFromWorld() override;

    // ---- Controllable object
    // Whether the object lets the trigger react to it; every trigger here (actors test its class
    // mask).
    virtual bool AcceptTrigger(BaseTrigger* trigger);

    csBaseController* GetController() const { return m_controller; }
    void SetController(csBaseController* controller) { m_controller = controller; }
    InputType GetInputType() const { return m_input_type; }
    void SetInputType(InputType type) { m_input_type = type; }
    int32_t getInputType() const { return m_input_type; }
    void setInputType(const int32_t& type) { m_input_type = InputType(type); }
    bool IsLocalPlayerInput() const { return m_input_type >= kFirstLocalPlayer && m_input_type <= kLastLocalPlayer; }

    // Sends the event to every trigger the object is inside, in the order it entered them.
    void SendEventToTriggers(const char* event, scClass* sender);
    const SimpleListDynamic<BaseTrigger*, 4, 0>& GetTriggersInside() const { return m_triggers_inside; }

    // Frees the scratch lists of candidate triggers.
    static void DestroyAllTemporaryLists();

    // Declares the script class "ControllableObject" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    virtual void CheckTriggers();
    virtual void LeaveTriggers();

private:
    static void SetActorInputProperty(void* object, const int32_t* value);
    static int32_t GetActorInputProperty(void* object);

    void AddInside(BaseTrigger* trigger);
    void RemoveInside(int index);
    void ClearInside();
    // Forgets the triggers that were deleted while the object was inside them.
    void ForgetDeletedTriggers();

    csBaseController* m_controller = nullptr;
    InputType m_input_type = INPUT_AI;
    SimpleListDynamic<BaseTrigger*, 4, 0> m_triggers_inside;
    SimpleListDynamic<tvk::ScriptHandle, 4, 0> m_trigger_handles;  // beside m_triggers_inside

    static SimpleListDynamic<ClipObject*, 4, 0> s_trigger_list;
};
