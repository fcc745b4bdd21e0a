// GameStateManager.h: the stack of named game states through which the whole game flow runs.
//
// The manager owns every state (registered once at start-up, deleted by its destructor), keeps the
// stack of active states (index 0 the bottom, the last entry the top, the active state), and
// applies requested changes at one well-defined point: the start of `AdvanceTime`, or at once when
// the caller asks. Requests: change the top (`ChangeState`), push over it (`PushState`), pop
// states (`PopState`), change to the prepared next state (`ChangeNextState`). Processing runs the
// pops first (each popped state's `Exit` gets the state that will be on top, then that state's
// `Resume`), then a waiting change or push (the old top's `Exit`, or `Suspend` for a push; the
// game-dependent interface's `OnGameStateChanged`; the new state's `Enter` with the previous top).
// A state's `Enter` or `Exit` may request an immediate change itself: that nested processing runs
// to its end inside the call and the outer one then only clears its request.
//
// Names are found by `CRC32NoCase` in a table of 13 buckets, so any letter case finds a state;
// only the hashes are compared. An unregistered name is no error: it leaves no waiting state (and
// drops an earlier unprocessed request), `GetState` answers null, `PrepareNextState` keeps the
// earlier next state. A pop count larger than the stack is clamped to the stack.
//
// Every request and change is logged with the state's name. Scripts reach the manager as the
// global "gsm" (class "GameStateManager").
//
// Threads: the stack is the main thread's. A request made on another thread (a level's
// configuration script runs on the map-loading task) is queued, and the main thread's next
// `AdvanceTime` takes the queued requests, before its own processing, in the order they were
// made, each as if it were made there (an immediate one is processed at once): no state is
// entered, left, suspended, resumed or prepared off the main thread. While a map-loading task
// builds a world (`GameLoaderTask::IsBuildingWorld`) the queued requests wait for the build's end. Until the main thread is known (`MTL::SetMainThread`) every thread
// counts as the main thread. The getters answer on any thread; `GetState` needs no lock, since the
// table does not change after start-up.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class gsBaseGameState;
class luaParams;

class GameStateManager : public scClass, public tvk::ScriptTracked {
public:
    static constexpr uint32_t TABLE_BUCKETS = 13;

    // The script class "GameStateManager" with its global "gsm".
    static void DeclareScriptClass();

    // Creates the instance when there is none and publishes it as "gsm".
    static void Create();
    // Sets "gsm" to nil, deletes the instance (each registered state gets `Shutdown` and is
    // deleted, in table order, then each replaced one) and clears the pointer.
    static void Destroy();
    static GameStateManager* GetInstance() { return s_gsm_instance; }
    static GameStateManager* s_gsm_instance;

    ~GameStateManager() override;
    GameStateManager(const GameStateManager&) = delete;
    GameStateManager& operator=(const GameStateManager&) = delete;

    // Takes ownership; a state whose name hashes like a registered one replaces it in the table.
    // The replaced state stays the manager's until its destructor, since the stack, the waiting
    // or the next state may still name it.
    void RegisterGameState(gsBaseGameState* state);
    gsBaseGameState* GetState(const char* name) const;

    void ChangeState(const char* name, bool immediate);
    void PushState(const char* name, bool immediate);
    void PopState(int count, bool immediate);
    // Records the named state as the next state (an unknown name keeps the earlier one) and calls
    // the next state's `OnPrepare`.
    void PrepareNextState(const char* name);
    // A change to the prepared next state; nothing without one. The next state stays recorded.
    void ChangeNextState(bool immediate);

    gsBaseGameState* GetActiveState() const;
    gsBaseGameState* GetNextState() const;
    gsBaseGameState* GetWaitingState() const;
    int GetStackDepth() const;
    gsBaseGameState* GetStackState(int index) const;

    // Processes requests, lets every registered state that is not on the stack finish what it left
    // running (`AdvanceWhileLeft`), then advances every stacked state that is not suspended, bottom
    // to top.
    void AdvanceTime(float dt);
    // Draws every stacked state bottom to top (suspended ones too), then the GUI.
    void Render();
    // The top state's `OnEvent`; nothing on an empty stack.
    void SendEvent(const char* name, void* data);
    // The top state's `GetStateData`; false on an empty stack.
    bool GetCurrenStateData(const char* name, void* data);
    // `Initialize` of every registered state, in table order.
    void Initialize();
    // `OnConfigChanged` of every registered state, then of the game-dependent interface.
    void OnConfigChanged();

    // Script methods.
    void luaChangeState(luaParams& params);
    void luaPushState(luaParams& params);
    void luaPopState(luaParams& params);
    void luaPrepareNextState(luaParams& params);
    void luaChangeNextState(luaParams& params);
    void luaGetActiveState(luaParams& params);
    void luaGetWaitingState(luaParams& params);
    void luaGetState(luaParams& params);

private:
    struct Node {
        uint32_t key;
        gsBaseGameState* state;
    };
    // A request made on another thread, kept for the main thread.
    struct QueuedRequest {
        enum Kind { CHANGE, PUSH, POP, PREPARE_NEXT, CHANGE_NEXT };
        Kind kind = CHANGE;
        std::string name;
        int count = 0;
        bool immediate = false;
    };

    GameStateManager() = default;

    // True when the request was made off the main thread and is now queued.
    bool QueueOffMainThread(QueuedRequest::Kind kind, const char* name, int count, bool immediate);
    void TakeQueuedRequests();
    void RequestWaiting(const char* name, bool push, bool immediate);
    void ProcessStateChanges();
    // The stack and the waiting and next states change under the lock, so that other threads read
    // them whole; the lock is never held while a state is called.
    void SetWaiting(gsBaseGameState* state);
    void PushOnStack(gsBaseGameState* state);
    void RemoveTop();
    // Main thread: the stack changes only there.
    bool IsOnStack(const gsBaseGameState* state) const;
    template <class F>
    void ForEachRegistered(F&& f) const;

    std::vector<Node> m_table[TABLE_BUCKETS];
    // Replaced registrations, deleted with the manager (after the registered ones).
    std::vector<gsBaseGameState*> m_replaced;
    SimpleListDynamic<gsBaseGameState*, 4, 0> m_stack;
    gsBaseGameState* m_waiting = nullptr;
    gsBaseGameState* m_next = nullptr;
    bool m_push = false;
    int m_pop_count = 0;
    // Counts processing runs, so that an outer run sees that a nested one took its request.
    uint32_t m_processing_runs = 0;
    bool m_taking_queued = false;
    mutable std::mutex m_lock;
    std::deque<QueuedRequest> m_queued;
};
