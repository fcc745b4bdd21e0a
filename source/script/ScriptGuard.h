// ScriptGuard.h: the bounds of script code that the engine runs (`tvk::ScriptEntry`, the
// instruction budget).
//
// Level scripts are outside input: a script can neither crash the engine by nesting native calls
// nor hang it with a loop that never returns.
//
// Nesting. Each script runs on a Lua thread of its own, and the library bounds only the nesting of
// native calls within one thread (200 levels). A script that calls engine code that calls another
// script starts afresh on the other thread, so a chain of scripts could nest until the native stack
// overflows. Every entry of the engine into script code therefore holds a `ScriptEntry`, which is
// refused when entries already nest kMaxNestedEntries deep, or when less than kNativeReserve bytes
// of the thread's stack are left below it: room for the deepest nesting one script can reach before
// the next entry is checked (200 native levels of the library, the largest of which, a
// string.gsub callback, takes about 9 KB). The first entry on a thread is never refused for its
// stack: scripts run on the main thread, whose stack holds many entries.
//
// Run time. The states of the script manager count the VM instructions of script code (a count
// hook, `InstallScriptBudget`). The outermost entry starts a fresh budget (`TVK_SCRIPT_BUDGET`
// instructions, 100 million unless the environment says otherwise); code that runs more before
// that entry returns is stopped with a Lua error naming the script and the line. Once stopped, the
// error comes back at every further instruction until the outermost entry returns, so a script
// that catches it (pcall in a loop) cannot go on. Code that runs outside every entry (a library
// call of the engine's own) counts against a budget started when the last entry returned.
//
// Main thread only: the counters are the process's, as the script manager is.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace tvk {

class ScriptEntry {
public:
    static constexpr int kMaxNestedEntries = 200;
#if defined(TVK_SANITIZED)
    static constexpr size_t kNativeReserve = 3u << 20;
#else
    static constexpr size_t kNativeReserve = 5u << 19;  // 2.5 MB
#endif
    // The message of a refused entry.
    static constexpr const char* kTooDeep = "script calls nested too deeply";

    // Inline: every call of a script goes through one.
    ScriptEntry()
    {
        if (s_depth >= kMaxNestedEntries || (s_depth > 0 && !NativeRoomLeft())) {
            m_refused = true;
            return;
        }
        if (s_depth++ == 0) s_used = 0;
    }
    ~ScriptEntry()
    {
        if (!m_refused && --s_depth == 0) s_used = 0;
    }
    ScriptEntry(const ScriptEntry&) = delete;
    ScriptEntry& operator=(const ScriptEntry&) = delete;

    // The caller must not run script code under a refused entry.
    bool Refused() const { return m_refused; }
    // Entries that hold now.
    static int Depth() { return s_depth; }

private:
    friend struct ScriptBudget;
    friend void InstallScriptBudget(lua_State* L, uint64_t instructions);
    static bool NativeRoomLeft();

    static inline int s_depth = 0;
    static inline uint64_t s_used = 0;  // instructions counted since the outermost entry began

    bool m_refused = false;
};

inline constexpr uint64_t kDefaultScriptBudget = 100000000;
// The budget of one outermost entry: TVK_SCRIPT_BUDGET when it is a positive decimal number,
// else kDefaultScriptBudget.
uint64_t ScriptBudgetFromEnvironment();
// Counts the instructions of every thread that the state makes from now on against `instructions`
// per outermost entry (threads inherit the hook of the thread that makes them).
void InstallScriptBudget(lua_State* L, uint64_t instructions);

}  // namespace tvk
