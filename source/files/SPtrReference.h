// SPtrReference.h: the intrusive, thread-safe reference to a shared resource
// (`SPtrReference<T>`).
//
// One pointer to a T (null for the empty reference). Taking a reference increments T's own
// 32-bit count atomically; dropping one decrements it atomically and then applies T's release
// rule to the count after the decrement. What T provides:
//
//   volatile int32_t* GetReferenceCountPtr();   // T's own reference count
//   void OnReferenceReleased(int32_t count);    // T's release rule, given the count after the
//                                               // decrement (for example: destroy-on-release
//                                               // set and only the manager's share left ->
//                                               // Resource::handBack; or count 0 -> delete)
//
// An assignment takes the new reference before it drops the old one, so re-pointing a
// reference at the resource it already names (through another reference or a raw pointer) never
// lets the count pass through the release rule's trigger. Assigning a reference to itself
// changes nothing.
#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

#include "foundation/AtomicOperations.h"

namespace tvk {

template <class T>
concept ReferenceCounted = requires(T& t, int32_t count) {
    { t.GetReferenceCountPtr() } -> std::same_as<volatile int32_t*>;
    t.OnReferenceReleased(count);
};

}  // namespace tvk

template <class T>
class SPtrReference {
public:
    SPtrReference() = default;
    SPtrReference(T* resource) : m_resource(resource) { acquire(m_resource); }  // NOLINT: implicit by design
    SPtrReference(const SPtrReference& other) : m_resource(other.m_resource) { acquire(m_resource); }
    // Moving hands the reference over; no count changes.
    SPtrReference(SPtrReference&& other) noexcept : m_resource(std::exchange(other.m_resource, nullptr)) {}
    ~SPtrReference() { release(std::exchange(m_resource, nullptr)); }

    SPtrReference& operator=(const SPtrReference& other) { return assign(other.m_resource); }
    SPtrReference& operator=(T* resource) { return assign(resource); }
    SPtrReference& operator=(SPtrReference&& other) noexcept
    {
        if (this != &other) release(std::exchange(m_resource, std::exchange(other.m_resource, nullptr)));
        return *this;
    }

    T* get() const { return m_resource; }
    T* operator->() const { return m_resource; }
    T& operator*() const { return *m_resource; }
    operator T*() const { return m_resource; }  // NOLINT: the original converts implicitly
    bool isNull() const { return m_resource == nullptr; }

    // Drops the reference (the release rule applies); the reference is empty afterwards.
    void reset() { release(std::exchange(m_resource, nullptr)); }

private:
    static void acquire(T* resource)
    {
        static_assert(tvk::ReferenceCounted<T>, "T must provide GetReferenceCountPtr and OnReferenceReleased");
        if (resource) AtomicOperations::IncrementAtomic(resource->GetReferenceCountPtr());
    }
    static void release(T* resource)
    {
        if (!resource) return;
        const int32_t count = AtomicOperations::DecrementAtomic(resource->GetReferenceCountPtr());
        resource->OnReferenceReleased(count);
    }
    SPtrReference& assign(T* resource)
    {
        if (resource == m_resource) return *this;
        acquire(resource);
        release(std::exchange(m_resource, resource));
        return *this;
    }

    T* m_resource = nullptr;
};
