// gsBaseGameState.h: the base class of every game state.
//
// A game state is a named object that the game-state manager enters, exits, suspends, resumes,
// advances and draws, and that other parts configure through text parameters, pointer parameters
// and events before and while it runs. The defaults: `Enter` and `Exit` record the neighbouring
// state, `Suspend` and `Resume` flip the suspended flag, everything else does nothing or answers
// "not handled". Parameter and event names compare without regard to case, by convention of every
// state; a state keeps its own copy of any text it holds beyond a call.
//
// Two bodies are shared by several states: the sound advance (the sound controller advances by the
// frame step) and the clearing render (the colour target cleared to opaque black; the GUI, drawn
// after all states, then draws its pages on it). Both go through the seams of their subsystems.
//
// Scripts see states as the class "gsBaseGameState" (properties Name and Suspended, method
// SetParameter); states are reached through the manager's GetActiveState, GetWaitingState and
// GetState. Main thread only.
#pragma once

#include <string>

#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class luaParams;

class gsBaseGameState : public scClass, public tvk::ScriptTracked {
public:
    // The script class "gsBaseGameState".
    static void DeclareScriptClass();

    gsBaseGameState() = default;
    ~gsBaseGameState() override = default;
    gsBaseGameState(const gsBaseGameState&) = delete;
    gsBaseGameState& operator=(const gsBaseGameState&) = delete;

    virtual void Initialize() {}
    virtual void Shutdown() {}
    virtual void Enter(gsBaseGameState* previous) { m_previous = previous; }
    virtual void Exit(gsBaseGameState* next) { m_next = next; }
    virtual void Suspend() { m_suspended = true; }
    virtual void Resume() { m_suspended = false; }
    virtual bool OnEvent(const char*, void*) { return false; }
    virtual void OnPrepare() {}
    virtual void AdvanceTime(float) {}
    // Runs in every frame while the state is registered but not on the stack, so that work it
    // started and that outlives its leaving (a task of its own) still ends; nothing by default.
    virtual void AdvanceWhileLeft(float) {}
    virtual void Render() {}
    virtual void OnConfigChanged() {}
    virtual bool GetStateData(const char*, void*) { return false; }
    // True when the state knows the name.
    virtual bool SetParameter(const char*, const char*) { return false; }
    // Writes a terminated text into the buffer of `size` bytes; false for a name the state does not
    // know or a value that does not fit (the buffer is then untouched).
    virtual bool GetParameter(const char*, char*, int) { return false; }
    virtual void SetParameterPtr(const char*, void*) {}
    virtual void* GetParameterPtr(const char*) { return nullptr; }
    // -1: the state runs no multiplayer mode.
    virtual int GetMultiplayerMode() { return -1; }
    // Item spawners ask whether their item type may appear.
    virtual bool IsItemTypeAllowed(int) { return true; }

    // Keeps a copy of the name (null as "").
    void SetName(const char* name) { m_name = name ? name : ""; }
    const char* GetName() const { return m_name.c_str(); }
    gsBaseGameState* GetPreviousState() const { return m_previous; }
    gsBaseGameState* GetNextState() const { return m_next; }
    bool IsSuspended() const { return m_suspended; }

    // Script members.
    void luaGetName(luaParams& params);
    void luaGetSuspended(luaParams& params);
    void luaSetParameter(luaParams& params);

protected:
    // The shared bodies.
    static void AdvanceSound(float dt);
    static void ClearRender();

private:
    std::string m_name;
    gsBaseGameState* m_previous = nullptr;
    gsBaseGameState* m_next = nullptr;
    bool m_suspended = false;
};
