/*
 * Owns the Lua state that the scripts' threads share and finds scripts by their owner. The
 * constructor builds the state in steps: libraries and class bindings in protected mode, then the
 * instruction budget, then the registry slots for kept keys. If the state cannot be made or set
 * up, its pointer stays null, and creating scripts, running configuration text and collecting
 * garbage then do nothing. Configuration scripts run on the state itself, whose stack is back at
 * its old height afterwards. Destruction takes down the timer first, then detaches the scripts,
 * then closes the state.
 */
#include "script/luaScriptManager.h"

#include <cstdarg>
#include <cstring>

#include "base/Log.h"
#include "script/ChunkLoader.h"
#include "script/ScriptFileSource.h"
#include "script/ScriptGuard.h"
#include "script/ScriptOwnerHooks.h"
#include "script/luaBind.h"
#include "script/StaticRegistrations.h"
#include "script/luaBindRegistries.h"
#include "script/luaScript.h"
#include "script/luaScriptFile.h"
#include "script/luaTimer.h"

lua_Alloc luaScriptManager::s_allocFunc = nullptr;
void* luaScriptManager::s_userData = nullptr;

namespace {

// Log channel of the scripting layer.
constexpr uint32_t kManagerLogCategory = 3;
constexpr uint32_t kManagerLogError = 1;

// An error raised outside every protected call: the library ends the process after this.
int Panic(lua_State* L)
{
    luaScriptManager::log(kManagerLogCategory, kManagerLogError, "unprotected script error: %s", lua_tostring(L, -1));
    return 0;
}

// Runs a host-side step in protected mode, so that script code reached from it (a finaliser run
// by the collector, say) cannot raise outside a protected call.
struct ProtectedStep {
    void (*run)(lua_State* L, void* context);
    void* context;
};

int RunProtectedStep(lua_State* L)
{
    auto* step = static_cast<ProtectedStep*>(lua_touserdata(L, 1));
    // The step pointer was the only value on the stack; dropping it lets the step start from an
    // empty one.
    lua_settop(L, 0);
    step->run(L, step->context);
    return 0;
}

bool Protected(lua_State* L, void (*run)(lua_State*, void*), void* context)
{
    ProtectedStep step{run, context};
    // Success leaves nothing on the stack and failure leaves only the message, popped after
    // logging, so the caller's stack height is the same either way.
    if (lua_cpcall(L, &RunProtectedStep, &step) == 0) return true;
    luaScriptManager::log(kManagerLogCategory, kManagerLogError, "%s", lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
}

}  // namespace

luaScriptManager::luaScriptManager()
{
    tvk::SetScriptOwnerResolver(&tvk::ResolveScriptOwner);
    // Set before the state is made, because lua_newstate already allocates through `m_memory` when
    // no custom allocator is installed.
    m_memory.limit = tvk::ScriptMemoryLimitFromEnvironment();
    m_state = s_allocFunc ? lua_newstate(s_allocFunc, s_userData) : lua_newstate(&tvk::ScriptMemory::Allocate, &m_memory);
    if (m_state) {
        lua_atpanic(m_state, &Panic);
        const bool ready = Protected(
            m_state,
            [](lua_State* L, void* self) {
                static_cast<luaScriptManager*>(self)->openLibraries();
                lua_pushcfunction(L, &luaScriptManager::lua_printf);
                lua_setglobal(L, "printf");
                static_cast<luaScriptManager*>(self)->registerNewLuaLoader();
                tvk::RegisterScriptClasses(L);
            },
            this);
        if (!ready) {
            lua_close(m_state);
            m_state = nullptr;
        }
    }
    // Every thread made from the state counts its instructions from here on.
    if (m_state) tvk::InstallScriptBudget(m_state, tvk::ScriptBudgetFromEnvironment());
    if (m_state) {
        // The kept keys' slots: registry entries, so that a kept key is pushed by one raw read.
        bool reserved = true;
        for (size_t i = 0; i < kKeySlots && reserved; ++i) {
            // The placeholder is false and not nil, because luaL_ref answers nil with LUA_REFNIL
            // and reserves no slot. One failed reservation ends the loop and leaves key keeping
            // off as a whole.
            lua_pushboolean(m_state, 0);
            m_key_refs[i] = luaL_ref(m_state, LUA_REGISTRYINDEX);
            reserved = m_key_refs[i] > 0;
        }
        m_keys_ready = reserved;
    }
    if (!m_state) log(kManagerLogCategory, kManagerLogError, "Cannot initialize lua script!");
    // Made even without a state, since saving, loading and advancing time use the timer without a
    // null check.
    m_timer = std::make_unique<luaTimer>(this);
}

luaScriptManager::~luaScriptManager()
{
    m_timer.reset();
    // Scripts whose owners have not destroyed them yet must not touch the closed state.
    for (luaScript* script : m_live) script->forgetState();
    m_live.clear();
    m_scripts.Clear();
    if (m_state) lua_close(m_state);
    m_state = nullptr;
    tvk::ResetStaticRegistrations();
}

// A state keeps the allocator it was created with, so a change here affects only managers
// constructed afterwards. A null function selects the manager's own limited allocator.
void luaScriptManager::setLuaAllocFunc(lua_Alloc allocFunc, void* userData)
{
    s_allocFunc = allocFunc;
    s_userData = userData;
}

void luaScriptManager::ResetStatics() { setLuaAllocFunc(nullptr, nullptr); }

bool luaScriptManager::SaveState(scStream& stream) { return m_timer->SaveState(stream); }

bool luaScriptManager::LoadState(scStream& stream) { return m_timer->LoadState(stream); }

void luaScriptManager::setGCParams(int pause, int stepMultiplier, int* previousPause, int* previousStepMultiplier)
{
    const int oldPause = m_state ? lua_gc(m_state, LUA_GCSETPAUSE, pause) : 0;
    const int oldStep = m_state ? lua_gc(m_state, LUA_GCSETSTEPMUL, stepMultiplier) : 0;
    if (previousPause) *previousPause = oldPause;
    if (previousStepMultiplier) *previousStepMultiplier = oldStep;
}

void luaScriptManager::forceGarbageColection()
{
    if (m_state) Protected(m_state, [](lua_State* L, void*) { lua_gc(L, LUA_GCCOLLECT, 0); }, nullptr);
}

// The unit is kilobytes, rounded down: 2,560,000 bytes in use give 2500.
int luaScriptManager::getActualUsedMemory() const { return m_state ? lua_gc(m_state, LUA_GCCOUNT, 0) : 0; }

void luaScriptManager::getAllUserKeyWords(KeyWordCallback classes, KeyWordCallback methods,
                                          KeyWordCallback properties, KeyWordCallback constants,
                                          KeyWordCallback globals)
{
    luaKeyWordLists::Enumerate(classes, methods, properties, constants, globals);
}

luaScript* luaScriptManager::createNewScript(void* owner)
{
    if (!m_state) return nullptr;
    auto* script = new luaScript(this, owner);
    m_live.insert(script);
    m_scripts.Set(uintptr_t(owner), script);
    return script;
}

luaScript* luaScriptManager::getScript(const void* owner) const
{
    // A script made with a null owner is stored under key 0, but it cannot be looked up here.
    if (!owner) return nullptr;
    auto it = m_scripts.Find(uintptr_t(owner));
    return it.IsEnd() ? nullptr : it.GetValue();
}

void luaScriptManager::destroyScript(luaScript* script)
{
    // Erasing from the live set is also the validity test: a pointer that is unknown or already
    // destroyed returns here before anything dereferences it.
    if (!script || !m_live.erase(script)) return;
    auto it = m_scripts.Find(uintptr_t(script->getOwner()));
    // The entry goes only if it still names this script, so destroying an older script leaves a
    // newer one of the same owner findable.
    if (!it.IsEnd() && it.GetValue() == script) m_scripts.EraseAt(it);
    m_timer->forgetScript(script);
    removeLookups(script);
    script->m_liveness.ReleaseScriptHandle();
    if (script->isRunning()) script->deleteWhenIdle();
    else delete script;
}

// Clears the registry entry keyed by the thread's address, so that a later thread allocated at the
// same address does not meet the old value.
void luaScriptManager::removeLookups(luaScript* script)
{
    lua_State* L = m_state;
    if (!L || !script->getThread()) return;
    lua_pushlightuserdata(L, script->getThread());
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void luaScriptManager::loadConfigScript(const char* fileName, Resource::Category category)
{
    tvk::ScriptFileSource* source = tvk::GetScriptFileSource();
    if (!m_state || !source) return;
    SPtrReference<luaScriptFile> file = source->load(fileName, category);
    if (file.isNull()) return;
    lua_State* L = m_state;
    const int top = lua_gettop(L);
    // The entry object lives until the function returns, so it covers both the load and the run. A
    // refusal returns before anything is pushed and needs no stack repair.
    tvk::ScriptEntry entry;
    if (entry.Refused()) {
        log(kManagerLogCategory, kManagerLogError, "%s", tvk::ScriptEntry::kTooDeep);
        return;
    }
    int status = tvk::LoadScriptChunk(L, file->GetBuffer(), file->GetBufferSize(), file->GetName().c_str());
    // A failed load skips the run, so in either failure the message is on top for the log line.
    // The final lua_settop drops that message, or whatever results the script returned.
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != 0) log(kManagerLogCategory, kManagerLogError, "%s", lua_tostring(L, -1));
    lua_settop(L, top);
}

// Errors in the text are not logged; the message is simply dropped with the rest of the stack.
void luaScriptManager::runMainText(const char* text)
{
    lua_State* L = m_state;
    tvk::ScriptEntry entry;
    if (!L || entry.Refused()) return;
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, text) == 0) lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
}

void luaScriptManager::initialize()
{
    // `require` skips modules that have an entry in package.loaded, so removing this one makes the
    // next `require` of globals load it again.
    runMainText("package.loaded.globals = nil;");
    m_timer->clear();
}

void luaScriptManager::reset()
{
    runMainText("package.loaded.globals = nil;");
    // Collecting after the module entry is gone lets the old module value be freed if nothing else
    // refers to it, before the globals script runs again.
    forceGarbageColection();
    loadConfigScript(kGlobalsScript, 1);
    m_timer->clear();
}

void luaScriptManager::advanceTime(float seconds) { m_timer->advance(seconds); }

// Leaves the string on T's stack in every case; keeping it for reuse is optional and is skipped
// for long texts, missing slots or a full stack. `index` must be below kKeySlots, and a new key
// replaces the one its slot held.
void luaScriptManager::pushNewKey(lua_State* T, const char* text, size_t index)
{
    KeySlot& slot = m_keys[index];
    lua_pushstring(T, text);
    const size_t length = std::strlen(text);
    if (!m_keys_ready || length > kLongestKey || !lua_checkstack(T, 1)) return;
    // Copies the terminating zero too, so the slot's copy needs room for kLongestKey + 1
    // characters.
    std::memcpy(slot.copy, text, length + 1);
    slot.text = text;
    // lua_rawseti pops the value it stores, so a duplicate is stored and the caller's string
    // stays. The registry reference keeps the string from being collected.
    lua_pushvalue(T, -1);
    lua_rawseti(T, LUA_REGISTRYINDEX, m_key_refs[index]);
}

// The two numeric arguments are ignored: whatever category and level a caller passes, the message
// is forwarded as LogEntry::Log.
void luaScriptManager::log(uint32_t, uint32_t, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    tvk::LogForward(tvk::LogEntry::Log, format, args);
    va_end(args);
}
