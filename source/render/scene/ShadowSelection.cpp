// ShadowSelection.cpp: the per-frame choice of shadowed point and spot lights.
#include "render/scene/ShadowSelection.h"

#include <algorithm>

#include "scene/ProjectedLight.h"

namespace tvk {

// A null light also answers false but takes no entry, so AssignSlots can use the stored pointers
// unchecked.
bool ShadowSelection::Enter(ProjectedLight* light, float distanceSquared)
{
    if (!light) return false;
    if (m_count >= kCapacity) {
        light->SetShadowIndex(-1);
        return false;
    }
    m_entries[m_count++] = {light, distanceSquared};
    return true;
}

uint32_t ShadowSelection::AssignSlots(uint32_t slotCount, bool shadowsDrawn)
{
    // Ties keep their order of entry.
    std::stable_sort(m_entries.begin(), m_entries.begin() + m_count,
                     [](const Entry& a, const Entry& b) { return a.distanceSquared < b.distanceSquared; });
    uint32_t used = 0;
    for (uint32_t i = 0; i < m_count; ++i) {
        ProjectedLight* light = m_entries[i].light;
        // A light that fails the test uses up no slot. With two slots and sorted lights A, B, C,
        // of which B casts no shadows, A gets 0, B gets -1, C gets 1, and 2 is returned.
        const bool shadowed =
            shadowsDrawn && used < slotCount && light->IsCastShadows() && light->GetRenderVisibility() > 0.0f;
        light->SetShadowIndex(shadowed ? int32_t(used++) : -1);
    }
    return used;
}

}  // namespace tvk
