/*
 * Moves an owner between load states and tells its update slots when a load or unload ends. The
 * finishing methods set the state before notifying, so a slot that queries the owner sees the
 * outcome. Notifications in progress are linked through records on the stack, which slot removal
 * walks to correct their indices.
 */
#include "files/ResourceOwner.h"

ResourceOwner::ResourceOwner(const ResourceOwner& other) : scClass(other), m_state_bits(other.m_state_bits)
{
    if (isLoading() || isUnloading()) setState(State::Empty);
}

ResourceOwner::~ResourceOwner() = default;

void ResourceOwner::onFinishedLoading()
{
    setState(State::Loaded);
    notify(UpdateType::Loaded);
}

void ResourceOwner::onFailedLoading()
{
    setState(State::Error);
    notify(UpdateType::Loaded);
}

void ResourceOwner::onFinishedUnloading()
{
    setState(State::Empty);
    notify(UpdateType::Unloaded);
}

void ResourceOwner::notify(UpdateType type)
{
    Notification notification{0, m_update_slots.GetCount(), m_notification};
    m_notification = &notification;
    while (notification.next < notification.end) {
        // The index moves on before the call, so when a slot removes itself, next drops back onto
        // its successor.
        UpdateSlot* slot = m_update_slots[notification.next++];
        slot->call(type, this);
    }
    m_notification = notification.outer;
}

void ResourceOwner::attachObserver(ResourceOwner* owner)
{
    m_observers.Add(owner);
}

void ResourceOwner::detachObserver(ResourceOwner* owner)
{
    m_observers.Remove(owner);
}

void ResourceOwner::addUpdateSlot(UpdateSlot* slot)
{
    m_update_slots.Add(slot);
}

void ResourceOwner::removeUpdateSlot(UpdateSlot* slot)
{
    const int32_t count = m_update_slots.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (m_update_slots[i] != slot) continue;
        m_update_slots.RemoveAt(i);
        for (Notification* n = m_notification; n; n = n->outer) {
            // With next 2 and end 4, removing index 1 gives 1 and 3, removing index 3 gives 2 and
            // 3, and removing index 4, a slot added meanwhile, changes neither.
            if (i < n->next) --n->next;
            if (i < n->end) --n->end;
        }
        return;
    }
}
