// AnimDescManager.h: the cache of animation descriptors by file name (`AnimDescManager`).
//
// Names: copied into a 260-character buffer (a longer one is refused: no descriptor) and
// normalised (`NormalizePath`); the key is the CRC-32 of the result. `create` answers the cached
// descriptor (clearing its destroy-on-release marks: it is wanted again) or a new, empty one that
// the caller asks to load (asAnimationDescriptor.h).
//
// References: the registry holds one reference of every descriptor. A descriptor marked
// destroy-on-release goes back to the manager when its count falls to 1 (`remove`): it leaves the
// registry and a destroy job deletes it, unless someone took it again by then (at once when the
// loader force-destroys).
//
// `destroyAll` (world destruction and resource shutdown) deletes every registered descriptor that
// nothing else holds; one still referenced elsewhere leaves the registry marked destroy-on-release
// and goes when its last outside reference does. The manager's destructor deletes what is left.
//
// Main thread (the load job's steps run where the loader runs them).
#pragma once

#include <cstdint>

#include "files/Resource.h"
#include "files/ResourceKindManager.h"
#include "files/SPtrReference.h"
#include "foundation/Map.h"
#include "foundation/Singleton.h"
#include "foundation/TArray.h"

class ResourceLoader;
class asAnimationDescriptor;
struct rmAsyncJob;

class AnimDescManager : public Singleton<AnimDescManager>,
                        public tvk::ResourceKindManager,
                        public tvk::ResourceDestroyer {
public:
    static constexpr uint32_t RESOURCE_DEFAULT_LOAD_GROUP = 0;

    explicit AnimDescManager(ResourceLoader& loader) : m_loader(loader) {}
    ~AnimDescManager() override;
    AnimDescManager(const AnimDescManager&) = delete;
    AnimDescManager& operator=(const AnimDescManager&) = delete;

    SPtrReference<asAnimationDescriptor> get(uint32_t crc);
    SPtrReference<asAnimationDescriptor> get(const char* name);
    // Null for a name that does not fit the name buffer.
    SPtrReference<asAnimationDescriptor> create(const char* name);
    // A descriptor handed back by its last outside reference; false when it is not the manager's.
    bool remove(asAnimationDescriptor* descriptor);
    bool destroyAsync(Resource* resource) override;

    // Queues the descriptor's load job (which reads its animations file into a clone).
    void loadAsync(const SPtrReference<asAnimationDescriptor>& descriptor, uint32_t groupId);
    rmAsyncJob* loadAsyncEx(const SPtrReference<asAnimationDescriptor>& descriptor, uint32_t groupId);

    void destroyAll();
    void destroyAllResources() override { destroyAll(); }

    int32_t getCount() const { return int32_t(m_descriptors.GetCount()); }
    // Descriptors taken out by `destroyAll` while still referenced.
    int32_t getRetiredCount() const { return m_retired.GetCount(); }

private:
    bool take(asAnimationDescriptor* descriptor);

    ResourceLoader& m_loader;
    Map<uint32_t, asAnimationDescriptor*> m_descriptors;
    TArray<asAnimationDescriptor*> m_retired;
};
