// RenderableObject: its decals. The decal system (DecalInterface.h) builds and deletes the pieces;
// the object removes its decals when it goes or resets its blocks, and keeps the records right
// when a block-list position changes.
#include <algorithm>

#include "materials/DecalInterface.h"
#include "materials/RenderableObject.h"

void RenderableObject::RemoveDecals()
{
    // Every deletion takes the decal's records and id off this object; a record or id whose decal
    // is no longer registered is dropped by hand, so the loops always end.
    while (!m_decals.offsets.empty()) {
        const size_t before = m_decals.offsets.size();
        const int32_t id = m_decals.offsets.front().decal_id;
        DecalInterface::DeleteDecal(id);
        if (m_decals.offsets.size() >= before && !m_decals.offsets.empty() && m_decals.offsets.front().decal_id == id)
            m_decals.offsets.erase(m_decals.offsets.begin());
    }
    while (!m_decals.ids.empty()) {
        const size_t before = m_decals.ids.size();
        DecalInterface::DeleteDecal(m_decals.ids.front());
        if (m_decals.ids.size() >= before) m_decals.ids.erase(m_decals.ids.begin());
    }
}

void RenderableObject::RemoveDecals(int32_t i)
{
    std::vector<int32_t> ids;
    for (const DecalOffset& offset : m_decals.offsets)
        if (offset.source_block == i) ids.push_back(offset.decal_id);
    for (int32_t id : ids) DecalInterface::DeleteDecal(id);
}

void RenderableObject::UpdateDecalsForBlock(int32_t i, bool removed)
{
    if (!m_decals.geometry) return;
    if (GetGeometrySet(i) == m_decals.geometry) {
        const int32_t block = GetRemappedBlockIndex(i);
        for (int32_t k = int32_t(m_decals.offsets.size()) - 1; k >= 0; --k)
            if (k < int32_t(m_decals.offsets.size()) && m_decals.offsets[size_t(k)].decal_block == block)
                DecalInterface::DeleteDecalFromBlock(m_decals, k);
    }
    // A removal moves the last position into i: pieces cut from it now come from position i.
    const int32_t last = GetRenderBlockCount() - 1;
    if (removed && i != last) {
        for (DecalOffset& offset : m_decals.offsets)
            if (offset.source_block == last) offset.source_block = i;
    }
}
