// ResourceStreamIndex.h: where the resource managers learn the position of a resource in the
// stream of a load group (`tvk::ResourceStreamIndex`).
//
// A load job's order key is the resource's id in the index of its group's stream and package, so
// that a group reads its resources in the order they were captured and the capture reader only
// moves forward. The stream manager keeps those indexes; it implements this interface and
// registers itself with `SetResourceStreamIndex` when it is created (and registers null when it
// goes). Without an index every job is ordered after the jobs already queued (ORDER_LAST).
//
// Register before any manager builds a job; the registration itself is not locked.
#pragma once

#include <cstdint>

namespace tvk {

class ResourceStreamIndex {
public:
    // The resource's id in the stream's package, looked up by the CRC-32 of its normalized name
    // or by its name; the stream id 0xFFFFFFFF names the active stream. 0xFFFFFFFF when the
    // stream, the package or the resource is unknown.
    virtual uint32_t getResourcePos(uint32_t streamId, uint32_t packageId, uint32_t nameCrc) = 0;
    virtual uint32_t getResourcePos(uint32_t streamId, uint32_t packageId, const char* name) = 0;

protected:
    ~ResourceStreamIndex() = default;
};

// Registers the index (null: none).
void SetResourceStreamIndex(ResourceStreamIndex* index);
ResourceStreamIndex* GetResourceStreamIndex();

}  // namespace tvk
