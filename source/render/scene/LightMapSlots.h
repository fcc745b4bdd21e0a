// LightMapSlots.h: which objects get one of the renderer's light maps this frame
// (`tvk::LightMapSlots`), and the records composed into each.
//
// Objects take slots in the order their first record comes; an object with several records keeps
// one slot and all of its records go into it. With every slot taken, distribution stops at the
// first record of a further object: that record and every later one (of any object) get no light
// map this frame. The owner table lives for one frame: the render lists' release empties it, and
// the ambient pass reads it to find the map of an object it draws.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "render/scene/ShadowCasters.h"

namespace tvk {

class LightMapSlots {
public:
    static constexpr uint32_t kMaxSlots = 8;

    // Hands out at most `targets` slots (0 hands out none) to the objects of the records; answers
    // the records placed.
    uint32_t Distribute(std::span<const CasterRecord> records, uint32_t targets);
    // Forgets the owners and the slot lists.
    void Clear();

    uint32_t GetOwnerCount() const { return uint32_t(m_owners.size()); }
    RenderableObject* GetOwner(uint32_t slot) const { return slot < m_owners.size() ? m_owners[slot] : nullptr; }
    // The slot of an object, -1 when it has none.
    int32_t FindSlot(const RenderableObject* object) const;
    const std::vector<CasterRecord>& GetRecords(uint32_t slot) const { return m_lists[slot % kMaxSlots]; }

private:
    std::vector<RenderableObject*> m_owners;
    std::vector<CasterRecord> m_lists[kMaxSlots];
};

}  // namespace tvk
