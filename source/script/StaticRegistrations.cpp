/*
 * Runs the declaration table at library load, replays the register callbacks on a given Lua state
 * and tears everything down at unload, with g_done recording whether the table has run.
 */
#include "script/StaticRegistrations.h"


#include "script/luaBindRegistries.h"
#include "script/luaClassDescriptor.h"

namespace tvk {

namespace {

bool g_done = false;

// Runs the table when the library is loaded and tears it down when it is unloaded.
struct LibraryRegistrations {
    LibraryRegistrations() { RunStaticRegistrations(); }
    ~LibraryRegistrations() { ResetStaticRegistrations(); }
};
const LibraryRegistrations g_library_registrations;

}  // namespace

void RunStaticRegistrations()
{
    if (g_done) return;
    // Set before the loop, so a declaration that calls back in here returns at once instead of
    // starting the table again.
    g_done = true;
    for (const StaticRegistration& entry : GetStaticRegistrations()) entry.declare();
}

bool StaticRegistrationsDone() { return g_done; }

void ResetStaticRegistrations()
{
    DestroyScriptClassDescriptors();
    FreeScriptClassRegisterList();
    luaKeyWordLists::Free();
    luaTypeRegistry::Free();
    // Lets the next run declare everything afresh.
    g_done = false;
}

void RegisterScriptClasses(lua_State* L)
{
    RunStaticRegistrations();
    if (!L) return;
    const luaScriptClassRegisterList& list = GetScriptClassRegisterList();
    for (int32_t i = 0; i < list.GetCount(); ++i) list[i](L);
}

}  // namespace tvk
