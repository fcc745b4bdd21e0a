// ResourceLoadModule.h: the resource owner through which one object learns that every resource
// it asked for has loaded (`ResourceLoadModule`), and the interface that object implements
// (`tvk::ResourceLoadTarget`).
//
// The object (an actor, a dead body) owns a module bound to itself. `LoadResources` puts the
// module into the loading state and asks the object to start loading; inside
// `executeLoadResources` the object calls the module's `attachObserver` for each resource it
// needs, which hooks the module's slot into the resource and counts the resources still loading.
// When the last of them reports, the module finishes loading and calls the object's
// `ResourceLoaded`. An object with nothing pending finishes within `LoadResources`.
//
// A resource that reports a load while the module waits for nothing (it was loaded already when
// attached, and has been loaded again since) leaves the count alone: the count never goes below
// zero, so a later load still completes.
//
// The module's slot stays in the slot list of every resource it was attached to until it is
// detached; the object detaches (usually in `executeUnloadResources`) before either side goes.
#pragma once

#include <cstdint>

#include "files/ResourceOwner.h"
#include "files/Slot.h"

namespace tvk {

// What a load module needs of the object it serves (the geometric objects implement it).
class ResourceLoadTarget {
public:
    // Starts loading the object's resources, attaching the module to each; true when something
    // is still loading and will report later.
    virtual bool executeLoadResources() = 0;
    // Unloads the object's resources; true when that completed.
    virtual bool executeUnloadResources() = 0;
    // Every resource asked for is there; `owner` is the resource that finished last (or the
    // module itself when nothing had to be waited for).
    virtual void ResourceLoaded(ResourceOwner* owner) = 0;

protected:
    ~ResourceLoadTarget() = default;
};

}  // namespace tvk

class ResourceLoadModule : public ResourceOwner {
public:
    explicit ResourceLoadModule(tvk::ResourceLoadTarget* object);
    ResourceLoadModule(const ResourceLoadModule&) = delete;
    ResourceLoadModule& operator=(const ResourceLoadModule&) = delete;
    ~ResourceLoadModule() override;

    // Hooks the module's slot into the resource; a resource still loading is waited for.
    void attachObserver(ResourceOwner* resource) override;
    // Unhooks it; a resource still loading is no longer waited for.
    void detachObserver(ResourceOwner* resource) override;

    // Empty: starts loading (see above); true while something is pending, false when everything
    // was there at once. Loaded: reports `ResourceLoaded` again and answers true. Otherwise false.
    bool LoadResources();
    // Only when loaded: unloads through the object; true when that completed (the module is
    // empty again then).
    bool UnloadResources();

    tvk::ResourceLoadTarget* getObject() const { return m_object; }

private:
    void resourceUpdated(UpdateType type, ResourceOwner* resource);

    Slot<ResourceLoadModule, UpdateType, ResourceOwner*> m_slot;
    tvk::ResourceLoadTarget* m_object;
};
