// wsRechargeStation: its save block (after the item's).
#include "foundation/scStream.h"
#include "weapons/SaveStreamReads.h"
#include "weapons/wsRechargeStation.h"

namespace {

// Name index, count and maximum.
constexpr uint32_t kEntryBytes = 12;

// Layout is the entry count, then for each entry its name index, count and maximum, plus the
// refill flag when `with_flag` is set. LoadStationEntries reads in this same order, so a change
// here needs the same change there.
bool SaveStationEntries(scStream& stream, const std::vector<wsRechargeStation::AmmoCategoryEntry>& entries, bool with_flag)
{
    if (!tvk::savestream::WriteInt(stream, int32_t(entries.size()))) return false;
    for (const wsRechargeStation::AmmoCategoryEntry& entry : entries) {
        // Index 0 stands for an empty name; the loader then skips the string lookup and leaves the
        // name empty.
        const uint32_t name = entry.name.empty() ? 0 : stream.AddString(entry.name.c_str(), true);
        if (!stream.WriteDWord(name) || !tvk::savestream::WriteInt(stream, entry.count) ||
            !tvk::savestream::WriteInt(stream, entry.max_count))
            return false;
        if (with_flag) stream.WriteFlag(entry.add_to_full);
    }
    return true;
}

// Appends to `entries` as it reads, so a failure partway leaves the earlier entries in the vector.
// LoadEntries therefore passes scratch lists.
bool LoadStationEntries(scStream& stream, std::vector<wsRechargeStation::AmmoCategoryEntry>& entries, bool with_flag)
{
    int32_t count = 0;
    if (!tvk::savestream::ReadCount(stream, kEntryBytes, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        wsRechargeStation::AmmoCategoryEntry entry;
        uint32_t name = 0;
        if (!stream.ReadDWord(name) || !tvk::savestream::ReadInt(stream, entry.count) ||
            !tvk::savestream::ReadInt(stream, entry.max_count))
            return false;
        if (name != 0) {
            const char* text = stream.GetString(name);
            if (!text) return false;
            entry.name = text;
        }
        // `with_flag` must match the value used when saving, or every later read is out of step.
        if (with_flag && !stream.ReadFlag(entry.add_to_full)) return false;
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

bool wsRechargeStation::SaveEntries(scStream& stream) const
{
    return SaveStationEntries(stream, m_ammo, true) && SaveStationEntries(stream, m_grenades, false);
}

// Both lists are read in full before either member changes, so a failure in the grenades also
// leaves m_ammo as it was.
bool wsRechargeStation::LoadEntries(scStream& stream)
{
    std::vector<AmmoCategoryEntry> ammo;
    std::vector<AmmoCategoryEntry> grenades;
    if (!LoadStationEntries(stream, ammo, true) || !LoadStationEntries(stream, grenades, false)) return false;
    // Loaded entries go behind those already present: two existing and three loaded make five.
    m_ammo.insert(m_ammo.end(), ammo.begin(), ammo.end());
    m_grenades.insert(m_grenades.end(), grenades.begin(), grenades.end());
    return true;
}

bool wsRechargeStation::SaveState(scStream& stream) { return wsItem::SaveState(stream) && SaveEntries(stream); }

bool wsRechargeStation::LoadState(scStream& stream) { return wsItem::LoadState(stream) && LoadEntries(stream); }
