/*
 * Passes ownership of test resources between a registry, their references and the loader. The
 * manager registers each resource with one reference of its own, and when the last outside
 * reference goes the resource hands itself back through destroyAsync. That takes it out of the
 * registry and either deletes it or leaves it to a delayed job.
 */
#include "support/TestResources.h"

#include <algorithm>


namespace tvk::test {

TestResource::TestResource(std::string name, ReleaseRule rule, int32_t* destroyed)
    : Resource(false, 0), m_name(std::move(name)), m_rule(rule), m_destroyed(destroyed)
{
}

// The manager share is not copied and starts at 1, whatever the source was set to.
TestResource::TestResource(const TestResource& other)
    : Resource(other), m_name(other.m_name), m_rule(other.m_rule), m_destroyed(other.m_destroyed)
{
}

TestResource::~TestResource()
{
    if (m_destroyed) ++*m_destroyed;
}

void TestResource::OnReferenceReleased(int32_t count)
{
    if (!getDestroyOnRelease()) return;
    if (m_rule == ReleaseRule::DeleteAtZero) {
        if (count == 0) delete this;
        return;
    }
    if (count == m_manager_share) handBack();
}

TestResourceManager::TestResourceManager(ResourceLoader& loader, int32_t destroy_delay)
    : m_loader(loader), m_destroy_delay(destroy_delay)
{
}

TestResourceManager::~TestResourceManager()
{
    for (TestResource* resource : m_registry) {
        // Detached first, so that nothing can call back into a manager that is being destroyed.
        resource->setDestroyer(nullptr);
        delete resource;
    }
}

SPtrReference<TestResource> TestResourceManager::create(const std::string& name, int32_t* destroyed)
{
    auto* resource = new TestResource(name, TestResource::ReleaseRule::HandBackAtManagerShare, destroyed);
    resource->setDestroyer(this);
    AtomicOperations::IncrementAtomic(resource->GetReferenceCountPtr());  // the manager's share
    m_registry.push_back(resource);
    // The resource leaves with count 2, and dropping the caller's reference brings it to the
    // manager's share of 1.
    return SPtrReference<TestResource>(resource);
}

bool TestResourceManager::destroyAsync(Resource* resource)
{
    auto it = std::find(m_registry.begin(), m_registry.end(), resource);
    if (it == m_registry.end()) return false;
    TestResource* owned = *it;
    // From here the registry no longer owns the resource, so the manager's destructor cannot
    // delete it a second time.
    m_registry.erase(it);
    ++m_hand_backs;
    owned->setDestroyer(nullptr);
    if (m_loader.getForceDestroyResources()) {
        delete owned;
        return true;
    }
    rmAsyncJob* job = m_loader.allocateJob();
    job->Init(nullptr, &doDestroy, nullptr, nullptr, ResourceLoader::INVALID_GROUP_ID, rmAsyncJob::ORDER_LAST,
              m_destroy_delay);
    job->setOwner(owned);
    m_loader.destroyJobPush(job);
    return true;
}

void TestResourceManager::doDestroy(rmAsyncJob* job)
{
    job->status = 0;
    delete job->getOwner();
    job->resource = nullptr;
}

}  // namespace tvk::test
