// GlobalController.h: the global script controller (`csController`, the script global
// "globalController").
//
// Level scripts read bound actions without an actor of their own ("getActionState": the first set
// of the key-binding cache that binds the action, with the actor, weapon and GUI sets of the
// inactive control schemas left out) and may hear them: once a script calls "enableActionEvents",
// every frame calls its "Controller:OnAction"(action, event) for each binding whose key went down
// ("OnPressed") and, with axis events on, for every axis binding ("Pressed" / "Released").
//
// One instance lives with each full world: the world's seam (installed by the game core) creates
// it with the world, clears its events on a reset, advances it at the end of the world's frame and
// destroys it with the world. The owner script is held by its liveness handle: a script destroyed
// before the next reset is never called. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class csKeyBindings;
class luaParams;
class luaScript;

class csController : public scClass {
public:
    // Axis values above this send "Pressed".
    static constexpr float kAxisPressed = 0.1f;
    // The schema numbers of the console families, as scripts name them.
    static constexpr int32_t kClassicSchema = 0;
    static constexpr int32_t kSecondSchema = 1;
    static constexpr int32_t kGunSchema = 2;

    csController() = default;
    ~csController() override = default;

    // ---- The world's life
    // Makes the one instance (replacing any) and publishes it as "globalController".
    static void CreateInstance();
    // Clears the global (while it still names the instance) and deletes the instance.
    static void DestroyInstance();
    static csController* GetInstance() { return s_instance; }

    // Declares the script class "csController" (the engine's registration table runs it).
    static void DeclareScriptClass();

    // The action's state across the key-binding cache (slot 0): 0/1 for the key types, the raw
    // axis value for AxisRel, its negation for InvAxisRel, 0 for the absolute axes and unbound
    // actions.
    static float GetGlobalActionState(const char* action);
    // Whether the cache's set takes part for the active schema of player slot 0.
    static bool IsConsidered(const csKeyBindings& set);

    // Events off, no owner (World::Reset).
    void Reset();
    // The frame's events, when action events are on.
    void AdvanceTime(float dt);

    // The script becomes the owner; action events on.
    void EnableActionEvents(const luaScript* owner);
    void DisableActionEvents() { m_action_events = false; }
    void SetAxisEvents(bool on) { m_axis_events = on; }
    bool GetActionEvents() const { return m_action_events; }
    bool GetAxisEvents() const { return m_axis_events; }
    // The owner while its script still lives; null otherwise.
    luaScript* GetOwner() const;

    // Script methods.
    void scGetActionState(luaParams& params);
    void scEnableActionEvents(luaParams& params);
    void scDisableActionEvents(luaParams& params);
    void scEnableActionAxisEvents(luaParams& params);
    void scDisableActionAxisEvents(luaParams& params);
    void scGetActiveSchema(luaParams& params);

private:
    // Calls the owner's "Controller:OnAction"(action, event); dropped when it has none.
    void SendEvent(const char* action, const char* event);

    luaScript* m_owner = nullptr;
    tvk::ScriptHandle m_owner_handle;
    bool m_action_events = false;
    bool m_axis_events = false;

    inline static csController* s_instance = nullptr;
};
