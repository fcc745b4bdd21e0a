/*
 * Implements the parts of a hit description that check their input or own memory.
 */
#include "objects/DamageInfo.h"

#include <cstring>

DamageInfo::~DamageInfo() { delete[] m_hit_zone_name; }

void DamageInfo::SetHitZoneSound(HitZoneSound sound)
{
    if (uint32_t(sound) > uint32_t(HIT_ZONE_SOUND_2)) return;
    Store(m_hit_zone_sound, sound, HIT_ZONE_SOUND);
}

void DamageInfo::SetHitZoneName(const char* name)
{
    if (!name) return;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    // Freed only after copying, so passing the object's own current name still works.
    delete[] m_hit_zone_name;
    m_hit_zone_name = copy;
    m_mask |= HIT_ZONE_NAME;
}
