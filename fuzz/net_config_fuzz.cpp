// Fuzz target: the network settings file and the multiplayer map list, read from the same
// definition text. Lookups on what was read must hold their bounds.
#include <cstdlib>
#include <cstring>

#include "files/DefFileObject.h"
#include "net/MPMapsManager.h"
#include "net/NetSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    DefFileObject file("net.cfg", reinterpret_cast<const char*>(data), size);
    NetSettings settings;
    settings.Read(file);
    if (settings.discovery_targets.size() > size_t(NetSettings::MAX_DISCOVERY_TARGETS)) std::abort();
    DefFileObject maps("Maps.def", reinterpret_cast<const char*>(data), size);
    MPMapsManager manager;
    manager.AddMapDef(maps, "D");
    std::vector<MPMapItem*> all;
    manager.GetMaps(nullptr, all);
    for (MPMapItem* map : all) {
        if (std::strlen(map->game_mode) >= MPMapItem::GAME_MODE_SIZE) std::abort();
        if (map->map_file.size() > MPMapsManager::MAX_PATH_LENGTH) std::abort();
        manager.GetMapID(map->game_mode, map->map_file.c_str());
        manager.GetMapName(map->name_index);
    }
    return 0;
}
