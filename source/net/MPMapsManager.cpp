/*
 * Keeps the multiplayer map list and answers lookups in it. `AddMapDef` parses a definition file
 * into two lists, names and maps, which are linked only by the name index. Lookups walk a list
 * from the front, so the earliest entry added wins among duplicates. Entries are held by pointer,
 * so an `MPMapItem*` given out survives later additions but not a `Reset` or the removal of its
 * file.
 */
#include "net/MPMapsManager.h"

#include <strings.h>

#include <cstring>
#include <memory>

#include "files/DefFileObject.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"

MPMapsManager g_mpmaps_manager;

namespace {

constexpr size_t kPathBuffer = MPMapsManager::MAX_PATH_LENGTH + 1;
constexpr int kTextParam = DefFileObject::kMaxLineLength + 1;

bool SameMode(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

std::string TextParam(DefFileObject& file, int index)
{
    // Sized for a whole line plus the terminator and zeroed first, so a parameter that writes
    // nothing gives an empty string.
    std::vector<char> text(kTextParam, 0);
    file.GetCommandParam(DFO_STRING, index, text.data(), kTextParam);
    return text.data();
}

}  // namespace

int MPMapsManager::AddMapDef(const char* path, const char* drive_name)
{
    if (drive_name && std::strlen(drive_name) > MAX_PATH_LENGTH) {
        LOG("MPMapsManager: drive name of \"%s\" refused (longer than %zu characters)", path ? path : "", MAX_PATH_LENGTH);
        return -1;
    }
    // The lambda bounds the life of `loose`: the exemption covers the construction of the file
    // object and has ended before the parsing starts.
    const auto file = [&] {
        FileObject::GameModeExemption loose;
        return std::make_unique<DefFileObject>(path, false);
    }();
    return AddMapDef(*file, drive_name);
}

int MPMapsManager::AddMapDef(DefFileObject& file, const char* drive_name)
{
    // Checked again because callers may come here directly. Both refusals come before the counter
    // moves, so a refused file uses up no number.
    if (drive_name && std::strlen(drive_name) > MAX_PATH_LENGTH) return -1;
    if (!file.IsValid()) return -1;
    const char* path = file.GetFileName();
    // The counter starts at -1, so the first file is number 0.
    const int number = ++m_last_def_file;
    if (file.OpenSection("Names")) {
        while (file.OpenNextCommand()) {
            if (strcasecmp(file.GetCommandName(), "AddName") != 0) continue;
            auto entry = std::make_unique<NameEntry>();
            file.GetCommandParam(DFO_INT, 0, entry->name_index);
            entry->name = TextParam(file, 1);
            // Kept apart from the text, so that an empty drive name differs from none:
            // `GetDriveName` answers "" for the first and null for the second.
            entry->has_drive = drive_name != nullptr;
            if (drive_name) entry->drive_name = drive_name;
            m_names.push_back(std::move(entry));
        }
    }
    if (file.OpenSection("Maps")) {
        while (file.OpenNextCommand()) {
            if (strcasecmp(file.GetCommandName(), "AddMap") != 0) continue;
            auto map = std::make_unique<MPMapItem>();
            file.GetCommandParam(DFO_INT, 0, map->name_index);
            // Longer tags are cut to 7 characters, while lookups compare the caller's tag uncut.
            tvk::CopyTruncated(map->game_mode, sizeof map->game_mode, TextParam(file, 1).c_str());
            map->map_file = TextParam(file, 2);
            if (map->map_file.size() > MAX_PATH_LENGTH) {
                LOG("MPMapsManager: map file of \"%s\" refused (longer than %zu characters)", path, MAX_PATH_LENGTH);
                // Skipped before an id is taken, so refused lines leave no gap in the ids.
                continue;
            }
            map->id = m_next_map_id++;
            map->def_file = number;
            m_maps.push_back(std::move(map));
        }
    }
    return number;
}

void MPMapsManager::Reset()
{
    m_maps.clear();
    m_names.clear();
}

void MPMapsManager::RemoveDefFileMaps(int def_file)
{
    // Removes maps only: name entries carry no file number and stay until `Reset`.
    std::erase_if(m_maps, [def_file](const auto& map) { return map->def_file == def_file; });
}

MPMapItem* MPMapsManager::GetMapItem(uint32_t id) const
{
    for (const auto& map : m_maps)
        if (map->id == id) return map.get();
    return nullptr;
}

uint32_t MPMapsManager::GetMapID(const char* game_mode, int32_t name_index) const
{
    for (const auto& map : m_maps)
        if (SameMode(map->game_mode, game_mode) && map->name_index == name_index) return map->id;
    return NO_MAP;
}

uint32_t MPMapsManager::GetMapID(const char* game_mode, const char* map_file) const
{
    // Refused rather than cut, since a shortened path could match the wrong map.
    if (!map_file || std::strlen(map_file) > MAX_PATH_LENGTH) return NO_MAP;
    char wanted[kPathBuffer];
    tvk::CopyTruncated(wanted, sizeof wanted, map_file);
    NormalizePath(wanted);
    for (const auto& map : m_maps) {
        if (!SameMode(map->game_mode, game_mode)) continue;
        // Normalised in a copy, so the stored path keeps the spelling of its definition file.
        char own[kPathBuffer];
        tvk::CopyTruncated(own, sizeof own, map->map_file.c_str());
        NormalizePath(own);
        if (strcasecmp(own, wanted) == 0) return map->id;
    }
    return NO_MAP;
}

const char* MPMapsManager::GetMapName(int32_t name_index) const
{
    for (const auto& entry : m_names)
        if (entry->name_index == name_index) return entry->name.c_str();
    return nullptr;
}

const char* MPMapsManager::GetDriveName(int32_t name_index) const
{
    for (const auto& entry : m_names)
        if (entry->name_index == name_index) return entry->has_drive ? entry->drive_name.c_str() : nullptr;
    return nullptr;
}

void MPMapsManager::GetMaps(const char* game_mode, std::vector<MPMapItem*>& out) const
{
    // The caller's list is emptied even when no map matches. The pointers put in it remain the
    // manager's.
    out.clear();
    for (const auto& map : m_maps)
        if (!game_mode || SameMode(map->game_mode, game_mode)) out.push_back(map.get());
}
