// LightMapSlots.cpp: handing out the light maps of a frame.
#include "render/scene/LightMapSlots.h"

#include <algorithm>

namespace tvk {

// Uses an object's index in the owner list as its slot number, so a linear search finds the slot
// and the record list at the same index.
void LightMapSlots::Clear()
{
    m_owners.clear();
    for (auto& list : m_lists) list.clear();
}

int32_t LightMapSlots::FindSlot(const RenderableObject* object) const
{
    const auto it = std::find(m_owners.begin(), m_owners.end(), object);
    return it == m_owners.end() ? -1 : int32_t(it - m_owners.begin());
}

uint32_t LightMapSlots::Distribute(std::span<const CasterRecord> records, uint32_t targets)
{
    targets = std::min(targets, kMaxSlots);
    for (auto& list : m_lists) {
        list.clear();
        list.reserve(records.size());
    }
    uint32_t placed = 0;
    for (const CasterRecord& record : records) {
        int32_t slot = FindSlot(record.object);
        if (slot < 0) {
            // With two targets and an empty owner list, records of A, B, A, C, A place three: C
            // finds no slot and ends the loop before the last A.
            if (m_owners.size() >= targets) break;
            slot = int32_t(m_owners.size());
            m_owners.push_back(record.object);
        }
        m_lists[slot].push_back(record);
        ++placed;
    }
    return placed;
}

}  // namespace tvk
