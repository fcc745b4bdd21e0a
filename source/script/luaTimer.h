// luaTimer.h: the script timer service, published to scripts as the global object "timer".
//
// timer:Wait(seconds, "Name" [, "Table"]) made by a script calls that script's handler
// Event.Name (or Table.Event.Name of the shared global table Table) once the given time has run
// out. Pending timers fire in the order they were started; a timer started by a handler while
// timers fire is first advanced on the next step. Timers whose script has been destroyed never
// fire: the manager cancels them when it destroys the script. The pending timers are part of the
// saved game, stored by the object id of each script's owner (ScriptOwnerHooks.h); loading
// checks every read and drops timers whose object (or its script) no longer exists.
//
// Entries come from a pool allocated in blocks of 8, so starting and firing timers does not
// allocate each time. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "foundation/SimpleList.h"
#include "base/Types.h"

class luaParams;
class luaScript;
class luaScriptManager;
class scStream;

class luaTimer {
public:
    static constexpr size_t kMaxEventName = 255;
    static constexpr size_t kMaxTableName = 63;

    struct Entry {
        luaScript* script = nullptr;   // the script whose handler is called; null once fired
        float remaining = 0.0f;        // seconds
        char eventName[kMaxEventName + 1] = {};
        char tableName[kMaxTableName + 1] = {};  // empty for none
        bool cancelled = false;        // the script was destroyed while timers fired
    };

    // The script class "luaTimer" with its method "Wait" and its global object "timer".
    static void DeclareScriptClass();

    // Publishes the timer as the global "timer" in the manager's state.
    explicit luaTimer(luaScriptManager* manager);
    // Sets the global "timer" to nil.
    virtual ~luaTimer();
    luaTimer(const luaTimer&) = delete;
    luaTimer& operator=(const luaTimer&) = delete;

    virtual bool SaveState(scStream& stream);
    // Replaces the pending timers by the saved ones. False when the data ends early or names a
    // text the stream does not hold (the timers read before stay).
    virtual bool LoadState(scStream& stream);

    // timer:Wait(seconds, event name [, table name]).
    void Wait(luaParams& params);

    // Starts a timer for the script; false when a name is longer than its field.
    bool Start(luaScript* script, float seconds, const char* eventName, const char* tableName);
    // Returns every entry to the pool and frees the list.
    void clear();
    // Advances every pending timer by dt and fires those whose time has run out.
    void advance(float dt);
    // Cancels every pending timer of the script (it is being destroyed).
    void forgetScript(const luaScript* script);

    int GetCount() const { return m_pending.GetCount(); }
    const Entry* GetEntry(int index) const { return index >= 0 && index < GetCount() ? m_pending[index] : nullptr; }

private:
    static constexpr int kPoolBlock = 8;

    Entry* TakeEntry();
    void ReturnEntry(Entry* entry);
    // Removes cancelled entries (after a walk).
    void Purge();

    luaScriptManager* m_manager;
    SimpleListDynamic<Entry*, kPoolBlock, 0> m_pending;
    std::vector<std::unique_ptr<Entry[]>> m_blocks;
    std::vector<Entry*> m_free;
    int m_walking = 0;  // depth of advance() calls in progress
};
