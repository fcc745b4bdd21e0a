// Resource.h: the base of everything loaded from files and shared between objects (`Resource`),
// the seam through which a released resource goes back to its manager
// (`tvk::ResourceDestroyer`), and the global resource report.
//
// A resource is a `ResourceOwner` with a flag byte (category 0-3, clone flag, temporary bit,
// destroy-on-release bit), the size of its data and the resource-report position captured when
// it was created. The reference count is not here: each concrete resource class declares its own
// and `SPtrReference<T>` reaches it through T (see SPtrReference.h).
//
// Destroy-on-release. The manager that registers a resource hands it a pointer to itself
// (`setDestroyer`); the managers implement `tvk::ResourceDestroyer`. When the owning subsystem
// no longer needs the resource it sets destroy-on-release; the reference release that brings the
// count down to the manager's own share (each class's rule, see SPtrReference.h) calls
// `handBack`, which clears the bit and calls the destroyer's `destroyAsync`: the manager removes
// the resource from its registry and queues a destroy job with the resource loader (or deletes it
// at once when the loader force-destroys). Clearing the bit first means a resource is handed back
// at most once per marking, so a late release can never queue a second destroy of it. A manager
// that looks a resource up again clears the bit (the resource is taken back into use) and must
// clear the destroyer (`setDestroyer(nullptr)`) when it drops the resource from its registry.
//
// Not thread-safe except for the reference counts of the concrete classes and the flag byte
// (atomic, because destroy-on-release is marked on one thread and read by the release on
// another); the size belongs to the thread that completes the resource's jobs.
#pragma once

#include <atomic>
#include <cstdint>

#include "files/ResourceOwner.h"

class Resource;

namespace tvk {

// The manager side of destroy-on-release, implemented by every resource manager.
class ResourceDestroyer {
public:
    // Removes the resource from the manager's registry and queues its destruction (or destroys it
    // at once); true when the resource was the manager's and is on its way out.
    virtual bool destroyAsync(Resource* resource) = 0;

protected:
    ~ResourceDestroyer() = default;
};

}  // namespace tvk

class Resource : public ResourceOwner {
public:
    // The resource's category, 0 to 3 (only the low two bits are kept).
    using Category = uint32_t;

    Resource(bool temporary, Category category);
    // Copies category, clone flag, temporary bit and size; never destroy-on-release, no
    // destroyer; report state (1, -1).
    Resource(const Resource& other);
    Resource& operator=(const Resource&) = delete;
    ~Resource() override;

    Category GetResourceCategory() const { return m_flags.load() & kCategoryMask; }
    bool GetCloneFlag() const { return (m_flags.load() & kCloneFlag) != 0; }
    void SetCloneFlag(bool on) { setFlag(kCloneFlag, on); }
    // The temporary bit: a temporary resource may be unloaded.
    bool isTemporaryResource() const { return (m_flags.load() & kTemporaryFlag) != 0; }
    void SetIsUnloadableResource(bool on) { setFlag(kTemporaryFlag, on); }
    bool getDestroyOnRelease() const { return (m_flags.load() & kDestroyOnReleaseFlag) != 0; }
    void setDestroyOnRelease(bool on) { setFlag(kDestroyOnReleaseFlag, on); }
    uint8_t getFlags() const { return m_flags.load(); }

    uint32_t getSize() const { return m_size; }
    void setSize(uint32_t size) { m_size = size; }

    // The manager this resource goes back to when it is released (borrowed; null for none).
    void setDestroyer(tvk::ResourceDestroyer* destroyer) { m_destroyer = destroyer; }
    tvk::ResourceDestroyer* getDestroyer() const { return m_destroyer; }
    // Clears destroy-on-release and asks the destroyer to destroy the resource; false (and
    // nothing else) without a destroyer. The resource may be gone when this returns true.
    bool handBack();

    // Captures the position of the last entry of the global resource report.
    void StoreActualResourceReportState();
    void getResourceReportState(int32_t& first, int32_t& second) const
    {
        first = m_report_first;
        second = m_report_second;
    }
    // Marks of the start and end of the resource's load in the report: nothing in this build.
    void ResourceBegin() {}
    void ResourceEnd() {}

private:
    static constexpr uint8_t kCategoryMask = 0x03;
    static constexpr uint8_t kCloneFlag = 0x04;
    static constexpr uint8_t kTemporaryFlag = 0x10;
    static constexpr uint8_t kDestroyOnReleaseFlag = 0x20;

    void setFlag(uint8_t flag, bool on);

    std::atomic<uint8_t> m_flags;
    uint32_t m_size = 0;
    int32_t m_report_first;
    int32_t m_report_second;
    tvk::ResourceDestroyer* m_destroyer = nullptr;
};

// The global resource report: a flag and three lists that nothing in this build fills, so every
// resource stores the report position (1, -1).

// The two values of the last entry of the report's position list; 1 and -1 when it is empty.
void GetActualResourceReportState(int32_t* first, int32_t* second);
// Clears the report flag (the world's map load calls it).
void ResetResourceReportFlag();
// Frees the owned texts of the entries and empties all three lists.
void ClearResourceReport();
