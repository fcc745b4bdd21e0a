// MPMapsManager.h: the list of multiplayer maps, by game mode, with their display names.
//
// Filled from map-list definition files: section "Names" holds "AddName" lines (name index,
// display name), section "Maps" "AddMap" lines (name index, game-mode tag, map file). Each map gets
// a running id, unique for the manager's life (never reused, not reset by `Reset`), by which the
// rest of the system names it; each file gets a running number. Game-mode tags keep at most 7
// characters ("DM", "ELM", "TDM", "TELM", "CTF", "DEM", "INF", "WCS" for modes 1 to 8).
//
// Map file and drive names longer than 259 characters are refused (the game states build paths of
// them in 260-character buffers): such a map line is skipped, such a drive name refuses the file,
// and such a path finds no map. One instance: `g_mpmaps_manager`. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"

class DefFileObject;

struct MPMapItem {
    static constexpr size_t GAME_MODE_SIZE = 8;

    uint32_t id = 0;
    int32_t name_index = 0;
    int32_t def_file = 0;
    char game_mode[GAME_MODE_SIZE] = {};
    std::string map_file;
};

class MPMapsManager {
public:
    static constexpr size_t MAX_PATH_LENGTH = 259;
    static constexpr uint32_t NO_MAP = 0xFFFFFFFFu;
    static constexpr const char* kGameModeTags[] = {"DM", "ELM", "TDM", "TELM", "CTF", "DEM", "INF", "WCS"};

    MPMapsManager() = default;
    ~MPMapsManager() { Reset(); }

    // The number given to the file, or -1 when it cannot be opened (nothing changes then).
    int AddMapDef(const char* path, const char* drive_name);
    // The same for a definition file already read.
    int AddMapDef(DefFileObject& file, const char* drive_name);
    // Forgets every map and name; the running numbers and the selected map stay.
    void Reset();
    void RemoveDefFileMaps(int def_file);

    MPMapItem* GetMapItem(uint32_t id) const;
    uint32_t GetMapID(const char* game_mode, int32_t name_index) const;
    // Paths compare after NormalizePath, without regard to case.
    uint32_t GetMapID(const char* game_mode, const char* map_file) const;
    const char* GetMapName(int32_t name_index) const;
    const char* GetDriveName(int32_t name_index) const;
    // Every map of the game mode (every map when it is null), in list order.
    void GetMaps(const char* game_mode, std::vector<MPMapItem*>& out) const;
    int GetMapsCount() const { return int(m_maps.size()); }
    MPMapItem* GetSelectedMap() const { return GetMapItem(m_selected_map); }
    void SetSelectedMap(uint32_t id) { m_selected_map = id; }

private:
    struct NameEntry {
        int32_t name_index = 0;
        std::string name;
        std::string drive_name;
        bool has_drive = false;
    };

    int32_t m_last_def_file = -1;
    uint32_t m_next_map_id = 0;
    uint32_t m_selected_map = NO_MAP;
    std::vector<std::unique_ptr<MPMapItem>> m_maps;
    std::vector<std::unique_ptr<NameEntry>> m_names;
};

extern MPMapsManager g_mpmaps_manager;
