// CrcNameIndex.h: a manager's registered resources by the CRC-32 of their names, so that a
// look-up by name takes constant time however many are registered (`tvk::CrcNameIndex`).
//
// A look-up answers the first resource, in the order they were added, whose name CRC equals the
// given one and whose name equals the given name without regard to letter case (`EqualsNoCase`):
// what a walk of a list kept in that order answers. Resources that share a CRC (copies of one
// resource, or names that collide) wait in one bucket in that order.
//
// What `R` provides: `const char* GetFileName() const` and `uint32_t GetFileNameCRC() const`,
// neither changing while the resource is in the index. The index borrows the resources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "files/ResourceNames.h"

namespace tvk {

template <class R>
class CrcNameIndex {
public:
    void add(R* resource) { m_buckets[resource->GetFileNameCRC()].push_back(resource); }

    // Takes one resource out; nothing happens when it is not there.
    void remove(R* resource)
    {
        const auto bucket = m_buckets.find(resource->GetFileNameCRC());
        if (bucket == m_buckets.end()) return;
        std::vector<R*>& list = bucket->second;
        const auto at = std::find(list.begin(), list.end(), resource);
        if (at != list.end()) list.erase(at);
        if (list.empty()) m_buckets.erase(bucket);
    }

    R* find(uint32_t crc, const char* name) const
    {
        const auto bucket = m_buckets.find(crc);
        if (bucket == m_buckets.end()) return nullptr;
        for (R* resource : bucket->second)
            if (EqualsNoCase(resource->GetFileName(), name)) return resource;
        return nullptr;
    }

    void clear() { m_buckets.clear(); }

private:
    std::unordered_map<uint32_t, std::vector<R*>> m_buckets;
};

}  // namespace tvk
