#include "script/luaScript.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "script/ChunkLoader.h"
#include "script/ScriptFileSource.h"
#include "script/ScriptGuard.h"
#include "script/ScriptOwnerHooks.h"
#include "script/luaScriptFile.h"
#include "script/luaScriptManager.h"

namespace {

constexpr uint32_t kLogCategory = 3;
constexpr uint32_t kLogError = 1;
// Longest chain of __index tables followed (the library's own limit).
constexpr int kMaxIndexChain = 100;
// Stack slots a handler lookup needs at most.
constexpr int kLookupSlots = 8;
static_assert(kLookupSlots <= LUA_MINSTACK, "an empty thread stack holds a lookup without a check");
// Category of the files that `compileScript` reads.
constexpr Resource::Category kCompileCategory = 0;

constexpr const char* kMainFunction = "Script:Main";
constexpr const char* kClientMainFunction = "Script:ClientMain";
constexpr const char* kEventTable = "Event";

int IndexProtected(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// Pushes object[key]. Plain tables and chains of __index tables are read raw; anything that would
// run code (an __index function) or fail (indexing a number) is asked in protected mode, where an
// error is logged and reads as nil. `object` is an absolute or pseudo index.
void SafeGetField(lua_State* L, int object, const char* key)
{
    lua_pushvalue(L, object);
    for (int step = 0; step < kMaxIndexChain && lua_istable(L, -1); ++step) {
        lua_pushstring(L, key);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
            lua_remove(L, -2);
            return;
        }
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        lua_replace(L, -3);  // current, handler, metatable
        lua_pop(L, 1);
        if (lua_isnil(L, -1)) {
            lua_remove(L, -2);
            return;
        }
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        lua_remove(L, -2);
    }
    if (lua_isnil(L, -1)) return;
    // An __index function is script code the engine runs: it is bounded like a call.
    tvk::ScriptEntry entry;
    if (entry.Refused()) {
        luaScriptManager::log(kLogCategory, kLogError, "%s", tvk::ScriptEntry::kTooDeep);
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushcfunction(L, &IndexProtected);
    lua_insert(L, -2);
    lua_pushstring(L, key);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        luaScriptManager::log(kLogCategory, kLogError, "%s", lua_tostring(L, -1));
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// The common case of a handler lookup, read raw: the handler table is a table stored in the
// thread's own globals and the function a field stored in it. Pushes the table and the function
// and answers true; anything else (a missing field, a value found only through metatables) pushes
// nothing and answers false, and the safe lookup decides. Where both find a value they find the
// same one: the safe lookup reads raw first too.
bool RawHandler(luaScriptManager& manager, lua_State* T, const char* handlerTable, const char* functionName)
{
    if (handlerTable == kEventTable) manager.pushConstantKey(T, handlerTable);
    else manager.pushKey(T, handlerTable);
    lua_rawget(T, LUA_GLOBALSINDEX);
    if (!lua_istable(T, -1)) {
        lua_pop(T, 1);
        return false;
    }
    manager.pushKey(T, functionName);
    lua_rawget(T, -2);
    if (lua_isnil(T, -1)) {
        lua_pop(T, 2);
        return false;
    }
    return true;
}

// Copies a message into a buffer of `size` bytes, cut to fit and terminated.
void CopyMessage(char* buffer, size_t size, const char* message)
{
    if (!buffer || size == 0) return;
    const char* text = message ? message : "";
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
}

}  // namespace

void luaScript::compOutBuffer::Release()
{
    delete[] bytes;
    bytes = nullptr;
    written = 0;
    capacity = 0;
}

luaScript::luaScript(luaScriptManager* manager, void* owner) : m_manager(manager), m_owner(owner)
{
    const auto describeOwner = tvk::GetScriptOwnerHooks().describeOwner;
    if (!owner || !describeOwner || !describeOwner(owner, &m_owner_binding)) m_owner_binding = {};
    lua_State* L = manager ? manager->getLuaState() : nullptr;
    if (!L || !lua_checkstack(L, kLookupSlots)) return;
    const int top = lua_gettop(L);
    m_thread = lua_newthread(L);
    m_thread_ref = luaL_ref(L, LUA_REGISTRYINDEX);

    // The bindings' lookup thread -> script (whose owner it knows), in the registry: scripts are
    // outside input and must neither read nor rewrite what the engine relies on.
    lua_pushlightuserdata(L, m_thread);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    // The private environment: its own metatable, reading through to the shared globals.
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__index");
    for (const char* table : {"Event", "Script", "Net"}) {
        lua_newtable(L);
        lua_setfield(L, -2, table);
    }
    lua_xmove(L, m_thread, 1);
    lua_replace(m_thread, LUA_GLOBALSINDEX);
    lua_settop(L, top);
    m_params.Reset(m_thread);
}

luaScript::~luaScript()
{
    lua_State* L = m_manager ? m_manager->getLuaState() : nullptr;
    if (L && m_thread_ref != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, m_thread_ref);
}

void luaScript::forgetState()
{
    m_thread = nullptr;
    m_thread_ref = LUA_NOREF;
    m_manager = nullptr;
    m_params.Reset(nullptr);
    m_call_ready = false;
}

void luaScript::logError(const char* what) { luaScriptManager::log(kLogCategory, kLogError, "%s", what ? what : "?"); }

bool luaScript::releaseNow()
{
    if (m_running > 0) return false;
    delete this;
    return true;
}

int luaScript::protectedCall(int arguments, int results)
{
    tvk::ScriptEntry entry;
    if (entry.Refused()) {
        lua_pop(m_thread, arguments + 1);
        lua_pushstring(m_thread, tvk::ScriptEntry::kTooDeep);
        logError(lua_tostring(m_thread, -1));
        return LUA_ERRRUN;
    }
    ++m_running;
    const int status = lua_pcall(m_thread, arguments, results, 0);
    --m_running;
    if (status != 0) logError(lua_tostring(m_thread, -1));
    return status;
}

// Loads bytes as a chunk on the thread, refusing a negative size.
static int LoadOnThread(lua_State* T, const char* bytes, int size, const char* chunkName)
{
    if (size < 0 || (!bytes && size > 0)) {
        lua_pushfstring(T, "%s: invalid chunk size", chunkName ? chunkName : "?");
        return LUA_ERRSYNTAX;
    }
    return tvk::LoadScriptChunk(T, bytes ? bytes : "", size_t(size), chunkName);
}

int luaScript::runString(const char* text)
{
    if (!m_thread || !text || !lua_checkstack(m_thread, 2)) return kFailed;
    int status = LoadOnThread(m_thread, text, int(std::min(std::strlen(text), size_t(INT_MAX))), text);
    if (status != 0) logError(lua_tostring(m_thread, -1));
    else status = protectedCall(0, LUA_MULTRET);
    if (status != 0) {
        lua_pop(m_thread, 1);
        status = kFailed;
    }
    releaseIfOrphaned();
    return status;
}

int luaScript::runFile(const char* fileName)
{
    tvk::ScriptFileSource* source = tvk::GetScriptFileSource();
    if (!m_thread || !source || !lua_checkstack(m_thread, 2)) return kFileNotAvailable;
    int status;
    {
        SPtrReference<luaScriptFile> file = source->get(fileName);
        if (file.isNull()) return kFileNotAvailable;
        status = LoadOnThread(m_thread, file->GetBuffer(), int(file->GetBufferSize()), fileName);
    }
    if (status != 0) logError(lua_tostring(m_thread, -1));
    else status = protectedCall(0, LUA_MULTRET);
    if (status != 0) lua_pop(m_thread, 1);
    releaseIfOrphaned();
    return status;
}

int luaScript::loadSourceBuffer(const char* bytes, int size, const char* chunkName, char* error, int errorSize)
{
    if (!m_thread || !lua_checkstack(m_thread, 2)) {
        CopyMessage(error, size_t(std::max(errorSize, 0)), "no script state");
        return LUA_ERRRUN;
    }
    const int status = LoadOnThread(m_thread, bytes, size, chunkName);
    if (status != 0) {
        CopyMessage(error, size_t(std::max(errorSize, 0)), lua_tostring(m_thread, -1));
        lua_pop(m_thread, 1);
    }
    return status;
}

int luaScript::compileScript(const char* fileName, compOutBuffer& out)
{
    tvk::ScriptFileSource* source = tvk::GetScriptFileSource();
    if (!source) return kFileNotAvailable;
    SPtrReference<luaScriptFile> file = source->load(fileName, kCompileCategory);
    if (file.isNull()) return kFileNotAvailable;
    return compileBuffer(file->GetBuffer(), int(file->GetBufferSize()), fileName, out);
}

int luaScript::compileBuffer(const char* bytes, int size, const char* chunkName, compOutBuffer& out)
{
    auto fail = [&](int status, const char* message) {
        CopyMessage(out.error, sizeof out.error, message);
        out.result = status;
        logError(message);
        return status;
    };
    if (!m_thread || !lua_checkstack(m_thread, 2)) return fail(LUA_ERRRUN, "no script state");
    int status = LoadOnThread(m_thread, bytes, size, chunkName);
    if (status != 0) {
        fail(status, lua_tostring(m_thread, -1));
        lua_pop(m_thread, 1);
        return status;
    }
    status = lua_dump(m_thread, &luaScript::writer, &out);
    lua_pop(m_thread, 1);
    return status == 0 ? 0 : fail(status, "unable to dump given function");
}

int luaScript::writer(lua_State*, const void* bytes, size_t size, void* target)
{
    auto* out = static_cast<compOutBuffer*>(target);
    if (out->written < 0 || out->capacity < out->written || size > size_t(INT32_MAX - out->written)) return 1;
    const int32_t needed = out->written + int32_t(size);
    if (needed > out->capacity) {
        const int32_t growth = std::max(int32_t(size), kMinWriterGrowth);
        if (out->capacity > INT32_MAX - growth) return 1;
        const int32_t capacity = out->capacity + growth;
        char* block = new (std::nothrow) char[size_t(capacity)];
        if (!block) return 1;
        if (out->written > 0) std::memcpy(block, out->bytes, size_t(out->written));
        delete[] out->bytes;
        out->bytes = block;
        out->capacity = capacity;
    }
    if (size) std::memcpy(out->bytes + out->written, bytes, size);
    out->written = needed;
    return 0;
}

luaParams& luaScript::callLuaFunc(const char* functionName, int& notFound, const char* tableName)
{
    const char* colon = functionName ? std::strchr(functionName, ':') : nullptr;
    if (!colon) {
        prepareCall(tableName, nullptr, functionName, notFound);
        return m_params;
    }
    const size_t tableLength = size_t(colon - functionName);
    char handlerTable[kMaxHandlerTable + 1];
    if (tableLength > kMaxHandlerTable) {
        prepareCall(nullptr, nullptr, nullptr, notFound);
        return m_params;
    }
    std::memcpy(handlerTable, functionName, tableLength);
    handlerTable[tableLength] = 0;
    prepareCall(tableName, handlerTable, colon + 1, notFound);
    return m_params;
}

void luaScript::prepareCall(const char* tableName, const char* handlerTable, const char* functionName, int& notFound)
{
    notFound = 1;
    m_call_ready = false;
    m_owner_argument = 0;
    lua_State* T = m_thread;
    m_params.Reset(T);
    if (!T || !functionName) return;
    const int top = m_params.GetArgCount();  // the thread's top: the frame has no receiver
    // A thread's stack always has room for its first slots (the library's minimum): an empty one
    // needs no check.
    if (top > 0 && !lua_checkstack(T, kLookupSlots)) return;
    const int base = top + 1;
    // The handler table stays below the function the fast way: the call takes the values from the
    // function up, and finalizeCall empties the stack.
    if (!tableName && handlerTable && RawHandler(*m_manager, T, handlerTable, functionName)) {
        lua_pushlightuserdata(T, m_owner);
        m_owner_argument = 1;
        notFound = 0;
        m_call_ready = true;
        if (top == 0) m_params.AssumeRoom(LUA_MINSTACK - 3);
        return;
    }
    if (tableName) SafeGetField(T, LUA_GLOBALSINDEX, tableName);
    else lua_pushvalue(T, LUA_GLOBALSINDEX);
    for (const char* key : {handlerTable, functionName}) {
        if (!key || lua_isnil(T, base)) continue;
        SafeGetField(T, base, key);
        lua_replace(T, base);
    }
    if (lua_isnil(T, base)) {
        lua_settop(T, top);
        return;
    }
    if (handlerTable) {
        lua_pushlightuserdata(T, m_owner);
        m_owner_argument = 1;
    }
    notFound = 0;
    m_call_ready = true;
    if (top == 0) m_params.AssumeRoom(LUA_MINSTACK - 2);
}

int luaScript::doCall(int results)
{
    const int arguments = m_owner_argument + m_params.GetCallArgCount();
    const bool ready = m_call_ready && m_thread && lua_gettop(m_thread) > arguments;
    m_call_ready = false;
    m_owner_argument = 0;
    if (!ready) {
        logError("no script function prepared for the call");
        return LUA_ERRRUN;
    }
    return protectedCall(arguments, results);
}

void luaScript::finalizeCall()
{
    if (m_thread) lua_settop(m_thread, 0);
    m_call_ready = false;
    m_owner_argument = 0;
    releaseIfOrphaned();
}

int luaScript::callHandler(const char* functionName)
{
    int notFound;
    callLuaFunc(functionName, notFound, nullptr);
    const int status = notFound ? kFailed : doCall(0);
    finalizeCall();  // the script may be gone afterwards
    return status;
}

int luaScript::callMain() { return callHandler(kMainFunction); }

int luaScript::callClientMain() { return callHandler(kClientMainFunction); }

bool luaScript::callEvent(const char* eventName, BaseObject* object, const char* tableName)
{
    int notFound;
    prepareCall(tableName, kEventTable, eventName, notFound);
    bool handled = false;
    if (!notFound) {
        const auto pushObject = object ? tvk::GetScriptOwnerHooks().pushObject : nullptr;
        if (pushObject) pushObject(m_params, object);
        else m_params.PushCallNil();
        // prepareCall left the function and its arguments on the stack: doCall's check of the
        // stack is for callers that push their own arguments.
        const int arguments = m_owner_argument + m_params.GetCallArgCount();
        m_call_ready = false;
        m_owner_argument = 0;
        handled = protectedCall(arguments, 0) == 0;
    }
    finalizeCall();  // the script may be gone afterwards
    return handled;
}
