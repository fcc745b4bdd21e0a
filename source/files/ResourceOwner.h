// ResourceOwner.h: the load state machine shared by every resource and every object that waits
// for resources (`ResourceOwner`).
//
// An owner is empty, loading, loaded, unloading or in error. Finishing a load or an unload calls
// the owner's update slots, in list order, with (UpdateType::Loaded or Unloaded, this owner); the
// other transitions notify nobody. The operations never check the present state: callers test it
// first. An owner that needs other owners (a mesh needs its mesh file, materials, ...) follows one
// pattern: `onStartLoading`, then `attachObserver` for each resource it needs, where a derived
// class puts its own update slot into the resource's slot list and counts the resources still
// loading (`incW8Resources`); each arrival decrements the count, and the last one makes the
// owner call its own `onFinishedLoading`, so completion cascades up through owners of owners.
//
// The slot and observer lists are borrowed pointers: the owner never calls the observers itself
// and never deletes a slot. A slot removed while the slots are being notified is not called
// afterwards in that notification; a slot added meanwhile is called from the next one on.
//
// Not thread-safe: the state, the counts and the lists belong to the thread completing the
// owner's jobs (the main thread, or a thread completing jobs synchronously while the main thread
// waits).
#pragma once

#include <cstdint>

#include "files/Slot.h"
#include "foundation/TArray.h"
#include "foundation/scClass.h"

class ResourceOwner : public scClass {
public:
    enum class State : uint8_t {
        Empty = 0,
        Loading = 1,
        Loaded = 2,
        Unloading = 3,
        Error = 4,
    };
    // What an update slot is told.
    enum class UpdateType : uint32_t {
        Loaded = 0,    // the owner has finished loading
        Unloaded = 1,  // the owner has finished unloading
    };
    using UpdateSlot = SlotBase<UpdateType, ResourceOwner*>;

    ResourceOwner() = default;
    // Empty lists and no waiting resources; the state is copied, except that a copy is never
    // loading or unloading (it starts empty then).
    ResourceOwner(const ResourceOwner& other);
    ResourceOwner& operator=(const ResourceOwner&) = delete;
    ~ResourceOwner() override;

    State state() const { return State(m_state_bits & kStateMask); }
    bool isEmpty() const { return state() == State::Empty; }
    bool isLoading() const { return state() == State::Loading; }
    bool isUnloading() const { return state() == State::Unloading; }
    bool isError() const { return state() == State::Error; }

    void onStartLoading() { setState(State::Loading); }
    void onStartUnloading() { setState(State::Unloading); }
    void onError() { setState(State::Error); }
    // Loaded, then every update slot is called with (Loaded, this).
    void onFinishedLoading();
    // Empty, then every update slot is called with (Unloaded, this).
    void onFinishedUnloading();
    // Error, then every update slot is called with (Loaded, this): the load has ended without
    // data, and owners that count the resources they wait for must not wait for it any longer
    // (they can tell the outcome by `isError`).
    void onFailedLoading();

    // The number of resources this owner still waits for; each answers the new value.
    int32_t incW8Resources() { return ++m_w8_resources; }
    int32_t decW8Resources() { return --m_w8_resources; }
    int32_t getW8Resources() const { return m_w8_resources; }

    // The base keeps a list of observed owners (duplicates allowed) and sends nothing through
    // it; derived classes hook their update slot into the other owner here.
    virtual void attachObserver(ResourceOwner* owner);
    // Removes the first entry equal to `owner`, keeping the order; nothing when absent.
    virtual void detachObserver(ResourceOwner* owner);

    // The slots called when this owner finishes loading or unloading (borrowed).
    void addUpdateSlot(UpdateSlot* slot);
    // Removes the first entry equal to `slot`; nothing when absent.
    void removeUpdateSlot(UpdateSlot* slot);
    int32_t getUpdateSlotCount() const { return m_update_slots.GetCount(); }
    int32_t getObserverCount() const { return m_observers.GetCount(); }
    ResourceOwner* getObserver(int32_t index) const { return m_observers[index]; }

protected:
    // Bits 3-7 of the state byte belong to derived classes; no state change alters them.
    uint8_t getOwnerBits() const { return m_state_bits & uint8_t(~kStateMask); }
    void setOwnerBits(uint8_t bits) { m_state_bits = uint8_t((m_state_bits & kStateMask) | (bits & ~kStateMask)); }

private:
    static constexpr uint8_t kStateMask = 0x07;

    // One notification in progress (notifications may nest): the next slot to call and the end
    // of the slots that were listed when it began. Removals adjust both.
    struct Notification {
        int32_t next;
        int32_t end;
        Notification* outer;
    };

    void setState(State state) { m_state_bits = uint8_t((m_state_bits & ~kStateMask) | uint8_t(state)); }
    void notify(UpdateType type);

    TArray<UpdateSlot*> m_update_slots;
    TArray<ResourceOwner*> m_observers;
    int32_t m_w8_resources = 0;
    uint8_t m_state_bits = uint8_t(State::Empty);
    Notification* m_notification = nullptr;
};
