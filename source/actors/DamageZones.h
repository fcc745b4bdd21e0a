// DamageZones.h: the damage zones of a body, read from a definition file and shared.
//
// `DamageZones::Get` answers the table of a (file, list section) pair, read on first use and then
// kept in a process-wide cache that owns it; actors and animals hold plain pointers to it until
// the cache is freed (`FreeCache`, when the world or the game core goes). A table never changes
// once read.
// No lock: one thread at a time uses the cache (the main thread, the map-loading task while it
// builds a level, the world's destruction task, which the next load waits for).
//
// File layout (see ListedDefinitionTable.h): one command per zone in the list section, named as
// the zone (its CRC-32 is the key hits carry), whose first parameter names the zone's own section
// with "LowMultiplier", "HighMultiplier", "Treshold" (floats) and "VisibleOnly", "Inner",
// "Enabled" (booleans). The zone's organ kind comes from its section's name (DamageZoneType.h).
#pragma once

#include <string>

#include "base/Types.h"
#include "foundation/SimpleList.h"

struct DamageZonesParams {
    uint32_t key = 0;
    // Damage factors below the threshold of health and otherwise.
    float low_multiplier = 0.0f;
    float high_multiplier = 0.0f;
    float threshold = 0.0f;
    // A hot spot: the inner-zone ray strikes it only while it is shown.
    bool visible_only = false;
    // An organ: its key is also in the table's inner list.
    bool inner = false;
    // Takes part in the adrenalin effect.
    bool enabled = true;
    int32_t inner_zone_type = 0;
};

class DamageZones {
public:
    // Null when the file cannot be read, its list section is missing or empty, or a name is too
    // long; nothing is cached then, so a later request reads the file again.
    static DamageZones* Get(const char* defFile, const char* section);
    // Deletes every cached table.
    static void FreeCache();
    static int32_t GetCacheCount() { return s_cache.GetCount(); }

    const char* GetFileName() const { return m_file.c_str(); }
    const char* GetSectionName() const { return m_section.c_str(); }
    int32_t GetCount() const { return m_zones.GetCount(); }
    const DamageZonesParams& GetZone(int32_t index) const { return m_zones[index]; }

    // The first zone with the key, or null. (Inline: hits ask for every bullet.)
    const DamageZonesParams* GetParams(uint32_t zoneKey) const
    {
        for (const DamageZonesParams& zone : m_zones)
            if (zone.key == zoneKey) return &zone;
        return nullptr;
    }
    // The damage of a hit on the zone at the given health: the low factor while the threshold is
    // above the health, the high one otherwise; unchanged for a key not in the table.
    float GetDamage(uint32_t zoneKey, float health, float damage) const
    {
        const DamageZonesParams* zone = GetParams(zoneKey);
        if (!zone) return damage;
        return damage * (zone->threshold > health ? zone->low_multiplier : zone->high_multiplier);
    }
    // The keys of the organ zones, in file order.
    const SimpleListDynamic<uint32_t, 4, 0>& GetInnerList() const { return m_inner; }

private:
    DamageZones(std::string file, std::string section);

    std::string m_file;
    std::string m_section;
    SimpleListDynamic<DamageZonesParams, 8, 0> m_zones;
    SimpleListDynamic<uint32_t, 4, 0> m_inner;

    static SimpleListDynamic<DamageZones*, 4, 0> s_cache;
};
