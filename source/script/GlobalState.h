// GlobalState.h: the store of named script variables that outlive scripts and levels.
//
// Each variable holds a boolean, an integer, a float or a text and has a scope: global variables
// (scope 1) live until the store is cleared on entering the main menu, map variables (scope 0)
// go whenever the world is reset. Variables are found by the CRC-32 of their name; the names
// themselves are not kept. Game code uses the typed setters and getters; scripts use the global
// table "state": state.G.name reads and writes with global scope, state.M.name with map scope
// (reading does not depend on the scope; an assignment takes the scope of the last G or M access
// made by any script). Scripts store booleans, numbers (as 32-bit floats) and texts; nil deletes.
//
// The whole store is saved with the world (the saved-game chunk "GlobalState"); loading checks
// every read against the stream and refuses unknown types and scopes, so a damaged save fails the
// load instead of leaving a variable whose value cannot be read.
//
// One instance (a `Singleton`), created by the game core; main thread only.
#pragma once

#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "base/Types.h"

struct lua_State;
class scStream;

// One variable of the store.
class GlobalVariable {
public:
    enum Type : int32_t { TYPE_BOOL = 0, TYPE_INT = 1, TYPE_FLOAT = 2, TYPE_TEXT = 3 };
    enum Scope : int32_t { SCOPE_MAP = 0, SCOPE_GLOBAL = 1 };

    GlobalVariable() = default;
    // Copies hash, type, scope and value (a text is duplicated); the copy's text slot is empty.
    GlobalVariable(const GlobalVariable& other);
    GlobalVariable(GlobalVariable&& other) noexcept;
    GlobalVariable& operator=(const GlobalVariable& other);
    GlobalVariable& operator=(GlobalVariable&& other) noexcept;
    ~GlobalVariable();

    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetFloat(float value);
    // Keeps a copy of the text (null is kept as the empty text).
    void SetText(const char* text);

    uint32_t m_hash = 0;
    int32_t m_type = TYPE_INT;
    int32_t m_scope = SCOPE_MAP;
    // No operation fills it; it is saved as the empty string reference.
    char* m_text_slot = nullptr;
    // The value: the boolean in the low byte, an int32, a float's bits, or the owned text.
    union {
        uint32_t bits;
        char* text;
    } m_value{0};

private:
    void FreeText();
};

class GlobalState : public Singleton<GlobalState> {
public:
    GlobalState();
    virtual ~GlobalState();

    void SetGlobal(const char* name, bool value);
    void SetGlobal(const char* name, int value);
    void SetGlobal(const char* name, float value);
    void SetGlobal(const char* name, const char* value);
    void SetMap(const char* name, bool value);
    void SetMap(const char* name, int value);
    void SetMap(const char* name, float value);
    void SetMap(const char* name, const char* value);

    // True and the stored bits read as the asked type, without conversion (a float read as an
    // int gives its bit pattern); false and 0 when there is no such variable or it holds a text.
    bool GetValue(const char* name, bool& value) const;
    bool GetValue(const char* name, int& value) const;
    bool GetValue(const char* name, float& value) const;
    // Text variables only: copies the text as strncpy does (at most `size` characters, the rest
    // zero-filled, no terminator when the text fills the buffer) and returns true. False, with
    // the buffer untouched, when there is no such variable or it does not hold a text.
    bool GetValue(const char* name, char* buffer, unsigned size) const;

    bool IsDefined(const char* name) const;
    void DeleteVariable(const char* name);
    // Removes every variable (entering the main menu).
    void Clear();
    // Removes every map variable (a world reset).
    void OnWorldReset();

    // Counts the save in the map variable "checkpointCount", then writes every variable in
    // ascending hash order. False when the stream is full.
    bool SaveState(scStream& stream);
    // Replaces the store by the saved variables. False on data that ends early, a text the stream
    // does not hold, an unknown type or scope, or a negative count; the variables read before the
    // fault stay.
    bool LoadState(scStream& stream);

    // Nothing to show in this configuration.
    void Dump() {}

    // The script scope of assignments: 1 after state.G, 0 after state.M.
    int32_t GetScriptScope() const { return m_script_scope; }
    uint32_t GetCount() const { return m_variables.GetCount(); }
    // The variable stored under the hash, or null.
    const GlobalVariable* Find(uint32_t hash) const;

    // Builds the script table "state" in a new Lua state (a register callback of the bindings).
    static void Register(lua_State* L);
    // The native functions behind "state" and "state.VarType".
    static int baseIndex(lua_State* L);
    static int errorNewIndex(lua_State* L);
    static int indexDispatcher(lua_State* L);
    static int newIndexDispatcher(lua_State* L);
    // state.Dump: returns nothing and does nothing.
    static int Dump(lua_State* L);

private:
    static constexpr int32_t kNodesPerChunk = 64;

    GlobalVariable& Slot(const char* name, int32_t scope);
    void Store(GlobalVariable&& variable);

    Map<uint32_t, GlobalVariable> m_variables{kNodesPerChunk};
    int32_t m_script_scope = GlobalVariable::SCOPE_MAP;
};
