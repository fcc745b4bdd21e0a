// scClass.h: the root of every class that scripts can see and that takes part in save states.
//
// It fixes the virtual interface through which an object is created and released for scripts,
// receives named events, and saves and restores itself on a `scStream`. The root saves nothing of
// its own: `SaveState` enters the object in the stream's object table and writes its index, and
// `LoadState` puts the object back into the slot that index names. Every override of
// `SaveState` / `LoadState` calls its base first, so the root's step always runs first and the
// object is known to the stream before anything refers to it.
//
// The class has no data; copying it copies nothing.
#pragma once

#include "base/Types.h"

class scProcess;
class scStream;

class scClass {
public:
    // The root's dynamic type id: a constant unique to scClass.
    static constexpr uint32_t TYPE_ID = 0x7363436Cu;

    scClass() = default;
    scClass(const scClass&) = default;
    scClass& operator=(const scClass&) = default;
    virtual ~scClass() = default;

    // Named events; the root handles none.
    virtual bool OnEvent(const char* event, scClass* sender);
    virtual bool IsEventHandled(const char* event);
    // Writes the object's script name into the buffer; the root has none (false, nothing written).
    virtual bool GetScriptName(char* buffer) const;
    virtual void Lock();
    virtual void Unlock();
    // Called when scripts create the object.
    virtual void scCreate();
    // Called when scripts release an object they own: deletes it.
    virtual void scRelease();
    // The root's steps: StoreObject / RestoreObject of this object.
    virtual bool SaveState(scStream& stream);
    virtual bool LoadState(scStream& stream);
    virtual bool ShouldSave() const;
    virtual int GetProcessCount() const;
    virtual scProcess* GetProcess(int index) const;
    virtual int GetProcessIndex(const scProcess* process) const;
    // True only for the root's own TYPE_ID.
    virtual bool DynamicType(uint32_t typeId) const;

    const char* GetClassNameA() const { return "unknown class"; }
    void Assert(bool, const char*) const {}
    int MessageBoxA(const char*, const char*) const { return 0; }
    static scClass* DynamicCast(const scClass*) { return nullptr; }
};
