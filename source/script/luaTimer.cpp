/*
 * Turns a script's Wait call into a pooled entry in m_pending, counts it down in advance and calls
 * the script's handler when its time has run out. Handlers can call back into this object while
 * advance walks the list, so m_walking makes clear and forgetScript mark entries as cancelled
 * instead of removing them, and the outermost advance sweeps the marked ones out at the end.
 * Saving replaces each script pointer by its owner's id; loading finds the script again through
 * the manager and goes through Start like a new timer.
 */
#include "script/luaTimer.h"

#include <cstring>

#include "foundation/scStream.h"
#include "script/ScriptBinding.h"
#include "script/ScriptOwnerHooks.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"

namespace {

constexpr const char* kGlobalName = "timer";
constexpr const char* kWaitError = "timer:Wait: Wrong params! Expected Number and String!";

// Refuses a name that does not fit instead of cutting it. The capacity includes the terminator: a
// 64-byte field takes 63 characters and refuses 64. Null is stored as an empty name.
bool CopyTimerName(char* field, size_t capacity, const char* name)
{
    const char* text = name ? name : "";
    const size_t length = std::strlen(text);
    if (length >= capacity) return false;
    std::memcpy(field, text, length + 1);
    return true;
}

}  // namespace

void luaTimer::DeclareScriptClass()
{
    ScriptBinding<luaTimer>::Register("luaTimer").DeclareGlobal(kGlobalName).DeclareMethod("Wait", &luaTimer::Wait);
}

luaTimer::luaTimer(luaScriptManager* manager) : m_manager(manager)
{
    m_pending.Resize(kPoolBlock);
    lua_State* L = manager ? manager->getLuaState() : nullptr;
    if (!L) return;
    // Published in protected mode: a state whose classes were not built cannot take the object.
    if (lua_cpcall(
            L,
            [](lua_State* S) {
                // lua_cpcall hands `this` over as light userdata at index 1, because a lambda used
                // as a C function cannot capture. On failure it leaves one error value, which the
                // lua_pop below removes.
                ScriptBinding<luaTimer>::PublishGlobal(S, static_cast<luaTimer*>(lua_touserdata(S, 1)));
                return 0;
            },
            this) != 0)
        lua_pop(L, 1);
}

luaTimer::~luaTimer()
{
    lua_State* L = m_manager ? m_manager->getLuaState() : nullptr;
    if (L) {
        // Raw and protected: no metamethod a script put on the global table runs here, and a
        // failure cannot raise outside a protected call.
        if (lua_cpcall(
                L,
                [](lua_State* S) {
                    lua_pushstring(S, kGlobalName);
                    lua_pushnil(S);
                    lua_rawset(S, LUA_GLOBALSINDEX);
                    return 0;
                },
                nullptr) != 0)
            lua_pop(L, 1);
    }
    m_pending.Free();
}

luaTimer::Entry* luaTimer::TakeEntry()
{
    if (m_free.empty()) {
        m_blocks.push_back(std::make_unique<Entry[]>(kPoolBlock));
        Entry* block = m_blocks.back().get();
        // Pushed from last to first, so that taking from the back hands out the block's entries in
        // address order.
        for (int i = kPoolBlock - 1; i >= 0; --i) m_free.push_back(block + i);
    }
    Entry* entry = m_free.back();
    m_free.pop_back();
    *entry = Entry();
    return entry;
}

// The entry keeps its old text and cancelled flag while it is free; TakeEntry resets it before
// reuse.
void luaTimer::ReturnEntry(Entry* entry) { m_free.push_back(entry); }

void luaTimer::Wait(luaParams& params)
{
    if (!params.IsNumber(1) || !params.IsString(2)) params.Error(kWaitError);
    const char* tableName = params.IsString(3) ? params.GetString(3) : nullptr;
    if (!Start(params.GetScript(), params.GetFloat(1), params.GetString(2), tableName)) params.Error(kWaitError);
}

bool luaTimer::Start(luaScript* script, float seconds, const char* eventName, const char* tableName)
{
    // Both names are checked in a local copy first, so a refused timer leaves the pool and the
    // list untouched.
    Entry probe;
    if (!CopyTimerName(probe.eventName, sizeof probe.eventName, eventName) ||
        !CopyTimerName(probe.tableName, sizeof probe.tableName, tableName))
        return false;
    Entry* entry = TakeEntry();
    *entry = probe;
    entry->script = script;
    entry->remaining = seconds;
    m_pending.Add(entry);
    return true;
}

void luaTimer::clear()
{
    if (m_walking > 0) {
        // Entries being walked stay in place until the walk ends; they will not fire.
        for (Entry* entry : m_pending) {
            entry->cancelled = true;
            entry->script = nullptr;
        }
        return;
    }
    for (Entry* entry : m_pending) ReturnEntry(entry);
    m_pending.Free();
}

void luaTimer::forgetScript(const luaScript* script)
{
    if (!script) return;
    for (int i = 0; i < m_pending.GetCount();) {
        Entry* entry = m_pending[i];
        if (entry->script != script) {
            ++i;
        } else if (m_walking > 0) {
            entry->cancelled = true;
            entry->script = nullptr;
            ++i;
        } else {
            // The index stays put here, because after the removal another entry stands at it.
            m_pending.RemoveAt(i);
            ReturnEntry(entry);
        }
    }
}

void luaTimer::Purge()
{
    for (int i = 0; i < m_pending.GetCount();) {
        Entry* entry = m_pending[i];
        if (!entry->cancelled) {
            ++i;
            continue;
        }
        m_pending.RemoveAt(i);
        ReturnEntry(entry);
    }
}

void luaTimer::advance(float dt)
{
    ++m_walking;
    // Only the entries present now take part; while handlers run, entries are only appended or
    // marked cancelled, so the indices below stay valid.
    int count = m_pending.GetCount();
    for (int i = 0; i < count && i < m_pending.GetCount();) {
        Entry* entry = m_pending[i];
        if (entry->cancelled) {
            ++i;
            continue;
        }
        entry->remaining -= dt;
        // The time must drop below zero, not just reach it: 0.5 seconds advanced in steps of 0.25
        // stands at exactly 0 after two steps and fires on the third.
        if (!(entry->remaining < 0.0f) || !entry->script) {
            ++i;
            continue;
        }
        // The handler is called with pointers into the entry's own text. The entry stays out of
        // the pool until the call returns, even if the handler destroys its script or clears the
        // timers, so a timer started meanwhile cannot overwrite that text.
        luaScript* script = entry->script;
        script->callEvent(entry->eventName, nullptr, entry->tableName[0] ? entry->tableName : nullptr);
        entry->script = nullptr;
        m_pending.RemoveAt(i);
        ReturnEntry(entry);
        // Keeps newly started timers outside this walk. With three entries, if the first fires and
        // its handler adds one, the removal leaves three in the list and count at 2, so the new
        // one at index 2 is not reached.
        --count;
    }
    if (--m_walking == 0) Purge();
}

bool luaTimer::SaveState(scStream& stream)
{
    // Cancelled entries are left out of the count as well as the records, since LoadState reads
    // exactly as many records as the count says.
    uint32_t count = 0;
    for (const Entry* entry : m_pending)
        if (!entry->cancelled) ++count;
    if (!stream.WriteDWord(count)) return false;
    const tvk::ScriptOwnerHooks& owners = tvk::GetScriptOwnerHooks();
    for (const Entry* entry : m_pending) {
        if (entry->cancelled) continue;
        const uint32_t ownerId = entry->script && owners.idOf ? owners.idOf(entry->script->getOwner()) : tvk::kNone32;
        const uint32_t event = stream.AddString(entry->eventName, true);
        // Index 0 stands for no table; LoadState turns it back into an empty name, which advance
        // passes on as null.
        const uint32_t table = entry->tableName[0] ? stream.AddString(entry->tableName, true) : 0;
        if (!stream.WriteDWord(ownerId) || !stream.WriteFloat(entry->remaining) || !stream.WritePackedWord(event) ||
            !stream.WritePackedWord(table))
            return false;
    }
    return true;
}

bool luaTimer::LoadState(scStream& stream)
{
    clear();
    uint32_t count;
    if (!stream.ReadDWord(count) || int32_t(count) < 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t ownerId;
        float remaining;
        uint16_t event, table;
        if (!stream.ReadDWord(ownerId) || !stream.ReadFloat(remaining) || !stream.ReadPackedWord(event) ||
            !stream.ReadPackedWord(table))
            return false;
        const char* eventName = event ? stream.GetString(event) : "";
        const char* tableName = table ? stream.GetString(table) : "";
        if (!eventName || !tableName) return false;
        void* owner = tvk::GetScriptOwnerHooks().ownerOf ? tvk::GetScriptOwnerHooks().ownerOf(ownerId) : nullptr;
        luaScript* script = m_manager ? m_manager->getScript(owner) : nullptr;
        // The object (or its script) is gone: the timer goes with it.
        if (!script) continue;
        if (!Start(script, remaining, eventName, tableName)) return false;
    }
    return true;
}
