// ScriptHandle.h: liveness of engine objects that scripts hold.
//
// A script keeps a userdata for an engine object as long as it likes, but the engine deletes its
// objects on its own schedule. So that a script value never reads freed memory, an object that
// scripts may outlive takes a handle from the process-wide registry (a slot and the slot's
// generation) when it is made and gives it back when it goes; giving it back advances the
// generation, so every handle taken earlier reads as dead from then on. The script binding stores
// the handle beside the object pointer in each userdata and checks it on every access; a value that
// only views part of an object (a vector inside an object's matrix, say) carries its owner's handle.
//
// Taking and returning handles may happen on any thread (objects are made on loading tasks);
// `IsAlive` is lock-free. A slot is never reused once its generation would wrap.
#pragma once

#include "base/Types.h"

namespace tvk {

// A slot of the registry and the generation the slot had when the handle was taken. The default
// handle tracks nothing: values holding it are never reported dead.
struct ScriptHandle {
    static constexpr uint32_t kUntracked = kNone32;
    uint32_t slot = kUntracked;
    uint32_t generation = 0;

    bool IsTracked() const { return slot != kUntracked; }
    bool operator==(const ScriptHandle&) const = default;
};

class ScriptHandleRegistry {
public:
    // A fresh handle that is alive until `Release`. When every slot is in use the handle is
    // untracked (the object is then never reported dead) and the event is logged.
    static ScriptHandle Acquire();
    // Marks the handle (and every copy of it) dead; untracked and already dead handles are ignored.
    static void Release(ScriptHandle handle);
    // True for untracked handles and for tracked handles not yet released.
    static bool IsAlive(ScriptHandle handle);
    // Marks every handle taken so far dead, so that tests start from a clean registry; objects made
    // before stay dead to scripts.
    static void Reset();
};

// Base (or member) of an engine class whose objects scripts may hold: the object is alive for
// scripts from construction until `ReleaseScriptHandle` or destruction. A copy is a new object
// with a handle of its own.
class ScriptTracked {
public:
    ScriptTracked() : m_script_handle(ScriptHandleRegistry::Acquire()) {}
    ScriptTracked(const ScriptTracked&) : ScriptTracked() {}
    ScriptTracked& operator=(const ScriptTracked&) { return *this; }
    ~ScriptTracked() { ScriptHandleRegistry::Release(m_script_handle); }

    ScriptHandle GetScriptHandle() const { return m_script_handle; }
    // Ends script access before destruction, for objects that are torn down in stages.
    void ReleaseScriptHandle() { ScriptHandleRegistry::Release(m_script_handle); }

private:
    ScriptHandle m_script_handle;
};

}  // namespace tvk
