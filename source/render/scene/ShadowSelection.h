// ShadowSelection.h: which point or spot lights get one of the few shadow maps of a frame
// (`tvk::ShadowSelection`).
//
// Each frame the lights of one kind enter a table with their squared distance to the camera; the
// table is ordered nearest first (equal distances keep their order of entry), and in the shader
// modes that draw point and spot shadows the nearest lights that cast shadows and are visible take
// the free slots in that order. Every other light, and every light in the other modes, gets shadow
// index -1. The table holds 256 lights: a light entered after that gets -1 at once and never
// takes a slot, so a frame with more lights costs no more and writes nothing past the table.
#pragma once

#include <array>
#include <cstdint>

class ProjectedLight;

namespace tvk {

class ShadowSelection {
public:
    static constexpr uint32_t kCapacity = 256;

    void Reset() { m_count = 0; }
    // False (and shadow index -1 on the light) when the table is full.
    bool Enter(ProjectedLight* light, float distanceSquared);
    // Orders the table and hands out up to `slotCount` slots (only when `shadowsDrawn`); every
    // entered light's shadow index is written. Answers the slots used.
    uint32_t AssignSlots(uint32_t slotCount, bool shadowsDrawn);

    uint32_t GetCount() const { return m_count; }
    ProjectedLight* GetLight(uint32_t index) const { return index < m_count ? m_entries[index].light : nullptr; }

private:
    struct Entry {
        ProjectedLight* light;
        float distanceSquared;
    };
    std::array<Entry, kCapacity> m_entries{};
    uint32_t m_count = 0;
};

}  // namespace tvk
