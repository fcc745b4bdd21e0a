// TestResources: a resource class and a resource-manager double for the tests and benchmarks of
// the resource layer.
//
// `TestResource` is a concrete resource with its own reference count and one of the release
// rules of the real kinds: hand back to the manager when only the manager's share is left
// (materials, animations), or delete at count 0 (script files). `TestResourceManager` is the
// manager side of destroy-on-release: it keeps one reference per registered resource and, when a
// resource is handed back, drops it from its registry and queues a destroy job with the loader
// (or deletes it at once when the loader force-destroys).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/Resource.h"
#include "files/ResourceLoader.h"
#include "files/SPtrReference.h"

namespace tvk::test {

class TestResource : public Resource {
public:
    enum class ReleaseRule {
        HandBackAtManagerShare,  // destroy-on-release and count == manager share: handBack
        DeleteAtZero,            // destroy-on-release and count 0: deleted at once
    };

    // `destroyed` (optional) is incremented by the destructor.
    explicit TestResource(std::string name, ReleaseRule rule = ReleaseRule::HandBackAtManagerShare,
                          int32_t* destroyed = nullptr);
    // A copy has no references of its own yet.
    TestResource(const TestResource& other);
    ~TestResource() override;

    volatile int32_t* GetReferenceCountPtr() { return &m_ref_count; }
    void OnReferenceReleased(int32_t count);

    int32_t refCount() const { return m_ref_count; }
    const std::string& name() const { return m_name; }
    void setManagerShare(int32_t share) { m_manager_share = share; }

    // What a load step read.
    std::vector<uint8_t> bytes;

private:
    volatile int32_t m_ref_count = 0;
    int32_t m_manager_share = 1;
    std::string m_name;
    ReleaseRule m_rule;
    int32_t* m_destroyed;
};

class TestResourceManager : public tvk::ResourceDestroyer {
public:
    static constexpr int32_t kDefaultDestroyDelay = 10;

    explicit TestResourceManager(ResourceLoader& loader, int32_t destroy_delay = kDefaultDestroyDelay);
    ~TestResourceManager();
    TestResourceManager(const TestResourceManager&) = delete;
    TestResourceManager& operator=(const TestResourceManager&) = delete;

    // Creates and registers a resource; the manager holds one reference of it.
    SPtrReference<TestResource> create(const std::string& name, int32_t* destroyed = nullptr);
    // Queues a load job that reads the resource's file (its name) through FileObject on the
    // I/O thread and finishes the load (or marks the error) on the main thread.
    SPtrReference<TestResource> loadAsync(const std::string& name, uint32_t group, uint32_t order = rmAsyncJob::ORDER_LAST);
    bool destroyAsync(Resource* resource) override;

    int32_t registeredCount() const { return int32_t(m_registry.size()); }
    int32_t handBackCount() const { return m_hand_backs; }

    // The destroy step of the jobs this manager queues.
    static void doDestroy(rmAsyncJob* job);

private:
    ResourceLoader& m_loader;
    int32_t m_destroy_delay;
    std::vector<TestResource*> m_registry;
    int32_t m_hand_backs = 0;
};

}  // namespace tvk::test
