// ScriptOwnerHooks.h: how the scripting runtime sees the objects that own scripts.
//
// A script belongs to an owner object (a level object in every use). The runtime needs three
// things of owners that only the object layer knows: their object ids, by which saved games name
// the owners of pending timers; how to pass an object to a handler as a script value of its
// class; and the owner as a bound object (pointer, class, liveness handle), which a script records
// when it is made and `Class:this()` answers later without touching the owner, which may be gone
// by then. The object layer installs these hooks when it starts. Without them no timer is saved
// with an owner (so none comes back from a load), handlers receive nil for objects, and
// `Class:this()` answers nil.
//
// Main thread only.
#pragma once

#include "base/Types.h"

class BaseObject;
class luaParams;
struct lua_State;

namespace tvk {

struct luaScriptOwner;

struct ScriptOwnerHooks {
    // The owner's object id; kNone32 when it has none.
    uint32_t (*idOf)(const void* owner) = nullptr;
    // The object registered under the id, or null.
    void* (*ownerOf)(uint32_t id) = nullptr;
    // Pushes the object as a call argument of its class through the frame.
    void (*pushObject)(luaParams& frame, BaseObject* object) = nullptr;
    // The owner as a bound object (object, class, liveness), asked when its script is made;
    // false when it cannot be given.
    bool (*describeOwner)(void* owner, luaScriptOwner* out) = nullptr;
};

// Installs the hooks (a default-constructed set removes them).
void SetScriptOwnerHooks(const ScriptOwnerHooks& hooks);
const ScriptOwnerHooks& GetScriptOwnerHooks();

// The binding's question for `Class:this()`: the owner recorded by the script running on the
// thread.
bool ResolveScriptOwner(lua_State* L, luaScriptOwner* out);

}  // namespace tvk
