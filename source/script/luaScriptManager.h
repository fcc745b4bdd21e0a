// luaScriptManager.h: the one Lua state of the game and the scripts of its objects.
//
// The manager creates the state with the engine's allocation function and collector settings,
// opens only the base, package, table, string and math libraries, and confines them to the game's
// data:
//   - `require` finds modules only in package.loaded and through the engine's loader, which asks
//     the script file source for the compiled chunk of each template of package.path (the engine
//     sets package.path; the environment does not reach it) and lists one "no file" line per
//     template that found nothing;
//   - `package.loadlib` is removed and package.cpath is empty: no native code can be loaded;
//   - `dofile` and `loadfile` read script files through the virtual file system (FileObject),
//     by the same rule as every script file: the name with the extension "luo".
// Then every bound class is built in the state (the register list of the bindings).
//
// The manager keeps the table from owner objects to their scripts (`luaScript`), runs
// configuration scripts in the shared global table, and owns the timer service (`luaTimer`),
// whose pending timers belong to the saved game. Destroying a script takes it out of the table,
// out of the pending timers and out of the state's thread lookup, so nothing calls into it
// afterwards; a script destroyed while its own code runs is deleted when that code returns.
//
// One instance (a `Singleton`), created and destroyed by the game core. Main thread only.
#pragma once

#include <memory>
#include <unordered_set>

#include <lua.hpp>

#include "files/Resource.h"
#include "files/SPtrReference.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "script/ScriptMemory.h"
#include "base/Types.h"

class luaScript;
class luaScriptFile;
class luaTimer;
class scStream;

class luaScriptManager : public Singleton<luaScriptManager> {
public:
    // A standard library the state opens: its opener and the name passed to it.
    struct LuaLib {
        const char* name;
        lua_CFunction open;
    };
    // The libraries, in the order they are opened.
    static const LuaLib s_luaLibs[];
    static const int s_luaLibCount;

    // The template list of package.path: the module name with "." turned into "\" fills each "?".
    static constexpr const char* kPackagePath = "?.lua;?\\init.lua";
    // The configuration script that holds the shared script definitions.
    static constexpr const char* kGlobalsScript = "scripts/common/globals.lua";

    luaScriptManager();
    virtual ~luaScriptManager();

    // The allocation function (and its user data) of the next manager's state; null for the
    // library's standard one.
    static void setLuaAllocFunc(lua_Alloc allocFunc, void* userData);
    static lua_Alloc getLuaAllocFunc() { return s_allocFunc; }
    // Forgets the allocation function, for tests.
    static void ResetStatics();

    virtual bool SaveState(scStream& stream);
    virtual bool LoadState(scStream& stream);

    lua_State* getLuaState() const { return m_state; }
    luaTimer* getTimer() const { return m_timer.get(); }

    // The collector's pause and step multiplier, in percent; the previous values go to the out
    // parameters when they are given.
    void setGCParams(int pause, int stepMultiplier, int* previousPause, int* previousStepMultiplier);
    void forceGarbageColection();
    // The memory the state uses, in whole kilobytes.
    int getActualUsedMemory() const;

    using KeyWordCallback = void (*)(const char* name);
    // Lists every declared class, method, property, constant and global-object name, in that order.
    static void getAllUserKeyWords(KeyWordCallback classes, KeyWordCallback methods, KeyWordCallback properties,
                                   KeyWordCallback constants, KeyWordCallback globals);

    // A new script for the owner, recorded under it; an owner that had a script is re-pointed to
    // the new one and the old one is left to its owner. Null without a state.
    luaScript* createNewScript(void* owner);
    // The script recorded for the owner; null for a null owner or an owner without script.
    luaScript* getScript(const void* owner) const;
    // Takes the script out of the table (when it is still the one recorded for its owner), out
    // of the pending timers and out of the thread lookup, then deletes it (at once, or when its
    // running code returns). Null does nothing.
    void destroyScript(luaScript* script);

    // Runs a configuration script in the shared global table; a missing file does nothing, load
    // and run errors go to the log.
    void loadConfigScript(const char* fileName, Resource::Category category);
    // Level start: forgets the loaded "globals" module and clears the timers.
    void initialize();
    // World reset: forgets "globals", collects, reruns the globals script, clears the timers.
    void reset();
    // Advances the timers by the step (seconds).
    void advanceTime(float seconds);

    // Pushes `text` as a Lua string onto the stack of a thread of the state. Keys that callers pass
    // again and again (handler table and event names, mostly string literals) are kept as Lua
    // strings by their address, so that a repeated call copies a kept string instead of hashing
    // the text again; a kept string is used only while the text at that address is still the same.
    // The kept-string path is inline: every event call pushes two keys.
    void pushKey(lua_State* T, const char* text)
    {
        const size_t index = keySlotOf(text);
        if (m_keys[index].text == text && sameKeyText(m_keys[index].copy, text))
            lua_rawgeti(T, LUA_REGISTRYINDEX, m_key_refs[index]);
        else
            pushNewKey(T, text, index);
    }
    // The same for a text that never changes at its address (a string literal of the engine): it
    // is not compared again.
    void pushConstantKey(lua_State* T, const char* literal)
    {
        const size_t index = keySlotOf(literal);
        if (m_keys[index].text == literal) lua_rawgeti(T, LUA_REGISTRYINDEX, m_key_refs[index]);
        else pushNewKey(T, literal, index);
    }

    // The scripting layer's log entry point.
    static void log(uint32_t category, uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // The module loader that replaces the library's: finds the compiled chunk of a module.
    static int lua_loaderLua(lua_State* L);
    // Looks a module up along package.<fieldName>; a found file, or an empty reference with the
    // "no file" lines left on the stack. Raises "'package.%s' must be a string".
    static SPtrReference<luaScriptFile> lua_tryLoadFile(lua_State* L, const char* moduleName, const char* fieldName);
    // Pushes the next template of a path list and returns the position after it; null (nothing
    // pushed) when no template is left.
    static const char* lua_pushnexttemplate(lua_State* L, const char* path);
    // The script global "printf": prints nothing and returns nothing.
    static int lua_printf(lua_State* L);

private:
    static constexpr int32_t kScriptNodesPerChunk = 32;

    // pushKey's other path: pushes the text as a new string and keeps it in slot `index`.
    void pushNewKey(lua_State* T, const char* text, size_t index);
    void openLibraries();
    void registerNewLuaLoader();
    // Runs a text in the main state; errors are ignored.
    void runMainText(const char* text);

    static lua_Alloc s_allocFunc;
    static void* s_userData;

    // Removes the script's entry from the thread lookup.
    void removeLookups(luaScript* script);

    // pushKey's strings: a few slots chosen by the text's address. Slot i's string is the registry
    // entry m_key_refs[i].
    static constexpr size_t kKeySlots = 32;
    static constexpr size_t kLongestKey = 31;
    struct KeySlot {
        const char* text = nullptr;
        char copy[kLongestKey + 1] = {};
    };
    static size_t keySlotOf(const char* text) { return (reinterpret_cast<uintptr_t>(text) >> 3) % kKeySlots; }
    // Whether two short texts are equal (compared inline, as keys are a few bytes long).
    static bool sameKeyText(const char* a, const char* b)
    {
        for (;; ++a, ++b) {
            if (*a != *b) return false;
            if (!*a) return true;
        }
    }
    KeySlot m_keys[kKeySlots];
    int m_key_refs[kKeySlots] = {};
    bool m_keys_ready = false;

    Map<uintptr_t, luaScript*> m_scripts{kScriptNodesPerChunk};
    // Every script made and not yet destroyed, so that scripts outliving the manager let go of
    // the state before it closes.
    std::unordered_set<luaScript*> m_live;
    // The state's memory bound; used unless the game installed an allocator of its own.
    tvk::ScriptMemory m_memory;
    lua_State* m_state = nullptr;
    std::unique_ptr<luaTimer> m_timer;
};
