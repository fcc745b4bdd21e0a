/*
 * Builds the shared damage-zone tables from definition files. Get passes the listed-table helper
 * the cache, a maker for an empty table and a reader that is run for a list entry. The reader
 * fills one zone from the entry's own section, appends it to the table and records organ keys in a
 * second list.
 */
#include "actors/DamageZones.h"

#include <cstring>
#include <utility>

#include "actors/DamageZoneType.h"
#include "actors/ListedDefinitionTable.h"
#include "files/DefFileObject.h"

SimpleListDynamic<DamageZones*, 4, 0> DamageZones::s_cache;

DamageZones::DamageZones(std::string file, std::string section) : m_file(std::move(file)), m_section(std::move(section)) {}

DamageZones* DamageZones::Get(const char* defFile, const char* section)
{
    const auto make = [](const std::string& path, const std::string& section_name) { return new DamageZones(path, section_name); };
    return tvk::GetListedTable(s_cache, defFile, section, make, [](DamageZones& table, uint32_t key, const char* entry_section, DefFileObject* values) {
        DamageZonesParams zone;
        zone.key = key;
        // Without a section the zone is still added with its defaults. Both multipliers are then
        // 0, so GetDamage answers 0 for it, whereas a key not in the table leaves the damage
        // unchanged.
        if (values) {
            zone.inner_zone_type = tvk::InnerZoneTypeOfSection(entry_section);
            while (values->OpenNextCommand()) {
                const char* command = values->GetCommandName();
                if (std::strcmp(command, "LowMultiplier") == 0) {
                    tvk::ReadFloatCommand(*values, zone.low_multiplier);
                } else if (std::strcmp(command, "HighMultiplier") == 0) {
                    tvk::ReadFloatCommand(*values, zone.high_multiplier);
                } else if (std::strcmp(command, "Treshold") == 0) {
                    tvk::ReadFloatCommand(*values, zone.threshold);
                } else if (std::strcmp(command, "VisibleOnly") == 0) {
                    tvk::ReadBoolCommand(*values, zone.visible_only);
                } else if (std::strcmp(command, "Enabled") == 0) {
                    tvk::ReadBoolCommand(*values, zone.enabled);
                } else if (std::strcmp(command, "Inner") == 0) {
                    // The key is listed only if the value was read and is true, so "Inner" set to
                    // false adds nothing.
                    if (tvk::ReadBoolCommand(*values, zone.inner) && zone.inner) table.m_inner.Add(key);
                }
            }
        }
        table.m_zones.Add(zone);
    });
}

void DamageZones::FreeCache() { tvk::FreeListedTables(s_cache); }
