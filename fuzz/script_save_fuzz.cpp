// Loads arbitrary bytes as the two script parts of a saved game: "GlobalState" (the global script
// variables) and "luaScriptManager" (the pending script timers, which are then advanced so that
// whatever was loaded fires). Every read is checked; nothing may crash or read out of bounds.
#include <vector>

#include "foundation/scStream.h"
#include "script/GlobalState.h"
#include "script/ScriptOwnerHooks.h"
#include "script/ScriptOwnerHooks.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "support/SavedPart.h"

namespace {

// The one object of the saved games here (object id 1) and its script.
int g_owner = 0;

struct Runtime {
    Runtime()
    {
        tvk::ScriptOwnerHooks hooks;
        hooks.idOf = [](const void* owner) { return owner == &g_owner ? 1u : tvk::kNone32; };
        hooks.ownerOf = [](uint32_t id) -> void* { return id == 1 ? &g_owner : nullptr; };
        tvk::SetScriptOwnerHooks(hooks);
        luaScript* script = manager.createNewScript(&g_owner);
        script->runString("function Event:Tick(object) ticks = (ticks or 0) + 1 end");
        luaL_dostring(manager.getLuaState(), "T = { Event = { Tick = function() end } }");
    }
    GlobalState store;
    luaScriptManager manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime* runtime = new Runtime;
    tvk::test::SavedPart part;
    part.data.assign(data, data + size);
    part.strings = {"Tick", "T", ""};
    tvk::test::LoadPart(part, [](scStream& stream) { return runtime->store.LoadState(stream); });
    tvk::test::LoadPart(part, [](scStream& stream) { return runtime->manager.LoadState(stream); });
    runtime->manager.advanceTime(1.0f);
    return 0;
}
