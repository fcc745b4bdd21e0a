/*
 * Keeps named variables in a map keyed by the CRC-32 of the name, shared by game code and Lua
 * scripts. Game code passes through Slot and the typed setters, while script assignments build a
 * complete variable and hand it to Store, as loading does. In Lua, reading state.G or state.M sets
 * the scope for later assignments and returns one shared guarded table, whose access functions
 * look the variable up by hash. Saving and loading walk the same map and must agree on the order
 * of the fields in a record.
 */
#include "script/GlobalState.h"

#include <cstring>
#include <utility>

#include <lua.hpp>

#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "foundation/scStream.h"

namespace {

// Serves as the global's name and as the registry name of its metatable; baseIndex also looks the
// table up again under it.
constexpr const char* kStateTable = "state";
constexpr const char* kVarTypeTable = "VarType";
constexpr const char* kCheckpointCount = "checkpointCount";

// Raises a script error whose message is the text alone (no position in front of it).
int RaiseError(lua_State* L, const char* format, const char* argument)
{
    // lua_pushfstring copies the argument into a Lua string, so the text need not outlive the
    // call. lua_error does not return; the return statement only satisfies the signature.
    lua_pushfstring(L, format, argument);
    return lua_error(L);
}

// The script-visible error for a key that is not a string; numbers appear as their text, other
// keys as "(null)".
int RaiseKeyError(lua_State* L)
{
    return RaiseError(L, "indexDispatcher: error - currently supported only string indexes (%s).",
                      lua_tostring(L, 2));
}

// Must stay the same hash that the script functions compute with CalcStringCRC32, or game code and
// scripts would no longer meet at the same variable.
uint32_t NameHash(const char* name) { return CalcStringCRC32(name); }

// Pushes a new table T and the metatable registered as `name` (reused when it exists) holding
// __metatable = T and the two access functions; returns T's index (the metatable is above it).
int PushGuardedTable(lua_State* L, const char* name, lua_CFunction index, lua_CFunction newIndex)
{
    // The table stays empty of variables: Lua consults __index and __newindex for keys the table
    // does not hold, so a stored field would bypass the access functions.
    lua_newtable(L);
    const int table = lua_gettop(L);
    luaL_newmetatable(L, name);
    lua_pushvalue(L, table);
    // With __metatable set, getmetatable in a script yields the table itself instead of the real
    // metatable, and setmetatable on it raises an error.
    lua_setfield(L, -2, "__metatable");
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, newIndex);
    lua_setfield(L, -2, "__newindex");
    return table;
}

}  // namespace

// ---- GlobalVariable

GlobalVariable::GlobalVariable(const GlobalVariable& other)
    : m_hash(other.m_hash), m_type(other.m_type), m_scope(other.m_scope)
{
    // m_type tells which union member is live. A text needs its own copy, since each variable
    // deletes the text it holds.
    if (m_type == TYPE_TEXT) m_value.text = CopyString(other.m_value.text);
    else m_value.bits = other.m_value.bits;
}

GlobalVariable::GlobalVariable(GlobalVariable&& other) noexcept
    : m_hash(other.m_hash), m_type(other.m_type), m_scope(other.m_scope),
      m_text_slot(std::exchange(other.m_text_slot, nullptr)), m_value(other.m_value)
{
    // The source becomes the integer 0, so its destructor does not delete the text that now
    // belongs to this object.
    other.m_type = TYPE_INT;
    other.m_value.bits = 0;
}

GlobalVariable& GlobalVariable::operator=(const GlobalVariable& other)
{
    // The copy is made in a temporary first and then moved in, so the old value is released only
    // after the copy exists.
    if (this != &other) *this = GlobalVariable(other);
    return *this;
}

GlobalVariable& GlobalVariable::operator=(GlobalVariable&& other) noexcept
{
    // Without this test, FreeText would destroy the very value about to be taken over.
    if (this != &other) {
        FreeText();
        delete[] m_text_slot;
        m_hash = other.m_hash;
        m_type = other.m_type;
        m_scope = other.m_scope;
        m_text_slot = std::exchange(other.m_text_slot, nullptr);
        m_value = other.m_value;
        other.m_type = TYPE_INT;
        other.m_value.bits = 0;
    }
    return *this;
}

GlobalVariable::~GlobalVariable()
{
    FreeText();
    delete[] m_text_slot;
}

void GlobalVariable::FreeText()
{
    // Checks the type before touching the pointer, because for other types the union holds plain
    // bits. Leaving an integer 0 behind makes a second call harmless.
    if (m_type == TYPE_TEXT) delete[] m_value.text;
    m_type = TYPE_INT;
    m_value.bits = 0;
}

void GlobalVariable::SetBool(bool value)
{
    FreeText();
    m_type = TYPE_BOOL;
    m_value.bits = value ? 1u : 0u;
}

void GlobalVariable::SetInt(int32_t value)
{
    FreeText();
    m_type = TYPE_INT;
    m_value.bits = uint32_t(value);
}

void GlobalVariable::SetFloat(float value)
{
    FreeText();
    m_type = TYPE_FLOAT;
    // Stores the bit pattern, not a converted number: 1.0f is kept as 0x3F800000.
    std::memcpy(&m_value.bits, &value, sizeof value);
}

void GlobalVariable::SetText(const char* text)
{
    // Copied before the old text is freed, so the argument may point into this variable's own
    // current text.
    char* copy = CopyString(GetSafeString(text));
    FreeText();
    m_type = TYPE_TEXT;
    m_value.text = copy;
}

// ---- GlobalState: game code

GlobalState::GlobalState() = default;

GlobalState::~GlobalState() = default;

GlobalVariable& GlobalState::Slot(const char* name, int32_t scope)
{
    // Looking up before inserting keeps one entry per hash. Two names with equal CRC-32 share one
    // variable.
    const uint32_t hash = NameHash(name);
    auto it = m_variables.Find(hash);
    if (it.IsEnd()) {
        GlobalVariable fresh;
        fresh.m_hash = hash;
        it = m_variables.InsertMulti(hash, std::move(fresh));
    }
    GlobalVariable& variable = it.GetValue();
    // Applies to existing variables too: SetMap on a global variable turns it into a map variable,
    // which the next world reset removes.
    variable.m_scope = scope;
    return variable;
}

void GlobalState::Store(GlobalVariable&& variable)
{
    auto it = m_variables.Find(variable.m_hash);
    // An existing entry is replaced whole, its scope and type included.
    if (it.IsEnd()) m_variables.InsertMulti(variable.m_hash, std::move(variable));
    else it.GetValue() = std::move(variable);
}

void GlobalState::SetGlobal(const char* name, bool value) { Slot(name, GlobalVariable::SCOPE_GLOBAL).SetBool(value); }
void GlobalState::SetGlobal(const char* name, int value) { Slot(name, GlobalVariable::SCOPE_GLOBAL).SetInt(value); }
void GlobalState::SetGlobal(const char* name, float value) { Slot(name, GlobalVariable::SCOPE_GLOBAL).SetFloat(value); }
void GlobalState::SetGlobal(const char* name, const char* value) { Slot(name, GlobalVariable::SCOPE_GLOBAL).SetText(value); }
void GlobalState::SetMap(const char* name, bool value) { Slot(name, GlobalVariable::SCOPE_MAP).SetBool(value); }
void GlobalState::SetMap(const char* name, int value) { Slot(name, GlobalVariable::SCOPE_MAP).SetInt(value); }
void GlobalState::SetMap(const char* name, float value) { Slot(name, GlobalVariable::SCOPE_MAP).SetFloat(value); }
void GlobalState::SetMap(const char* name, const char* value) { Slot(name, GlobalVariable::SCOPE_MAP).SetText(value); }

const GlobalVariable* GlobalState::Find(uint32_t hash) const
{
    auto it = m_variables.Find(hash);
    return it.IsEnd() ? nullptr : &it.GetValue();
}

bool GlobalState::GetValue(const char* name, bool& value) const
{
    const GlobalVariable* variable = Find(NameHash(name));
    const bool usable = variable && variable->m_type != GlobalVariable::TYPE_TEXT;
    // Tests the low byte alone, whatever the stored type: the integer 256 reads as false, and so
    // does the float 1.0f (0x3F800000).
    value = usable && (variable->m_value.bits & 0xFF) != 0;
    return usable;
}

bool GlobalState::GetValue(const char* name, int& value) const
{
    const GlobalVariable* variable = Find(NameHash(name));
    const bool usable = variable && variable->m_type != GlobalVariable::TYPE_TEXT;
    // A number assigned by a script is a float, so 1 stored through state.G reads here as
    // 1065353216.
    value = usable ? int32_t(variable->m_value.bits) : 0;
    return usable;
}

bool GlobalState::GetValue(const char* name, float& value) const
{
    const GlobalVariable* variable = Find(NameHash(name));
    const bool usable = variable && variable->m_type != GlobalVariable::TYPE_TEXT;
    value = 0.0f;
    if (usable) std::memcpy(&value, &variable->m_value.bits, sizeof value);
    return usable;
}

bool GlobalState::GetValue(const char* name, char* buffer, unsigned size) const
{
    const GlobalVariable* variable = Find(NameHash(name));
    if (!variable || variable->m_type != GlobalVariable::TYPE_TEXT || !buffer) return false;
    std::strncpy(buffer, variable->m_value.text, size);
    return true;
}

bool GlobalState::IsDefined(const char* name) const { return Find(NameHash(name)) != nullptr; }

void GlobalState::DeleteVariable(const char* name) { m_variables.EraseKey(NameHash(name)); }

// Leaves m_script_scope as it was, so the next script assignment still uses the last scope chosen.
void GlobalState::Clear() { m_variables.Clear(); }

void GlobalState::OnWorldReset()
{
    for (auto it = m_variables.Begin(); !it.IsEnd();) {
        // EraseAt supplies the iterator to continue from, so the loop advances by itself only when
        // nothing was erased.
        if (it.GetValue().m_scope == GlobalVariable::SCOPE_MAP) it = m_variables.EraseAt(it);
        else ++it;
    }
}

// ---- Save state

bool GlobalState::SaveState(scStream& stream)
{
    // A missing counter reads as 0, so the first save stores 1. The update comes before the count
    // and records are written, so the save includes itself; a failed write does not undo it.
    int count = 0;
    GetValue(kCheckpointCount, count);
    SetMap(kCheckpointCount, count + 1);

    if (!stream.WriteDWord(m_variables.GetCount())) return false;
    for (auto it = m_variables.Begin(); !it.IsEnd(); ++it) {
        const GlobalVariable& v = it.GetValue();
        if (!stream.WriteDWord(v.m_hash) || !stream.WriteDWord(uint32_t(v.m_type)) ||
            !stream.WriteDWord(uint32_t(v.m_scope)))
            return false;
        // A text goes into the stream's string table and the record holds its packed index; other
        // types write their raw 32 bits. LoadState picks the matching read by the type written
        // earlier.
        const bool valueWritten = v.m_type == GlobalVariable::TYPE_TEXT
                                      ? stream.WritePackedWord(stream.AddString(v.m_value.text, true))
                                      : stream.WriteDWord(v.m_value.bits);
        // The text slot is never filled: always the empty reference.
        if (!valueWritten || !stream.WritePackedWord(0)) return false;
    }
    return true;
}

bool GlobalState::LoadState(scStream& stream)
{
    Clear();
    uint32_t count;
    if (!stream.ReadDWord(count) || int32_t(count) < 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t hash, type, scope;
        if (!stream.ReadDWord(hash) || !stream.ReadDWord(type) || !stream.ReadDWord(scope)) return false;
        // The values are unsigned here, so a negative type such as -1 arrives as 0xFFFFFFFF and is
        // refused by the same upper bound.
        if (type > GlobalVariable::TYPE_TEXT || scope > GlobalVariable::SCOPE_GLOBAL) return false;

        GlobalVariable variable;
        variable.m_hash = hash;
        if (type == GlobalVariable::TYPE_TEXT) {
            uint16_t index;
            if (!stream.ReadPackedWord(index)) return false;
            const char* text = index ? stream.GetString(index) : "";
            if (!text) return false;
            variable.SetText(text);
        } else {
            uint32_t bits;
            if (!stream.ReadDWord(bits)) return false;
            // Sets type and bits directly, which restores the exact stored pattern without a
            // conversion.
            variable.m_type = int32_t(type);
            variable.m_value.bits = bits;
        }
        variable.m_scope = int32_t(scope);
        // Read and dropped, to keep the stream positioned at the next record.
        uint16_t textSlot;
        if (!stream.ReadPackedWord(textSlot)) return false;
        // A hash that occurs twice in the stream ends up as one variable with the later value.
        Store(std::move(variable));
    }
    return true;
}

// ---- Script access

void GlobalState::Register(lua_State* L)
{
    const int top = lua_gettop(L);
    // Each call leaves a table with its metatable above it. With top = 0, state is at 1 and its
    // metatable at 2, then VarType at 3 and its metatable at 4.
    const int s = PushGuardedTable(L, kStateTable, &GlobalState::baseIndex, &GlobalState::errorNewIndex);
    lua_pushvalue(L, s);
    lua_setglobal(L, kStateTable);
    const int v = PushGuardedTable(L, kVarTypeTable, &GlobalState::indexDispatcher, &GlobalState::newIndexDispatcher);
    lua_pushvalue(L, v);
    lua_setfield(L, s, kVarTypeTable);
    // The metatables go on last, so that the fields above were stored without them.
    lua_setmetatable(L, v);
    // Drops VarType, so that the metatable of state is on top, where lua_setmetatable expects it.
    lua_pop(L, 1);
    lua_setmetatable(L, s);
    lua_settop(L, top);
}

int GlobalState::baseIndex(lua_State* L)
{
    // lua_type is used because lua_isstring would also accept numbers.
    if (lua_type(L, 2) != LUA_TSTRING) return RaiseKeyError(L);
    static const uint32_t kG = CalcStringCRC32("G");
    static const uint32_t kM = CalcStringCRC32("M");
    static const uint32_t kDump = CalcStringCRC32("Dump");
    const uint32_t hash = CalcStringCRC32(lua_tostring(L, 2));
    GlobalState* store = getInstance();
    if (hash == kG || hash == kM) {
        // The scope is a side effect of the access, not a property of the returned table. After
        // local g = state.G, a later use of state.M makes g.x = 1 store a map variable.
        if (store) store->m_script_scope = hash == kG ? GlobalVariable::SCOPE_GLOBAL : GlobalVariable::SCOPE_MAP;
        lua_getglobal(L, kStateTable);
        if (!lua_istable(L, -1)) return 1;
        // VarType is a real field of state, so this lookup does not call baseIndex again.
        lua_getfield(L, -1, kVarTypeTable);
        return 1;
    }
    if (hash == kDump) {
        // The cast picks the static overload that takes a Lua state over the member function of
        // the same name.
        lua_pushcfunction(L, static_cast<int (*)(lua_State*)>(&GlobalState::Dump));
        return 1;
    }
    lua_pushstring(L, "Invalid param!");
    return lua_error(L);
}

int GlobalState::errorNewIndex(lua_State* L)
{
    lua_pushstring(L, "Cannot create new index!");
    return lua_error(L);
}

int GlobalState::indexDispatcher(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING) return RaiseKeyError(L);
    GlobalState* store = getInstance();
    const GlobalVariable* variable = store ? store->Find(CalcStringCRC32(lua_tostring(L, 2))) : nullptr;
    if (!variable) {
        lua_pushnil(L);
        return 1;
    }
    switch (variable->m_type) {
    case GlobalVariable::TYPE_BOOL: lua_pushboolean(L, (variable->m_value.bits & 0xFF) != 0); break;
    // The cast to int32_t restores the sign: bits 0xFFFFFFFF reach the script as -1, not
    // 4294967295.
    case GlobalVariable::TYPE_INT: lua_pushnumber(L, lua_Number(int32_t(variable->m_value.bits))); break;
    case GlobalVariable::TYPE_FLOAT: {
        float f;
        std::memcpy(&f, &variable->m_value.bits, sizeof f);
        lua_pushnumber(L, lua_Number(f));
        break;
    }
    default: lua_pushstring(L, variable->m_value.text); break;
    }
    return 1;
}

int GlobalState::newIndexDispatcher(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING) return RaiseKeyError(L);
    const int valueType = lua_type(L, 3);
    if (valueType != LUA_TNIL && valueType != LUA_TBOOLEAN && valueType != LUA_TNUMBER && valueType != LUA_TSTRING)
        return RaiseError(L, "indexDispatcher: error - unsupported type (%s).", lua_typename(L, valueType));

    GlobalState* store = getInstance();
    if (!store) return 0;
    const uint32_t hash = CalcStringCRC32(lua_tostring(L, 2));
    if (valueType == LUA_TNIL) {
        // Deletes by hash whatever the variable's scope, so state.M.x = nil also removes a global
        // x.
        store->m_variables.EraseKey(hash);
        return 0;
    }
    // Everything below is plain C++ work: no script error can be raised while the variable lives.
    GlobalVariable variable;
    variable.m_hash = hash;
    variable.m_scope = store->m_script_scope;
    // Branches on the actual Lua type, so the string "12" stays a text. Numbers narrow to 32-bit
    // floats: 16777217 is stored as 16777216.
    if (valueType == LUA_TBOOLEAN) variable.SetBool(lua_toboolean(L, 3) != 0);
    else if (valueType == LUA_TNUMBER) variable.SetFloat(float(lua_tonumber(L, 3)));
    else variable.SetText(lua_tostring(L, 3));
    store->Store(std::move(variable));
    return 0;
}

int GlobalState::Dump(lua_State*) { return 0; }
