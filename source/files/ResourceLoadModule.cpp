/*
 * Counts the loading resources one object waits for and tells that object when the count reaches
 * zero. `attachObserver` raises the count during `executeLoadResources`, and `resourceUpdated`
 * lowers it as loads report. `LoadResources` itself finishes the module when nothing has to be
 * waited for.
 */
#include "files/ResourceLoadModule.h"

ResourceLoadModule::ResourceLoadModule(tvk::ResourceLoadTarget* object)
    : m_slot(this, &ResourceLoadModule::resourceUpdated), m_object(object)
{
}

ResourceLoadModule::~ResourceLoadModule() = default;

void ResourceLoadModule::attachObserver(ResourceOwner* resource)
{
    if (!resource) return;
    resource->addUpdateSlot(&m_slot);
    if (resource->isLoading()) incW8Resources();
}

void ResourceLoadModule::detachObserver(ResourceOwner* resource)
{
    if (!resource) return;
    resource->removeUpdateSlot(&m_slot);
    if (resource->isLoading() && getW8Resources() > 0) decW8Resources();
}

// With two resources pending, the first report takes the count to 1 and returns; the second takes
// it to 0, and only then is the object told.
void ResourceLoadModule::resourceUpdated(UpdateType type, ResourceOwner* resource)
{
    if (type != UpdateType::Loaded || getW8Resources() <= 0) return;
    if (decW8Resources() != 0) return;
    onFinishedLoading();
    if (m_object) m_object->ResourceLoaded(resource);
}

bool ResourceLoadModule::LoadResources()
{
    if (isEmpty()) {
        // If the last resource reports while `executeLoadResources` is still running,
        // `resourceUpdated` has already finished the module and told the object; `!isLoading()`
        // then avoids a second report.
        onStartLoading();
        // An object that says something is pending while the module waits for nothing would never
        // hear back: it finishes now, as when nothing was pending.
        if (m_object && m_object->executeLoadResources() && (!isLoading() || getW8Resources() > 0)) return true;
        onFinishedLoading();
        if (m_object) m_object->ResourceLoaded(this);
        return false;
    }
    if (state() == State::Loaded) {
        onFinishedLoading();
        if (m_object) m_object->ResourceLoaded(this);
        return true;
    }
    return false;
}

bool ResourceLoadModule::UnloadResources()
{
    if (state() != State::Loaded) return false;
    onStartUnloading();
    const bool done = m_object && m_object->executeUnloadResources();
    if (done) onFinishedUnloading();
    return done;
}
